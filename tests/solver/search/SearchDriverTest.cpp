#include "SearchFixtures.h"

#include "model/SolverContext.h"
#include "solver/Candidates.h"
#include "solver/SearchDriver.h"
#include "solver/SolveAttempt.h"
#include "solver/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The default budgets with the given ones changed (0: no limit).
SolveBudgets Budgets(std::int64_t attemptSteps, std::int64_t searchSteps,
                     std::int64_t attemptGridPositions = kAttemptGridBudget)
{
    SolveBudgets budgets;
    budgets.attemptSteps = attemptSteps;
    budgets.searchSteps = searchSteps;
    budgets.attemptGridPositions = attemptGridPositions;
    return budgets;
}

const std::vector<MoldRecord> kTwoSmall{Mold("A", 400, 300, 300, 50)};
const QString kWorkLimitNote = QStringLiteral(
    "The solve reached its work limit and stopped improving; the layout is the best found within it.");
const std::vector<std::int32_t> kTwo{2};

SolveOptions Mode(SearchMode mode)
{
    SolveOptions options = English();
    options.searchMode = mode;
    options.collectStats = true;
    return options;
}

// One attempt on the arm without a riser, as a search runs it, adding what it counts in the
// search's budget (see SearchCost) to `cost`. Within a SolverContextScope.
LayoutResult CountedAttempt(const std::vector<MoldRecord>& molds, const std::vector<std::int32_t>& quantities,
                            const ArmModel& arm, SequenceVariant variant, const SolveOptions& options,
                            std::int64_t& cost)
{
    const SolverThreadContext before = CurrentSolverContext();
    LayoutResult result =
        SolveLayoutAttempt(molds, quantities, CopyArmWithRiser(arm, 0), {}, variant, options, nullptr);
    cost +=
        SearchCost(CurrentSolverContext().work - before.work, CurrentSolverContext().steps - before.steps);
    return result;
}

std::vector<std::int32_t> Ids(const std::vector<SequenceVariant>& variants)
{
    std::vector<std::int32_t> ids;
    for (const SequenceVariant v : variants)
        ids.push_back(SequenceVariantId(v));
    return ids;
}

TEST(SearchDriver, VariantListsOfTheModes)
{
    using V = std::vector<std::int32_t>;
    EXPECT_EQ(Ids(BuildVariantList(CopyNormalizedSearchOptions(Mode(SearchMode::Fast)))), (V{0, 1, 2, 3}));
    EXPECT_EQ(Ids(BuildVariantList(CopyNormalizedSearchOptions(Mode(SearchMode::Balanced)))),
              (V{0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 12}));
    EXPECT_EQ(Ids(BuildVariantList(CopyNormalizedSearchOptions(Mode(SearchMode::Deep)))),
              (V{0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 6, 9, 14, 15}));
    SolveOptions balanced12 = Mode(SearchMode::Balanced);
    balanced12.maxSequenceVariants = 12;
    EXPECT_EQ(Ids(BuildVariantList(CopyNormalizedSearchOptions(balanced12))),
              (V{0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13}));
    SolveOptions fastEvo = Mode(SearchMode::Fast);
    fastEvo.qUseEvolutionaryDecoder = true;
    fastEvo.maxSequenceVariants = 8;
    EXPECT_EQ(Ids(BuildVariantList(CopyNormalizedSearchOptions(fastEvo))), (V{0, 1, 2, 3, 6, 9, 14, 15}));
    EXPECT_EQ(BuildPolarRingFlags(Mode(SearchMode::Fast)), (std::vector<bool>{false}));
    SolveOptions rings = Mode(SearchMode::Fast);
    rings.qUsePolarRings = true;
    EXPECT_EQ(BuildPolarRingFlags(rings), (std::vector<bool>{false, true}));
}

TEST(SearchDriver, RiserHeights)
{
    ArmModel offset = OffsetArm();
    offset.offsetRiserHeights = {300 * kMm, 0, 150 * kMm, 300 * kMm, -50 * kMm};
    SolveOptions options = English();
    EXPECT_EQ(ListRiserHeights(offset, options), (std::vector<Length>{0, 150 * kMm, 300 * kMm}));
    options.qUseOffsetArmRiser = false;
    EXPECT_EQ(ListRiserHeights(offset, options), (std::vector<Length>{0}));
    ArmModel straight = StraightArm();
    straight.offsetRiserHeights = {150 * kMm};
    EXPECT_EQ(ListRiserHeights(straight, English()), (std::vector<Length>{0}));
}

TEST(SearchDriver, AttemptCountsOfEachMode)
{
    struct Row {
        SearchMode mode;
        bool rings;
        bool offsetWithRisers;
        std::int32_t attempts;
    };
    const Row rows[] = {
        {SearchMode::Fast, false, false, 4},     {SearchMode::Balanced, false, false, 11},
        {SearchMode::Deep, false, false, 16},    {SearchMode::Fast, true, false, 8},
        {SearchMode::Balanced, true, false, 22}, {SearchMode::Fast, false, true, 12},
        {SearchMode::Balanced, true, true, 66},
    };
    for (const Row& row : rows) {
        SolveOptions options = Mode(row.mode);
        options.qUsePolarRings = row.rings;
        ArmModel arm = StraightArm();
        if (row.offsetWithRisers) {
            arm = OffsetArm();
            arm.offsetRiserHeights = {100 * kMm, 200 * kMm};
        }
        const LayoutResult r = RunLayoutSearchUnconstrained(kTwoSmall, kTwo, arm, options);
        SCOPED_TRACE(row.attempts);
        EXPECT_TRUE(r.searchStats.enabled);
        EXPECT_EQ(r.searchStats.attempts, row.attempts);
        EXPECT_EQ(r.searchStats.timedOutBreaks, 0);
        EXPECT_EQ(r.searchStats.timeBudgetMs, CopyNormalizedSearchOptions(options).timeBudgetMs);
        EXPECT_GT(r.searchStats.placementSearches, 0);
        EXPECT_GE(r.searchStats.elapsedMs, 0.0);
        EXPECT_TRUE(FinalLayoutValid(r, kTwoSmall, kTwo, arm, options));
    }
}

TEST(SearchDriver, DefaultSearchCollectsNothing)
{
    const LayoutResult r = RunLayoutSearchUnconstrained(kTwoSmall, kTwo, StraightArm(), English());
    EXPECT_EQ(r.searchStats, SearchStats{});
    EXPECT_EQ(r.resultCode, SolveStatus::AllPlaced);
    EXPECT_EQ(r.searchModeName, QStringLiteral("fast"));
    EXPECT_TRUE(FinalLayoutValid(r, kTwoSmall, kTwo, StraightArm(), English()));
}

