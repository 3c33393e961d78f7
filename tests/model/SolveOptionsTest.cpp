/*
 * Covers the solver's options and the per-thread context it runs in. The first tests fix the
 * defaults and show how a search mode raises the time budget and search effort, from which the
 * improvement counts then follow. The order matters there: the floors are applied first, and the
 * counts are read from the raised options. The last tests check deadlines, the nesting of context
 * scopes and counters that stop at their limits.
 */
#include "model/Catalog.h"
#include "model/SolveOptions.h"
#include "model/SolverContext.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(SolveOptions, Defaults)
{
    // Passing no catalog leaves the pointer null, which makes the result equal to plain default
    // options.
    const SolveOptions o = MakeDefaultSolveOptions(nullptr);
    EXPECT_EQ(o.ruleProfileId, QStringLiteral("default_layout_v1"));
    EXPECT_TRUE(o.qRequireEnvelope && o.qUseCenterDeadHeight && o.qAllowOverhangWithinEnvelope
                && o.qRespectPlacementConstraints && o.qUseOffsetArmRiser);
    EXPECT_FALSE(o.qAllowInstalledMove);
    EXPECT_EQ(o.placedCountWeight, 1000000);
    EXPECT_EQ(o.spiderUtilizationWeight, 1000);
    EXPECT_EQ(o.axisBalanceObjectiveWeight, 100);
    EXPECT_EQ(o.balanceWeightPenaltyWeight, 20);
    EXPECT_EQ(o.spacingWeight, 0);
    EXPECT_EQ(o.clearanceMin, 0);
    EXPECT_EQ(o.clearanceTarget, 0);
    EXPECT_EQ(o.searchMode, SearchMode::Fast);
    EXPECT_EQ(o.timeBudgetMs, 25);
    EXPECT_FALSE(o.timeBudgetFixed);
    EXPECT_EQ(o.maxSequenceVariants, 4);
    EXPECT_EQ(o.randomSeed, 1);
    EXPECT_TRUE(o.qDeterministic);
    EXPECT_FALSE(o.collectStats || o.feasibilityOnly);
    EXPECT_TRUE(o.qUseGreedy);
    EXPECT_FALSE(o.qUseSequenceVns || o.qUseEvolutionaryDecoder || o.qUsePolarRings);
    EXPECT_EQ(o.qCn, UiLanguage::Chinese);
    EXPECT_EQ(o.catalog, nullptr);
    EXPECT_EQ(o, SolveOptions());
}

// The options only point to the catalog. A copy drops that pointer, so a caller who needs the
// catalog must set it again.
TEST(SolveOptions, CopiesDropTheCatalog)
{
    MasterdataCatalog catalog;
    SolveOptions o = MakeDefaultSolveOptions(&catalog);
    EXPECT_EQ(o.catalog, &catalog);
    o.searchMode = SearchMode::Balanced;
    o.randomSeed = 99;
    o.ruleProfileId = QStringLiteral("x");
    SolveOptions copy = CopySolveOptions(o);
    EXPECT_EQ(copy.catalog, nullptr);
    // Put back first, so that the comparison is about the other fields.
    copy.catalog = &catalog;
    EXPECT_EQ(copy, o);

    // Balanced mode raises the default 25 ms to its floor of 60 ms, in the copy alone.
    const SolveOptions normal = CopyNormalizedSearchOptions(o);
    EXPECT_EQ(normal.catalog, nullptr);
    EXPECT_EQ(normal.timeBudgetMs, 60);
    EXPECT_EQ(o.timeBudgetMs, 25);  // the source is untouched
}

