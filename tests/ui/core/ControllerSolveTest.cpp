#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/RequestBoxes.h"
#include "ui/core/PageTexts.h"
#include "ui/core/PaneEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

std::int32_t Total(const std::vector<std::int32_t>& quantities)
{
    std::int32_t total = 0;
    for (const std::int32_t q : quantities)
        total += q > 0 ? q : 0;
    return total;
}

// Every requested copy fits up to `fitsUpTo` micrometres of clearance; above it one copy is left
// out. A full layout keeps `extraGap` more than the clearance it was solved at.
struct ClearanceScript {
    Length fitsUpTo = 0;
    Length extraGap = 0;

    LayoutResult operator()(PageSolveKind, const PageSolveInput& input) const
    {
        const std::int32_t requested = Total(input.quantities);
        const Length clearance = input.options.clearanceTarget;
        if (clearance <= fitsUpTo)
            return MakeScriptedResult(requested, requested, clearance + extraGap);
        return MakeScriptedResult(requested - 1, requested, clearance);
    }
};

// The clearances the page's own quantities were solved at, in order (row probes left out).
std::vector<Length> SolvedClearances(const ScriptedPageSolver& solver,
                                     const std::vector<std::int32_t>& quantities = {2, 2, 0, 0})
{
    std::vector<Length> clearances;
    for (const ScriptedPageSolver::Call& call : solver.Calls())
        if (call.input.quantities == quantities)
            clearances.push_back(call.input.options.clearanceTarget);
    return clearances;
}

// A started rig whose page 1 asks for two copies of mold 0 and two of mold 1 on the straight arm,
// with the given clearance minimum and target; the solver's calls are cleared.
void Prepare(ControllerRig& rig, Length minimum, Length target, ClearanceScript script)
{
    rig.settings.solve.clearanceMin = minimum;
    rig.settings.solve.clearanceTarget = target;
    rig.solver.answer = script;
    rig.Start();
    rig.Page(1).quantities = {2, 2, 0, 0};
    rig.solver.ClearCalls();
}

}  // namespace

TEST(ControllerSolve, RelaxedSearchBisectsBetweenMinimumAndTarget)
{
    ControllerRig rig;
    Prepare(rig, 150000, 300000, ClearanceScript{200000, 5000});
    std::vector<Length> leavingWork;  // the page's solves that leave their work for the row probes
    rig.solver.answer = [&leavingWork, script = ClearanceScript{200000, 5000}](PageSolveKind kind,
                                                                               const PageSolveInput& input) {
        if (!input.work.leaveIn.expired())
            leavingWork.push_back(input.options.clearanceTarget);
        return script(kind, input);
    };
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    // Target, minimum, then the probes: lo moves to the larger of the probe and the gap it kept.
    EXPECT_EQ(SolvedClearances(rig.solver),
              (std::vector<Length>{300000, 150000, 227500, 191250, 211875, 204063}));
    // The row probes start from the target's and the floor's work only: no bisection keeps its own.
    EXPECT_EQ(leavingWork, (std::vector<Length>{300000, 150000}));
    const LayoutPage& page = rig.Page(1);
    ASSERT_EQ(page.alternatives.size(), 2u);
    EXPECT_EQ(page.alternatives[0].solveClearanceUm, 300000);
    EXPECT_EQ(page.alternatives[1].solveClearanceUm, 196250);
    EXPECT_EQ(page.alternatives[1].evaluationClearanceUm, 196250);
    const LayoutResult& relaxed = page.alternatives[1].result;
    EXPECT_EQ(relaxed.solveClearance, 196250);
    EXPECT_EQ(relaxed.minimumActualGap, 196250);
    EXPECT_EQ(relaxed.worstTargetShortfall, 103750);
    EXPECT_FALSE(relaxed.meetsTarget);
    EXPECT_EQ(page.chosenAlternative, 0);
    EXPECT_EQ(page.result.placedCount, 3);  // the target solve is shown
    EXPECT_EQ(
        rig.view.shownPages[1].view.clearanceItems,
        (QStringList{QStringLiteral("300 mm  3/4"), QStringLiteral("196.25 mm  4/4  relaxed 103.75 mm")}));
    EXPECT_TRUE(rig.view.shownPages[1].view.clearanceEnabled);
}

TEST(ControllerSolve, ClearanceComboTexts)
{
    struct Case {
        const char* name;
        Length minimum;
        Length target;
        ClearanceScript script;
        std::uint8_t language;
        std::vector<Length> solves;  // before the row probes
        QStringList items;
    };
    const Case cases[] = {
        {"strict",
         300000,
         300000,
         {400000, 0},
         0,
         {300000},
         {QStringLiteral("Target 300 mm  4/4  strict clearance")}},
        {"minimum above target",
         350000,
         300000,
         {400000, 0},
         0,
         {350000},
         {QStringLiteral("Target 350 mm  4/4  strict clearance")}},
        {"minimum places no more",
         150000,
         300000,
         {100000, 0},
         0,
         {300000, 150000},
         {QStringLiteral("Target 300 mm  3/4  no relaxed alternative")}},
        {"chinese",
         150000,
         300000,
         {100000, 0},
         1,
         {300000, 150000},
         {QStringLiteral("目标 300 mm  3/4  无放宽备选")}},
        {"an interval of exactly 10 mm runs no probe",
         290000,
         300000,
         {295000, 0},
         0,
         {300000, 290000},
         {QStringLiteral("300 mm  3/4"), QStringLiteral("290 mm  4/4  relaxed 10 mm")}},
        {"10.001 mm runs one",
         289999,
         300000,
         {295000, 0},
         0,
         {300000, 289999, 295000},
         {QStringLiteral("300 mm  3/4"), QStringLiteral("295 mm  4/4  relaxed 5 mm")}},
        {"chinese relaxed",
         290000,
         300000,
         {295000, 0},
         1,
         {300000, 290000},
         {QStringLiteral("300 mm  3/4"), QStringLiteral("290 mm  4/4  放宽 10 mm")}},
    };
    for (const Case& c : cases) {
        ControllerRig rig;
        rig.profile.language = UiLanguageFromFlag(c.language);
        Prepare(rig, c.minimum, c.target, c.script);
        rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
        std::vector<Length> solves = SolvedClearances(rig.solver);
        solves.resize(std::min(solves.size(), c.solves.size()));
        EXPECT_EQ(solves, c.solves) << c.name;
        EXPECT_EQ(rig.view.shownPages[1].view.clearanceItems, c.items) << c.name;
    }
}

