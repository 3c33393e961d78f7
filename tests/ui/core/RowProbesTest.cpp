// The row probes on worker threads: the page shows its layout first, the marks follow through the
// delivery seam, a newer edit drops or discards older probes, and whatever must see final marks (a
// replay) waits for them; the shown page's probes go before another page's, and no way of ending
// the program starts one. The memory keeps enough states of a plant-size page.

#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/PageSolver.h"
#include "ui/core/RowProbeRunner.h"
#include "model/CoreBudget.h"
#include "model/SolverContext.h"
#include "solver/SearchMemo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::int32_t Total(const std::vector<std::int32_t>& quantities)
{
    std::int32_t total = 0;
    for (const std::int32_t q : quantities)
        total += std::max(q, 0);
    return total;
}

// Every copy up to `capacity` in all is placed.
LayoutResult UpTo(std::int32_t capacity, const PageSolveInput& input)
{
    const std::int32_t requested = Total(input.quantities);
    return MakeScriptedResult(std::min(requested, capacity), requested);
}

// Probes answered on `workers` worker threads through a delivery the test runs (0 workers: the
// probes wait until the page is settled). Mold 3 has no footprint, so rows 0-2 are probed.
// A base before the controller's, so the delivery outlives the probe workers the controller joins.
struct ProbeDelivery {
    QueuedDelivery delivery;
};

struct ProbeRig : ProbeDelivery, ControllerRig {
    explicit ProbeRig(unsigned workers)
    {
        masterdata.molds[3].width = 0;
        controller.Pipeline().SetProbeRunMode(workers == 0 ? ProbeRunMode::Sequential
                                                           : ProbeRunMode::Concurrent);
        controller.Pipeline().SetProbeWorkers(workers);
        controller.Pipeline().Probes().SetProbeDelivery(&delivery);
    }

    // Runs what the workers hand back until the page's marks are final.
    bool DeliverUntilFinal(std::int32_t layoutId = 1)
    {
        while (controller.Pipeline().Probes().RowMarksPending(layoutId)) {
            if (!delivery.WaitForCall())
                return false;
            delivery.RunArrived();
        }
        return true;
    }

    void Edit(std::vector<std::int32_t> quantities)
    {
        Page(1).quantities = std::move(quantities);
        controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    }

    std::vector<RowFit> ShownFits() const
    {
        std::vector<RowFit> fills;
        for (const RowMark& mark : view.shownPages.at(1).view.rowMarks)
            fills.push_back(mark.fit);
        return fills;
    }

    std::size_t CallsAsking(std::int32_t total) const
    {
        std::size_t count = 0;
        for (const ScriptedPageSolver::Call& call : solver.Calls())
            count += Total(call.input.quantities) == total ? 1 : 0;
        return count;
    }
};

const std::vector<RowFit> kNeutral(4, RowFit::Unjudged);
const std::vector<RowFit> kThreeFit{RowFit::OneMoreFits, RowFit::OneMoreFits, RowFit::OneMoreFits,
                                    RowFit::Unjudged};

bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

}  // namespace

TEST(RowProbes, TheLayoutIsShownFirstAndTheMarksFollowFromTheWorkers)
{
    ProbeRig rig(1);
    Gate gate;
    rig.solver.answer = [&gate](PageSolveKind, const PageSolveInput& input) {
        if (Total(input.quantities) == 4)
            gate.Pass();  // the edit's probes wait until the test has looked at the page
        return UpTo(4, input);
    };
    rig.Start();
    ASSERT_TRUE(rig.DeliverUntilFinal());

    rig.Edit({2, 1, 0, 0});
    const LayoutPage& shown = rig.view.shownPages.at(1);
    EXPECT_TRUE(shown.result.feasible);
    EXPECT_EQ(shown.result.placedCount, 3);
    EXPECT_EQ(shown.view.rowMarks.at(0).loadText, QStringLiteral("3"));
    EXPECT_EQ(rig.ShownFits(), kNeutral);
    EXPECT_TRUE(rig.controller.Pipeline().Probes().RowMarksPending(1));

    gate.Open();
    ASSERT_TRUE(rig.DeliverUntilFinal());
    EXPECT_EQ(rig.ShownFits(), kThreeFit);
    EXPECT_EQ(rig.Page(1).view.rowMarks, rig.view.shownPages.at(1).view.rowMarks);
}