// Floors only raise values: a balanced budget of 300 and 20 variants stay as they are. Balanced
// needs 60 ms and 11 variants and turns on the sequence search; deep needs 250 ms and 16 variants
// and turns on the evolutionary decoder as well.
TEST(SearchModes, FloorsTable)
{
    struct Case {
        std::int32_t mode;
        std::int32_t budget;
        bool fixed;
        std::int32_t variants;
        bool evo;
        std::int32_t budgetAfter;
        std::int32_t variantsAfter;
        bool vnsAfter;
        bool evoAfter;
    };
    // A fixed budget keeps its value, but the variants are still raised: fixed 25 ms in balanced
    // mode stays 25 with 11 variants. Fast mode has just a floor of 4 variants, leaves even
    // budgets of 0 and -5 alone and keeps a decoder that was already on. The unknown mode 7 is
    // treated as fast.
    const Case cases[] = {
        {1, 25, false, 4, false, 60, 11, true, false},    {1, 25, true, 4, false, 25, 11, true, false},
        {1, 300, false, 20, false, 300, 20, true, false}, {2, 25, false, 20, false, 250, 20, true, true},
        {2, 100, true, 4, false, 100, 16, true, true},    {0, 25, false, 2, false, 25, 4, false, false},
        {0, 25, false, 10, false, 25, 10, false, false},  {0, 0, false, 4, false, 0, 4, false, false},
        {0, -5, false, 4, true, -5, 4, false, true},      {7, 25, false, 0, false, 25, 4, false, false},
    };
    for (const Case& c : cases) {
        SolveOptions o;
        // The cast lets the table hold values that are not named modes, such as 7.
        o.searchMode = static_cast<SearchMode>(c.mode);
        o.timeBudgetMs = c.budget;
        o.timeBudgetFixed = c.fixed;
        o.maxSequenceVariants = c.variants;
        o.qUseEvolutionaryDecoder = c.evo;
        ApplySearchModeFloors(o);
        EXPECT_EQ(o.timeBudgetMs, c.budgetAfter) << "mode " << c.mode;
        EXPECT_EQ(o.maxSequenceVariants, c.variantsAfter) << "mode " << c.mode;
        EXPECT_EQ(o.qUseSequenceVns, c.vnsAfter) << "mode " << c.mode;
        EXPECT_EQ(o.qUseEvolutionaryDecoder, c.evoAfter) << "mode " << c.mode;
    }
}

// Only the lower-case and capitalised spellings are recognised. Other casing or a stray space
// falls back to fast without an error.
TEST(SearchModes, ParseAndName)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"balanced", 1},    {"Balanced", 1},    {"pro", 1},   {"Pro", 1},  {"deep", 2}, {"Deep", 2},
        {"engineering", 2}, {"Engineering", 2}, {"fast", 0},  {"Fast", 0}, {"", 0},     {"BALANCED", 0},
        {"DEEP", 0},        {" deep", 0},       {"deep ", 0}, {"PRO", 0},
    };
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(static_cast<std::int32_t>(ParseSearchMode(QString::fromLatin1(text))), mode) << text;

    SolveOptions o;
    for (const auto& [mode, name] : std::vector<std::pair<int, const char*>>{
             {0, "fast"}, {1, "balanced"}, {2, "deep"}, {7, "fast"}, {-1, "fast"}}) {
        o.searchMode = static_cast<SearchMode>(mode);
        EXPECT_EQ(SearchModeName(o), QString::fromLatin1(name));
    }
}

// The expected counts agree with a third of the budget held between 20 and 56, or, with the
// evolutionary decoder on, half of it held between 64 and 160. For example 90 ms gives 30, 170 ms
// gives 56, and a deep budget of 250 ms gives 125. The decoder also doubles the rounds from 3 to
// 6.
TEST(SearchModes, ImprovementCounts)
{
    struct Case {
        std::int32_t mode;
        std::int32_t budget;
        bool fixed;
        bool evo;
        bool enabled;
        std::int32_t rounds;
        std::int32_t tries;
    };
    const Case cases[] = {
        {0, 25, false, false, false, 3, 20},  {1, 25, false, false, true, 3, 20},
        {2, 25, false, false, true, 6, 125},  {1, 300, false, false, true, 3, 56},
        {2, 400, false, false, true, 6, 160}, {2, 100, true, false, true, 6, 64},
        {1, 30, true, false, true, 3, 20},    {0, 1000, false, true, true, 6, 160},
        {7, 25, false, false, false, 3, 20},  {1, 180, true, false, true, 3, 56},
        {1, 170, true, false, true, 3, 56},   {1, 90, true, false, true, 3, 30},
    };
    for (const Case& c : cases) {
        SolveOptions o;
        o.searchMode = static_cast<SearchMode>(c.mode);
        o.timeBudgetMs = c.budget;
        o.timeBudgetFixed = c.fixed;
        o.qUseEvolutionaryDecoder = c.evo;
        // The counts depend on the raised budget: deep mode with 25 ms is counted as 250 ms.
        const SolveOptions floored = CopyNormalizedSearchOptions(o);
        EXPECT_EQ(IsImprovementEnabled(floored), c.enabled) << c.mode << "/" << c.budget;
        EXPECT_EQ(ImprovementRoundCount(floored), c.rounds) << c.mode << "/" << c.budget;
        EXPECT_EQ(ImprovementIterationCount(floored), c.tries) << c.mode << "/" << c.budget;
    }
    // Either search switch enables improvement, even in fast mode and without applying the floors.
    SolveOptions fastVns;
    fastVns.qUseSequenceVns = true;
    EXPECT_TRUE(IsImprovementEnabled(fastVns));
}

