/*
 * Checks moving a mold copy to the other spider and turning it by 90 degrees, with a scripted
 * solver giving the answers. A test sets the answer, selects a copy, runs a command and compares
 * the page, the history, the logged steps and the notes. A view refresh may ask the solver
 * beforehand whether a command can be carried out, and the command reuses that answer, so several
 * tests also examine the recorded solver inputs. An accepted edit adds a history entry and a step,
 * a refused one leaves the layout alone and gives a reason. The last tests tie commands to button
 * states and to drags under way.
 */
#include "model/JsonText.h"
#include "tests/ui/core/EditRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Writes the selection straight into the page, with no mouse event and therefore no view refresh.
// The solver has not been asked anything at that point, so Calls()[0] is the first solve of the
// code under test.
void Select(EditRig& rig, ViewPane pane, std::int32_t index)
{
    rig.P().activeViewPane = pane;
    rig.P().selectedRectIndex = index;
}

// How often the solver saw this input; the refresh after an edit probes the new state's moves, so
// a test counts the solves of its own input.
std::size_t SolvesOf(const std::vector<ScriptedPageSolver::Call>& calls, const PageSolveInput& input)
{
    // Compares the inputs alone, not the kind of solve. The cast is there because count_if returns
    // a signed count, while the tests compare with unsigned numbers.
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const ScriptedPageSolver::Call& c) { return c.input == input; }));
}

// Tank A moved from the upper spider onto the lower one, right of Tank B.
LayoutResult MovedDown()
{
    // The answer for a move that succeeds. It carries two notes so that a test can tell which of
    // them becomes the status text: the first one.
    LayoutResult result = TwoSpiderResult();
    result.upperPlacements = {Copy(3, 500000, 0, 500000, 400000)};
    result.lowerPlacements = {Copy(1, 0, 0, 1200000, 900000), Copy(0, 0, 900000, 800000, 600000)};
    result.notes = QStringList{QStringLiteral("moved by hand"), QStringLiteral("second")};
    return result;
}

LayoutResult Refused(const QString& reason)
{
    // An answer that fails by its feasible flag and its placed count; its placements stay those of
    // the starting layout. The reason is a parameter so that a test can put a text there and show
    // that the page does not repeat it.
    LayoutResult result = TwoSpiderResult();
    result.feasible = false;
    result.placedCount = 2;
    result.reason = reason;
    return result;
}

TEST(ControllerMoveRotate, MoveToTheLowerSpiderTakesTheSolveAndFollowsTheCopy)
{
    EditRig rig;
    rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedDown(); };
    Select(rig, ViewPane::Upper2d, 0);
    rig.P().simPlaying = true;
    rig.P().simMajorDeg = 30;
    // Copied by value: the move replaces the result, and the logged fromRect has to be compared
    // with the place the copy had before.
    const PlacedMold from = rig.P().result.upperPlacements[0];

    // The first question lets the solver try the move; the second is refused because the copy is
    // on that spider already. The move that follows must find the first answer in memory: solving
    // the same input again would make the count below 2.
    EXPECT_TRUE(rig.controller.Edits().CanMoveSelectedToSpider(rig.P(), ViewPane::Lower2d));
    EXPECT_FALSE(rig.controller.Edits().CanMoveSelectedToSpider(rig.P(), ViewPane::Upper2d));
    rig.controller.MoveRectToOtherSpider(EditRig::kId, ViewPane::Lower2d);

    const std::vector<ScriptedPageSolver::Call> calls = rig.solver.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(SolvesOf(calls, calls[0].input), 1u);  // the probe's answer is reused by the move
    EXPECT_EQ(calls[0].kind, PageSolveKind::ManualMoves);
    EXPECT_FALSE(calls[0].input.manualMoves.empty());
    const LayoutPage& page = rig.P();
    EXPECT_EQ(page.activeViewPane, ViewPane::Lower2d);
    // The solver's answer lists Tank A behind Tank B, so the selection goes from upper index 0 to
    // lower index 1 along with the pane.
    EXPECT_EQ(page.selectedRectIndex, 1);
    EXPECT_EQ(page.statusText, QStringLiteral("moved by hand"));
    EXPECT_FALSE(page.simPlaying);
    EXPECT_EQ(page.simMajorDeg, 0.0f);
    EXPECT_EQ(page.editHistory.size(), 2u);
    ASSERT_EQ(rig.session.steps.size(), 1u);
    const LoggedStep& step = rig.session.steps[0];
    EXPECT_EQ(step.op, QStringLiteral("MoveRectToLower"));
    EXPECT_EQ(step.summary, QStringLiteral("Move mold across arms"));
    // The toRect is the place the solver chose, (0, 900000), since the user names a target spider
    // and no position on it. Both rectangles are written by BuildRectJson, so the test does not
    // depend on their inner format.
    EXPECT_EQ(step.argsJson,
              QStringLiteral(
                  "{\"layoutId\":1,\"moldIndex\":0,\"sourceView\":\"upper2d\",\"targetView\":\"lower2d\","
                  "\"fromRect\":")
                  + BuildRectJson(from) + QStringLiteral(",\"toRect\":")
                  + BuildRectJson(Copy(0, 0, 900000, 800000, 600000)) + QStringLiteral("}"));
}

