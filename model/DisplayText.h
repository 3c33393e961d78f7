#pragma once
// Texts and colours the window and the painters show alike: lengths in the display unit, arm
// names, the darker outline shade of a mold colour and the rough pixel width of a caption.

#include "model/Length.h"
#include "model/Records.h"
#include "model/UiLanguage.h"

#include <QString>

#include <cstdint>
#include <span>

// Decimals a length is shown with: 3 for millimetres, 5 for inches.
std::uint32_t DisplayDecimals(LengthUnit unit);

// "150 mm", "5.90551 in": the trimmed number and its unit.
QString FormatDisplayLength(Length value, LengthUnit unit);
// The trimmed number without a unit; empty for a length of 0 or less.
QString FormatLengthOrEmpty(Length value, LengthUnit unit);
// The model name, plus " [kind]" when the arm has spider data of both kinds
// ("Straight"/"OffsetArm" in English, "I臂"/"L臂" in Chinese).
QString FormatArmDisplayText(const ArmModel& arm, UiLanguage language);

// Colours are 0xAARRGGBB; a mold colour is 0xRRGGBB.
inline constexpr std::uint32_t kNoMoldColour = 0xFFAEB6BD;

// 0xRRGGBB a mold's copies are filled with: the mold's own colour when the index names a mold
// that has one, else palette entry |index| mod 64, else the grey of kNoMoldColour.
std::uint32_t MoldBaseColour(std::span<const MoldRecord> molds, std::int32_t moldIndex);
// Opaque shade of 0xRRGGBB with each channel times 0.58, rounded half away from zero.
std::uint32_t DarkerMoldShade(std::uint32_t rgb);
// The darker shade of MoldBaseColour: outlines and name labels of a mold.
std::uint32_t GetMoldDisplayColor(std::span<const MoldRecord> molds, std::int32_t moldIndex);

// Pixel width of a caption without font metrics: 8 plus a fixed advance per UTF-16 unit,
// rounded up ("999" gives 29).
int EstimateTextWidth(const QString& text);
