// Record, then replay: a user's edits through the controller's handlers are logged, the log is
// replayed on a fresh controller, and both end in the same state JSON, page by page.

#include "ReplayRig.h"
#include "session/StateJson.h"
#include "ui/core/HeaderToolbar.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace {

// A solve with manual moves puts every copy where its move says, on its move's spider, as the real
// solver does when they fit; so a move across lands its copy on the other spider.
LayoutResult Solved(PageSolveKind kind, const PageSolveInput& input)
{
    if (kind != PageSolveKind::ManualMoves) {
        const std::int32_t requested = std::accumulate(input.quantities.begin(), input.quantities.end(), 0);
        return MakeScriptedResult(requested, requested);
    }
    LayoutResult result = TwoSpiderResult();
    result.upperPlacements.clear();
    result.lowerPlacements.clear();
    for (const ManualMove& move : input.manualMoves) {
        const MoldRecord& mold = input.molds[static_cast<std::size_t>(move.moldIndex)];
        const Length w = move.rotated ? mold.width : mold.length;
        const Length d = move.rotated ? mold.length : mold.width;
        (move.side == SpiderSide::Upper ? result.upperPlacements : result.lowerPlacements)
            .push_back(Copy(move.moldIndex, move.x, move.y, w, d, mold.round));
    }
    return result;
}

// Both rigs: the solver above, request boxes on page 1 and a place for the colour popup beside its
// swatches.
void Prepare(ReplayRig& rig)
{
    rig.solver.answer = Solved;
    rig.view.AddRequestBoxes(EditRig::kId, rig.P().molds.size());
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(rig.P().molds.size()); ++i)
        rig.view.rects[ControlRef{ControlKind::ColorSwatch, EditRig::kId, i, 0}] = QRect(10, 30 * i, 16, 16);
}

// The steps the session log captured, as the lines of a step log.
QByteArray StepLog(const ReplayRig& rig)
{
    QByteArray lines;
    std::int32_t stepId = 0;
    for (const LoggedStep& step : rig.session.steps)
        lines += QStringLiteral("{\"stepId\":%1,\"type\":\"UiOp\",\"op\":\"%2\",\"args\":%3}\n")
                     .arg(++stepId)
                     .arg(step.op, step.argsJson)
                     .toUtf8();
    return lines;
}

