#pragma once
// The replay's assertions and rectangle operations: AssertLayout compares a page's result with the
// step's expectations; MoveRect, MoveRectToUpper, MoveRectToLower and RotateRect find one placed
// copy by a rectangle (exactly when possible, else the nearest copy of its mold) and act on it.
//
// Failure texts: "Replay rect op requires a 2D view.", "Replay could not locate the requested mold
// copy.", "Replay MoveRect missing target rectangle.", "Replay selected rectangle index is
// invalid.", "Replay MoveRect target is no longer feasible.", "<label>: replay result does not match
// expected mold position.", "Replay could not find target layout.", "Replay could not find layout
// for AssertLayout.", "Feasible mismatch. Actual ...", "<key> mismatch. Expected E, actual A.",
// "AssertLayout \"<key>\" must be <what it must hold>." for an expectation of the wrong kind, ...

#include "model/LayoutResult.h"
#include "model/Length.h"
#include "ui/core/MainController.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Brings the page's tab to the front, as a click on it does, before a step acts on the page: its
// handlers see the page they would see in the window.
void ActivateLayoutPage(MainController& controller, std::int32_t layoutId);

// One rectangle argument of a step. Keys "iLayoutMold" or "moldIndex", "xMm", "yMm", "wMm", "hMm"
// (millimetres; when a key is absent its recorded "xUm", "yUm", "wUm", "hUm" form, which the step log
// writes in millimetres too) and "rot90".
struct ReplayRect {
    bool present = false;
    std::int32_t moldIndex = -1;
    Length x = 0;
    Length y = 0;
    Length width = 0;
    Length depth = 0;
    bool rot90 = false;
};

ReplayRect ReadReplayRect(const QJsonObject& args, const QString& key);

// The copy the rectangle names: the exact match when there is one, else the nearest copy of its mold
// (of moldIndex when rect is absent, measured from other when that is present); -1 when none.
std::int32_t FindPlacementForRect(const std::vector<PlacedMold>& list, const ReplayRect& rect,
                                  std::int32_t moldIndex, const ReplayRect& other);

// A pane of none (a view name the step file does not know) fails as the 3D pane does.
bool ReplaySelectRect(MainController& controller, std::int32_t layoutId, std::optional<ViewPane> pane,
                      const ReplayRect& rect, std::int32_t moldIndex, const ReplayRect& other,
                      QString& failure);
bool ReplayMoveRect(MainController& controller, std::int32_t layoutId, std::optional<ViewPane> pane,
                    const ReplayRect& from, const ReplayRect& to, std::int32_t moldIndex, QString& failure);
bool CheckRectPosition(const LayoutPage& page, ViewPane pane, const ReplayRect& expected,
                       std::int32_t moldIndex, const QString& label, QString& failure);

// " Actual feasible=..., requestedCount=..., ..." as a feasibility failure reports it.
QString FormatActualLayoutSummary(const LayoutResult& result);

// The AssertLayout step: the first expectation that does not hold fails it.
bool ReplayAssertLayout(const MainController& controller, const QJsonObject& args, QString& failure);

// The masterdata tabs' steps: SelectMasterdataMode, SelectMasterdataRow, SetMasterdataValue,
// SaveMasterdata and SetMasterdataPreviewView, each on the tab of its "mode" ("molds" or "arms").
// Failure texts: "Replay <op> mode must be \"molds\" or \"arms\".", "Replay could not show the
// masterdata tab.", "Replay masterdata row is invalid.", "Replay SetMasterdataValue target is
// invalid.", "Replay SetMasterdataValue unit must be \"mm\" or \"in\".", "Replay SetMasterdataValue
// value must be a number." (a riser list: "... a riser list text or a number."), "Replay
// SetMasterdataValue was refused: <the status line's reason>", "Replay SetMasterdataValue did not
// reach the requested value.", "Replay SaveMasterdata left edits unsaved: <the save's message>".
bool ReplayMasterdataOp(MainController& controller, StepOp op, const QJsonObject& args, QString& failure);

// MoveRect, MoveRectToUpper, MoveRectToLower and RotateRect.
bool ReplayRectOp(MainController& controller, StepOp op, const QJsonObject& args, QString& failure);