TEST(SearchDriver, OnATieTheEarliestAttemptStays)
{
    // One copy lands at the centre whatever the order: every attempt ties, so variant 0
    // without rings, the first attempt, is the answer.
    SolveOptions options = Mode(SearchMode::Balanced);
    options.qUsePolarRings = true;
    const std::vector<std::int32_t> one{1};
    const LayoutResult r = RunLayoutSearchUnconstrained(kTwoSmall, one, StraightArm(), options);
    EXPECT_EQ(r.strategy, QStringLiteral("DualSphereGreedyV4/balanced/Tightness"));
    ArmModel offset = OffsetArm();
    offset.offsetRiserHeights = {100 * kMm};
    const LayoutResult single = RunLayoutSearchUnconstrained(kTwoSmall, one, offset, options);
    EXPECT_EQ(single.strategy, QStringLiteral("SingleOffsetArmGreedyV1/balanced/Tightness"));
    // The riser lifts the copy toward the envelope centre: a smaller 3D offset, so riser 100 mm wins,
    // and among its attempts the first stays.
    EXPECT_EQ(single.offsetArmRiserHeight, 100 * kMm);
    EXPECT_TRUE(FinalLayoutValid(r, kTwoSmall, one, StraightArm(), options));
    EXPECT_TRUE(FinalLayoutValid(single, kTwoSmall, one, offset, options));
}

LayoutResult Figures(std::int32_t placed, bool feasible, double cg3d, double planar, double util, double area,
                     double moment, Length riser)
{
    LayoutResult r;
    r.placedCount = placed;
    r.feasible = feasible;
    r.centerOfGravity3dOffset = cg3d;
    r.planarOffset = planar;
    r.spiderUtilization = util;
    r.usedArea = area;
    r.secondMoment = moment;
    r.offsetArmRiserHeight = riser;
    return r;
}