// The reason names what stops the move: the load, a page that already leaves copies out, or no
// room on the target spider; whatever the solver's own message says.
TEST(ControllerMoveRotate, ARefusedMoveKeepsEverythingAndSaysWhy)
{
    // Carries both a text and a load issue: the issue decides the reason shown, and the text must
    // not appear.
    LayoutResult overLoad = Refused(QStringLiteral("solver text"));
    overLoad.issues = {LayoutIssue{LayoutIssueCode::ArmLoad, 1, 1}};
    struct Case {
        const char* name;
        LayoutResult answer;
        bool pageComplete;
        std::uint8_t language;
        QString reason;
    };
    // Each later row changes one thing against the first: the language, the solver's text, the
    // load issue, or the page's own completeness. In the last row the page has 3 copies placed of
    // 4 requested, and that is named as the reason although the solver refuses the move too.
    const Case cases[] = {
        {"no room", Refused(QString()), true, 0,
         QStringLiteral("No room on the upper spider for it and every other copy within the envelope and the "
                        "clearance.")},
        {"no room, in Chinese", Refused(QString()), true, 1,
         QStringLiteral("上盘在回转空间和净空限制内放不下它和其余全部模具。")},
        {"the solver's text is not the reason", Refused(QStringLiteral("No room for Tank A")), true, 0,
         QStringLiteral("No room on the upper spider for it and every other copy within the envelope and the "
                        "clearance.")},
        {"over the load", overLoad, true, 0,
         QStringLiteral("The requested copies together are over the arm's load limit, so no move or turn "
                        "places them all.")},
        {"a page that leaves a copy out", Refused(QString()), false, 0,
         QStringLiteral("This layout places 3 of 4 requested copies; a move or turn is taken only when it "
                        "places them all.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig(c.language);
        rig.solver.answer = [&c](PageSolveKind, const PageSolveInput&) { return c.answer; };
        if (!c.pageComplete) {
            rig.P().result.feasible = false;
            rig.P().result.requestedCount = 4;
        }
        Select(rig, ViewPane::Lower2d, 0);
        // Select does not refresh the view, so this call is what works out the button states. The
        // reason has to be in the button's tip before any click, and the click has to repeat the
        // same text.
        rig.controller.Pipeline().Views().UpdateViewLabel(rig.P());
        EXPECT_FALSE(rig.P().view.buttons.toUpper);
        EXPECT_EQ(rig.P().view.buttons.toUpperTip, c.reason) << rig.P().view.buttons.toUpperTip.toStdString();
        EXPECT_EQ(rig.view.toolbar.disabledTips[ToolbarTag::ToUpper], c.reason);
        // Copied after the refresh, so that a difference found below can come from the click
        // alone.
        const LayoutPage before = rig.P();
        rig.controller.ToolbarButtonClick(ToolbarTag::ToUpper);
        EXPECT_EQ(rig.P().result, before.result);
        EXPECT_EQ(rig.P().editHistory, before.editHistory);
        EXPECT_EQ(rig.P().selectedRectIndex, 0);
        EXPECT_EQ(rig.P().activeViewPane, ViewPane::Lower2d);
        EXPECT_EQ(rig.P().blockedReason, c.reason);
        EXPECT_TRUE(rig.P().view.status.statusLine.contains(c.reason));
        // A refusal is recorded as a note and not as a step: the steps list stays for commands
        // that took effect.
        EXPECT_EQ(rig.session.notes, QStringList{QStringLiteral("Move to other arm blocked: ") + c.reason});
        EXPECT_TRUE(rig.session.steps.empty());
    }
}

// Tried where the button is disabled before any solve, a move or turn changes nothing and says why.
TEST(ControllerMoveRotate, NothingRunsWithoutASelectionAValidArmOrAnotherSpider)
{
    const QString noArm = QStringLiteral("Select a spider/arm first.");
    const QString pick = QStringLiteral("Click a mold copy in the 2D view first.");
    const QString in3d = QStringLiteral("Copies are edited in the upper or lower 2D view, not in 3D.");
    struct Case {
        const char* name;
        std::int32_t arm;
        ViewPane pane;
        std::int32_t index;
        ViewPane target;
        QString moveReason;  // empty: no move is tried (a target that is no spider)
        QString turnReason;  // empty: the turn can be made
    };
    constexpr ViewPane kUp = ViewPane::Upper2d, kLow = ViewPane::Lower2d, k3d = ViewPane::View3d;
    // The upper spider holds two copies, so index 2 is the first one past the list. The turn
    // reason is empty in two rows, where the selected copy is editable and just the move's target
    // is unsuitable; a target that is no spider gives no reason at all.
    const Case cases[] = {
        {"no arm", -1, kUp, 0, kLow, noArm, noArm},
        {"arm out of range", 7, kUp, 0, kLow, noArm, noArm},
        {"same pane",
         0,
         kUp,
         0,
         kUp,
         QStringLiteral("The selected copy is on the upper spider already."),
         {}},
        {"no selection", 0, kUp, -1, kLow, pick, pick},
        {"index past the list", 0, kUp, 2, kLow, pick, pick},
        {"3d pane", 0, k3d, 0, kLow, in3d, in3d},
        {"target the 3d pane", 0, kUp, 0, k3d, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig;
        // This answer would allow the move, so a refusal in these rows cannot come from the
        // solver.
        rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedDown(); };
        rig.P().selectedArm = c.arm;
        Select(rig, c.pane, c.index);
        const LayoutPage before = rig.P();
        EXPECT_FALSE(rig.controller.Edits().CanMoveSelectedToSpider(rig.P(), c.target));
        rig.controller.MoveRectToOtherSpider(EditRig::kId, c.target);
        QStringList notes;
        if (!c.moveReason.isEmpty())
            notes.push_back(QStringLiteral("Move to other arm blocked: ") + c.moveReason);
        // A turn that can be made is left out here, since it would change the result that is
        // compared with the snapshot below.
        if (!c.turnReason.isEmpty()) {
            rig.controller.RotateSelectedRect(EditRig::kId);
            notes.push_back(QStringLiteral("Rotate blocked: ") + c.turnReason);
        }
        EXPECT_EQ(rig.P().result, before.result);
        // With an editable copy the refresh after the refusal probes its other moves.
        const bool editable = c.arm == 0 && c.index == 0 && c.pane != k3d;
        EXPECT_TRUE(editable || rig.solver.Calls().empty());
        EXPECT_TRUE(rig.session.steps.empty());
        EXPECT_EQ(rig.session.notes, notes);
        // Takes the text behind the first ": " of the last note: "Rotate blocked: Select a
        // spider/arm first." gives "Select a spider/arm first.". Where both commands were tried,
        // the turn's reason has replaced the move's; in the "same pane" row the move's reason is
        // still there.
        EXPECT_EQ(rig.P().blockedReason,
                  notes.isEmpty() ? QString() : notes.back().section(QStringLiteral(": "), 1));
        EXPECT_EQ(rig.controller.Edits().CanRotateSelected(rig.P()), c.turnReason.isEmpty());
    }
}

TEST(ControllerMoveRotate, AnOffsetArmHasNoLowerSpiderToMoveTo)
{
    // The scripted answer would let the move through. The empty call list below shows that the
    // arm's kind rules it out before any solve.
    EditRig rig(0, SingleSpiderResult());
    rig.P().selectedArm = 1;
    rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedDown(); };
    Select(rig, ViewPane::Upper2d, 0);
    EXPECT_FALSE(rig.controller.Edits().CanMoveSelectedToSpider(rig.P(), ViewPane::Lower2d));
    rig.controller.MoveRectToOtherSpider(EditRig::kId, ViewPane::Lower2d);
    EXPECT_TRUE(rig.solver.Calls().empty());
    EXPECT_EQ(rig.P().activeViewPane, ViewPane::Upper2d);
    EXPECT_EQ(rig.P().blockedReason, QStringLiteral("An offset arm has one spider only."));
    EXPECT_EQ(rig.session.notes,
              QStringList{QStringLiteral("Move to other arm blocked: An offset arm has one spider only.")});
    EXPECT_TRUE(rig.session.steps.empty());
}

TEST(ControllerMoveRotate, AMoveOnARelaxedAlternativeSolvesAtItsClearance)
{
    EditRig rig;
    rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedDown(); };
    // The rules give 100000 and 200000, but the page shows alternative 1, counted from 0, which
    // has 150000 for both values. The solve must take both from the alternative: with the minimum
    // of the rules, the edited layout could end up tighter than the one on show.
    rig.P().rules.clearanceMin = 100000;
    rig.P().rules.clearanceTarget = 200000;
    rig.P().alternatives = {ClearanceAlternative{200000, 200000, {}},
                            ClearanceAlternative{150000, 150000, {}}};
    rig.P().chosenAlternative = 1;
    Select(rig, ViewPane::Upper2d, 0);
    rig.controller.MoveRectToOtherSpider(EditRig::kId, ViewPane::Lower2d);
    ASSERT_FALSE(rig.solver.Calls().empty());
    EXPECT_EQ(rig.solver.Calls()[0].input.options.clearanceMin, 150000);
    EXPECT_EQ(rig.solver.Calls()[0].input.options.clearanceTarget, 150000);
}