TEST(RowProbes, ANewerEditDropsTheProbesNotYetStarted)
{
    ProbeRig rig(1);
    Gate gate;
    std::atomic<int> waiting{0};
    rig.solver.answer = [&](PageSolveKind, const PageSolveInput& input) {
        if (Total(input.quantities) == 4) {
            ++waiting;
            gate.Pass();
        }
        return UpTo(3, input);
    };
    rig.Start();
    ASSERT_TRUE(rig.DeliverUntilFinal());

    rig.Edit({2, 1, 0, 0});  // three probes of four copies; the worker holds the first
    ASSERT_TRUE(WaitUntil([&] { return waiting == 1; }));
    rig.Edit({1, 1, 0, 0});
    gate.Open();
    ASSERT_TRUE(rig.DeliverUntilFinal());

    EXPECT_EQ(rig.CallsAsking(4), 1u);  // only the probe already solving ran
    EXPECT_EQ(rig.ShownFits(), kThreeFit);  // the newer page's marks: three copies fit
}

TEST(RowProbes, AnAnswerArrivingAfterANewerEditIsDiscarded)
{
    ProbeRig rig(1);
    Gate gate;
    std::atomic<bool> holdNewer{false};
    rig.solver.answer = [&](PageSolveKind, const PageSolveInput& input) {
        if (holdNewer && Total(input.quantities) == 3)
            gate.Pass();
        return UpTo(3, input);
    };
    rig.Start();
    ASSERT_TRUE(rig.DeliverUntilFinal());

    rig.Edit({2, 1, 0, 0});  // its probes of four copies all fail
    ASSERT_TRUE(rig.delivery.WaitForCall());  // their answer waits for the window's thread
    holdNewer = true;
    rig.Edit({1, 1, 0, 0});
    EXPECT_EQ(rig.delivery.RunArrived(), 1u);
    EXPECT_EQ(rig.ShownFits(), kNeutral);  // the older answer painted nothing
    EXPECT_TRUE(rig.controller.Pipeline().Probes().RowMarksPending(1));

    gate.Open();
    ASSERT_TRUE(rig.DeliverUntilFinal());
    EXPECT_EQ(rig.ShownFits(), kThreeFit);
}