TEST(SearchDriver, ComparisonKeysInOrderWithTheirTolerances)
{
    const LayoutResult base = Figures(5, false, 10.0, 5.0, 0.5, 1000.0, 100.0, 150 * kMm);
    struct Case {
        const char* what;
        LayoutResult better;
    };
    const Case cases[] = {
        {"more placed beats everything", Figures(6, false, 99.0, 99.0, 0.1, 1.0, 999.0, 300 * kMm)},
        {"feasible", Figures(5, true, 99.0, 99.0, 0.1, 1.0, 999.0, 300 * kMm)},
        {"smaller 3D offset", Figures(5, false, 9.9998, 99.0, 0.1, 1.0, 999.0, 300 * kMm)},
        {"smaller planar offset", Figures(5, false, 10.00005, 4.9998, 0.1, 1.0, 999.0, 300 * kMm)},
        {"larger utilisation", Figures(5, false, 10.0, 5.00005, 0.5000002, 1.0, 999.0, 300 * kMm)},
        {"larger area", Figures(5, false, 10.0, 5.0, 0.50000005, 1000.0002, 999.0, 300 * kMm)},
        {"smaller second moment", Figures(5, false, 10.0, 5.0, 0.5, 1000.00005, 99.9998, 300 * kMm)},
        {"smaller riser", Figures(5, false, 10.0, 5.0, 0.5, 1000.0, 100.00005, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(IsBetterLayoutResult(c.better, base));
        EXPECT_FALSE(IsBetterLayoutResult(base, c.better));
    }
    // Differences within every tolerance: equal both ways.
    const LayoutResult near =
        Figures(5, false, 10.00005, 5.00005, 0.50000005, 1000.00005, 100.00005, 150 * kMm);
    EXPECT_FALSE(IsBetterLayoutResult(near, base));
    EXPECT_FALSE(IsBetterLayoutResult(base, near));
    EXPECT_FALSE(IsBetterLayoutResult(base, base));
}

TEST(SearchDriver, ClearanceContextIsSetForTheSearchAndRestored)
{
    SolverContextScope outer(nullptr, 7 * kMm);
    SolveOptions options = English();
    options.clearanceMin = 150 * kMm;
    options.clearanceTarget = 300 * kMm;
    const std::vector<MoldRecord> molds{Mold("A", 400, 300, 300, 50)};
    const std::vector<std::int32_t> qty{4};
    const LayoutResult r = RunLayoutSearchUnconstrained(molds, qty, StraightArm(), options);
    EXPECT_EQ(CurrentClearanceUm(), 7 * kMm);
    // Placed at the larger clearance: every pair on a spider at least 300 mm apart.
    EXPECT_TRUE(FinalLayoutValid(r, molds, qty, StraightArm(), options));

    options.clearanceMin = -5 * kMm;
    options.clearanceTarget = -10 * kMm;
    const LayoutResult loose = RunLayoutSearchUnconstrained(molds, qty, StraightArm(), options);
    EXPECT_EQ(CurrentClearanceUm(), 7 * kMm);
    EXPECT_TRUE(FinalLayoutValid(loose, molds, qty, StraightArm(), English()));
}

TEST(SearchDriver, DeadlineSkipsAttemptsButAlwaysRunsTheFirst)
{
    // However fast the machine, each variant either runs or counts one timed-out break.
    SolveOptions options = Mode(SearchMode::Fast);
    options.qDeterministic = false;
    options.timeBudgetMs = 1;
    const std::vector<MoldRecord> molds{Mold("A", 300, 200, 300, 20), Mold("B", 250, 250, 200, 10, true)};
    const std::vector<std::int32_t> qty{12, 12};
    const LayoutResult r = RunLayoutSearchUnconstrained(molds, qty, StraightArm(), options);
    EXPECT_GE(r.searchStats.attempts, 1);
    EXPECT_EQ(r.searchStats.attempts + r.searchStats.timedOutBreaks, 4);
    EXPECT_TRUE(FinalLayoutValid(r, molds, qty, StraightArm(), options));

    // Without a budget there is no deadline, deterministic or not.
    options.timeBudgetMs = 0;
    const LayoutResult all = RunLayoutSearchUnconstrained(kTwoSmall, kTwo, StraightArm(), options);
    EXPECT_EQ(all.searchStats.attempts, 4);
    EXPECT_EQ(all.searchStats.timedOutBreaks, 0);
}

TEST(SearchDriver, SameInputsSameResult)
{
    const std::vector<MoldRecord> molds{Mold("Tank", 600, 400, 300, 45),
                                        Mold("Drum", 450, 450, 500, 60, true),
                                        Mold("Cube", 300, 300, 200, 15)};
    const std::vector<std::int32_t> qty{3, 3, 4};
    SolveOptions options = English();
    options.searchMode = SearchMode::Balanced;
    options.clearanceMin = 30 * kMm;
    options.clearanceTarget = 30 * kMm;
    const LayoutResult a = RunLayoutSearchUnconstrained(molds, qty, StraightArm(), options);
    const LayoutResult b = RunLayoutSearchUnconstrained(molds, qty, StraightArm(), options);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FinalLayoutValid(a, molds, qty, StraightArm(), options));
    // Carried fields change nothing.
    SolveOptions carried = options;
    carried.randomSeed = 99;
    carried.placedCountWeight = 1;
    carried.qUseGreedy = false;
    carried.qRequireEnvelope = false;
    carried.ruleProfileId = QStringLiteral("other");
    EXPECT_EQ(RunLayoutSearchUnconstrained(molds, qty, StraightArm(), carried), a);
}

// Hundreds of small copies reach an attempt's work budget: the layout then says so, and is the same
// whether the attempts run one after another or spread over threads, since the work is counted,
// not timed. A request of a few copies stays far below it.
TEST(SearchDriver, AWorkBudgetEndsLongAttemptsAlikeOnAnyThreadCount)
{
    const QString note = kWorkLimitNote;
    const std::vector<MoldRecord> small{Mold("Pellet", 40, 40, 40, 0.2)};
    const std::vector<std::int32_t> many{999};
    SolveOptions options = English();
    options.clearanceMin = 20 * kMm;
    options.clearanceTarget = 20 * kMm;
    const auto solve = [&](std::int32_t threads) {
        const AttemptThreadsScope scope(threads, 0);
        return RunLayoutSearchUnconstrained(small, many, StraightArm(), options);
    };
    const LayoutResult alone = solve(1);
    EXPECT_TRUE(alone.notes.contains(note)) << alone.notes.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(alone.placedCount, 0);
    EXPECT_TRUE(FinalLayoutValid(alone, small, many, StraightArm(), options));
    EXPECT_EQ(solve(4), alone);

    const std::vector<MoldRecord> few{Mold("Tank", 600, 400, 300, 45), Mold("Cube", 300, 300, 200, 15)};
    const LayoutResult short_ =
        RunLayoutSearchUnconstrained(few, std::vector<std::int32_t>{3, 4}, StraightArm(), options);
    EXPECT_FALSE(short_.notes.contains(note));
}

// Attempts of many copies each (risers, polar rings) reach the search's work budget (here a
// small one, as on a request of a thousand copies): it starts no more attempts, keeps the best of
// those made and says so. Where it stops depends on counted work alone, so one thread, four, and
// the counted run with its statistics end alike.
TEST(SearchDriver, ASearchWorkBudgetEndsTheAttemptsAlikeOnAnyThreadCount)
{
    const QString note = kWorkLimitNote;
    const std::vector<MoldRecord> small{Mold("Small", 30, 25, 50, 0.5)};
    const std::vector<std::int32_t> many{80};
    ArmModel arm = OffsetArm();
    arm.offsetRiserHeights = {150 * kMm, 300 * kMm};
    SolveOptions options = English();
    options.clearanceMin = 20 * kMm;
    options.clearanceTarget = 40 * kMm;
    options.qUsePolarRings = true;
    options.qUseOffsetArmRiser = true;
    const auto solve = [&](std::int32_t threads, bool counted) {
        SolveOptions o = options;
        o.collectStats = counted;
        const AttemptThreadsScope scope(threads, 0);
        const ProcessBudgetsScope budget(Budgets(kAttemptStepBudget, SearchCost(40000, 0)));
        return RunLayoutSearchUnconstrained(small, many, arm, o);
    };
    const LayoutResult alone = solve(1, false);
    EXPECT_TRUE(alone.notes.contains(note)) << alone.notes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(FinalLayoutValid(alone, small, many, arm, options));
    EXPECT_EQ(solve(4, false), alone);

    LayoutResult counted = solve(1, true);
    const SolveOptions normalized = CopyNormalizedSearchOptions(options);
    const std::size_t every = ListRiserHeights(arm, normalized).size() * BuildVariantList(normalized).size()
                              * BuildPolarRingFlags(normalized).size();
    EXPECT_LT(static_cast<std::size_t>(counted.searchStats.attempts), every);
    counted.searchStats = SearchStats{};
    EXPECT_EQ(counted, alone);
}

// A search's budgets let each riser's plain attempts of every variant start before its polar-ring
// ones: a budget spent within them gives the layout of the same search without polar rings or
// risers (the same attempts in the same order), on any thread count, counted or not. Past them the
// polar-ring attempts start as the budget allows (in the order the plain ones ranked), and the layout
// is never worse than the plain one.
TEST(SearchDriver, PlainAttemptsOfEveryVariantStartBeforeThePolarRingOnes)
{
    const std::vector<MoldRecord> molds{Mold("Small", 30, 25, 50, 0.5), Mold("Ring", 45, 45, 50, 0.5, true)};
    const std::vector<std::int32_t> quantities{40, 30};
    ArmModel arm = OffsetArm();
    arm.offsetRiserHeights = {150 * kMm, 300 * kMm};
    SolveOptions plain = English();
    plain.searchMode = SearchMode::Balanced;
    plain.clearanceMin = 20 * kMm;
    plain.clearanceTarget = 40 * kMm;
    plain.qUseOffsetArmRiser = false;
    SolveOptions polar = plain;
    polar.qUsePolarRings = true;
    polar.qUseOffsetArmRiser = true;
    const auto solve = [&](const SolveOptions& options, std::int64_t budget, std::int32_t threads,
                           bool counted) {
        SolveOptions o = options;
        o.collectStats = counted;
        const AttemptThreadsScope scope(threads, 0);
        const ProcessBudgetsScope work(Budgets(kAttemptStepBudget, budget));
        LayoutResult result = RunLayoutSearchUnconstrained(molds, quantities, arm, o);
        result.searchStats = SearchStats{};
        return result;
    };
    std::int64_t plainWork = 0;  // the plain attempts' cost to the search
    {
        const SolverContextScope context(nullptr, plain.clearanceTarget);
        for (const SequenceVariant variant : BuildVariantList(CopyNormalizedSearchOptions(plain)))
            CountedAttempt(molds, quantities, arm, variant, plain, plainWork);
    }
    ASSERT_GT(plainWork, 0);
    for (const std::int64_t budget : {plainWork / 5, plainWork / 3, plainWork / 2}) {
        SCOPED_TRACE(budget);
        const LayoutResult expected = solve(plain, budget, 1, false);
        EXPECT_TRUE(expected.notes.contains(kWorkLimitNote));
        EXPECT_EQ(solve(polar, budget, 1, false), expected);
        EXPECT_EQ(solve(polar, budget, 4, false), expected);
        EXPECT_EQ(solve(polar, budget, 1, true), expected);
    }
    const LayoutResult plainOnly = solve(plain, kSearchStepBudget, 1, false);
    const LayoutResult past = solve(polar, plainWork * 2, 1, false);
    EXPECT_FALSE(IsBetterLayoutResult(plainOnly, past));
    EXPECT_EQ(solve(polar, plainWork * 2, 4, false), past);
    EXPECT_TRUE(FinalLayoutValid(past, molds, quantities, arm, polar));
}

// A riser's plain attempts rank as the search compares them: the earlier variant on a tie (within
// the comparison's tolerance too), one that ran out of memory last. Its polar-ring attempts then
// start in that order, after every plain one.
TEST(SearchDriver, PolarRingAttemptsStartAsThePlainOnesRanked)
{
    const LayoutResult fewer = Figures(40, false, 1.0, 1.0, 0.5, 10.0, 1.0, 0);
    const LayoutResult more = Figures(41, false, 9.0, 9.0, 0.1, 1.0, 9.0, 0);
    const LayoutResult closer = Figures(41, false, 5.0, 1.0, 0.5, 10.0, 1.0, 0);
    const LayoutResult closerWithin = Figures(41, false, 5.0 + 5e-5, 1.0, 0.5, 10.0, 1.0, 0);
    const struct {
        std::vector<const LayoutResult*> plain;
        std::vector<std::size_t> ranked;
    } rows[] = {
        {{&fewer, &more, &closer, &closerWithin}, {2, 3, 1, 0}},
        {{&closerWithin, &fewer, &closer}, {0, 2, 1}},
        {{nullptr, &fewer, nullptr, &more}, {3, 1, 0, 2}},
        {{&fewer, &fewer, &fewer}, {0, 1, 2}},
        {{}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RankPlainAttempts(row.plain), row.ranked);

    const AttemptPlan plan = PlanAttempts(2, 3, 2);
    const std::vector<std::size_t> ranked{2, 0, 1};
    EXPECT_EQ(
        plan.StartOrder(1, ranked),
        (std::vector<PlannedAttempt>{{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 2, 1}, {1, 0, 1}, {1, 1, 1}}));
    EXPECT_EQ(PlanAttempts(1, 3, 1).StartOrder(0, ranked),
              (std::vector<PlannedAttempt>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}));
    ASSERT_EQ(plan.compareOrder.size(), 12u);
    EXPECT_EQ(plan.compareOrder[3], (PlannedAttempt{0, 1, 1}));
    EXPECT_EQ(plan.compareOrder[6], (PlannedAttempt{1, 0, 0}));
}

// Plain, Balance places the most copies here; with rings it does better still (its centre of
// gravity nearer), where the rings of Tightness, the first variant, place fewer. A search its budget
// cuts just past the plain attempts starts one polar-ring attempt: Balance's, as the plain ones
// ranked, whose layout it keeps. The polar-ring
// attempts wait for the ranking on any thread count, so one, two and eight threads give the same
// layout for every budget, risers included. (Counted, without the memos, the rings' attempts here
// reach their own work limit and end elsewhere, whatever the order.)
TEST(SearchDriver, ACutSearchStartsThePolarRingAttemptOfTheBestPlainVariantFirst)
{
    const std::vector<MoldRecord> molds{Mold("Box", 300, 200, 60, 2), Mold("Ring", 250, 250, 60, 1, true),
                                        Mold("Tiny", 90, 60, 30, 0.2)};
    const std::vector<std::int32_t> quantities{20, 20, 40};
    ArmModel arm = OffsetArm();
    arm.offsetRiserHeights = {150 * kMm};
    SolveOptions options = English();
    options.searchMode = SearchMode::Fast;
    options.clearanceMin = 20 * kMm;
    options.clearanceTarget = 40 * kMm;
    options.qUsePolarRings = true;
    const SolveOptions normalized = CopyNormalizedSearchOptions(options);
    const std::vector<SequenceVariant> variants = BuildVariantList(normalized);
    SolveOptions ringsOn = CopySolveOptions(normalized);
    ringsOn.qUsePolarRings = true;

    std::vector<LayoutResult> plain;
    std::int64_t plainWork = 0;  // the plain attempts' cost to the search, on its first riser
    std::int64_t ringsWork = 0;  // the first polar-ring attempt's
    LayoutResult bestRings;
    {
        const SolverContextScope context(nullptr, normalized.clearanceTarget);
        const auto attempt = [&](SequenceVariant variant, bool rings, std::int64_t* cost) {
            SolveOptions o = CopySolveOptions(normalized);
            o.qUsePolarRings = rings;
            std::int64_t counted = 0;
            LayoutResult result = CountedAttempt(molds, quantities, arm, variant, o, counted);
            if (cost)
                *cost += counted;
            return result;
        };
        for (const SequenceVariant variant : variants)
            plain.push_back(attempt(variant, false, &plainWork));
        std::vector<const LayoutResult*> plainResults;
        for (const LayoutResult& result : plain)
            plainResults.push_back(&result);
        const std::size_t best = RankPlainAttempts(plainResults).front();
        ASSERT_EQ(variants[best], SequenceVariant::Balance);
        bestRings = attempt(variants[best], true, &ringsWork);
        ASSERT_TRUE(IsBetterLayoutResult(bestRings, plain[best]));
        ASSERT_TRUE(IsBetterLayoutResult(plain[best], attempt(variants[0], true, nullptr)));
    }

    const auto solve = [&](std::int64_t budget, std::int32_t threads) {
        SolveOptions o = options;
        o.qUseOffsetArmRiser = true;
        const AttemptThreadsScope scope(threads, 0);
        const ProcessBudgetsScope work(Budgets(kAttemptStepBudget, budget));
        return RunLayoutSearchUnconstrained(molds, quantities, arm, o);
    };
    const LayoutResult cut = solve(plainWork + 1, 1);
    EXPECT_TRUE(cut.notes.contains(kWorkLimitNote));
    EXPECT_EQ(cut.strategy, bestRings.strategy);
    EXPECT_EQ(cut.singlePlacements, bestRings.singlePlacements);
    EXPECT_TRUE(FinalLayoutValid(cut, molds, quantities, arm, options));

    // One polar-ring attempt, two, the first riser's and some of the next one's, every attempt.
    for (const std::int64_t budget :
         {plainWork + 1, plainWork + ringsWork + 1, 2 * plainWork + 4 * ringsWork, std::int64_t{0}}) {
        SCOPED_TRACE(budget);
        const LayoutResult alone = solve(budget, 1);
        for (const std::int32_t threads : {2, 8})
            EXPECT_EQ(solve(budget, threads), alone) << threads;
    }
}

// A grid variant's searches walk the grid until the attempt's grid budget is spent (here a small
// one, as about seven hundred copies spend it): the copies after are placed by the other families and the
// layout says the work limit was reached. The count does not depend on who answered a search, so
// one thread, four, and the counted run with its listed grid end alike.
TEST(SearchDriver, AGridBudgetLeavesTheGridOutAlikeOnAnyThreadCount)
{
    const QString note = kWorkLimitNote;
    std::vector<MoldRecord> molds;
    for (int k = 0; k < 20; ++k)
        molds.push_back(Mold("Small", 30 + k % 7, 25 + k % 5, 50, 0.5));
    const std::vector<std::int32_t> quantities(molds.size(), 3);
    SolveOptions options = English();
    options.searchMode = SearchMode::Balanced;
    options.clearanceMin = options.clearanceTarget = 5 * kMm;
    const auto attempt = [&](std::int64_t budget) {
        const ProcessBudgetsScope grid(Budgets(kAttemptStepBudget, kSearchStepBudget, budget));
        const SolverContextScope scope(nullptr, options.clearanceTarget);
        return SolveLayoutAttempt(molds, quantities, StraightArm(), {}, SequenceVariant::CompactTightness,
                                  options, nullptr);
    };
    const LayoutResult walked = attempt(kAttemptGridBudget);
    const LayoutResult cut = attempt(5000);
    EXPECT_FALSE(walked.notes.contains(note)) << walked.notes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cut.notes.contains(note)) << cut.notes.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(cut.upperPlacements, walked.upperPlacements);

    const auto solve = [&](std::int32_t threads, bool counted) {
        SolveOptions o = options;
        o.collectStats = counted;
        o.qUsePolarRings = true;  // two attempts of each variant share one memo
        const AttemptThreadsScope scope(threads, 0);
        const ProcessBudgetsScope grid(Budgets(kAttemptStepBudget, kSearchStepBudget, 5000));
        return RunLayoutSearchUnconstrained(molds, quantities, StraightArm(), o);
    };
    const LayoutResult alone = solve(1, false);
    EXPECT_TRUE(FinalLayoutValid(alone, molds, quantities, StraightArm(), options));
    EXPECT_EQ(solve(4, false), alone);
    LayoutResult counted = solve(1, true);
    counted.searchStats = SearchStats{};
    EXPECT_EQ(counted, alone);
}