TEST(ControllerMoveRotate, ARoundCopyTurnsInPlace)
{
    LayoutResult result = TwoSpiderResult();
    // A round copy of 700000 by 700000 takes up the same room after a quarter turn, so it fits
    // where it stands, and the turn changes nothing but its rotated flag.
    result.upperPlacements[1] = Copy(2, 500000, 0, 700000, 700000, true);
    EditRig rig(0, result);
    Select(rig, ViewPane::Upper2d, 1);
    rig.controller.RotateSelectedRect(EditRig::kId);
    const PlacedMold& turned = rig.P().result.upperPlacements[1];
    EXPECT_TRUE(turned.rotated);
    EXPECT_EQ(turned.x, 500000);
    EXPECT_EQ(turned.width, 700000);
    // No repack: the only solves are the button probes of moving the turned copy down.
    for (const ScriptedPageSolver::Call& call : rig.solver.Calls())
        for (const ManualMove& move : call.input.manualMoves)
            EXPECT_FALSE(move.moldIndex == 2 && move.side == SpiderSide::Upper);
    EXPECT_EQ(rig.P().editHistory.size(), 2u);
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.session.steps[0].op, QStringLiteral("RotateRect"));
    EXPECT_EQ(rig.session.steps[0].summary, QStringLiteral("Rotate mold at center"));
    // Both rectangles have the same place and size; fromRect is built from a copy without the
    // rotated flag, toRect from the turned one.
    EXPECT_EQ(rig.session.steps[0].argsJson,
              QStringLiteral("{\"layoutId\":1,\"view\":\"upper2d\",\"fromRect\":")
                  + BuildRectJson(Copy(2, 500000, 0, 700000, 700000, true)) + QStringLiteral(",\"toRect\":")
                  + BuildRectJson(turned) + QStringLiteral("}"));
}

