// The solve memory at plant size: an answer costs the same at 13 rows as at the masterdata's row
// limit, the whole stays within its byte budget, and a kept request still answers only itself.

#include "tests/ui/support/UiTestDoubles.h"
#include "ui/core/SolveMemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

// Places every copy asked for and counts its calls; the answer tells the request apart.
class CountingSolver : public IPageSolver {
public:
    LayoutResult Solve(PageSolveKind, const PageSolveInput& input) const override
    {
        ++calls;
        std::int32_t requested = 0;
        std::int32_t signature = static_cast<std::int32_t>(input.quantities.size()) * 1000;
        for (std::size_t row = 0; row < input.quantities.size(); ++row) {
            requested += std::max(input.quantities[row], 0);
            signature += static_cast<std::int32_t>(row + 1) * input.quantities[row];
        }
        LayoutResult result = MakeScriptedResult(requested, requested);
        result.relaxedPairCount = signature;
        return result;
    }

    mutable std::atomic<int> calls{0};
};

SharedMolds PlantMolds(std::size_t rows)
{
    std::vector<MoldRecord> molds(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        molds[i].seq = static_cast<std::int32_t>(i + 1);
        molds[i].name = QStringLiteral("Mold %1").arg(i + 1);
        molds[i].length = 400000 + static_cast<Length>(i);
        molds[i].width = 300000;
        molds[i].height = 200000;
    }
    return SharedMolds(std::move(molds));
}

// Whoever holds a list (a probe under way, the panes, the memory) keeps it as it was when a page
// changes one of its molds; the page's list is then a new one.
TEST(SharedMolds, AChangedMoldLeavesEveryOtherHolderTheListItHad)
{
    SharedMolds page = PlantMolds(3);
    const SharedMolds held = page;
    EXPECT_TRUE(held.SameList(page));
    page.ChangeMold(1, [](MoldRecord& m) { m.weightKg += 1.0; });
    EXPECT_FALSE(held.SameList(page));
    EXPECT_NE(held, page);
    EXPECT_DOUBLE_EQ(page[1].weightKg, held[1].weightKg + 1.0);
    EXPECT_EQ(page[0], held[0]);

    page.SetMold(7, MoldRecord{});  // past the end: nothing changes
    EXPECT_EQ(page.size(), 3u);
    // Equal lists made apart are equal, though not the same list.
    const SharedMolds copy = std::vector<MoldRecord>(page);
    EXPECT_EQ(copy, page);
    EXPECT_FALSE(copy.SameList(page));
}

// The page's request (two copies of row 0) with one copy more of `row`, as a row probe asks.
PageSolveCall Probe(const SharedMolds& molds, std::size_t row)
{
    PageSolveCall call;
    call.input.molds = molds;
    call.input.quantities.assign(molds.size(), 0);
    call.input.quantities[0] = 2;
    call.input.quantities[row] += 1;
    return call;
}

}  // namespace

TEST(SolveMemoBytes, AnAnswerHoldsAsMuchAtTheRowLimitAsAtThirteenRows)
{
    constexpr std::size_t kProbes = 12;
    std::size_t perAnswer[2] = {};
    const std::size_t rowCounts[2] = {13, 4999};
    for (int k = 0; k < 2; ++k) {
        const SharedMolds molds = PlantMolds(rowCounts[k]);
        CountingSolver solver;
        SolveMemo memo(SolveMemoCapacityForRows(rowCounts[k]));
        memo.Solve(solver, Probe(molds, 0));
        const std::size_t first = memo.ApproxBytes();
        EXPECT_GT(first, rowCounts[k] * sizeof(MoldRecord));  // the mold list, counted once
        for (std::size_t row = 1; row <= kProbes; ++row)
            memo.Solve(solver, Probe(molds, row));
        ASSERT_EQ(memo.Size(), kProbes + 1);
        perAnswer[k] = (memo.ApproxBytes() - first) / kProbes;
    }
    EXPECT_EQ(perAnswer[1], perAnswer[0]);
    EXPECT_LT(perAnswer[0], std::size_t{4096});
}