// Every page's state and which one is active, a line each; without each page's active pane when
// the steps do not tell it.
std::string EndState(ReplayRig& rig, bool paneLogged)
{
    QStringList state;
    for (const LayoutPage& page : rig.Pages()) {
        state << BuildLayoutStateJson(page);
        if (!paneLogged)
            state.back().replace(QRegularExpression(QStringLiteral(R"("active":"[^"]*")")), QString());
    }
    const LayoutPage* active = rig.controller.FindActiveLayoutPage();
    state << QStringLiteral("active %1").arg(active ? active->layoutId : -1);
    return state.join(u'\n').toStdString();
}

void Click(ReplayRig& rig, const ControlRef& pane, float x, float y)
{
    rig.controller.Layout2dMouseDown(pane, MouseButton::Left, x, y);
    rig.controller.Layout2dMouseUp(pane, MouseButton::Left, x, y);
}

void EditSpec(ReplayRig& rig, std::int32_t row, ControlKind kind, const QString& text)
{
    const ControlRef box{kind, EditRig::kId, row, 0};
    rig.view.boxes[box].text = text;
    rig.controller.MoldSpecEditChange(box);
}

// Pixels of the hand-made layout in EditRig's 428 x 328 panes (0.1 px per mm, centre 214, 164).
constexpr float kTankBX = 214, kTankBY = 164;  // lower pane: Tank B at the centre
constexpr float kBoxX = 264, kBoxY = 164;  // upper pane: Box at (500, 0) mm

TEST(ReplayRoundTrip, EveryRecordedEditReplaysToTheSameState)
{
    const struct {
        const char* name;
        std::function<void(ReplayRig&)> act;
        QStringList ops;  // what the recording logs
        // A Set3dView step reads the same from a drag or the wheel, which make the 3D pane active,
        // and from the angle boxes, which leave the active pane as it is: the replay keeps it.
        bool paneLogged = true;
    } cases[] = {
        {"colour through the popup",
         [](ReplayRig& r) {
             r.controller.RequestSwatchClick(ControlRef{ControlKind::ColorSwatch, EditRig::kId, 1, 0});
             ASSERT_TRUE(r.view.colourPopup.has_value());
             r.controller.ColorSwatchClick(40);
         },
         {"SetMoldColor"}},
        {"what-if size and weight",
         [](ReplayRig& r) {
             EditSpec(r, 1, ControlKind::LengthBox, QStringLiteral("640,5"));
             EditSpec(r, 1, ControlKind::WeightBox, QStringLiteral("17.25"));
         },
         {"SetMoldSpec", "SetMoldSpec"}},
        {"round mold's diameter",
         [](ReplayRig& r) {
             ASSERT_TRUE(r.P().molds[2].round);
             EditSpec(r, 2, ControlKind::WidthBox, QStringLiteral("900"));
         },
         {"SetMoldSpec"}},
        {"new page, then closed",
         [](ReplayRig& r) {
             r.controller.NewButtonClick();
             r.controller.NewButtonClick();
             r.controller.CloseButtonClick();
         },
         {"NewLayout", "NewLayout", "CloseLayout"}},
        {"first page closed",
         [](ReplayRig& r) {
             r.controller.NewButtonClick();
             r.view.ActivateTab(TabRef{TabKind::Layout, EditRig::kId});
             r.dialogs.saveChoices = {SaveChoice::Discard};  // the rig's requests are unsaved work
             r.controller.CloseButtonClick();
         },
         {"NewLayout", "CloseLayout"}},
        {"to the upper spider and back",
         [](ReplayRig& r) {
             Click(r, EditRig::Lower(), kTankBX, kTankBY);
             r.controller.ToolbarButtonClick(ToolbarTag::ToUpper);
             r.controller.ToolbarButtonClick(ToolbarTag::ToLower);
         },
         {"MoveRectToUpper", "MoveRectToLower"}},
        {"to the lower spider, then turned",
         [](ReplayRig& r) {
             Click(r, EditRig::Upper(), kBoxX, kBoxY);
             r.controller.ToolbarButtonClick(ToolbarTag::ToLower);
             r.controller.ToolbarButtonClick(ToolbarTag::Rotate);
         },
         {"MoveRectToLower", "RotateRect"}},
        {"camera drag and wheel",
         [](ReplayRig& r) {
             r.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Left, 100, 100);
             r.controller.Layout3dMouseMove(EditRig::View3d(), 160, 70);
             r.controller.Layout3dMouseUp(EditRig::View3d(), MouseButton::Left, 160, 70);
             r.controller.Layout3dMouseWheel(EditRig::View3d(), -120);
         },
         {"Set3dView", "Set3dView"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayRig recorded;
        Prepare(recorded);
        c.act(recorded);
        ASSERT_EQ(recorded.Ops().join(u' ').toStdString(), c.ops.join(u' ').toStdString());

        ReplayRig replayed;
        Prepare(replayed);
        ASSERT_TRUE(replayed.Replay(StepLog(recorded)))
            << replayed.Result().value(QStringLiteral("message")).toString().toStdString();
        EXPECT_EQ(EndState(replayed, c.paneLogged), EndState(recorded, c.paneLogged));
    }
}

// Any edit made while a copy is held (pressed and moved, not released) first ends the drag as its
// release would: the drag's MoveRect is logged before the edit's own step, so replaying the log
// gives the same page, also where the edit keeps the layout the drag left (a raise the solver
// cannot place). A history jump drops the held copy instead, and the log replays the same.
TEST(ReplayRoundTrip, AnEditWhileACopyIsHeldLogsTheDragFirstAndReplaysToTheSameState)
{
    // Two items in the Clearance choice: the layout shown, and one with the box moved inwards.
    const auto arrangeChoice = [](ReplayRig& r) {
        LayoutResult relaxed = TwoSpiderResult();
        relaxed.upperPlacements[1].x = 400000;
        r.P().alternatives = {ClearanceAlternative{0, 0, r.P().result}, ClearanceAlternative{0, 0, relaxed}};
        r.P().chosenAlternative = 0;
    };
    const struct {
        const char* name;
        std::function<void(ReplayRig&)> arrange;  // on both rigs
        std::function<void(ReplayRig&)> edit;
        QStringList ops;  // after the held copy's MoveRect
        bool dropsHeldCopy = false;
    } cases[] = {
        {"a raise the solver cannot place keeps the layout",
         [](ReplayRig& r) {
             r.solver.answer = [](PageSolveKind kind, const PageSolveInput& input) {
                 const std::int32_t requested =
                     std::accumulate(input.quantities.begin(), input.quantities.end(), 0);
                 return kind == PageSolveKind::ManualMoves ? Solved(kind, input)
                                                           : MakeScriptedResult(0, requested);
             };
         },
         [](ReplayRig& r) {
             const PlacedMold held = r.P().result.upperPlacements[0];
             const ControlRef box{ControlKind::QuantityBox, EditRig::kId, 0, 0};
             r.view.boxes[box].text = QStringLiteral("2");
             r.controller.QuantityEditChange(box);
             ASSERT_EQ(r.P().quantities[0], 2);
             EXPECT_EQ(r.P().result.upperPlacements[0], held);  // kept where the drag left it
         },
         {"SetQty"}},
        {"what-if size",
         nullptr,
         [](ReplayRig& r) { EditSpec(r, 1, ControlKind::LengthBox, QStringLiteral("640")); },
         {"SetMoldSpec"}},
        {"arm",
         nullptr,
         [](ReplayRig& r) {
             r.controller.ArmRadioChange(ControlRef{ControlKind::ArmRow, EditRig::kId, 1, 0});
         },
         {"SelectArm"}},
        {"clearance choice",
         arrangeChoice,
         [](ReplayRig& r) { EXPECT_TRUE(r.controller.ChooseClearanceAlternative(EditRig::kId, 1)); },
         {"SetClearanceChoice"}},
        {"colour",
         nullptr,
         [](ReplayRig& r) {
             r.controller.RequestSwatchClick(ControlRef{ControlKind::ColorSwatch, EditRig::kId, 1, 0});
             r.controller.ColorSwatchClick(40);
         },
         {"SetMoldColor"}},
        {"to the lower spider",
         nullptr,
         [](ReplayRig& r) { r.controller.ToolbarButtonClick(ToolbarTag::ToLower); },
         {"MoveRectToLower"}},
        {"turned",
         nullptr,
         [](ReplayRig& r) { r.controller.ToolbarButtonClick(ToolbarTag::Rotate); },
         {"RotateRect"}},
        {"undo",
         nullptr,
         [](ReplayRig& r) { r.controller.ToolbarButtonClick(ToolbarTag::Undo); },
         {"UndoEdit"},
         true},
        // A save is a way out: the copy is released first, so the file holds the logged place.
        {"a save",
         nullptr,
         [](ReplayRig& r) {
             r.dialogs.textAnswers = {QStringLiteral("Held")};
             r.dialogs.fileAnswers = {QStringLiteral("/plant/out/held.xlsx")};
             r.controller.SaveButtonClick();
             ASSERT_EQ(r.workbooks.saves.size(), 1u);
             EXPECT_EQ(r.workbooks.saves[0].layout.result.upperPlacements, r.P().result.upperPlacements);
         },
         {"SaveLayout"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayRig recorded;
        Prepare(recorded);
        if (c.arrange)
            c.arrange(recorded);
        // A finished drag of the box first, so there is an edit to undo.
        recorded.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, kBoxX, kBoxY);
        recorded.controller.Layout2dMouseMove(EditRig::Upper(), kBoxX, kBoxY + 10);
        recorded.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, kBoxX, kBoxY + 10);
        const PlacedMold picked = recorded.P().result.upperPlacements[0];  // Tank A, at 164, 164
        recorded.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 164, 164);
        recorded.controller.Layout2dMouseMove(EditRig::Upper(), 164, 154);
        const PlacedMold held = recorded.P().result.upperPlacements[0];
        ASSERT_NE(held, picked);
        c.edit(recorded);
        recorded.controller.Layout2dMouseMove(EditRig::Upper(), 164, 150);
        recorded.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, 164, 150);

        QStringList ops{QStringLiteral("MoveRect")};
        if (!c.dropsHeldCopy)
            ops << QStringLiteral("MoveRect");
        ops << c.ops;
        ASSERT_EQ(recorded.Ops().join(u' ').toStdString(), ops.join(u' ').toStdString());
        if (!c.dropsHeldCopy) {
            EXPECT_TRUE(recorded.session.steps[1].argsJson.endsWith(
                QStringLiteral("\"fromRect\":") + BuildRectJson(picked) + QStringLiteral(",\"toRect\":")
                + BuildRectJson(held) + u'}'));
        }
        EXPECT_FALSE(recorded.P().dragActive);

        ReplayRig replayed;
        Prepare(replayed);
        if (c.arrange)
            c.arrange(replayed);
        ASSERT_TRUE(replayed.Replay(StepLog(recorded)))
            << replayed.Result().value(QStringLiteral("message")).toString().toStdString();
        // An undo's step names no copy, so the replay's selection is where its last step left it.
        std::string replayedState = EndState(replayed, true);
        std::string recordedState = EndState(recorded, true);
        // A replayed save writes into its own bundle, never to the recorded file.
        const QRegularExpression filePath(QStringLiteral(R"("filePath":"[^"]*",)"));
        replayedState = QString::fromStdString(replayedState).replace(filePath, QString()).toStdString();
        recordedState = QString::fromStdString(recordedState).replace(filePath, QString()).toStdString();
        if (c.dropsHeldCopy) {
            const QRegularExpression selection(QStringLiteral(R"("selection":\{.*?\}\},)"));
            replayedState = QString::fromStdString(replayedState).replace(selection, QString()).toStdString();
            recordedState = QString::fromStdString(recordedState).replace(selection, QString()).toStdString();
        }
        EXPECT_EQ(replayedState, recordedState);
        EXPECT_EQ(replayed.P().result.upperPlacements, recorded.P().result.upperPlacements);
        EXPECT_EQ(replayed.P().result.lowerPlacements, recorded.P().result.lowerPlacements);
        EXPECT_EQ(replayed.P().result.singlePlacements, recorded.P().result.singlePlacements);
        EXPECT_EQ(replayed.P().editHistory, recorded.P().editHistory);
    }
}

}  // namespace
