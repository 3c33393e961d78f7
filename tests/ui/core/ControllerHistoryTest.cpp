/*
 * Checks the undo and redo history of a layout page: a list of saved results and the index of the
 * current one. The tests drive the controller of an EditRig with mouse coordinates and button
 * calls, then read the page, the history and the logged steps back from the rig. An edit adds its
 * result behind the current index; undo and redo jump to a neighbouring entry and make it the
 * page's result again. Some tests call PushEditHistory and JumpEditHistory directly on a page
 * whose fields they set by hand, to reach unusual states.
 */
#include "tests/ui/core/EditRig.h"
#include "ui/core/PaneEdit.h"

#include <gtest/gtest.h>

namespace {

// Drags Tank A (upper) by dx pixels, the Box by dy pixels when dy is set.
void DragTankA(EditRig& rig, float dx)
{
    // The start point comes from the copy's present position, so the helper also works after
    // earlier edits. The pane's origin lies at pixel (214, 164), a pixel is 10000 model units, and
    // y grows upwards in the model but downwards on the screen: x = -500000 gives pixel 214 - 50 =
    // 164, and a drag by 10 pixels takes the copy to -400000.
    const PlacedMold& a = rig.P().result.upperPlacements[0];
    const float x = 214 + static_cast<float>(a.x) / 10000.0f;
    const float y = 164 - static_cast<float>(a.y) / 10000.0f;
    rig.Drag(EditRig::Upper(), {{x, y}, {x + dx, y}});
}

// Undo leaves the dragged state in the list, ahead of index 0; the next edit has to cut it off
// before adding its own. With the tail kept, the list would hold three entries instead of two.
TEST(ControllerHistory, NewEditAfterUndoDropsTheRedoTail)
{
    EditRig rig;
    DragTankA(rig, 10);
    rig.controller.UndoButtonClick(EditRig::Button());
    EXPECT_EQ(rig.P().editHistoryIndex, 0);
    // Pixel 264 is 214 + 50, so x = 500000, where the Box stands. Ten pixels down the screen lower
    // its y from 0 to -100000.
    rig.Drag(EditRig::Upper(), {{264, 164}, {264, 174}});  // the Box down by 100 mm
    const LayoutPage& page = rig.P();
    ASSERT_EQ(page.editHistory.size(), 2u);
    EXPECT_EQ(page.editHistory[0].upperPlacements[0].x, -500000);
    // The new entry builds on the undone state: Tank A is at -500000, whereas the dropped entry
    // had it at -400000.
    EXPECT_EQ(page.editHistory[1].upperPlacements[0].x, -500000);
    EXPECT_EQ(page.editHistory[1].upperPlacements[1].y, -100000);
    // The drags and the undo have logged steps of their own; with those cleared, an empty list
    // proves that a redo with nothing ahead logs nothing.
    rig.session.steps.clear();
    rig.controller.RedoButtonClick(EditRig::Button());
    EXPECT_TRUE(rig.session.steps.empty());
    EXPECT_EQ(rig.P().editHistoryIndex, 1);
}

TEST(ControllerHistory, UndoAndRedoWalkAMixedHistoryAndLogEachJump)
{
    EditRig rig;
    DragTankA(rig, 10);  // 1: drag
    // A press and release on one spot selects the Box without adding an entry: the three entries
    // asserted below are the start, the drag and the turn.
    rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 264, 164);
    rig.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, 264, 164);
    rig.controller.RotateSelectedRect(EditRig::kId);  // 2: the Box turned in place
    ASSERT_EQ(rig.P().editHistory.size(), 3u);
    rig.session.steps.clear();

    // Back to entry 1: the turn is gone but the earlier drag stays, so Tank A is still at -400000.
    rig.controller.UndoButtonClick(EditRig::Button());
    EXPECT_FALSE(rig.P().result.upperPlacements[1].rotated);
    EXPECT_EQ(rig.P().result.upperPlacements[0].x, -400000);
    rig.controller.UndoButtonClick(ControlRef{ControlKind::UpperPane, EditRig::kId, 0, 0});
    EXPECT_EQ(rig.P().result, rig.P().editHistory[0]);
    rig.controller.UndoButtonClick(EditRig::Button());  // at index 0: nothing
    rig.controller.RedoButtonClick(EditRig::Button());
    rig.controller.RedoButtonClick(EditRig::Button());
    EXPECT_TRUE(rig.P().result.upperPlacements[1].rotated);
    rig.controller.RedoButtonClick(EditRig::Button());  // at the end: nothing

    EXPECT_EQ(rig.Ops(), (QStringList{QStringLiteral("UndoEdit"), QStringLiteral("UndoEdit"),
                                      QStringLiteral("RedoEdit"), QStringLiteral("RedoEdit")}));
    // Six clicks give four steps, since the two at the ends of the history log nothing. The logged
    // historyIndex is the entry landed on, not the one left: starting at entry 2, the undos give 1
    // and 0, the redos 1 and 2.
    QStringList args;
    for (const LoggedStep& step : rig.session.steps)
        args.push_back(step.argsJson);
    EXPECT_EQ(args, (QStringList{QStringLiteral("{\"layoutId\":1,\"historyIndex\":1}"),
                                 QStringLiteral("{\"layoutId\":1,\"historyIndex\":0}"),
                                 QStringLiteral("{\"layoutId\":1,\"historyIndex\":1}"),
                                 QStringLiteral("{\"layoutId\":1,\"historyIndex\":2}")}));
    EXPECT_EQ(rig.session.steps[0].summary, QStringLiteral("Undo layout edit"));
    EXPECT_EQ(rig.session.steps[3].summary, QStringLiteral("Redo layout edit"));
    EXPECT_EQ(rig.session.steps[0].control, (ControlRef{ControlKind::PageRoot, EditRig::kId, 0, 0}));
}