// Tank A with the Box right above it: turned, Tank A reaches into the Box.
LayoutResult BoxAboveTankA()
{
    // Positions are centres and widths run along x. Tank A at (-500000, 0), 800000 by 600000, ends
    // at y = 300000, just where the Box begins: 500000 - 200000. Turned, it is 800000 high and
    // ends at 400000, which is 100000 inside the Box.
    LayoutResult result = TwoSpiderResult();
    result.upperPlacements[1] = Copy(3, -500000, 500000, 500000, 400000);
    return result;
}

TEST(ControllerMoveRotate, ATurnThatDoesNotFitIsRepackedAroundThePinnedCopy)
{
    EditRig rig(0, BoxAboveTankA());
    LayoutResult repacked = BoxAboveTankA();
    // The turned copy keeps its centre and has its sides swapped, while the Box makes way for it.
    // It is listed second on purpose: the selection has to go from index 0 to 1, which shows that
    // the copy is looked up in the new list instead of keeping its old index.
    PlacedMold turned = Copy(0, -500000, 0, 600000, 800000);
    turned.rotated = true;
    repacked.upperPlacements = {Copy(3, 500000, 0, 500000, 400000), turned};
    rig.solver.answer = [&repacked](PageSolveKind, const PageSolveInput&) { return repacked; };
    Select(rig, ViewPane::Upper2d, 0);
    rig.P().simPlaying = true;
    rig.controller.RotateSelectedRect(EditRig::kId);

    ASSERT_FALSE(rig.solver.Calls().empty());
    // The first input is the repack for the turn. The refresh after the edit may ask about further
    // moves, but it must not send this input again.
    EXPECT_EQ(SolvesOf(rig.solver.Calls(), rig.solver.Calls()[0].input), 1u);
    EXPECT_EQ(rig.solver.Calls()[0].kind, PageSolveKind::ManualMoves);
    const LayoutPage& page = rig.P();
    EXPECT_EQ(page.selectedRectIndex, 1);  // the copy of Tank A nearest to where it stood
    EXPECT_EQ(page.activeViewPane, ViewPane::Upper2d);
    EXPECT_EQ(page.result.upperPlacements, repacked.upperPlacements);
    EXPECT_FALSE(page.simPlaying);
    EXPECT_EQ(page.editHistory.size(), 2u);
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_TRUE(rig.session.steps[0].argsJson.endsWith(QStringLiteral(",\"toRect\":") + BuildRectJson(turned)
                                                       + QStringLiteral("}")));
}