TEST(SolveMemoBytes, TheMemoryStaysWithinItsBudgetAndForgetsTheOldestFirst)
{
    constexpr std::size_t kBudget = std::size_t{4} << 20;
    const SharedMolds molds = PlantMolds(4999);
    CountingSolver solver;
    SolveMemo memo(SolveMemoCapacityForRows(4999), kBudget);
    for (std::size_t row = 1; row < 4999; row += 2) {
        memo.Solve(solver, Probe(molds, row));
        ASSERT_LE(memo.ApproxBytes(), kBudget);
    }
    EXPECT_LT(memo.Size(), std::size_t{2499});
    EXPECT_GT(memo.Size(), std::size_t{50});
    const int solved = solver.calls;
    memo.Solve(solver, Probe(molds, 4997));  // the latest: remembered
    EXPECT_EQ(solver.calls, solved);
    memo.Solve(solver, Probe(molds, 1));  // the first: forgotten
    EXPECT_EQ(solver.calls, solved + 1);

    memo.Clear();
    EXPECT_EQ(memo.ApproxBytes(), 0u);
}

// The kept form of a request drops its zero rows; what remains must still tell every request apart.
TEST(SolveMemoBytes, EveryKeptRequestAnswersOnlyItself)
{
    const std::vector<std::vector<std::int32_t>> requests = {
        {}, {0}, {0, 0}, {2}, {2, 0}, {0, 2}, {2, 0, 0}, {0, 0, 2}, {2, 0, 1}, {3, 0, 0}, {0, -1}, {1, 1},
    };
    CountingSolver solver;
    SolveMemo memo;
    std::vector<LayoutResult> first;
    for (const auto& quantities : requests) {
        PageSolveCall call;
        call.input.quantities = quantities;
        first.push_back(memo.Solve(solver, call));
    }
    EXPECT_EQ(solver.calls, static_cast<int>(requests.size()));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        PageSolveCall call;
        call.input.quantities = requests[i];
        const LayoutResult again = memo.Solve(solver, call);
        EXPECT_EQ(again, first[i]);
        EXPECT_EQ(again, solver.Solve(PageSolveKind::Request, call.input));
    }
    EXPECT_EQ(memo.Hits(), static_cast<std::int64_t>(requests.size()));
}

// An answer whose search ended at its first attempt placing every copy tells only that; a whole
// solve of the same input must not get it. One that left a copy over ran every attempt, so it
// serves both, and so does a whole answer.
TEST(SolveMemo, AnAnswerEndedAtItsFirstFittingAttemptServesOnlyCallsThatAskNoMore)
{
    ScriptedPageSolver solver;
    // Two copies fit, three do not; an ended search's layout is not the whole search's.
    solver.answer = [](PageSolveKind, const PageSolveInput& input) {
        const std::int32_t requested = input.quantities.empty() ? 0 : input.quantities[0];
        LayoutResult result = MakeScriptedResult(std::min(requested, 2), requested);
        result.relaxedPairCount = input.end == SearchEnd::FirstPlacingAll ? 1 : 0;
        return result;
    };
    const auto call = [](std::int32_t copies, SearchEnd end) {
        PageSolveCall c;
        c.input.molds = std::vector<MoldRecord>(1);
        c.input.quantities = {copies};
        c.input.end = end;
        return c;
    };
    using enum SearchEnd;
    struct Case {
        const char* name;
        SearchEnd first;
        std::int32_t copies;
        SearchEnd then;
        bool solvedAgain;
    };
    const Case cases[] = {
        {"whole, then fits only", BestLayout, 2, FirstPlacingAll, false},
        {"fits only, then again", FirstPlacingAll, 2, FirstPlacingAll, false},
        {"fits only and it does, then whole", FirstPlacingAll, 2, BestLayout, true},
        {"fits only and it does not, then whole", FirstPlacingAll, 3, BestLayout, false},
        {"whole, then whole", BestLayout, 3, BestLayout, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolveMemo memo;
        solver.ClearCalls();
        memo.Solve(solver, call(c.copies, c.first));
        const LayoutResult then = memo.Solve(solver, call(c.copies, c.then));
        EXPECT_EQ(solver.Calls().size(), c.solvedAgain ? 2u : 1u);
        if (c.then == BestLayout && then.feasible) {
            EXPECT_EQ(then.relaxedPairCount, 0);  // the whole search's own layout
        }
        // The whole answer is kept beside the ended one.
        EXPECT_EQ(memo.Solve(solver, call(c.copies, c.then)), then);
        EXPECT_EQ(solver.Calls().size(), c.solvedAgain ? 2u : 1u);
    }
}
