#pragma once
// File names of the pictures in the bundle's shots folder. A logged step and a replay render
// use different token rules for the operation name; both are fixed by recorded bundles.

#include <QString>

#include <cstdint>

// n in decimal, zero-padded to at least four digits (7 gives 0007, 12345 stays 12345).
QString FormatStepNumber(std::int64_t n);

// The picture of a logged step: 0003_UiOp_SetQty.png. Every character of op other than 0-9, A-Z
// and a-z becomes "_"; an empty op gives "step".
QString UiOpShotName(std::int32_t stepId, const QString& op);

// The replay's token: every UTF-16 unit other than an ASCII letter or digit, "_" or "-" becomes
// "_"; an empty result becomes "step".
QString MakeFileToken(const QString& text);

// The replay's rendered view of a step: 0007_Render3d_SetQty.png.
QString RenderShotName(std::int32_t stepId, const QString& op);