// Tank A near the rim, long along x: turned, it reaches past the spider's edge.
LayoutResult TankAAtTheRim()
{
    // The lower edge lies at -1100000 - 200000 = -1300000. Turned, half the height is 500000, and
    // the edge moves out to -1600000.
    LayoutResult result = TwoSpiderResult();
    result.upperPlacements[0] = Copy(0, 0, -1100000, 1000000, 400000);
    return result;
}

// A refused turn names what stops it: the turned copy's own place before its neighbours.
TEST(ControllerMoveRotate, ARefusedTurnKeepsTheLayoutAndSaysWhy)
{
    struct Case {
        const char* name;
        LayoutResult layout;
        QString reason;
    };
    const Case cases[] = {
        {"into a neighbour", BoxAboveTankA(),
         QStringLiteral(
             "Turned by 90°, the copy leaves no room for the other copies of its spider within the "
             "envelope and the clearance.")},
        {"past the rim", TankAAtTheRim(),
         QStringLiteral("Turned by 90°, the copy would reach past the spider's edge.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig(0, c.layout);
        // Both rows get the same refusal without a text, so the two different reasons must come
        // from the turned copy's geometry: past the edge by itself, or in the way of its
        // neighbours.
        rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return Refused(QString()); };
        Select(rig, ViewPane::Upper2d, 0);
        const LayoutPage before = rig.P();
        rig.controller.RotateSelectedRect(EditRig::kId);
        EXPECT_EQ(rig.P().result, before.result);
        EXPECT_EQ(rig.P().editHistory.size(), 1u);
        EXPECT_EQ(rig.P().selectedRectIndex, 0);
        EXPECT_EQ(rig.P().blockedReason, c.reason) << rig.P().blockedReason.toStdString();
        // The tip on the button and the reason given after the click must be the same text, so
        // that the user is not told two different things about one turn.
        EXPECT_EQ(rig.P().view.buttons.rotateTip, c.reason);
        EXPECT_EQ(rig.session.notes, QStringList{QStringLiteral("Rotate blocked: ") + c.reason});
        EXPECT_TRUE(rig.session.steps.empty());
    }
}

}  // namespace