TEST(ControllerSolve, MinimumSolveThatKeepsTheTargetReplacesTheTargetSolve)
{
    ControllerRig rig;
    Prepare(rig, 150000, 300000, ClearanceScript{200000, 160000});  // solved at 150, keeps 310 mm
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    const LayoutPage& page = rig.Page(1);
    ASSERT_EQ(page.alternatives.size(), 1u);
    EXPECT_EQ(page.alternatives[0].solveClearanceUm, 150000);
    EXPECT_EQ(page.alternatives[0].evaluationClearanceUm, 300000);
    EXPECT_TRUE(page.result.feasible);
    EXPECT_EQ(page.result.notes,
              QStringList{QStringLiteral(
                  "Relaxed clearance search found a better layout that still satisfies target clearance.")});
    EXPECT_EQ(page.result.solveClearance, 300000);
    EXPECT_TRUE(page.result.meetsTarget);
    EXPECT_EQ(rig.view.shownPages[1].view.clearanceItems,
              QStringList{QStringLiteral("Target 300 mm  4/4  no relaxed alternative")});

    // The same found by a probe: the note, and the probe's clearance as the solve clearance.
    ControllerRig probed;
    Prepare(probed, 150000, 300000, ClearanceScript{240000, 75000});
    probed.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    // M at 150 mm keeps 225 mm; 262.5 and 243.75 mm fail; 234.375 mm fits and keeps 309.375 mm.
    std::vector<Length> solves = SolvedClearances(probed.solver);
    solves.resize(5);
    EXPECT_EQ(solves, (std::vector<Length>{300000, 150000, 262500, 243750, 234375}));
    const LayoutPage& second = probed.Page(1);
    ASSERT_EQ(second.alternatives.size(), 1u);
    EXPECT_EQ(second.alternatives[0].solveClearanceUm, 234375);
    EXPECT_EQ(second.alternatives[0].evaluationClearanceUm, 300000);
    EXPECT_EQ(second.result.notes.size(), 1);
    EXPECT_TRUE(second.result.meetsTarget);
}

// A page solved to be saved (a handoff's) solves its target clearance alone and keeps that layout,
// even where the window's relaxed search would find more; when copies are left over and a lower
// clearance is allowed, a note says where to look.
TEST(ControllerSolve, TargetOnlySolvesNothingButTheTarget)
{
    struct Case {
        const char* name;
        Length minimum;
        ClearanceScript script;
        std::int32_t placed;  // of the saved page
        bool noted;
    };
    const Case cases[] = {
        {"target places every copy", 150000, {400000, 0}, 4, false},
        {"window would bisect", 150000, {200000, 5000}, 3, true},
        {"window's floor keeps the target", 150000, {200000, 160000}, 3, true},
        {"strict clearance", 300000, {200000, 0}, 3, false},
    };
    const QString note = QStringLiteral(
        "Solved at the target clearance only; open this workbook in the planner to try "
        "clearances down to the minimum.");
    for (const Case& c : cases) {
        ControllerRig saved;
        Prepare(saved, c.minimum, 300000, c.script);
        saved.controller.RefreshLayout(1, SolveStep::SolveTargetOnly, HistoryStep::Reset);

        EXPECT_EQ(SolvedClearances(saved.solver), std::vector<Length>{300000}) << c.name;
        const LayoutPage& page = saved.Page(1);
        ASSERT_EQ(page.alternatives.size(), 1u) << c.name;
        EXPECT_EQ(page.alternatives[0].solveClearanceUm, 300000) << c.name;
        EXPECT_EQ(page.result.placedCount, c.placed) << c.name;
        EXPECT_EQ(page.result.notes.contains(note), c.noted) << c.name;
        EXPECT_EQ(page.alternatives[0].result.notes, page.result.notes) << c.name;
        EXPECT_EQ(saved.view.shownPages[1].view.clearanceItems,
                  QStringList{QStringLiteral("Target 300 mm  %1/4  %2")
                                  .arg(c.placed)
                                  .arg(c.minimum == 300000 ? "strict clearance"
                                       : c.noted           ? "relaxed not searched"
                                                           : "no relaxed alternative")})
            << c.name;
    }
}