// The steps of the placement searches (copies visited, positions tried) bound an attempt and a
// search as the work does (here small budgets, as a thousand copies crowded among large ones
// reach them): past the attempt's the grid is left out and the passes stop, past the search's no
// further attempt starts, and the result says the work limit was reached. A search's steps count
// alike whether it ran or a memo shared with other threads answered, and an attempt spread to
// another thread past the budget is dropped unseen, so one thread and four end alike.
TEST(SearchDriver, StepBudgetsEndAttemptsAndSearchesAlikeOnAnyThreadCount)
{
    const QString note = kWorkLimitNote;
    std::vector<MoldRecord> molds{Mold("Tiny", 5, 5, 50, 0.5), Mold("Drum", 300, 300, 200, 15)};
    molds[1].round = true;
    const std::vector<std::int32_t> quantities{60, 12};
    ArmModel arm = OffsetArm();
    arm.offsetRiserHeights = {150 * kMm, 300 * kMm};
    SolveOptions options = English();
    options.searchMode = SearchMode::Balanced;
    options.clearanceMin = options.clearanceTarget = 2 * kMm;
    options.qUseOffsetArmRiser = true;  // no polar rings: they place copies without a search
    struct Case {
        const char* what;
        std::int64_t attempt;
        std::int64_t search;
        bool noted;
    };
    const Case cases[] = {
        {"no budget reached", kAttemptStepBudget, kSearchStepBudget, false},
        {"the attempt's budget", 20'000, kSearchStepBudget, true},
        {"the search's budget", kAttemptStepBudget, 300'000, true},
        {"both", 20'000, 100'000, true},
    };
    for (const Case& c : cases) {
        const auto solve = [&](std::int32_t threads) {
            const AttemptThreadsScope scope(threads, 0);
            const ProcessBudgetsScope budget(Budgets(c.attempt, c.search));
            return RunLayoutSearchUnconstrained(molds, quantities, arm, options);
        };
        const LayoutResult alone = solve(1);
        EXPECT_EQ(alone.notes.contains(note), c.noted)
            << c.what << ": " << alone.notes.join(QLatin1Char('|')).toStdString();
        EXPECT_GT(alone.placedCount, 0) << c.what;
        EXPECT_TRUE(FinalLayoutValid(alone, molds, quantities, arm, options)) << c.what;
        // Two threads, three (the attempts held back by the counts of those before them) and
        // eight (more threads than attempts within the budget).
        for (const std::int32_t threads : {2, 3, 4, 8})
            EXPECT_EQ(solve(threads), alone) << c.what << ", " << threads << " threads";
    }
}

// Tiny round dots among a few boxes on an offset arm with one riser, at 3 mm: long candidate lists,
// and grid walks of hundreds of columns for the variants that walk one.
struct DotsAmongBoxes {
    std::vector<MoldRecord> molds{Mold("Dot", 1, 1, 50, 0.5, true), Mold("Box", 300, 180, 50, 0.5)};
    ArmModel arm = OffsetArm();
    SolveOptions options = English();
    DotsAmongBoxes()
    {
        arm.offsetRiserHeights = {150 * kMm};
        options.clearanceMin = options.clearanceTarget = 3 * kMm;
        options.qUseOffsetArmRiser = true;
    }
    // The search for `quantities` on `threads` threads within `budgets`.
    LayoutResult Solve(const std::vector<std::int32_t>& quantities, const SolveBudgets& budgets,
                       std::int32_t threads) const
    {
        const AttemptThreadsScope scope(threads, 0);
        const ProcessBudgetsScope scoped(budgets);
        return RunLayoutSearchUnconstrained(molds, quantities, arm, options);
    }
    bool Valid(const LayoutResult& result, const std::vector<std::int32_t>& quantities) const
    {
        return FinalLayoutValid(result, molds, quantities, arm, options);
    }
};

// Hundreds of tiny copies among boxes make long candidate lists, and a search budget that holds
// most attempts back leaves threads idle: they screen the lists of the attempts running (see
// SpareHands). The placement searches then choose, count and stop as one thread's would, so one
// thread, two and eight give the same layout to the last copy.
TEST(SearchDriver, ScreenedCandidateListsPlaceAlikeOnAnyThreadCount)
{
    const DotsAmongBoxes fixture;
    const std::vector<std::int32_t> quantities{320, 14};
    const auto solve = [&](std::int32_t threads) {
        return fixture.Solve(quantities, Budgets(20'000'000, 50'000'000), threads);
    };
    const LayoutResult alone = solve(1);
    EXPECT_GT(alone.placedCount, 300);
    EXPECT_TRUE(fixture.Valid(alone, quantities));
    const std::int64_t lentBefore = SpareHandsLent();
    const ShareEveryLongLoopScope screenAll;  // a fast machine would loop over these lists alone
    for (const std::int32_t threads : {2, 8})
        EXPECT_EQ(solve(threads), alone) << threads << " threads";
    if (HardwareThreads() >= 4) {
        EXPECT_GT(SpareHandsLent(), lentBefore);  // else the layouts compared nothing shared
    }
}

// Hundreds of tiny copies among boxes make grid walks of hundreds of columns, and a search budget
// that holds most attempts back leaves threads idle: they work out the columns of the walks
// running ahead of their turn. The walks offer, count and stop where one thread's would, also
// where an attempt's step budget cuts a walk short, so one thread, two and eight give the same
// layout.
TEST(SearchDriver, SharedGridWalksPlaceAlikeOnAnyThreadCount)
{
    DotsAmongBoxes fixture;
    fixture.options.searchMode = SearchMode::Balanced;  // adds the variants that walk a grid
    const std::vector<std::int32_t> quantities{120, 14};
    struct Case {
        const char* what;
        std::int64_t attempt;
    };
    const Case cases[] = {
        {"walks to their end", 20'000'000},
        {"walks cut by the attempt's budget", 1'000'000},
    };
    for (const Case& c : cases) {
        const auto solve = [&](std::int32_t threads) {
            return fixture.Solve(quantities, Budgets(c.attempt, 120'000'000), threads);
        };
        const LayoutResult alone = solve(1);
        EXPECT_GT(alone.placedCount, 60) << c.what;
        EXPECT_TRUE(fixture.Valid(alone, quantities)) << c.what;
        const std::int64_t sharedBefore = GridWalksShared();
        const ShareEveryLongLoopScope shareAll;  // a fast machine would walk these grids alone
        for (const std::int32_t threads : {2, 8})
            EXPECT_EQ(solve(threads), alone) << c.what << ", " << threads << " threads";
        if (HardwareThreads() >= 4) {
            EXPECT_GT(GridWalksShared(), sharedBefore) << c.what;  // else nothing shared was compared
        }
    }
}

// Tiny copies among boxes, with a search budget that ends the search after a handful of costly
// attempts: the attempts running project their cost, and on many threads more of them start at
// once than their counts alone would let start (see SpreadBook). Which attempts run to their end
// still follows from the counts, so any thread count gives the layout of one thread.
TEST(SearchDriver, AttemptsStartedOnTheirProjectionsPlaceAlikeOnAnyThreadCount)
{
    DotsAmongBoxes fixture;
    fixture.options.searchMode = SearchMode::Balanced;
    const std::vector<std::int32_t> quantities{240, 14};
    // Attempts that each run into their step budget, nine of them within the search's.
    const auto solve = [&](std::int32_t threads) {
        return fixture.Solve(quantities, Budgets(30'000'000, 400'000'000), threads);
    };
    const LayoutResult alone = solve(1);
    EXPECT_TRUE(alone.notes.contains(kWorkLimitNote));
    EXPECT_TRUE(fixture.Valid(alone, quantities));
    const std::int64_t startedBefore = AttemptsStartedOnProjection();
    for (const std::int32_t threads : {2, 8})
        EXPECT_EQ(solve(threads), alone) << threads << " threads";
    if (HardwareThreads() >= 4) {
        EXPECT_GT(AttemptsStartedOnProjection(), startedBefore);  // else the projections chose nothing
    }
}

// Two hundred copies of one round mold and a few boxes: a polar-ring attempt costs the search
// several times a plain one, nearly all of it its rings, counted in its first moments. On many
// threads a polar-ring attempt waits until those before it have counted their rings, so none starts
// that the ones before it then leave no budget for (it would be dropped, its work lost), and every
// budget gives the layout of one thread.
TEST(SearchDriver, PolarRingAttemptsPastTheBudgetNeverStart)
{
    const std::vector<MoldRecord> molds{Mold("Ring", 60, 60, 50, 0.5, true), Mold("Box", 200, 120, 50, 1)};
    const std::vector<std::int32_t> quantities{200, 6};
    const ArmModel arm = OffsetArm();
    SolveOptions options = English();
    options.searchMode = SearchMode::Balanced;
    options.clearanceMin = options.clearanceTarget = 10 * kMm;
    options.qUsePolarRings = true;
    std::int64_t plainWork = 0;  // every plain attempt's cost, at least the search's
    std::int64_t plainMost = 0;
    std::int64_t ringsWork = 0;  // the first variant's polar-ring attempt's
    {
        const SolveOptions normalized = CopyNormalizedSearchOptions(options);
        const SolverContextScope context(nullptr, normalized.clearanceTarget);
        const auto cost = [&](SequenceVariant variant, bool rings) {
            SolveOptions o = CopySolveOptions(normalized);
            o.qUsePolarRings = rings;
            std::int64_t counted = 0;
            CountedAttempt(molds, quantities, arm, variant, o, counted);
            return counted;
        };
        const std::vector<SequenceVariant> variants = BuildVariantList(normalized);
        for (const SequenceVariant variant : variants) {
            const std::int64_t plain = cost(variant, false);
            plainWork += plain;
            plainMost = std::max(plainMost, plain);
        }
        ringsWork = cost(variants.front(), true);
    }
    ASSERT_GT(ringsWork, 3 * plainMost);  // else the guess before any counts would hold them back
    const auto solve = [&](std::int64_t budget, std::int32_t threads) {
        const AttemptThreadsScope scope(threads, 0);
        const ProcessBudgetsScope work(Budgets(kAttemptStepBudget, budget));
        return RunLayoutSearchUnconstrained(molds, quantities, arm, options);
    };
    // Room for one polar-ring attempt and a part of the next, two and a part, three and a part (each
    // part well short of a whole: which attempts start past the first polar-ring one to end goes by
    // the counts alone, with no margin).
    for (const double rings : {1.3, 2.3, 3.3}) {
        const auto budget = plainWork + static_cast<std::int64_t>(rings * static_cast<double>(ringsWork));
        SCOPED_TRACE(budget);
        const LayoutResult alone = solve(budget, 1);
        EXPECT_TRUE(FinalLayoutValid(alone, molds, quantities, arm, options));
        const std::int64_t droppedBefore = AttemptsDropped();
        EXPECT_EQ(solve(budget, 8), alone);
        if (HardwareThreads() >= 4) {
            EXPECT_EQ(AttemptsDropped(), droppedBefore);
        }
    }
}

// A search budget of 0 sets no limit, as for an attempt: the search runs every attempt and keeps
// the layout of a budget it never reaches.
TEST(SearchDriver, ASearchBudgetOfZeroSetsNoLimit)
{
    const std::vector<MoldRecord> molds{Mold("Tiny", 5, 5, 50, 0.5), Mold("Drum", 300, 300, 200, 15)};
    const std::vector<std::int32_t> quantities{30, 6};
    SolveOptions options = English();
    options.clearanceMin = options.clearanceTarget = 2 * kMm;
    const auto solve = [&](std::int64_t searchSteps, std::int32_t threads) {
        const AttemptThreadsScope scope(threads, 0);
        const ProcessBudgetsScope budget(Budgets(kAttemptStepBudget, searchSteps));
        return RunLayoutSearchUnconstrained(molds, quantities, OffsetArm(), options);
    };
    const LayoutResult unlimited = solve(0, 1);
    EXPECT_NE(unlimited.resultCode, SolveStatus::InvalidRequest);
    EXPECT_FALSE(unlimited.notes.contains(kWorkLimitNote));
    EXPECT_EQ(unlimited, solve(kSearchStepBudget, 1));
    EXPECT_EQ(unlimited, solve(0, 4));
}

// Past its step budget an attempt's first pass still places the copies left, without the grid;
// past twice the budget it searches for none of them, so its steps stay near twice the budget on
// any request. The copies it left are named, and the layout says the work limit was reached.
TEST(SearchDriver, AnAttemptSearchesNoFurtherPastTwiceItsStepBudget)
{
    std::vector<MoldRecord> molds{Mold("Tiny", 5, 5, 50, 0.5), Mold("Drum", 300, 300, 200, 15)};
    molds[1].round = true;
    const std::vector<std::int32_t> quantities{60, 12};
    SolveOptions options = English();
    options.clearanceMin = options.clearanceTarget = 2 * kMm;
    const auto attempt = [&](std::int64_t budget, std::int64_t& steps) {
        const ProcessBudgetsScope scope(Budgets(budget, kSearchStepBudget));
        const SolverContextScope context(nullptr, options.clearanceTarget);
        CurrentSolverContext().steps = 0;
        LayoutResult result = SolveLayoutAttempt(molds, quantities, OffsetArm(), {},
                                                 SequenceVariant::GridContact, options, nullptr);
        steps = CurrentSolverContext().steps;
        return result;
    };
    std::int64_t whole = 0;
    const LayoutResult free = attempt(kAttemptStepBudget, whole);
    for (const std::int64_t budget : {whole / 8, whole / 4}) {
        std::int64_t steps = 0;
        const LayoutResult cut = attempt(budget, steps);
        EXPECT_LT(steps, 2 * budget + whole / 20) << budget;
        EXPECT_LT(cut.placedCount, free.placedCount) << budget;
        EXPECT_EQ(cut.unplacedMolds.size(), static_cast<std::size_t>(cut.requestedCount - cut.placedCount));
        EXPECT_TRUE(cut.notes.contains(kWorkLimitNote)) << budget;
        EXPECT_TRUE(FinalLayoutValid(cut, molds, quantities, OffsetArm(), options)) << budget;
    }
}

// The search by its definition: every attempt run on its own, the first strictly better one kept.
LayoutResult BestOfEveryAttempt(std::span<const MoldRecord> molds, std::span<const std::int32_t> qty,
                                const ArmModel& arm, std::span<const ManualMove> moves,
                                const SolveOptions& options)
{
    const SolveOptions opts = CopyNormalizedSearchOptions(options);
    SolverContextScope scope(nullptr, EffectiveClearances(opts).target);
    LayoutResult best;
    bool have = false;
    for (const Length riser : ListRiserHeights(arm, opts)) {
        for (const SequenceVariant variant : BuildVariantList(opts)) {
            for (const bool polar : BuildPolarRingFlags(opts)) {
                SolveOptions attempt = opts;
                attempt.qUsePolarRings = polar;
                LayoutResult r = SolveLayoutAttempt(molds, qty, CopyArmWithRiser(arm, riser), moves, variant,
                                                    attempt, nullptr);
                if (!have || IsBetterLayoutResult(r, best)) {
                    best = std::move(r);
                    have = true;
                }
            }
        }
    }
    return best;
}

TEST(SearchDriver, AttemptsTakenOverFromAlikeVariantsGiveTheResultOfRunningThemAll)
{
    SolveOptions balanced = English();
    balanced.searchMode = SearchMode::Balanced;
    balanced.qUsePolarRings = true;
    balanced.clearanceMin = balanced.clearanceTarget = 30 * kMm;
    SolveOptions deep = balanced;
    deep.searchMode = SearchMode::Deep;
    SolveOptions noRings = balanced;
    noRings.qUsePolarRings = false;
    SolveOptions deepNoRings = deep;
    deepNoRings.qUsePolarRings = false;
    ArmModel risers = OffsetArm();
    risers.offsetRiserHeights = {150 * kMm};
    const std::vector<MoldRecord> disc{Mold("Disc", 420, 420, 300, 25, true)};
    // Larger and tighter against smaller and looser: the area-first variants agree, the others not.
    const std::vector<MoldRecord> pair{Mold("Tank", 600, 400, 300, 45), Mold("Cube", 300, 300, 200, 15)};
    const std::vector<MoldRecord> mixed{Mold("Tank", 600, 400, 300, 45),
                                        Mold("Drum", 450, 450, 500, 60, true),
                                        Mold("Cube", 300, 300, 200, 15)};
    const std::vector<ManualMove> noMoves;
    const std::vector<ManualMove> pinned{{.moldIndex = 0, .side = SpiderSide::Lower, .x = 0, .y = 0}};
    struct Case {
        const char* name;
        std::vector<MoldRecord> molds;
        std::vector<std::int32_t> qty;
        ArmModel arm;
        SolveOptions options;
        const std::vector<ManualMove>* moves;
    };
    const std::vector<Case> cases = {
        {"discs, more than fit", disc, {20}, StraightArm(), balanced, &noMoves},
        // One mold on one riser without rings: the reordering variants are taken over too.
        {"discs, more than fit, no rings", disc, {20}, StraightArm(), noRings, &noMoves},
        {"discs, more than fit, deep, no rings", disc, {20}, StraightArm(), deepNoRings, &noMoves},
        {"discs on the offset arm with a riser", disc, {9}, risers, balanced, &noMoves},
        {"two kinds, deep", pair, {6, 8}, StraightArm(), deep, &noMoves},
        {"three kinds over the load", mixed, {4, 3, 6}, StraightArm(400.0), balanced, &noMoves},
        {"a pinned copy", pair, {3, 4}, StraightArm(), balanced, &pinned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutResult searched = RunLayoutSearch(c.molds, c.qty, c.arm, *c.moves, c.options);
        EXPECT_EQ(searched, BestOfEveryAttempt(c.molds, c.qty, c.arm, *c.moves, c.options));
        EXPECT_GT(searched.placedCount, 0);
        // Spread over threads (sharing one memo per riser), whatever the split, the same result.
        for (const std::int32_t threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            const AttemptThreadsScope spread(threads, 0);
            EXPECT_EQ(RunLayoutSearch(c.molds, c.qty, c.arm, *c.moves, c.options), searched);
        }
    }
}

TEST(SearchDriver, AlikeAttemptsDifferOnlyInTheirName)
{
    // Every plain-sort variant with the plain candidate search orders one kind's copies alike.
    const std::vector<MoldRecord> disc{Mold("Disc", 420, 420, 300, 25, true)};
    const std::vector<std::int32_t> qty{20};
    SolverContextScope scope(nullptr, 30 * kMm);
    const LayoutResult tightness =
        SolveLayoutAttempt(disc, qty, StraightArm(), {}, SequenceVariant::Tightness, English(), nullptr);
    LayoutResult loose =
        SolveLayoutAttempt(disc, qty, StraightArm(), {}, SequenceVariant::Loose, English(), nullptr);
    EXPECT_EQ(loose.strategy, QStringLiteral("DualSphereGreedyV4/fast/Loose"));
    EXPECT_FALSE(loose.unplacedMolds.empty());
    loose.strategy = tightness.strategy;
    EXPECT_EQ(loose, tightness);
}

TEST(SearchDriver, OneMoldsCopiesPlaceAlikeInEveryOrder)
{
    // The variants that reorder a list rather than sort it give one mold's copies in another order;
    // the search takes their attempts over from the first variant of their candidate search, which
    // holds only while every order of the copies places them alike but for the copies' numbers.
    const std::vector<MoldRecord> disc{Mold("Disc", 420, 420, 300, 25, true)};
    const std::vector<MoldRecord> box{Mold("Box", 500, 300, 250, 40)};
    ArmModel risers = OffsetArm();
    risers.offsetRiserHeights = {150 * kMm};
    SolveOptions rings = English();
    rings.qUsePolarRings = true;
    struct Case {
        const char* name;
        std::vector<MoldRecord> molds;
        std::int32_t copies;
        ArmModel arm;
        SolveOptions options;
    };
    const std::vector<Case> cases = {
        {"discs, more than fit", disc, 20, StraightArm(), English()},
        {"boxes on polar rings", box, 14, StraightArm(), rings},
        {"discs on the offset arm with a riser", disc, 9, CopyArmWithRiser(risers, 150 * kMm), English()},
        {"boxes over the load", box, 12, StraightArm(300.0), English()},
    };
    using enum SequenceVariant;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> qty{c.copies};
        SolverContextScope scope(nullptr, 30 * kMm);
        const LayoutResult first = SolveLayoutAttempt(c.molds, qty, c.arm, {}, Tightness, c.options, nullptr);
        EXPECT_GT(first.placedCount, 0);
        for (const SequenceVariant variant :
             {AlternatingArea, VnsTightSwap, VnsWindow3, VnsWindow5, VnsWindow7, EvoSmallBias, Light}) {
            SCOPED_TRACE(SequenceVariantId(variant));
            LayoutResult other = SolveLayoutAttempt(c.molds, qty, c.arm, {}, variant, c.options, nullptr);
            EXPECT_EQ(other.unplacedMolds.size(), first.unplacedMolds.size());
            other.strategy = first.strategy;
            other.unplacedMolds = first.unplacedMolds;
            EXPECT_EQ(other, first);
        }
    }
}

TEST(WorkerPool, RunsEveryTaskAndGoesWhileTasksWait)
{
    std::atomic<int> ran{0};
    WorkerPool pool(3);
    std::latch all(50);
    for (int i = 0; i < 50; ++i)
        pool.Post([&] {
            ++ran;
            all.count_down();
        });
    all.wait();
    EXPECT_EQ(ran.load(), 50);

    // A pool going away while tasks wait finishes the running ones and does not hang.
    auto busy = std::make_unique<WorkerPool>(1);
    std::latch started(1);
    busy->Post([&] {
        started.count_down();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    started.wait();
    for (int i = 0; i < 10; ++i)
        busy->Post([&] { ++ran; });
    busy.reset();
    EXPECT_EQ(ran.load(), 50);
}

// A thread is started only when a task finds none idle, and never more than the pool's size.
TEST(WorkerPool, StartsAThreadOnlyWhenNoneIsIdle)
{
    {
        WorkerPool pool(3);
        EXPECT_EQ(pool.Started(), 0u);
        for (int round = 0; round < 5; ++round) {  // one task at a time: the first thread takes each
            std::latch done(1);
            pool.Post([&] { done.count_down(); });
            done.wait();
            // Until the thread is back waiting, however slowly the machine runs it.
            while (pool.Idle() < pool.Started())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(pool.Started(), 1u);
    }
    std::latch release(1);
    std::atomic<int> running{0};
    WorkerPool pool(3);  // goes first, joining its threads
    for (int i = 0; i < 6; ++i)
        pool.Post([&] {
            ++running;
            release.wait();
        });
    while (running.load() < 3)  // three tasks hold the three threads, three wait
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pool.Started(), 3u);
    release.count_down();
}

// Work spread from a pool task over the same pool, whose one thread that task holds: the helpers
// queue behind it, so the calling thread does every item, once, and nothing waits for them. With
// free threads the helpers take part; either way the call returns only once none is inside.
TEST(WorkerPool, SpreadWorkNeverWaitsForHelpersQueuedBehindIt)
{
    constexpr std::size_t kItems = 200;
    struct Case {
        std::size_t poolThreads;
        bool fromPoolTask;
    };
    for (const Case c : {Case{1, true}, Case{4, false}, Case{4, true}}) {
        SCOPED_TRACE(c.poolThreads * 10 + (c.fromPoolTask ? 1 : 0));
        WorkerPool pool(c.poolThreads);
        std::vector<std::atomic<int>> done(kItems);
        std::atomic<std::size_t> next{0};
        std::atomic<int> inside{0};
        std::atomic<int> insideAfterReturn{-1};
        const auto spread = [&] {
            pool.RunWithHelpers(3, [&] {
                ++inside;
                for (std::size_t i = next++; i < kItems; i = next++) {
                    ++done[i];
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
                --inside;
            });
            insideAfterReturn = inside.load();
        };
        if (c.fromPoolTask) {
            std::latch finished(1);
            pool.Post([&] {
                spread();
                finished.count_down();
            });
            finished.wait();
        } else {
            spread();
        }
        EXPECT_EQ(insideAfterReturn.load(), 0);
        for (std::size_t i = 0; i < kItems; ++i)
            EXPECT_EQ(done[i].load(), 1) << i;
    }
}

}  // namespace