// Rotate is offered only where a click would act: a turn that fits where the copy stands, or one
// whose repack places every copy; a drag under way offers it without a trial solve.
TEST(ControllerMoveRotate, RotateIsEnabledOnlyWhenTheTurnCanBeMade)
{
    LayoutResult round = TwoSpiderResult();
    round.upperPlacements[1] = Copy(2, 500000, 0, 700000, 700000, true);
    LayoutResult repacked = BoxAboveTankA();
    repacked.upperPlacements = {Copy(3, 500000, 0, 500000, 400000), Copy(0, -500000, 0, 600000, 800000)};
    struct Case {
        const char* name;
        LayoutResult layout;
        std::int32_t index;
        LayoutResult repack;
        bool dragging;
        bool enabled;
    };
    // In the first row the solver would refuse, so the button can be enabled only because the turn
    // fits without it. The last row has the layout and the answer of the row above, which is
    // disabled; the drag flag alone makes the difference.
    const Case cases[] = {
        {"fits in place", round, 1, Refused(QString()), false, true},
        {"repack places every copy", BoxAboveTankA(), 0, repacked, false, true},
        {"repack leaves a copy out", BoxAboveTankA(), 0, Refused(QString()), false, false},
        {"drag under way", BoxAboveTankA(), 0, Refused(QString()), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig(0, c.layout);
        const LayoutResult answer = c.repack;
        rig.solver.answer = [answer](PageSolveKind, const PageSolveInput&) { return answer; };
        Select(rig, ViewPane::Upper2d, c.index);
        rig.P().dragActive = c.dragging;
        rig.controller.Pipeline().Views().UpdateViewLabel(rig.P());
        EXPECT_EQ(rig.P().view.buttons.rotate, c.enabled);
        // The drag flag was set by hand with no copy picked up, so this row checks the button and
        // leaves the click out.
        if (c.dragging)
            continue;
        // These are the solves made by the refresh. The click may add others when the view is
        // refreshed after the edit, but an input that is already in this list would mean that the
        // click solved the turn a second time.
        const std::vector<ScriptedPageSolver::Call> probed = rig.solver.Calls();
        rig.controller.RotateSelectedRect(EditRig::kId);
        EXPECT_EQ(rig.session.steps.size(), c.enabled ? 1u : 0u);
        // The click's solve is the probe's, answered from memory.
        for (std::size_t k = probed.size(); k < rig.solver.Calls().size(); ++k)
            EXPECT_EQ(SolvesOf(probed, rig.solver.Calls()[k].input), 0u);
    }
}

// Each toolbar command runs exactly when the toolbar shows its button enabled, in every state the
// handlers leave: the replay's selection included, which shows its buttons as a click's does.
TEST(ControllerMoveRotate, EveryToolbarCommandRunsExactlyWhenItsButtonIsEnabled)
{
    // ASSERT_TRUE returns from the function it stands in, so the lambda has to return void. When
    // it fails, just the lambda ends: the failure is reported and the loop goes on.
    const auto select = [](EditRig& rig) {
        ASSERT_TRUE(rig.controller.SelectPlacement(EditRig::kId, ViewPane::Upper2d, 0));
    };
    const auto drag = [](EditRig& rig) { rig.Drag(EditRig::Upper(), {{164, 164}, {174, 164}}); };
    struct State {
        const char* name;
        std::function<void(EditRig&)> arrange;
    };
    const State states[] = {
        {"fresh", [](EditRig&) {}},
        {"a copy selected by the replay", select},
        {"after a drag", drag},
        {"after a drag and its undo",
         [drag](EditRig& rig) {
             drag(rig);
             rig.controller.UndoButtonClick(EditRig::Button());
         }},
        {"the 3D pane after a drag",
         [drag](EditRig& rig) {
             drag(rig);
             // A press and release without motion is enough to make the 3D pane active. Undo has
             // an entry to go back to here, but the history commands and the copy commands do not
             // act from this pane.
             rig.controller.Layout3dMouseDown(EditRig::View3d(), MouseButton::Left, 10, 10);
             rig.controller.Layout3dMouseUp(EditRig::View3d(), MouseButton::Left, 10, 10);
         }},
        {"playing",
         [select](EditRig& rig) {
             select(rig);
             rig.controller.PlaySimClick(EditRig::Button());
         }},
    };
    const ToolbarTag tags[] = {ToolbarTag::Undo,    ToolbarTag::Redo,    ToolbarTag::Rotate,
                               ToolbarTag::ToUpper, ToolbarTag::ToLower, ToolbarTag::Reset3d,
                               ToolbarTag::Sim,     ToolbarTag::Stop,    ToolbarTag::Step};
    for (const State& state : states) {
        for (const ToolbarTag tag : tags) {
            SCOPED_TRACE(std::string(state.name) + ", tag " + std::to_string(static_cast<int>(tag)));
            // A new rig for each pair of state and tag, 6 by 9, because a command that runs
            // changes the buttons and the log for the next one.
            EditRig rig;
            rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedDown(); };
            state.arrange(rig);
            // Both values are read before the click: the click may refresh the toolbar, and
            // arranging the state may already have logged a drag or an undo.
            const bool enabled = ToolbarButtonEnabled(rig.view.toolbar, tag);
            const std::size_t before = rig.session.steps.size();
            rig.controller.ToolbarButtonClick(tag);
            // Fails in both directions: when a disabled button's command still logs a step, and
            // when an enabled one does nothing.
            EXPECT_EQ(rig.session.steps.size() > before, enabled);
        }
    }
}

