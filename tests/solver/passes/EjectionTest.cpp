#include "solver/Ejection.h"

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/OrderingVariants.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A spider of radius 1000 mm holding five small copies in a cross. A 1300 x 1300 mm copy fits only
// near the centre of an otherwise empty spider, so no single ejection makes room for it, and each
// try costs exactly one position search.
struct CrossFixture {
    std::vector<MoldRecord> molds{RectMold("Small", 200, 200, 0, 1), RectMold("Big", 1300, 1300, 0, 10),
                                  RectMold("BigHeavy", 1300, 1300, 0, 50)};
    ArmModel arm = PlainStraightArm(2000 * kMm);
    Length radius = SpiderRadiusOf(arm);
    SpiderState spider =
        StateOf({Placed(0, molds[0], 0, 0), Placed(0, molds[0], 500, 0), Placed(0, molds[0], -500, 0),
                 Placed(0, molds[0], 0, 500), Placed(0, molds[0], 0, -500)},
                molds);
};

TEST(EjectionImprove, CountsTriesOverTheWholeCall)
{
    struct Case {
        double maxLoadKg;
        std::vector<std::int32_t> quantities;  // Small, Big, BigHeavy
        std::int32_t maxTries;
        std::vector<bool> loadBlockedAfter;  // in the variant's order
        int searches;
    };
    // Five movable copies: the first two pending copies use ten tries, the third gets two.
    // A copy refused by the load (BigHeavy, first in the order) costs no try. No tries at all:
    // the first copy that passes the load test ends the call.
    const std::vector<Case> cases{
        {0.0, {0, 4, 0}, 12, {false, false, false, true}, 12},
        {0.0, {0, 4, 0}, 9, {false, false, true, true}, 9},
        {30.0, {0, 4, 1}, 12, {true, false, false, false, true}, 12},
        {30.0, {0, 4, 1}, 0, {true, false, true, true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxTries);
        CrossFixture f;
        f.arm.maxLoadKg = c.maxLoadKg;
        std::vector<PendingMold> pending = CompletedPending(f.molds, c.quantities, f.arm);
        for (PendingMold& e : pending)
            e.loadBlocked = true;
        std::vector<PendingMold> ordered = pending;
        ApplySequenceVariant(ordered, SequenceVariant::Tightness);

        SearchStats stats;
        stats.enabled = true;
        const SpiderState before = f.spider;
        {
            SolverContextScope scope(&stats, 0);
            EXPECT_FALSE(EjectionImprove(f.spider, pending, f.molds, f.arm, f.radius, 0.0,
                                         SequenceVariant::Tightness, c.maxTries, nullptr));
        }
        EXPECT_EQ(f.spider, before);
        EXPECT_EQ(stats.placementSearches, c.searches);
        ASSERT_EQ(pending.size(), c.loadBlockedAfter.size());
        for (std::size_t i = 0; i < pending.size(); ++i) {
            EXPECT_EQ(pending[i].copySeq, ordered[i].copySeq) << i;
            EXPECT_EQ(pending[i].loadBlocked, c.loadBlockedAfter[i]) << i;
        }
    }
}

TEST(EjectionImprove, NothingMovableOrNothingPendingReturnsAtOnce)
{
    CrossFixture f;
    std::vector<PendingMold> pending = CompletedPending(f.molds, std::vector<std::int32_t>{2, 1, 0}, f.arm);
    std::swap(pending.front(), pending.back());  // out of every variant's order
    const std::vector<PendingMold> before = pending;
    f.spider.pinnedCount = 5;
    EXPECT_FALSE(EjectionImprove(f.spider, pending, f.molds, f.arm, f.radius, 0.0, SequenceVariant::Tightness,
                                 100, nullptr));
    EXPECT_EQ(pending, before);

    std::vector<PendingMold> none;
    f.spider.pinnedCount = 0;
    EXPECT_FALSE(EjectionImprove(f.spider, none, f.molds, f.arm, f.radius, 0.0, SequenceVariant::Tightness,
                                 100, nullptr));
}

TEST(EjectionImprove, MakesRoomByMovingOneCopy)
{
    // One small copy at the centre of a 1000 mm spider; the big copy fits only at the centre.
    const std::vector<MoldRecord> molds{RectMold("Small", 200, 200, 0, 1),
                                        RectMold("Big", 1300, 1300, 0, 10)};
    const ArmModel arm = PlainStraightArm(2000 * kMm);
    const Length radius = SpiderRadiusOf(arm);
    SpiderState spider = StateOf({Placed(0, molds[0], 0, 0)}, molds);
    std::vector<PendingMold> pending = CompletedPending(molds, std::vector<std::int32_t>{0, 1}, arm);

    ASSERT_TRUE(
        EjectionImprove(spider, pending, molds, arm, radius, 0.0, SequenceVariant::Tightness, 20, nullptr));
    EXPECT_TRUE(pending.empty());
    ASSERT_EQ(spider.placements.size(), 2u);
    EXPECT_EQ(spider.placements[0].moldIndex, 1);  // the new copy, then the ejected one
    EXPECT_EQ(spider.placements[0].x, 0);
    EXPECT_EQ(spider.placements[1].moldIndex, 0);
    EXPECT_TRUE(CheckSpiderStateValid(spider, molds, arm, radius, 0));
}

TEST(EjectionImprove, EjectsNearestThenLargerThenEarlier)
{
    // On a large spider the pending copy fits at once, so the first placement in the ejection
    // order is the one taken off and put back at the end of the list.
    const std::vector<MoldRecord> molds{RectMold("A", 200, 200, 0, 1), RectMold("C", 300, 300, 0, 1),
                                        RectMold("P", 200, 200, 0, 1)};
    const ArmModel arm = PlainStraightArm(4000 * kMm);
    const Length radius = SpiderRadiusOf(arm);
    struct Case {
        const char* name;
        std::vector<PlacedMold> placements;
        std::int32_t ejected;  // index in the starting list
    };
    const std::vector<Case> cases{
        // C lies 0.0000324 mm farther out, equal within 1e-4: the larger area goes first.
        {"tolerance", {Placed(0, molds[0], 600, 0), Placed(1, molds[1], 300.023, 519.602)}, 1},
        {"nearer", {Placed(0, molds[0], 600, 0), Placed(1, molds[1], 700, 0)}, 0},
        {"same mold", {Placed(0, molds[0], 600, 0), Placed(0, molds[0], -600, 0)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpiderState spider = StateOf(c.placements, molds);
        std::vector<PendingMold> pending = CompletedPending(molds, std::vector<std::int32_t>{0, 0, 1}, arm);
        ASSERT_TRUE(EjectionImprove(spider, pending, molds, arm, radius, 0.0, SequenceVariant::Tightness, 10,
                                    nullptr));
        ASSERT_EQ(spider.placements.size(), 3u);
        const PlacedMold& kept = c.placements[static_cast<std::size_t>(1 - c.ejected)];
        EXPECT_EQ(spider.placements[0], kept);
        EXPECT_EQ(spider.placements[1].moldIndex, 2);
        EXPECT_EQ(spider.placements[2].moldIndex,
                  c.placements[static_cast<std::size_t>(c.ejected)].moldIndex);
        EXPECT_TRUE(CheckSpiderStateValid(spider, molds, arm, radius, 0));
    }
}

TEST(EjectionImproveDual, FailureChangesNothingAndSuccessFallsBackToTheLowerSpider)
{
    CrossFixture f;
    f.arm.maxLoadKg = 1000.0;
    SpiderState lower = f.spider;
    std::vector<PendingMold> pending = CompletedPending(f.molds, std::vector<std::int32_t>{0, 2, 1}, f.arm);
    std::swap(pending.front(), pending.back());
    for (PendingMold& e : pending)
        e.loadBlocked = true;
    const std::vector<PendingMold> before = pending;
    const SpiderState upperBefore = f.spider;
    const SpiderState lowerBefore = lower;
    EXPECT_FALSE(EjectionImproveDual(f.spider, lower, pending, f.molds, f.arm, f.radius,
                                     SequenceVariant::SmallArea, 50, nullptr));
    EXPECT_EQ(pending, before);
    EXPECT_EQ(f.spider, upperBefore);
    EXPECT_EQ(lower, lowerBefore);

    // The upper spider is full, the lower holds one small copy at its centre: the lower succeeds.
    SpiderState lower2 = StateOf({Placed(0, f.molds[0], 0, 0)}, f.molds);
    std::vector<PendingMold> one = CompletedPending(f.molds, std::vector<std::int32_t>{0, 1, 0}, f.arm);
    ASSERT_TRUE(EjectionImproveDual(f.spider, lower2, one, f.molds, f.arm, f.radius,
                                    SequenceVariant::Tightness, 50, nullptr));
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(f.spider, upperBefore);
    EXPECT_EQ(lower2.placements.size(), 2u);
    EXPECT_TRUE(CheckSpiderStateValid(lower2, f.molds, f.arm, f.radius, 0));
}

TEST(EjectionImprove, StopsAtAPassedDeadline)
{
    CrossFixture f;
    std::vector<PendingMold> pending = CompletedPending(f.molds, std::vector<std::int32_t>{0, 2, 0}, f.arm);
    SearchDeadline passed;
    passed.active = true;
    passed.deadlineNs = 0;
    SearchStats stats;
    SolverContextScope scope(&stats, 0);
    EXPECT_FALSE(EjectionImprove(f.spider, pending, f.molds, f.arm, f.radius, 0.0, SequenceVariant::Tightness,
                                 100, &passed));
    EXPECT_EQ(stats.placementSearches, 0);
}

}  // namespace