// When only feasibility is asked for, the passes are skipped for an empty list but still run when
// it has an entry. A plain count can be given in place of the list.
TEST(SearchModes, PostPasses)
{
    SolveOptions o;
    EXPECT_TRUE(ShouldRunPostPasses(o, std::vector<int>{}));
    o.feasibilityOnly = true;
    EXPECT_FALSE(ShouldRunPostPasses(o, std::vector<int>{}));
    EXPECT_TRUE(ShouldRunPostPasses(o, std::vector<int>{5}));
    EXPECT_TRUE(ShouldRunPostPasses(o, 1u));
}

TEST(SolverContext, DeadlinesAndNestedScopes)
{
    SolveOptions o;
    // A time limit would make the result depend on the speed of the machine, so deterministic
    // options get no active deadline even with a positive budget.
    EXPECT_FALSE(MakeSearchDeadline(o).active);  // deterministic
    o.qDeterministic = false;
    // A budget of 0 means no limit, not a limit that has already expired.
    o.timeBudgetMs = 0;
    const SearchDeadline none = MakeSearchDeadline(o);
    EXPECT_FALSE(none.active);
    EXPECT_FALSE(IsDeadlinePassed(none));
    EXPECT_FALSE(IsDeadlinePassed(nullptr));
    // About 17 minutes, long enough that the check below cannot run into it.
    o.timeBudgetMs = 1000000;
    const SearchDeadline later = MakeSearchDeadline(o);
    EXPECT_TRUE(later.active);
    EXPECT_FALSE(IsDeadlinePassed(later));
    EXPECT_TRUE(IsDeadlinePassed(SearchDeadline{true, SteadyClockNs() - 1}));

    // Outside any scope the clearance is 0 and no statistics are attached.
    EXPECT_EQ(CurrentClearanceUm(), 0);
    SearchStats outer;
    {
        SolverContextScope scope(&outer, 300000);
        EXPECT_EQ(CurrentClearanceUm(), 300000);
        CountSearchStat(&SearchStats::pairTests);
        {
            // The inner scope replaces the outer one completely: its null record is not filled in
            // from outside, and its negative clearance reads as 0.
            SolverContextScope inner(nullptr, -10000);
            EXPECT_EQ(CurrentClearanceUm(), 0);
            CountSearchStat(&SearchStats::pairTests, 5);  // no record: nothing counted
        }
        // Leaving the inner scope brings back both the clearance and the statistics record.
        EXPECT_EQ(CurrentClearanceUm(), 300000);
        EXPECT_EQ(CurrentSolverContext().stats, &outer);
        // Another thread has its own context.
        Length seen = -1;
        // Starting from -1 shows that the thread really wrote the 0. The join must come before the
        // read, because the lambda writes to a local variable.
        std::thread([&] { seen = CurrentClearanceUm(); }).join();
        EXPECT_EQ(seen, 0);
    }
    // Only the count made directly in the outer scope arrived; the 5 from the inner scope are
    // gone.
    EXPECT_EQ(outer.pairTests, 1);
    EXPECT_EQ(CurrentClearanceUm(), 0);
    EXPECT_EQ(CurrentSolverContext().stats, nullptr);

    // The scope restores the context also when an error unwinds it.
    try {
        SolverContextScope scope(&outer, 5);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(CurrentClearanceUm(), 0);
}

// Counters stop at the 32-bit limits instead of wrapping, so a very long search cannot report
// negative totals.
TEST(SolverContext, CountersSaturate)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int32_t counter = kMax - 1;
    AddSearchCount(counter);
    EXPECT_EQ(counter, kMax);
    AddSearchCount(counter);
    EXPECT_EQ(counter, kMax);
    counter = 5;
    // Adding 5 to the largest 64-bit value would overflow even a 64-bit sum, so the limit must be
    // applied without forming it.
    AddSearchCount(counter, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(counter, kMax);
    counter = 5;
    AddSearchCount(counter, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(counter, std::numeric_limits<std::int32_t>::min());

    SearchStats stats;
    stats.candidatesGenerated = kMax - 3;
    // Declared after the statistics, so the scope ends before the record it points to.
    SolverContextScope scope(&stats, 0);
    CountSearchStat(&SearchStats::candidatesGenerated, 1000);
    EXPECT_EQ(stats.candidatesGenerated, kMax);
}

}  // namespace