// An edit made while a copy is held ends the drag first, as its release would: the drag's move is
// logged before the edit, from where the copy was picked up, and the release adds nothing.
TEST(ControllerMoveRotate, ATurnOrMoveWhileACopyIsHeldLogsTheDragFirst)
{
    struct Case {
        const char* name;
        std::function<void(EditRig&)> edit;
        QString op;
    };
    const Case cases[] = {
        {"turn", [](EditRig& rig) { rig.controller.ToolbarButtonClick(ToolbarTag::Rotate); },
         QStringLiteral("RotateRect")},
        {"move down", [](EditRig& rig) { rig.controller.ToolbarButtonClick(ToolbarTag::ToLower); },
         QStringLiteral("MoveRectToLower")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig;
        rig.solver.answer = [](PageSolveKind, const PageSolveInput&) { return MovedDown(); };
        // Copied by value, as the drag changes this placement in the page while the button is
        // held. The first logged step must start from this place.
        const PlacedMold picked = rig.P().result.upperPlacements[0];  // Tank A, at 164, 164
        rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 164, 164);
        // Four pixels to the left are 40000 units at 10000 a pixel. The assert below makes sure
        // that there is a real move to log when the edit comes in.
        rig.controller.Layout2dMouseMove(EditRig::Upper(), 160, 164);
        const PlacedMold held = rig.P().result.upperPlacements[0];
        ASSERT_NE(held.x, picked.x);
        c.edit(rig);
        // The edit has closed the drag, so these two events must have no effect. With the drag
        // still alive, the copy would move on and the release would log a third step.
        rig.controller.Layout2dMouseMove(EditRig::Upper(), 150, 164);
        rig.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, 150, 164);

        EXPECT_EQ(rig.Ops(), (QStringList{QStringLiteral("MoveRect"), c.op}));
        ASSERT_EQ(rig.session.steps.size(), 2u);
        EXPECT_EQ(rig.session.steps[0].argsJson,
                  QStringLiteral("{\"layoutId\":1,\"view\":\"upper2d\",\"fromRect\":") + BuildRectJson(picked)
                      + QStringLiteral(",\"toRect\":") + BuildRectJson(held) + QStringLiteral("}"));
        // The edit takes over from where the drag left the copy, not from where it was picked up,
        // so the two logged steps join up: the end of the first is the start of the second.
        EXPECT_TRUE(
            rig.session.steps[1].argsJson.contains(QStringLiteral("\"fromRect\":") + BuildRectJson(held)));
        EXPECT_FALSE(rig.P().dragActive);
        EXPECT_EQ(rig.P().editHistory.size(), 3u);  // the solve, the drag, the edit
    }
}