// A page solved at its target alone (a handoff's) is edited at its target alone, and a raise of it
// starts from the layout shown: the copies placed before fixed where they stand and the new one tried
// in their free space. Where that places every copy nothing else is solved, nor where the page left
// copies over and the kept layout places no fewer (its note says the layout was kept). A page that
// placed every copy whose kept layout leaves the new one over has its target solved, the guard keeping
// the better of the two, as its row's probe did. So an edit costs about what its own solve did. A
// window page solves as it always did: target, floor and bisection, then the guard.
TEST(ControllerSolve, ARaiseOfATargetOnlyPageStartsFromTheLayoutShownAtItsTargetAlone)
{
    struct Case {
        const char* name;
        bool targetOnly;
        Length fitsUpTo;  // the page places every copy up to this clearance (its target is 300 mm)
        std::int32_t room;  // copies the kept layout's free space takes
        std::vector<PageSolveKind> kinds;  // the raise's solves, in order (its marks' included)
        std::vector<Length> clearances;
        std::int32_t placed;
        QString item;
    };
    using K = PageSolveKind;
    const Case cases[] = {
        {"target only, copies over, no room",
         true,
         200000,
         0,
         {K::ManualMoves},
         {300000},
         3,
         QStringLiteral("Target 300 mm  3/5  relaxed not searched")},
        {"target only, copies over, room",
         true,
         200000,
         2,
         {K::ManualMoves},
         {300000},
         5,
         QStringLiteral("Target 300 mm  5/5  no relaxed alternative")},
        {"target only, every copy placed, no room",
         true,
         300000,
         0,
         {K::ManualMoves, K::Request},
         {300000, 300000},
         5,
         QStringLiteral("Target 300 mm  5/5  no relaxed alternative")},
        {"window page",
         false,
         200000,
         0,
         {K::Request, K::Request, K::Request, K::Request, K::Request, K::Request, K::ManualMoves},
         {300000, 150000, 227500, 191250, 211875, 204063, 300000},
         4,
         QStringLiteral("300 mm  4/5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        const ClearanceScript script{c.fitsUpTo, 5000};
        Prepare(rig, 150000, 300000, script);
        rig.solver.answer = [room = c.room, script](PageSolveKind kind, const PageSolveInput& input) {
            if (kind != PageSolveKind::ManualMoves)
                return script(kind, input);
            const std::int32_t requested = Total(input.quantities);
            const auto fixed = static_cast<std::int32_t>(input.manualMoves.size());
            return MakeScriptedResult(std::min(requested, fixed + room), requested);
        };
        rig.controller.RefreshLayout(1, c.targetOnly ? SolveStep::SolveTargetOnly : SolveStep::Solve,
                                     HistoryStep::Reset);
        const std::int32_t placedBefore = c.fitsUpTo >= 300000 ? 4 : 3;
        ASSERT_EQ(rig.Page(1).alternatives.front().result.placedCount, placedBefore);
        const ControlRef box{ControlKind::QuantityBox, 1, 0, 0};
        rig.view.boxes[box].text = QStringLiteral("3");
        rig.controller.QuantityEditChange(box);

        std::vector<PageSolveKind> kinds;
        std::vector<Length> clearances;
        for (const ScriptedPageSolver::Call& call : rig.solver.Calls())
            if (call.input.quantities == std::vector<std::int32_t>{3, 2, 0, 0}) {
                kinds.push_back(call.kind);
                clearances.push_back(call.input.options.clearanceTarget);
            }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(clearances, c.clearances);
        const LayoutPage& page = rig.Page(1);
        EXPECT_EQ(page.result.placedCount, c.placed);
        EXPECT_EQ(page.targetOnly, c.targetOnly);
        ASSERT_FALSE(rig.view.shownPages[1].view.clearanceItems.isEmpty());
        EXPECT_EQ(rig.view.shownPages[1].view.clearanceItems.front().left(c.item.size()), c.item);
        if (c.kinds.size() == 1 && c.placed == 5) {
            // The kept layout: the copies placed before where they stood, no note to explain.
            EXPECT_TRUE(page.result.feasible);
            EXPECT_TRUE(page.result.notes.isEmpty());
            EXPECT_EQ(page.alternatives.size(), 1u);
        } else if (c.kinds.size() == 1) {
            // Kept with copies still over: the note says the layout was kept rather than solved anew.
            EXPECT_EQ(page.result.notes.value(0),
                      UiText(PageText::KeptLayoutOfPartialPage, rig.controller.Language()));
            EXPECT_TRUE(page.result.reason.startsWith(page.result.notes.value(0)));
        }
    }
}

TEST(ControllerSolve, WithoutAnArmNothingIsSolved)
{
    ControllerRig rig;
    rig.masterdata.arms.clear();
    rig.Start();
    const LayoutPage& page = rig.Page(1);
    EXPECT_EQ(page.selectedArm, -1);
    EXPECT_TRUE(rig.solver.Calls().empty());
    EXPECT_EQ(page.result.reason, QStringLiteral("Please select a arm model."));
    EXPECT_EQ(rig.view.shownPages[1].view.clearanceItems,
              QStringList{QStringLiteral("Select arm to evaluate clearance")});
    EXPECT_FALSE(rig.view.shownPages[1].view.clearanceEnabled);

    ControllerRig chinese;
    chinese.profile.language = UiLanguage::Chinese;
    chinese.masterdata.arms.clear();
    chinese.Start();
    EXPECT_EQ(chinese.Page(1).result.reason, QStringLiteral("请选择模盘型号。"));
    EXPECT_EQ(chinese.view.shownPages[1].view.clearanceItems, QStringList{QStringLiteral("请选择模盘型号")});
}

// The frame colours users know the marks by: green fits one more, red is full, pale is unjudged.
TEST(ControllerSolve, RowFitsKeepTheirFrameColours)
{
    struct Case {
        RowFit fit;
        std::uint32_t fill;
        std::uint32_t stroke;
    };
    const Case cases[] = {{RowFit::Unjudged, 0xFFFFFFFF, 0xFFD6E0E7},
                          {RowFit::OneMoreFits, 0xFFE4F6E9, 0xFF4FA86B},
                          {RowFit::Full, 0xFFF9E3E3, 0xFFD56767}};
    for (const Case& c : cases) {
        EXPECT_EQ(RowFitColoursOf(c.fit).fill, c.fill);
        EXPECT_EQ(RowFitColoursOf(c.fit).stroke, c.stroke);
    }
}

TEST(ControllerSolve, RowMarksProbeOneMoreCopyOnlyWhenTheLayoutIsComplete)
{
    ControllerRig rig;
    rig.masterdata.molds[3].width = 0;  // no footprint: never probed, stays neutral
    std::int32_t capacity = 4;
    rig.solver.answer = [&capacity](PageSolveKind, const PageSolveInput& input) {
        const std::int32_t requested = Total(input.quantities);
        return MakeScriptedResult(std::min(requested, capacity), requested);
    };
    rig.Start();
    rig.Page(1).quantities = {2, 1, 0, 0};
    rig.solver.ClearCalls();
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);

    std::vector<std::vector<std::int32_t>> asked;
    for (const auto& call : rig.solver.Calls())
        asked.push_back(call.input.quantities);
    // The page's solve, then one probe per row with a footprint; row 2 asks for its first copy.
    EXPECT_EQ(asked, (std::vector<std::vector<std::int32_t>>{
                         {2, 1, 0, 0}, {3, 1, 0, 0}, {2, 2, 0, 0}, {2, 1, 1, 0}}));
    const std::vector<RowMark>& marks = rig.view.shownPages[1].view.rowMarks;
    ASSERT_EQ(marks.size(), 4u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(marks[j].fit, RowFit::OneMoreFits) << j;
    }
    EXPECT_EQ(marks[3].fit, RowFit::Unjudged);
    EXPECT_EQ(marks[0].loadText, QStringLiteral("3"));  // the scripted copies are all of mold 0
    EXPECT_EQ(marks[1].loadText, QStringLiteral("0"));
    EXPECT_EQ(marks[0].loadColour, kLoadNormalColour);
    EXPECT_EQ(marks[1].loadColour, kLoadShortColour);
    EXPECT_EQ(marks[2].loadColour, kLoadNormalColour);  // nothing asked, nothing short

    // A full arm: the probes fail and the rows turn red.
    capacity = 3;
    rig.controller.Pipeline().Memo().Clear();
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(rig.view.shownPages[1].view.rowMarks[j].fit, RowFit::Full) << j;

    // An incomplete layout marks red without a single probe.
    rig.Page(1).quantities = {4, 1, 0, 0};
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(rig.view.shownPages[1].view.rowMarks[j].fit, RowFit::Full) << j;
    rig.Page(1).quantities = {7, 1, 0, 0};
    rig.solver.ClearCalls();
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    EXPECT_EQ(rig.solver.Calls().size(), 1u);
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(rig.view.shownPages[1].view.rowMarks[j].fit, RowFit::Full) << j;
    EXPECT_EQ(rig.view.shownPages[1].view.rowMarks[3].fit, RowFit::Unjudged);
}

// A row's mark is what the page would show after one more copy in that row, relaxed-clearance
// search included: four copies always fit, a fifth as the script says.
TEST(ControllerSolve, EachRowMarkIsWhatThePageShowsAfterOneMore)
{
    struct Case {
        const char* name;
        ClearanceScript fifth;
        bool fits;
    };
    const Case cases[] = {
        {"the target fits", {300000, 0}, true},
        {"the minimum solve keeps the target", {150000, 150000}, true},
        {"a probe between them keeps the target", {240000, 75000}, true},
        {"only a relaxed alternative", {200000, 5000}, false},
        {"nothing fits", {100000, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = [c](PageSolveKind kind, const PageSolveInput& input) {
            const std::int32_t requested = Total(input.quantities);
            return requested <= 4 ? MakeScriptedResult(requested, requested, input.options.clearanceTarget)
                                  : c.fifth(kind, input);
        };
        ControllerRig marks;
        ControllerRig typing;
        for (ControllerRig* rig : {&marks, &typing}) {
            rig->settings.solve.clearanceMin = 150000;
            rig->settings.solve.clearanceTarget = 300000;
            rig->solver.answer = script;
            rig->Start();
            rig->Page(1).quantities = {2, 2, 0, 0};
            rig->controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
        }
        ASSERT_TRUE(marks.Page(1).result.feasible);
        typing.Page(1).quantities = {3, 2, 0, 0};
        typing.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
        EXPECT_EQ(typing.Page(1).result.feasible, c.fits);
        EXPECT_EQ(marks.view.shownPages[1].view.rowMarks[0].fit, c.fits ? RowFit::OneMoreFits : RowFit::Full);
    }
}

TEST(ControllerSolve, ARefreshWithoutAChangedInputRunsNoSolve)
{
    ControllerRig rig;
    Prepare(rig, 150000, 300000, ClearanceScript{200000, 5000});
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    const std::size_t first = rig.solver.Calls().size();
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    EXPECT_EQ(rig.solver.Calls().size(), first);

    // A changed input misses the memory; so does a changed rule or a what-if size.
    rig.Page(1).quantities = {2, 1, 0, 0};
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    const std::size_t second = rig.solver.Calls().size();
    EXPECT_GT(second, first);
    rig.Page(1).molds.ChangeMold(1, [](MoldRecord& m) { m.length += 1000; });
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    EXPECT_GT(rig.solver.Calls().size(), second);
    const std::size_t third = rig.solver.Calls().size();
    rig.Page(1).rules.qRequireEnvelope = false;
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    EXPECT_GT(rig.solver.Calls().size(), third);
}

TEST(ControllerSolve, ProbesAskedForAgainComeFromMemory)
{
    ControllerRig rig;
    rig.solver.answer = [](PageSolveKind, const PageSolveInput& input) {
        const std::int32_t requested = Total(input.quantities);
        return MakeScriptedResult(std::min(requested, 6), requested);
    };
    rig.Start();
    rig.Page(1).quantities = {1, 0, 0, 0};
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    rig.solver.ClearCalls();
    // Raising row 0 by one asks for what its probe already solved.
    rig.Page(1).quantities = {2, 0, 0, 0};
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    for (const auto& call : rig.solver.Calls())
        EXPECT_NE(call.input.quantities, (std::vector<std::int32_t>{2, 0, 0, 0}));
}

// A row probe asks whether one more copy fits; only an unrequested row's target solve may end at its
// first attempt placing every copy. A requested row's is whole, since raising that row asks for it
// again, and so is every relaxed solve, whose layout decides the search's next step.
TEST(ControllerSolve, OnlyAnUnrequestedRowsTargetSolveMayEndAtItsFirstFittingAttempt)
{
    ControllerRig rig;
    // Four copies fit at any clearance, a fifth up to 200 mm.
    Prepare(rig, 150000, 300000, ClearanceScript{200000, 5000});
    rig.solver.answer = [](PageSolveKind kind, const PageSolveInput& input) {
        if (Total(input.quantities) <= 4)
            return MakeScriptedResult(Total(input.quantities), Total(input.quantities), 10000);
        return ClearanceScript{200000, 5000}(kind, input);
    };
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    ASSERT_TRUE(rig.Page(1).result.feasible);
    std::map<std::size_t, std::vector<SearchEnd>> targetEnds;  // per probed row
    std::size_t relaxed = 0;
    for (const ScriptedPageSolver::Call& call : rig.solver.Calls()) {
        const std::vector<std::int32_t>& q = call.input.quantities;
        if (Total(q) != 5 || call.kind != PageSolveKind::Request)
            continue;  // the page's own solves, and the probes' kept layouts
        const auto row = static_cast<std::size_t>(
            std::mismatch(q.begin(), q.end(), rig.Page(1).quantities.begin()).first - q.begin());
        if (call.input.options.clearanceTarget == 300000) {
            targetEnds[row].push_back(call.input.end);
        } else {
            EXPECT_EQ(call.input.end, SearchEnd::BestLayout);
            ++relaxed;
        }
    }
    using enum SearchEnd;
    EXPECT_EQ(targetEnds,
              (std::map<std::size_t, std::vector<SearchEnd>>{
                  {0, {BestLayout}}, {1, {BestLayout}}, {2, {FirstPlacingAll}}, {3, {FirstPlacingAll}}}));
    EXPECT_GT(relaxed, 4u);  // every probe went on below the target
}

// Choosing an item of the Clearance choice is a logged step the history records: undo shows the
// item before with its loaded counts and marks, redo the chosen one again.
TEST(ControllerSolve, ChoosingAClearanceItemIsAStepTheHistoryRecords)
{
    ControllerRig rig;
    Prepare(rig, 150000, 300000, ClearanceScript{200000, 5000});
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    const LayoutResult target = rig.Page(1).result;
    rig.solver.ClearCalls();
    const ControlRef combo{ControlKind::ClearanceCombo, 1};
    rig.view.itemIndexes[combo] = 1;
    rig.controller.ClearanceComboChange(combo);
    const LayoutPage& page = rig.Page(1);
    EXPECT_EQ(page.chosenAlternative, 1);
    EXPECT_TRUE(page.result.feasible);
    EXPECT_EQ(page.result.solveClearance, 196250);
    ASSERT_EQ(page.editHistory.size(), 2u);
    EXPECT_EQ(page.editHistory[0], target);
    EXPECT_EQ(page.editHistory[1], page.result);
    EXPECT_EQ(page.editHistoryIndex, 1);
    EXPECT_EQ(rig.view.shownPages[1].view.clearanceIndex, 1);
    ASSERT_EQ(rig.session.steps.size(), 1u);
    EXPECT_EQ(rig.session.steps[0].op, QStringLiteral("SetClearanceChoice"));
    EXPECT_EQ(rig.session.steps[0].argsJson, QStringLiteral("{\"layoutId\":1,\"index\":1}"));
    EXPECT_EQ(rig.session.steps[0].summary, QStringLiteral("Choose clearance alternative"));
    // The relaxed layout is complete, so its rows are probed, each with the solves the page itself
    // makes: one clearance at a time, from the minimum to the target, and its kept layout at the
    // clearance shown.
    ASSERT_FALSE(rig.solver.Calls().empty());
    for (const auto& call : rig.solver.Calls()) {
        EXPECT_EQ(call.input.options.clearanceMin, call.input.options.clearanceTarget);
        EXPECT_GE(call.input.options.clearanceTarget, 150000);
        EXPECT_LE(call.input.options.clearanceTarget, 300000);
    }
    EXPECT_EQ(rig.view.shownPages[1].loadedCounts[0], 4);

    // Undo and redo walk the choice as any other edit; the combo, the counts and the marks follow.
    rig.session.steps.clear();
    rig.controller.UndoButtonClick(ControlRef{ControlKind::PageButton, 1, 0, 0});
    EXPECT_EQ(rig.Page(1).chosenAlternative, 0);
    EXPECT_EQ(rig.Page(1).result, target);
    EXPECT_EQ(rig.view.shownPages[1].view.clearanceIndex, 0);
    EXPECT_EQ(rig.view.shownPages[1].loadedCounts[0], 3);
    EXPECT_EQ(rig.view.shownPages[1].view.rowMarks[0].fit, RowFit::Full);  // the target leaves one out
    rig.controller.RedoButtonClick(ControlRef{ControlKind::PageButton, 1, 0, 0});
    EXPECT_EQ(rig.Page(1).chosenAlternative, 1);
    EXPECT_EQ(rig.Page(1).result.solveClearance, 196250);
    EXPECT_EQ(rig.view.shownPages[1].view.clearanceIndex, 1);
    EXPECT_EQ(rig.view.shownPages[1].loadedCounts[0], 4);
    ASSERT_EQ(rig.session.steps.size(), 2u);
    EXPECT_EQ(rig.session.steps[0].op, QStringLiteral("UndoEdit"));
    EXPECT_EQ(rig.session.steps[1].op, QStringLiteral("RedoEdit"));
    // The target item chosen again is a new entry after the relaxed one.
    rig.view.itemIndexes[combo] = 0;
    rig.controller.ClearanceComboChange(combo);
    EXPECT_EQ(rig.Page(1).editHistory.size(), 3u);
    EXPECT_EQ(rig.Page(1).editHistoryIndex, 2);
    EXPECT_EQ(rig.Page(1).result, target);

    // The same item again, an index out of range or another sender: nothing happens, nothing logged.
    rig.session.steps.clear();
    const LayoutPage kept = rig.Page(1);
    for (const std::int32_t index : {0, 2, -1}) {
        rig.view.itemIndexes[combo] = index;
        rig.controller.ClearanceComboChange(combo);
        EXPECT_EQ(rig.Page(1).result, kept.result);
        EXPECT_EQ(rig.Page(1).editHistory, kept.editHistory);
    }
    rig.view.itemIndexes[combo] = 1;
    rig.controller.ClearanceComboChange(ControlRef{ControlKind::QuantityBox, 1});
    rig.controller.ClearanceComboChange(ControlRef{ControlKind::ClearanceCombo, 9});
    EXPECT_EQ(rig.Page(1).chosenAlternative, 0);
    EXPECT_TRUE(rig.session.steps.empty());
}

namespace {

// Two copies of mold 0 at 150/300 mm: the target places one, every copy fits up to 200 mm, so the
// relaxed item (196.25 mm) places both. Three copies place `raisedTarget` at the target and every
// copy up to `raisedFitsUpTo`; a kept layout (its copies fixed) places `room` copies more at 200 mm
// and below, none more above, and loses `lost` of those it keeps.
struct RaiseScript {
    std::int32_t raisedTarget = 1;
    Length raisedFitsUpTo = 0;
    std::int32_t room = 0;
    std::int32_t lost = 0;

    LayoutResult operator()(PageSolveKind kind, const PageSolveInput& input) const
    {
        const std::int32_t requested = Total(input.quantities);
        const Length clearance = input.options.clearanceTarget;
        if (kind == PageSolveKind::ManualMoves) {
            const auto fixed = static_cast<std::int32_t>(input.manualMoves.size());
            const std::int32_t more = clearance <= 200000 ? room : 0;
            return MakeScriptedResult(std::min(requested, fixed + more - lost), requested, clearance);
        }
        const Length fitsUpTo = requested <= 2 ? 200000 : raisedFitsUpTo;
        if (clearance <= fitsUpTo)
            return MakeScriptedResult(requested, requested, clearance + 5000);
        return MakeScriptedResult(requested <= 2 ? 1 : raisedTarget, requested, clearance);
    }
};

}  // namespace

// A raise while a relaxed item is shown never shows fewer copies than it did, nor fewer of the row:
// the page shows an alternative at the clearance shown or above that keeps as many, else the shown
// layout kept at its clearance with the new copy tried in its free space, else the alternative
// placing the most with a note saying why. The row's mark said beforehand what the raise shows.
TEST(ControllerSolve, ARaiseWithARelaxedItemShownNeverShowsFewer)
{
    struct Case {
        const char* name;
        RaiseScript script;
        std::int32_t shownPlaced;
        std::vector<Length> offered;  // the clearance of each item after the raise
        std::int32_t chosen;
        bool keptAsked;
        bool lostNote = false;
    };
    const Case cases[] = {
        {"a relaxed item of the raise above the one shown", {1, 250000, 0, 0}, 3, {300000, 254375}, 1, false},
        {"the target of the raise keeps as many", {2, 0, 0, 0}, 2, {300000}, 0, false},
        {"kept with room for the new copy", {1, 0, 1, 0}, 3, {300000, 196250}, 1, true},
        {"kept without room", {1, 0, 0, 0}, 2, {300000, 196250}, 1, true},
        {"a relaxed item below the one shown places more",
         {1, 160000, 0, 0},
         2,
         {300000, 196250, 155000},
         1,
         true},
        {"the shown layout no longer stands", {1, 0, 0, 1}, 1, {300000}, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.settings.solve.clearanceMin = 150000;
        rig.settings.solve.clearanceTarget = 300000;
        rig.solver.answer = c.script;
        rig.Start();
        const ControlRef box{ControlKind::QuantityBox, 1, 0, 0};
        rig.view.boxes[box].text = QStringLiteral("2");
        rig.controller.QuantityEditChange(box);
        const ControlRef combo{ControlKind::ClearanceCombo, 1};
        rig.view.itemIndexes[combo] = 1;
        rig.solver.ClearCalls();  // the probes of the marks ask what the raise asks, first
        rig.controller.ClearanceComboChange(combo);
        const LayoutPage before = rig.Page(1);
        ASSERT_EQ(before.chosenAlternative, 1);
        ASSERT_EQ(before.result.placedCount, 2);
        const RowFit mark = rig.view.shownPages[1].view.rowMarks[0].fit;

        rig.view.boxes[box].text = QStringLiteral("3");
        rig.controller.QuantityEditChange(box);
        const LayoutPage& page = rig.Page(1);
        EXPECT_EQ(page.result.placedCount, c.shownPlaced);
        if (!c.lostNote) {
            EXPECT_GE(page.result.placedCount, before.result.placedCount);
        }
        std::vector<Length> offered;
        for (const ClearanceAlternative& alternative : page.alternatives)
            offered.push_back(alternative.evaluationClearanceUm);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(page.chosenAlternative, c.chosen);
        EXPECT_TRUE(
            IsSameEditState(page.result, page.alternatives.at(static_cast<std::size_t>(c.chosen)).result));
        EXPECT_EQ(rig.view.shownPages[1].view.clearanceIndex, c.chosen);
        EXPECT_EQ(rig.view.shownPages[1].view.clearanceItems.size(),
                  static_cast<qsizetype>(c.offered.size()));
        // The kept layout holds the shown copies where they stood, at the clearance shown.
        const std::vector<ScriptedPageSolver::Call> calls = rig.solver.Calls();
        const auto kept = std::find_if(calls.begin(), calls.end(), [](const ScriptedPageSolver::Call& call) {
            return call.kind == PageSolveKind::ManualMoves && call.input.options.clearanceTarget == 196250;
        });
        ASSERT_EQ(kept != calls.end(), c.keptAsked);
        if (c.keptAsked) {
            EXPECT_EQ(kept->input.manualMoves.size(), 2u);
            EXPECT_EQ(kept->input.quantities, (std::vector<std::int32_t>{3, 0, 0, 0}));
        }
        const QString lost = UiText(PageText::ShownLayoutNotKept, rig.controller.Language());
        EXPECT_EQ(page.statusText == lost, c.lostNote) << page.statusText.toStdString();
        EXPECT_EQ(mark == RowFit::OneMoreFits, page.result.feasible);
    }
}

TEST(ControllerSolve, RefreshStopsTheSimulationAndKeepsTheUpperPaneOnAnOffsetArm)
{
    ControllerRig rig;
    rig.Start();
    LayoutPage& page = rig.Page(1);
    page.selectedArm = 1;  // the offset arm has one spider
    page.activeViewPane = ViewPane::Lower2d;
    page.simPlaying = true;
    page.simMajorDeg = 40;
    page.selectedRectIndex = 2;
    rig.view.timerActive = true;
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    EXPECT_EQ(rig.Page(1).activeViewPane, ViewPane::Upper2d);
    EXPECT_FALSE(rig.Page(1).simPlaying);
    EXPECT_EQ(rig.Page(1).simMajorDeg, 0);
    EXPECT_EQ(rig.Page(1).selectedRectIndex, -1);
    EXPECT_FALSE(rig.view.timerActive);

    // Keeping the history keeps the selection and the simulation.
    rig.Page(1).simPlaying = true;
    rig.Page(1).selectedRectIndex = 0;
    rig.controller.RefreshLayout(1, SolveStep::Skip, HistoryStep::Keep);
    EXPECT_TRUE(rig.Page(1).simPlaying);
    EXPECT_EQ(rig.Page(1).selectedRectIndex, 0);
}

TEST(ControllerSolve, RequestTableShowsTheMoldsInTheDisplayUnit)
{
    ControllerRig rig;
    rig.settings.qUseInches = true;
    rig.Start();
    const auto box = [&](ControlKind kind, int row) { return rig.view.boxes[ControlRef{kind, 1, row, 0}]; };
    const auto text = [&](ControlKind kind, int row) { return rig.view.texts[ControlRef{kind, 1, row, 0}]; };
    EXPECT_DOUBLE_EQ(box(ControlKind::LengthBox, 1).value, 1200000.0 / 25400.0);
    EXPECT_EQ(box(ControlKind::LengthBox, 1).decimals, 5);
    EXPECT_DOUBLE_EQ(box(ControlKind::LengthBox, 1).maximum, 99999000.0 / 25400.0);
    EXPECT_EQ(text(ControlKind::LengthLabel, 1), QStringLiteral("47.24409"));
    EXPECT_EQ(text(ControlKind::HeightLabel, 1), QStringLiteral("25.61024"));
    EXPECT_EQ(text(ControlKind::WeightLabel, 1), QStringLiteral("210.5"));
    EXPECT_EQ(text(ControlKind::WeightLabel, 0), QStringLiteral("120"));
    EXPECT_DOUBLE_EQ(box(ControlKind::WeightBox, 1).value, 210.5);
    EXPECT_DOUBLE_EQ(box(ControlKind::QuantityBox, 1).value, 0);
}

TEST(ControllerSolve, SetPageRequestSolvesTheWholeRequestAsAnEditDoesWithoutLogging)
{
    ControllerRig rig;
    rig.Start();
    LayoutPage& before = rig.Page(1);
    before.simPlaying = true;
    before.selectedRectIndex = 0;
    rig.solver.ClearCalls();

    const std::vector<std::int32_t> request{0, 3, 0, 2};
    ASSERT_TRUE(rig.controller.SetPageRequest(1, 1, request));
    const LayoutPage& page = *rig.controller.FindPage(1);
    EXPECT_EQ(page.selectedArm, 1);
    EXPECT_EQ(page.quantities, request);
    EXPECT_EQ(page.requestedTotal, 5);
    EXPECT_EQ(page.result.requestedCount, 5);  // solved for the new request
    EXPECT_EQ(SolvedClearances(rig.solver, page.quantities).size(), 1u);
    EXPECT_FALSE(page.simPlaying);
    EXPECT_EQ(page.selectedRectIndex, -1);
    EXPECT_EQ(page.editHistory.size(), 1u);
    const ControlRef box{ControlKind::QuantityBox, 1, 1, 0};
    EXPECT_EQ(rig.view.boxes[box].text, QStringLiteral("3"));
    EXPECT_EQ(rig.view.shownPages[1].quantities, page.quantities);
    EXPECT_TRUE(rig.session.steps.empty());

    // No arm: nothing is solved and the page asks for one.
    rig.solver.ClearCalls();
    const std::vector<std::int32_t> withoutArm{1, 0, 0, 0};
    ASSERT_TRUE(rig.controller.SetPageRequest(1, -1, withoutArm));
    EXPECT_TRUE(rig.solver.Calls().empty());
    EXPECT_EQ(rig.controller.FindPage(1)->result.reason, QStringLiteral("Please select a arm model."));
}

TEST(ControllerSolve, SetPageRequestRefusesABadRequestAndChangesNothing)
{
    struct Case {
        const char* name;
        std::int32_t layoutId;
        std::int32_t arm;
        std::vector<std::int32_t> quantities;
    };
    const Case cases[] = {
        {"no such page", 7, 0, {1, 0, 0, 0}},
        {"arm past the list", 1, 2, {1, 0, 0, 0}},
        {"arm below none", 1, -2, {1, 0, 0, 0}},
        {"fewer quantities than molds", 1, 0, {1, 0, 0}},
        {"more quantities than molds", 1, 0, {1, 0, 0, 0, 1}},
        {"negative quantity", 1, 0, {1, -1, 0, 0}},
        {"quantity above the box's maximum", 1, 0, {0, 0, kMaxRequestQuantity + 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.Start();
        const LayoutPage kept = *rig.controller.FindPage(1);
        rig.solver.ClearCalls();
        EXPECT_FALSE(rig.controller.SetPageRequest(c.layoutId, c.arm, c.quantities));
        const LayoutPage& page = *rig.controller.FindPage(1);
        EXPECT_EQ(page.selectedArm, kept.selectedArm);
        EXPECT_EQ(page.quantities, kept.quantities);
        EXPECT_TRUE(rig.solver.Calls().empty());
    }
}

// Raising a row never places fewer than the page did: the request's own solve leaves copies over
// past three, so at four the page keeps its three where they stand and tries the fourth in their
// free space, with a note; the row's mark said beforehand whether that fourth fits. Lowering a row
// solves afresh.
TEST(ControllerSolve, RaisingARowKeepsThePagesLayoutWhereItsSolvePlacesFewer)
{
    struct Case {
        const char* name;
        std::int32_t room;  // copies the kept layout's free space takes
        std::int32_t placed;
        bool fits;
    };
    for (const Case c : {Case{"no room", 0, 3, false}, Case{"room for one", 1, 4, true}}) {
        SCOPED_TRACE(c.name);
        ControllerRig rig;
        rig.solver.answer = [c](PageSolveKind kind, const PageSolveInput& input) {
            const std::int32_t requested = Total(input.quantities);
            if (kind == PageSolveKind::ManualMoves) {
                const auto fixed = static_cast<std::int32_t>(input.manualMoves.size());
                return MakeScriptedResult(std::min(requested, fixed + c.room), requested);
            }
            return MakeScriptedResult(requested <= 3 ? requested : 2, requested);
        };
        rig.Start();
        const auto type = [&rig](std::int32_t quantity) {
            const ControlRef box{ControlKind::QuantityBox, 1, 0, 0};
            rig.view.boxes[box].text = QString::number(quantity);
            rig.controller.QuantityEditChange(box);
        };
        type(3);
        ASSERT_EQ(rig.Page(1).result.placedCount, 3);
        const RowMark mark = rig.view.shownPages[1].view.rowMarks[0];
        EXPECT_EQ(mark.fit, c.fits ? RowFit::OneMoreFits : RowFit::Full);
        const std::vector<ScriptedPageSolver::Call> probed = rig.solver.Calls();
        const auto kept =
            std::find_if(probed.begin(), probed.end(), [](const ScriptedPageSolver::Call& call) {
                return call.kind == PageSolveKind::ManualMoves
                       && call.input.quantities == std::vector<std::int32_t>{4, 0, 0, 0};
            });
        ASSERT_NE(kept, probed.end());
        ASSERT_EQ(kept->input.manualMoves.size(), 3u);
        for (const ManualMove& move : kept->input.manualMoves)
            EXPECT_EQ(move.kind, ManualMoveKind::FixedPosition);

        rig.solver.ClearCalls();
        type(4);
        const LayoutPage& page = rig.Page(1);
        EXPECT_EQ(page.result.placedCount, c.placed);
        EXPECT_EQ(page.result.feasible, c.fits);
        const QString note = UiText(PageText::KeptLayoutForRaise, rig.controller.Language());
        ASSERT_FALSE(page.result.notes.isEmpty());
        EXPECT_EQ(page.result.notes.front(), note);
        EXPECT_TRUE(page.result.reason.startsWith(note));
        ASSERT_EQ(page.alternatives.size(), 1u);
        EXPECT_EQ(page.alternatives.front().result.placedCount, c.placed);
        // The kept layout, its three copies fixed where they stood, comes from the memory: the
        // mark asked it first.
        const std::vector<ScriptedPageSolver::Call> calls = rig.solver.Calls();
        EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const ScriptedPageSolver::Call& call) {
            return call.kind == PageSolveKind::ManualMoves
                   && call.input.quantities == std::vector<std::int32_t>{4, 0, 0, 0};
        }));

        rig.solver.ClearCalls();
        type(2);
        EXPECT_EQ(rig.Page(1).result.placedCount, 2);
        EXPECT_TRUE(rig.Page(1).result.notes.isEmpty());
    }
}

// The quantity in force typed again changes nothing through the controller itself, whatever the box
// lets through: no solve, no step, the history and the clearance choice as they were.
TEST(ControllerSolve, AQuantityTypedAgainUnchangedSolvesAndLogsNothing)
{
    ControllerRig rig;
    Prepare(rig, 150000, 300000, ClearanceScript{200000, 5000});
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    const ControlRef combo{ControlKind::ClearanceCombo, 1};
    rig.view.itemIndexes[combo] = 1;
    rig.controller.ClearanceComboChange(combo);
    const LayoutPage before = rig.Page(1);
    rig.solver.ClearCalls();
    rig.session.steps.clear();
    for (const char* text : {"2", " 2", "02"}) {
        SCOPED_TRACE(text);
        const ControlRef box{ControlKind::QuantityBox, 1, 0, 0};
        rig.view.boxes[box].text = QString::fromLatin1(text);
        rig.controller.QuantityEditChange(box);
        const LayoutPage& page = rig.Page(1);
        EXPECT_TRUE(rig.solver.Calls().empty());
        EXPECT_TRUE(rig.session.steps.empty());
        EXPECT_EQ(page.result, before.result);
        EXPECT_EQ(page.chosenAlternative, 1);
        EXPECT_EQ(page.editHistory, before.editHistory);
        EXPECT_EQ(rig.view.boxes[box].text, QStringLiteral("2"));  // the box shows the value in force
    }
}