TEST(RowProbes, NoWayOfEndingStartsAProbeOfItsPages)
{
    // The blank page's probes still wait for the window to paint when the program ends: they would
    // otherwise start threads only for the end to stop them.
    const std::vector<std::pair<const char*, std::function<void(MainController&)>>> ends{
        {"the window closed", [](MainController& c) { c.FormDestroy(); }},
        {"a replay ending the program", [](MainController& c) { c.EndSessionForExit(); }},
        {"a termination signal", [](MainController& c) { c.EndOnTerminationSignal(); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        struct PaintHeld : QueuedDelivery {
            void AfterPaint(std::function<void()> call) override { Deliver(std::move(call)); }
        } held;  // outlives the rig's probe workers
        ProbeRig rig(2);
        rig.controller.Pipeline().Probes().SetProbeDelivery(&held);
        rig.solver.answer = [](PageSolveKind, const PageSolveInput& input) { return UpTo(3, input); };
        rig.Start();
        ASSERT_TRUE(rig.controller.Pipeline().Probes().RowMarksPending(1));
        ASSERT_EQ(held.Waiting(), 1u);

        end(rig.controller);
        EXPECT_FALSE(rig.controller.Pipeline().Probes().RowMarksPending(1));
        held.RunArrived();  // the paint the probes waited for
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(rig.CallsAsking(1), 0u);
        EXPECT_EQ(held.Waiting(), 0u);
    }
}

TEST(RowProbes, StartUpShowsItsPageBeforeAnyProbeAndAReplayRefreshWaitsForTheMarks)
{
    ProbeRig rig(0);
    rig.solver.answer = [](PageSolveKind, const PageSolveInput& input) { return UpTo(3, input); };
    rig.Start();
    // The blank page's own solve only; its probes wait for the workers.
    EXPECT_EQ(rig.solver.Calls().size(), rig.CallsAsking(0));
    EXPECT_EQ(rig.CallsAsking(1), 0u);
    EXPECT_TRUE(rig.controller.Pipeline().Probes().RowMarksPending(1));
    EXPECT_EQ(rig.ShownFits(), kNeutral);

    rig.State().ReplayMode = true;
    rig.Edit({1, 1, 0, 0});
    EXPECT_FALSE(rig.controller.Pipeline().Probes().RowMarksPending(1));
    EXPECT_EQ(rig.Page(1).view.rowMarks, rig.view.shownPages.at(1).view.rowMarks);
    EXPECT_EQ(rig.ShownFits(), kThreeFit);
    EXPECT_EQ(rig.delivery.Waiting(), 0u);
}

// The page's own solves leave their work in one place, every probe of that refresh starts from it,
// and once the marks are final nothing holds it any more (the memory keeps no work).
TEST(RowProbes, TheProbesStartFromTheWorkThePagesOwnSolvesLeftAndNothingKeepsIt)
{
    ProbeRig rig(2);
    std::mutex mutex;
    std::set<const PageSolveWork*> leftIn;
    std::set<const PageSolveWork*> startedFrom;
    std::vector<std::weak_ptr<const PageSolveWork>> seen;
    bool crossed = false;  // a page solve starting from work, or a probe leaving some
    rig.solver.answer = [&](PageSolveKind, const PageSolveInput& input) {
        std::lock_guard lock(mutex);
        const bool probe = Total(input.quantities) == 4;
        (probe ? startedFrom : leftIn)
            .insert(probe ? input.work.startFrom.lock().get() : input.work.leaveIn.lock().get());
        crossed = crossed || !(probe ? input.work.leaveIn : input.work.startFrom).expired();
        seen.push_back(input.work.startFrom);
        seen.push_back(input.work.leaveIn);
        return UpTo(4, input);
    };
    rig.Start();
    ASSERT_TRUE(rig.DeliverUntilFinal());
    leftIn.clear();
    startedFrom.clear();
    seen.clear();
    crossed = false;

    rig.Edit({2, 1, 0, 0});
    ASSERT_TRUE(rig.DeliverUntilFinal());
    ASSERT_EQ(rig.ShownFits(), kThreeFit);
    ASSERT_EQ(leftIn.size(), 1u);
    EXPECT_NE(*leftIn.begin(), nullptr);
    EXPECT_EQ(startedFrom, leftIn);
    EXPECT_EQ(rig.CallsAsking(4), 3u);
    EXPECT_FALSE(crossed);
    for (const std::weak_ptr<const PageSolveWork>& work : seen)
        EXPECT_TRUE(work.expired());
}

// A page of 300 molds: going back to the state before an edit is answered from memory, probes
// included, and so is the edit done again.
TEST(RowProbes, ARepeatedStateOfAPlantSizePageSolvesNothing)
{
    ControllerRig rig;
    const std::vector<MoldRecord> four = rig.masterdata.molds;
    rig.masterdata.molds.clear();
    for (int i = 0; i < 300; ++i) {
        MoldRecord mold = four[static_cast<std::size_t>(i) % four.size()];
        mold.length += 1000 * i;  // every mold its own
        rig.masterdata.molds.push_back(mold);
    }
    rig.solver.answer = [](PageSolveKind, const PageSolveInput& input) { return UpTo(1000, input); };
    rig.Start();
    std::vector<std::int32_t> before(300, 0);
    before[7] = 2;
    std::vector<std::int32_t> after = before;
    after[7] = 3;
    for (const auto& quantities : {before, after}) {
        rig.Page(1).quantities = quantities;
        rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    }
    EXPECT_GE(rig.controller.Pipeline().Memo().Capacity(), 2 * (300 + 2 + 300 + 2));
    for (const auto& quantities : {before, after}) {
        rig.solver.ClearCalls();
        rig.Page(1).quantities = quantities;
        rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
        EXPECT_EQ(rig.solver.Calls().size(), 0u);
    }
}

TEST(SolveMemo, ASmallerCapacityForgetsTheLeastRecentlyUsedAnswers)
{
    ScriptedPageSolver solver;
    solver.answer = [](PageSolveKind, const PageSolveInput& input) { return UpTo(10, input); };
    const auto call = [](std::int32_t quantity) {
        PageSolveCall c;
        c.input.quantities = {quantity};
        return c;
    };
    SolveMemo memo(3);
    for (const std::int32_t q : {1, 2, 3, 1})  // 1 is used again: 2 is now the oldest
        memo.Solve(solver, call(q));
    EXPECT_EQ(solver.Calls().size(), 3u);
    memo.SetCapacity(2);
    EXPECT_EQ(memo.Size(), 2u);
    solver.ClearCalls();
    for (const std::int32_t q : {1, 3})
        memo.Solve(solver, call(q));
    EXPECT_TRUE(solver.Calls().empty());
    memo.Solve(solver, call(2));
    EXPECT_EQ(solver.Calls().size(), 1u);
}

// The digest leaves out most of a mold, so a what-if edit of such a value must still miss: the
// memory compares whole inputs, molds included, and an equal list held apart still hits.
TEST(SolveMemo, AMoldValueTheDigestLeavesOutStillSolvesAgain)
{
    ScriptedPageSolver solver;
    solver.answer = [](PageSolveKind, const PageSolveInput& input) {
        return UpTo(input.molds[0].weightKg > 50.0 ? 1 : 2, input);
    };
    MoldRecord base;
    base.length = 600000;
    base.width = 400000;
    base.height = 300000;
    base.weightKg = 40.0;
    base.name = QStringLiteral("Drum");
    const auto call = [](const MoldRecord& mold) {
        PageSolveCall c;
        c.input.molds = std::vector<MoldRecord>{mold};
        c.input.quantities = {2};
        return c;
    };
    struct Case {
        const char* name;
        void (*edit)(MoldRecord&);
        std::int32_t placedAfter;
    };
    const Case cases[] = {
        {"weight", [](MoldRecord& m) { m.weightKg = 60.0; }, 1},
        {"round", [](MoldRecord& m) { m.round = true; }, 2},
        {"name", [](MoldRecord& m) { m.name = QStringLiteral("Drum B"); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoldRecord edited = base;
        c.edit(edited);
        ASSERT_EQ(HashPageSolveCall(call(base)), HashPageSolveCall(call(edited)));
        SolveMemo memo;
        solver.ClearCalls();
        EXPECT_EQ(memo.Solve(solver, call(base)).placedCount, 2);
        EXPECT_EQ(memo.Solve(solver, call(edited)).placedCount, c.placedAfter);
        EXPECT_EQ(memo.Solve(solver, call(base)).placedCount, 2);  // a list of its own, equal: remembered
        EXPECT_EQ(solver.Calls().size(), 2u);
        EXPECT_EQ(memo.Hits(), 1);
    }
}

// The one worker holds the first probe of a page in the background, with more of its probes queued,
// when the user edits the shown page: the shown page's marks are painted first, and the other
// page's still become final and right.
TEST(RowProbes, TheShownPagesMarksArriveBeforeABackgroundPages)
{
    ProbeRig rig(1);
    Gate gate;
    std::atomic<int> held{0};
    rig.solver.answer = [&](PageSolveKind, const PageSolveInput& input) {
        if (Total(input.quantities) == 7 && held++ == 0)
            gate.Pass();  // the background page's first probe
        return UpTo(8, input);
    };
    rig.Start();
    ASSERT_TRUE(rig.DeliverUntilFinal(1));
    const std::int32_t background = rig.controller.NewLayoutPage();
    ASSERT_TRUE(rig.DeliverUntilFinal(background));
    rig.view.ActivateTab(TabRef{TabKind::Layout, 1});

    ASSERT_TRUE(rig.controller.SetPageRequest(background, 0, {2, 2, 2, 0}));
    ASSERT_TRUE(WaitUntil([&] { return held == 1; }));
    rig.Edit({1, 0, 0, 0});
    gate.Open();
    std::vector<std::int32_t> final;  // the pages in the order their marks become final
    while (final.size() < 2 && rig.delivery.RunNext())
        for (const std::int32_t layoutId : {1, background})
            if (!rig.controller.Pipeline().Probes().RowMarksPending(layoutId)
                && std::ranges::count(final, layoutId) == 0)
                final.push_back(layoutId);
    EXPECT_EQ(final, (std::vector<std::int32_t>{1, background}));
    EXPECT_EQ(rig.ShownFits(), kThreeFit);
    EXPECT_EQ(rig.view.shownPages.at(background).view.rowMarks, rig.Page(background).view.rowMarks);
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_EQ(rig.Page(background).view.rowMarks.at(row).fit, RowFit::OneMoreFits) << row;
}

// One worker, busy with the first probe of a page that has many more queued; then a second page
// starts its probes. The page shown when the worker comes free has its probes solved and its marks
// delivered first; the other page's follow, every probe answered. With no page shown, the oldest
// batch goes on first.
TEST(RowProbes, TheShownPagesProbesGoBeforeAnotherPagesQueuedOnes)
{
    struct Case {
        std::int32_t shown;
        std::vector<std::int32_t> answered;  // the pages in the order their marks arrive
    };
    const Case cases[] = {{1, {1, 2}}, {2, {2, 1}}, {-1, {2, 1}}};
    constexpr std::size_t kQueued = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SolveMemo memo;
        ScriptedPageSolver solver;
        QueuedDelivery delivery;
        Gate gate;
        std::atomic<int> calls{0};
        solver.answer = [&](PageSolveKind, const PageSolveInput& input) {
            if (calls++ == 0)
                gate.Pass();
            return MakeScriptedResult(input.quantities[1] % 2 == 0 ? 1 : 0, 1);
        };
        RowProbeRunner runner(memo, solver);
        runner.SetWorkerCount(1);
        runner.SetDelivery(&delivery);
        runner.SetForeground(1);
        std::vector<std::int32_t> answered;
        std::map<std::int32_t, std::vector<char>> fits;
        const auto start = [&](std::int32_t layoutId, std::size_t count) {
            runner.Start(
                layoutId, count,
                [layoutId](std::size_t probe) {
                    PageSolveCall call;  // each probe its own request, so the memory answers none
                    call.input.quantities = {layoutId, static_cast<std::int32_t>(probe)};
                    return ClearanceSearch(std::move(call), QString(), SearchGoal::FirstAlternative);
                },
                [&answered, &fits, layoutId](const std::vector<char>& answer) {
                    answered.push_back(layoutId);
                    fits[layoutId] = answer;
                });
        };
        start(2, kQueued);  // the worker holds its first probe at the gate
        ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
        start(1, 3);
        runner.SetForeground(c.shown);
        gate.Open();
        while (answered.size() < 2 && delivery.WaitForCall())
            delivery.RunArrived();

        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(fits[1], (std::vector<char>{1, 0, 1}));
        ASSERT_EQ(fits[2].size(), kQueued);
        for (std::size_t k = 0; k < kQueued; ++k)
            EXPECT_EQ(fits[2][k], k % 2 == 0 ? 1 : 0) << k;
        // Every probe solved once, the page shown first after the one the worker held.
        const std::vector<ScriptedPageSolver::Call> order = solver.Calls();
        ASSERT_EQ(order.size(), kQueued + 3);
        const std::int32_t first = c.answered.front();
        const std::size_t firstCount = first == 1 ? 3 : kQueued - 1;
        for (std::size_t k = 1; k <= firstCount; ++k)
            EXPECT_EQ(order[k].input.quantities[0], first) << k;
    }
}

// Two workers: while the shown page's one probe is solving, the free worker starts no probe of
// another page, so the shown page's last probes keep the cores; the other page's start after it.
TEST(RowProbes, AnotherPagesProbesWaitUntilTheShownPagesAreAnswered)
{
    SolveMemo memo;
    ScriptedPageSolver solver;
    QueuedDelivery delivery;
    Gate gate;
    std::atomic<int> calls{0};
    solver.answer = [&](PageSolveKind, const PageSolveInput& input) {
        ++calls;
        if (input.quantities[0] == 1)
            gate.Pass();
        return MakeScriptedResult(1, 1);
    };
    RowProbeRunner runner(memo, solver);
    runner.SetWorkerCount(2);
    runner.SetDelivery(&delivery);
    runner.SetForeground(1);
    std::vector<std::int32_t> answered;
    for (const auto& [layoutId, count] : {std::pair{1, std::size_t{1}}, std::pair{2, std::size_t{4}}})
        runner.Start(
            layoutId, count,
            [layoutId](std::size_t probe) {
                PageSolveCall call;
                call.input.quantities = {layoutId, static_cast<std::int32_t>(probe)};
                return ClearanceSearch(std::move(call), QString(), SearchGoal::FirstAlternative);
            },
            [&answered, layoutId](const std::vector<char>&) { answered.push_back(layoutId); });
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time for a wrong start
    EXPECT_EQ(calls, 1);

    gate.Open();
    while (answered.size() < 2 && delivery.WaitForCall())
        delivery.RunArrived();
    EXPECT_EQ(answered, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(calls, 5);
}

namespace {

// Holds the calls meant for after the window's paint until the test runs them.
class PaintHeldDelivery : public QueuedDelivery {
public:
    void AfterPaint(std::function<void()> call) override { held.push_back(std::move(call)); }
    std::vector<std::function<void()>> held;
};

struct HeldProbeRig {
    PaintHeldDelivery delivery;
    ControllerRig rig;
    explicit HeldProbeRig(unsigned workers)
    {
        rig.masterdata.molds[3].width = 0;
        rig.controller.Pipeline().SetProbeRunMode(ProbeRunMode::Concurrent);
        rig.controller.Pipeline().SetProbeWorkers(workers);
        rig.controller.Pipeline().Probes().SetProbeDelivery(&delivery);
    }
};

}  // namespace

// An edit's probes wait until the window has painted the edit, so they never compete with showing
// it; a page settled before that paint (a replay) still gets every mark, with the workers helping.
TEST(RowProbes, TheWorkersTakeAnEditsProbesOnlyAfterTheWindowPainted)
{
    HeldProbeRig held(2);
    ControllerRig& rig = held.rig;
    std::atomic<int> probeSolves{0};
    rig.solver.answer = [&probeSolves](PageSolveKind, const PageSolveInput& input) {
        if (Total(input.quantities) == 4)
            ++probeSolves;
        return UpTo(4, input);
    };
    rig.Start();
    ASSERT_EQ(held.delivery.held.size(), 1u);  // start-up's own probes
    held.delivery.held.front()();
    held.delivery.held.clear();
    ASSERT_TRUE(WaitUntil([&] {
        held.delivery.RunArrived();
        return !rig.controller.Pipeline().Probes().RowMarksPending(1);
    }));

    rig.Page(1).quantities = {2, 1, 0, 0};
    probeSolves = 0;
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    ASSERT_EQ(held.delivery.held.size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(probeSolves, 0);
    EXPECT_TRUE(rig.controller.Pipeline().Probes().RowMarksPending(1));

    held.delivery.held.front()();  // the window has painted
    ASSERT_TRUE(WaitUntil([&] {
        held.delivery.RunArrived();
        return !rig.controller.Pipeline().Probes().RowMarksPending(1);
    }));
    EXPECT_EQ(probeSolves, 3);

    // Settled before the paint: marks final at once, and the late call changes nothing.
    rig.Page(1).quantities = {1, 1, 0, 0};
    rig.controller.RefreshLayout(1, SolveStep::Solve, HistoryStep::Reset);
    ASSERT_EQ(held.delivery.held.size(), 2u);
    rig.controller.Pipeline().Probes().SettleRowMarks(1);
    EXPECT_FALSE(rig.controller.Pipeline().Probes().RowMarksPending(1));
    const std::vector<RowMark> settled = rig.Page(1).view.rowMarks;
    held.delivery.held.back()();
    held.delivery.RunArrived();
    EXPECT_FALSE(rig.controller.Pipeline().Probes().RowMarksPending(1));
    EXPECT_EQ(rig.Page(1).view.rowMarks, settled);
}

// A stop request (a termination signal) while the window's thread settles 999 probes, two
// workers helping, each probe 20 ms of a solve that ignores the stop: the settle returns at once,
// the marks are never delivered and the rest of the probes never start. Run in a child process:
// the stop request lasts for the rest of the process.
TEST(RowProbesDeathTest, AStopRequestEndsASettleAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto settle = [] {
        SolveMemo memo;
        ScriptedPageSolver solver;
        QueuedDelivery delivery;
        std::atomic<int> calls{0};
        solver.answer = [&](PageSolveKind, const PageSolveInput&) {
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return MakeScriptedResult(1, 1);
        };
        RowProbeRunner runner(memo, solver);
        runner.SetWorkerCount(2);
        runner.SetDelivery(&delivery);
        bool answered = false;
        runner.Start(
            1, 999,
            [](std::size_t probe) {
                PageSolveCall call;
                call.input.quantities = {1, static_cast<std::int32_t>(probe)};
                return ClearanceSearch(std::move(call), QString(), SearchGoal::FirstAlternative);
            },
            [&answered](const std::vector<char>&) { answered = true; });
        std::jthread stopper([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            RequestSearchStop();
        });
        const auto start = std::chrono::steady_clock::now();
        runner.Settle(1);
        const auto settled = std::chrono::steady_clock::now() - start;
        const bool quick = settled < std::chrono::milliseconds(1500);
        const int started = calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a late answer would arrive
        delivery.RunArrived();
        std::fprintf(
            stderr, "settled in %lld ms after %d probes\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(settled).count()),
            started);
        std::_Exit(quick && !answered && !runner.Running(1) && started < 200 ? 0 : 1);
    };
    EXPECT_EXIT(settle(), ::testing::ExitedWithCode(0), "settled in");
}

// A search running beside others keeps its memo to the bound: the calls of a batch spread over the
// cores and the row probes. A batch of one call at a time, and the page's own solves, have the room.
TEST(RowProbes, OnlyTheSearchesBesideOthersKeepTheirMemoToTheBound)
{
    SolveMemo memo;
    ScriptedPageSolver solver;
    QueuedDelivery delivery;
    std::mutex mutex;
    std::vector<bool> doubled;
    solver.answer = [&](PageSolveKind, const PageSolveInput&) {
        const std::lock_guard lock(mutex);
        doubled.push_back(MemoRoomDoubled());
        return MakeScriptedResult(1, 1);
    };
    const auto batch = [](std::int32_t first) {
        std::vector<PageSolveCall> calls(4);
        for (std::size_t i = 0; i < calls.size(); ++i)
            calls[i].input.quantities = {first + static_cast<std::int32_t>(i)};
        return calls;
    };
    memo.SolveAll(solver, batch(0), ProbeRunMode::Sequential);
    EXPECT_EQ(doubled, std::vector<bool>(4, true));
    doubled.clear();
    memo.SolveAll(solver, batch(10), ProbeRunMode::Concurrent);
    EXPECT_EQ(doubled, std::vector<bool>(4, HardwareThreads() <= 1));  // one core: one call at a time
    doubled.clear();

    bool answered = false;
    // One probe of a request of its own, so the memory answers none.
    const auto startOneProbe = [&answered](RowProbeRunner& runner, std::int32_t layoutId) {
        answered = false;
        runner.Start(
            layoutId, 1,
            [layoutId](std::size_t) {
                PageSolveCall call;
                call.input.quantities = {20 + layoutId};
                return ClearanceSearch(std::move(call), QString(), SearchGoal::FirstAlternative);
            },
            [&answered](const std::vector<char>&) { answered = true; });
    };
    RowProbeRunner runner(memo, solver);
    runner.SetWorkerCount(1);
    runner.SetDelivery(&delivery);
    startOneProbe(runner, 1);
    while (!answered && delivery.WaitForCall())
        delivery.RunArrived();
    ASSERT_TRUE(answered);
    EXPECT_EQ(doubled, std::vector<bool>{false});
    doubled.clear();

    // Settled on the calling thread (no delivery, no worker): a probe still.
    RowProbeRunner settling(memo, solver);
    settling.SetWorkerCount(0);
    startOneProbe(settling, 2);
    EXPECT_TRUE(answered);
    EXPECT_EQ(doubled, std::vector<bool>{false});
    EXPECT_TRUE(MemoRoomDoubled());  // this thread's own searches
}