// A command its gate refuses changes nothing: with a copy held (pressed and moved, not released),
// the drag goes on and nothing is logged, whether the pane refuses the command or its trial solve
// does; the status line says why. The release then ends the drag as it would have.
TEST(ControllerMoveRotate, ACommandTheGateRefusesChangesNothingWhileACopyIsHeld)
{
    struct Case {
        const char* name;
        ToolbarTag command;
        LayoutResult answer;
    };
    // The first row is refused because the copy is on the upper spider already, although the
    // scripted answer places every copy. The other two pass that check and fail on the trial
    // solve.
    const Case cases[] = {
        {"To Upper on the upper pane", ToolbarTag::ToUpper, MovedDown()},
        {"To Lower without room below", ToolbarTag::ToLower, Refused(QString())},
        {"a turn whose repack leaves a copy out", ToolbarTag::Rotate, Refused(QString())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Box stands right above Tank A in this layout, so the turn does not fit in place and
        // depends on the repack, which the solver then refuses.
        EditRig rig(0, BoxAboveTankA());
        const LayoutResult answer = c.answer;
        rig.solver.answer = [answer](PageSolveKind, const PageSolveInput&) { return answer; };
        rig.controller.Layout2dMouseDown(EditRig::Upper(), MouseButton::Left, 164, 164);
        rig.controller.Layout2dMouseMove(EditRig::Upper(), 160, 164);
        // A copy of the whole page in the middle of the drag, to be compared with the live page
        // after the command. The asserts show that the drag is on and has already moved Tank A
        // away from -500000.
        const LayoutPage held = rig.P();
        ASSERT_TRUE(held.dragActive);
        ASSERT_NE(held.result.upperPlacements[0].x, -500000);

        rig.controller.ToolbarButtonClick(c.command);
        const LayoutPage& after = rig.P();
        EXPECT_TRUE(rig.session.steps.empty());
        // With the flag cleared here, the later mouse move would be ignored and the user would
        // lose the copy while still holding the button.
        EXPECT_TRUE(after.dragActive);
        EXPECT_EQ(after.result, held.result);
        EXPECT_EQ(after.editHistory, held.editHistory);
        EXPECT_EQ(after.editHistoryIndex, held.editHistoryIndex);
        EXPECT_EQ(after.selectedRectIndex, held.selectedRectIndex);
        EXPECT_EQ(after.activeViewPane, held.activeViewPane);
        EXPECT_FALSE(after.blockedReason.isEmpty());

        // The drag is still on: one more move and the release log a single MoveRect and add a
        // single entry, just as if the refused command had not been tried.
        rig.controller.Layout2dMouseMove(EditRig::Upper(), 156, 164);
        rig.controller.Layout2dMouseUp(EditRig::Upper(), MouseButton::Left, 156, 164);
        EXPECT_EQ(rig.Ops(), QStringList{QStringLiteral("MoveRect")});
        EXPECT_EQ(rig.P().editHistory.size(), 2u);
    }
}