TEST(ControllerHistory, SameEditStateComparesRiserAndCopiesOnly)
{
    // A push compares the page's result with the current entry and adds nothing when both count as
    // the same edit state. A changed used area or note is not an edit; a changed riser height or
    // rotated flag is.
    EditRig rig;
    LayoutPage& page = rig.P();
    page.result.usedArea += 5;
    page.result.notes = QStringList{QStringLiteral("changed note")};
    rig.controller.Edits().PushEditHistory(page);
    EXPECT_EQ(page.editHistory.size(), 1u);

    page.result.offsetArmRiserHeight = 150000;
    rig.controller.Edits().PushEditHistory(page);
    EXPECT_EQ(page.editHistory.size(), 2u);

    page.result.upperPlacements[0].round = true;  // not part of the comparison
    rig.controller.Edits().PushEditHistory(page);
    EXPECT_EQ(page.editHistory.size(), 2u);

    page.result.lowerPlacements[0].rotated = true;
    rig.controller.Edits().PushEditHistory(page);
    EXPECT_EQ(page.editHistory.size(), 3u);
    EXPECT_EQ(page.editHistoryIndex, 2);
}

// Undo and redo keep the selection on its copy: on a copy the step left alone wherever its list
// now holds it, and on the copy the step moved wherever it went, the other spider included.
TEST(ControllerHistory, UndoAndRedoKeepTheSelectionOnItsCopy)
{
    // Tank A moved from the upper spider onto the lower one, right of Tank B.
    LayoutResult movedDown = TwoSpiderResult();
    // The Box slides from index 1 to 0 in the upper list, and Tank A lands behind Tank B at lower
    // index 1. An index alone therefore cannot follow a copy through a jump.
    movedDown.upperPlacements = {Copy(3, 500000, 0, 500000, 400000)};
    movedDown.lowerPlacements = {Copy(1, 0, 0, 1200000, 900000), Copy(0, 0, 900000, 800000, 600000)};
    struct Jump {
        bool redo;
        PaneCopy selected;  // set before the jump; none: as the move left it
        PaneCopy expected;
    };
    struct Case {
        const char* name;
        std::vector<Jump> jumps;
    };
    constexpr ViewPane kUp = ViewPane::Upper2d, kLow = ViewPane::Lower2d;
    // Second row, traced: after the move the Box is at upper index 0; the undo puts Tank A back in
    // front of it, so the selection must go to 1, and the redo takes it to 0 again.
    const Case cases[] = {
        {"the moved copy goes back up and down again", {{false, {}, {kUp, 0}}, {true, {}, {kLow, 1}}}},
        {"the Box stays the Box though its index changes",
         {{false, {kUp, 0}, {kUp, 1}}, {true, {}, {kUp, 0}}}},
        {"a copy the move left alone on the other spider", {{false, {kLow, 0}, {kLow, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig;
        rig.solver.answer = [&movedDown](PageSolveKind, const PageSolveInput&) { return movedDown; };
        rig.P().selectedRectIndex = 0;
        rig.controller.MoveRectToOtherSpider(EditRig::kId, ViewPane::Lower2d);
        ASSERT_EQ(rig.P().editHistory.size(), 2u);
        ASSERT_EQ(rig.P().activeViewPane, kLow);
        ASSERT_EQ(rig.P().selectedRectIndex, 1);
        for (const Jump& jump : c.jumps) {
            // A negative index means that no selection is given: the jump starts from what the
            // move or the previous jump left, so a redo row checks the whole round trip.
            if (jump.selected.index >= 0) {
                rig.P().activeViewPane = jump.selected.pane;
                rig.P().selectedRectIndex = jump.selected.index;
            }
            if (jump.redo)
                rig.controller.RedoButtonClick(EditRig::Button());
            else
                rig.controller.UndoButtonClick(EditRig::Button());
            EXPECT_EQ(rig.P().activeViewPane, jump.expected.pane);
            EXPECT_EQ(rig.P().selectedRectIndex, jump.expected.index);
        }
    }
}

TEST(ControllerHistory, PushOnAnEmptyOrUnsetHistory)
{
    // With no entries, the push stores the result as entry 0. With index -1 beside one entry, the
    // result equals that last entry, so nothing is added, yet the index is still set to 0.
    EditRig rig;
    LayoutPage& page = rig.P();
    page.editHistory.clear();
    page.editHistoryIndex = -1;
    rig.controller.Edits().PushEditHistory(page);
    EXPECT_EQ(page.editHistory.size(), 1u);
    EXPECT_EQ(page.editHistoryIndex, 0);
    page.editHistoryIndex = -1;  // as read from a file: the last entry is taken
    rig.controller.Edits().PushEditHistory(page);
    EXPECT_EQ(page.editHistory.size(), 1u);
    EXPECT_EQ(page.editHistoryIndex, 0);
}

TEST(ControllerHistory, JumpClearsASelectionBeyondTheRestoredListOnly)
{
    EditRig rig;
    LayoutPage& page = rig.P();
    // A second entry with a third upper copy is built by hand, so that upper index 2 exists in
    // entry 1 but not in entry 0.
    LayoutResult three = page.result;
    three.upperPlacements.push_back(Copy(3, 0, 1000000, 500000, 400000));
    page.editHistory.push_back(three);
    page.editHistoryIndex = 1;
    page.result = three;

    page.selectedRectIndex = 2;
    rig.controller.Edits().JumpEditHistory(page, 0);
    EXPECT_EQ(page.selectedRectIndex, -1);

    rig.controller.Edits().JumpEditHistory(page, 1);
    // Index 1 is valid in both lists and survives the jump. The drag flag and the blocked reason
    // belong to the state being left, so the jump resets them.
    page.selectedRectIndex = 1;
    page.dragActive = true;
    page.blockedReason = QStringLiteral("x");
    rig.controller.Edits().JumpEditHistory(page, 0);
    EXPECT_EQ(page.selectedRectIndex, 1);
    EXPECT_FALSE(page.dragActive);
    EXPECT_TRUE(page.blockedReason.isEmpty());

    rig.controller.Edits().JumpEditHistory(page, 2);  // outside: nothing
    rig.controller.Edits().JumpEditHistory(page, -1);
    EXPECT_EQ(page.editHistoryIndex, 0);
    EXPECT_TRUE(rig.session.steps.empty());  // a jump itself logs nothing
}

TEST(ControllerHistory, AJumpWhileTheButtonIsHeldEndsBothDragsAndNoMoveIsLogged)
{
    // The redo pass undoes the drag first, so that an entry lies ahead. Tank A is then picked up
    // at pixel 164, in the undo pass at 174.
    for (const bool redo : {false, true}) {
        EditRig rig;
        DragTankA(rig, 10);
        if (redo)
            rig.controller.UndoButtonClick(EditRig::Button());
        const PlacedMold& a = rig.P().result.upperPlacements[0];
        const float x = 214 + static_cast<float>(a.x) / 10000.0f;
        const float y = 164 - static_cast<float>(a.y) / 10000.0f;
        rig.session.steps.clear();

        rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, x, y);
        rig.controller.Layout2dMouseMove(EditRig::Upper(), x, y + 10);
        if (redo)
            rig.controller.RedoButtonClick(EditRig::Button());
        else
            rig.controller.UndoButtonClick(EditRig::Button());
        // Taken between the jump and the remaining mouse events: a drag still alive would shift
        // Tank A with the next move, and its release would add an entry and log a MoveRect.
        const LayoutResult restored = rig.P().result;
        rig.controller.Layout2dMouseMove(EditRig::Upper(), x, y + 20);
        rig.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, x, y + 20);

        EXPECT_EQ(rig.P().result, restored) << redo;
        EXPECT_EQ(rig.Ops(), QStringList{redo ? QStringLiteral("RedoEdit") : QStringLiteral("UndoEdit")})
            << redo;
        EXPECT_EQ(rig.P().editHistory.size(), 2u) << redo;

        // A camera drag makes the 3D pane active, where there is nothing to undo or redo: the
        // history stays and the pointer goes on turning the view.
        rig.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Left, 100, 100);
        // The opposite command is tried because it does have an entry to go to: a redo from index
        // 0, an undo from index 1. The unchanged index is thus due to the active pane and not to
        // the end of the history.
        const float angleH = rig.P().viewAngleH;
        const std::int32_t at = rig.P().editHistoryIndex;
        if (redo)
            rig.controller.UndoButtonClick(EditRig::Button());
        else
            rig.controller.RedoButtonClick(EditRig::Button());
        EXPECT_EQ(rig.P().editHistoryIndex, at) << redo;
        rig.controller.Layout3dMouseMove(EditRig::View3d(), 160, 100);
        EXPECT_NE(rig.P().viewAngleH, angleH) << redo;
    }
}

TEST(ControllerHistory, UndoWhilePlayingStopsTheSimulationAtZero)
{
    EditRig rig;
    DragTankA(rig, 10);
    rig.controller.PlaySimClick(EditRig::Button());
    // The rig's clock is moved by hand before the tick. The asserts make sure the simulation has
    // left zero; otherwise the zero checks after the undo would pass without any reset.
    rig.clock.now += 100;
    rig.controller.AnimationTimerTick();
    ASSERT_GT(rig.P().simMajorDeg, 0.0f);
    ASSERT_TRUE(rig.view.timerActive);
    rig.controller.UndoButtonClick(EditRig::Button());
    EXPECT_FALSE(rig.P().simPlaying);
    EXPECT_EQ(rig.P().simMajorDeg, 0.0f);
    EXPECT_EQ(rig.P().simMinorDeg, 0.0f);
    EXPECT_FALSE(rig.view.timerActive);
}

}  // namespace
