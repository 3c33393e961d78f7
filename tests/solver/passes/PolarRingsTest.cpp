#include "solver/PolarRings.h"

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Round copies (diameter 500 mm unless given) with a chosen radius limit in micrometres.
std::vector<PendingMold> RoundCopies(int count, Length radiusLimit, std::int32_t moldIndex = 0,
                                     double weightKg = 10, Length diameter = 500 * kMm)
{
    std::vector<PendingMold> pending;
    for (int i = 0; i < count; ++i) {
        PendingMold e;
        e.moldIndex = moldIndex;
        e.copySeq = i;
        e.length = diameter;
        e.width = diameter;
        e.height = 200 * kMm;
        e.round = true;
        e.area = static_cast<double>(diameter) / 1000.0 * (static_cast<double>(diameter) / 1000.0);
        e.radiusRequirement = static_cast<double>(diameter) / 2000.0;
        e.weightKg = weightKg;
        e.radiusLimit = radiusLimit;
        pending.push_back(e);
    }
    return pending;
}

TEST(BuildPolarRing, ThreeCopiesStartAtTheLeastRadiusAndPhaseZero)
{
    // Clearance 20 mm, longer side 500 mm: least radius ceil(520 / (2 sin 60°) mm) = 300.223 mm.
    const std::vector<MoldRecord> molds{RoundMold("R", 500, 200, 10)};
    const ArmModel arm = PlainStraightArm(2000 * kMm);
    SolverContextScope scope(nullptr, 20 * kMm);
    SpiderState spider;
    std::vector<PendingMold> pending = RoundCopies(3, 1000 * kMm);
    ASSERT_TRUE(BuildPolarRing(spider, pending, pending[0], 3, arm, 0.0));
    EXPECT_TRUE(pending.empty());
    ASSERT_EQ(spider.placements.size(), 3u);
    EXPECT_EQ(spider.placements[0].x, 300223);
    EXPECT_EQ(spider.placements[0].y, 0);
    for (const PlacedMold& p : spider.placements) {
        EXPECT_NEAR(std::hypot(static_cast<double>(p.x), static_cast<double>(p.y)), 300223.0, 1.0);
        EXPECT_TRUE(p.round);
        EXPECT_FALSE(p.rotated);
    }
    EXPECT_DOUBLE_EQ(spider.totalWeightKg, 30.0);
    EXPECT_EQ(spider.pinnedCount, 0);
    EXPECT_TRUE(CheckSpiderStateValid(spider, molds, arm, SpiderRadiusOf(arm), 20 * kMm));
}

TEST(BuildPolarRing, TriesTheRadiiInStepsAndTheGreatestLast)
{
    // Four copies (least radius 367.696 mm at 20 mm clearance) around a round blocker at the
    // centre that keeps every ring closer than 399.696 mm out. The greatest radius lies between
    // two steps (least + 40 mm) or on one (least + 50 mm): radii least, +25, then the greatest.
    const Length least = 367696;
    const Length blockerDiameter = 2 * (least + 32000 - 270000);
    const std::vector<MoldRecord> molds{
        RoundMold("R", 500, 200, 10),
        RoundMold("Blocker", static_cast<double>(blockerDiameter) / 1000.0, 0, 1)};
    const ArmModel arm = PlainStraightArm(2000 * kMm);
    for (const Length greatestOffset : {Length{40000}, Length{50000}}) {
        SCOPED_TRACE(greatestOffset);
        SearchStats stats;
        SolverContextScope scope(&stats, 20 * kMm);
        SpiderState spider = StateOf({Placed(1, molds[1], 0, 0)}, molds);
        std::vector<PendingMold> pending = RoundCopies(4, least + greatestOffset + 250000);
        ASSERT_TRUE(BuildPolarRing(spider, pending, pending[0], 4, arm, 0.0));
        ASSERT_EQ(spider.placements.size(), 5u);
        EXPECT_EQ(spider.placements[1].x, least + greatestOffset);
        EXPECT_EQ(spider.placements[1].y, 0);
        // 24 phases fail at their first copy on each of the two blocked radii, then phase 0 of
        // the greatest radius passes with all four copies.
        EXPECT_EQ(stats.quickChecks, 24 + 24 + 4);
        EXPECT_TRUE(CheckSpiderStateValid(spider, molds, arm, SpiderRadiusOf(arm), 20 * kMm));
    }
}

TEST(BuildPolarRing, TooFewOrTooHeavyOrNoRoom)
{
    const ArmModel arm = PlainStraightArm(2000 * kMm);
    SpiderState spider;

    std::vector<PendingMold> two = RoundCopies(2, 1000 * kMm);
    EXPECT_FALSE(BuildPolarRing(spider, two, two[0], 5, arm, 0.0));
    EXPECT_EQ(two.size(), 2u);

    std::vector<PendingMold> three = RoundCopies(3, 1000 * kMm);
    EXPECT_FALSE(BuildPolarRing(spider, three, three[0], 2, arm, 0.0));  // maxCount below 3

    // The radius requirement leaves no room for the least radius.
    std::vector<PendingMold> tight = RoundCopies(3, 500 * kMm);
    EXPECT_FALSE(BuildPolarRing(spider, tight, tight[0], 3, arm, 0.0));
    EXPECT_EQ(tight.size(), 3u);

    // 100 kg copies on an arm that carries 350 kg with 40 kg on it: four do not fit, three do.
    const ArmModel loaded = PlainStraightArm(2000 * kMm, 350.0);
    std::vector<PendingMold> heavy = RoundCopies(4, 1000 * kMm, 0, 100.0);
    ASSERT_TRUE(BuildPolarRing(spider, heavy, heavy[0], 4, loaded, 40.0));
    EXPECT_EQ(spider.placements.size(), 3u);
    ASSERT_EQ(heavy.size(), 1u);
    EXPECT_EQ(heavy[0].copySeq, 3);
    SpiderState empty;
    std::vector<PendingMold> heavier = RoundCopies(4, 1000 * kMm, 0, 100.0);
    EXPECT_FALSE(BuildPolarRing(empty, heavier, heavier[0], 4, loaded, 60.0));
    EXPECT_EQ(heavier.size(), 4u);
}

TEST(PlacePolarRingsDual, SevenIdenticalCopiesSplitFourAndThree)
{
    const std::vector<MoldRecord> molds{RoundMold("R", 500, 200, 10)};
    const ArmModel arm = PlainStraightArm(2400 * kMm);
    SolverContextScope scope(nullptr, 20 * kMm);
    SpiderState upper;
    SpiderState lower;
    std::vector<PendingMold> pending = RoundCopies(7, 1200 * kMm);
    ASSERT_TRUE(PlacePolarRingsDual(upper, lower, pending, arm));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(upper.placements.size(), 4u);
    EXPECT_EQ(lower.placements.size(), 3u);
    EXPECT_TRUE(CheckSpiderStateValid(upper, molds, arm, SpiderRadiusOf(arm), 20 * kMm));
    EXPECT_TRUE(CheckSpiderStateValid(lower, molds, arm, SpiderRadiusOf(arm), 20 * kMm));
}

TEST(PlacePolarRingsOffsetArm, SevenIdenticalCopiesMakeOneRing)
{
    const std::vector<MoldRecord> molds{RoundMold("R", 300, 200, 10)};
    const ArmModel arm = OffsetArm();
    SolverContextScope scope(nullptr, 20 * kMm);
    SpiderState spider;
    std::vector<PendingMold> pending = RoundCopies(7, 800 * kMm, 0, 10.0, 300 * kMm);
    ASSERT_TRUE(PlacePolarRingsOffsetArm(spider, pending, arm));
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(spider.placements.size(), 7u);
    EXPECT_TRUE(CheckSpiderStateValid(spider, molds, arm, SpiderRadiusOf(arm), 20 * kMm));
}

TEST(PlacePolarRingsDual, GroupsFollowFiguresNotMolds)
{
    // Two molds with the same figures and weights 1e-5 kg apart share one ring; a third, lighter
    // by 1 kg, and a pair too small for a ring stay pending.
    const std::vector<MoldRecord> molds{RoundMold("A", 500, 200, 10), RoundMold("B", 500, 200, 10.00001),
                                        RoundMold("C", 500, 200, 9)};
    const ArmModel arm = PlainStraightArm(2400 * kMm);
    std::vector<PendingMold> pending = RoundCopies(2, 1200 * kMm, 0, 10.0);
    for (PendingMold& e : RoundCopies(1, 1200 * kMm, 1, 10.00001))
        pending.push_back(e);
    for (PendingMold& e : RoundCopies(2, 1200 * kMm, 2, 9.0))
        pending.push_back(e);
    SpiderState upper;
    SpiderState lower;
    ASSERT_TRUE(PlacePolarRingsDual(upper, lower, pending, arm));
    ASSERT_EQ(upper.placements.size(), 3u);
    EXPECT_EQ(upper.placements[2].moldIndex, 1);
    EXPECT_TRUE(lower.placements.empty());
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].moldIndex, 2);

    std::vector<PendingMold> pair = RoundCopies(2, 1200 * kMm);
    SpiderState u2;
    SpiderState l2;
    EXPECT_FALSE(PlacePolarRingsDual(u2, l2, pair, arm));
    EXPECT_EQ(pair.size(), 2u);
}

}  // namespace

namespace {

TEST(PlacePolarRingsOffsetArm, ACountedScanTriesAFailingGroupOncePerMember)
{
    // Three identical copies around a blocker that leaves no ring position: every member of the
    // group starts a ring of its own and fails the same way. The radii are 288.676, 313.676,
    // 338.676 and 350 mm, and each of the 24 phases fails at its first copy: 96 tests per member.
    const std::vector<MoldRecord> molds{RoundMold("R", 500, 200, 10), RoundMold("Blocker", 1000, 0, 1)};
    const ArmModel arm = OffsetArm();
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted);
        SearchStats stats;
        SolverContextScope scope(counted ? &stats : nullptr, 0);
        SpiderState spider = StateOf({Placed(1, molds[1], 0, 0)}, molds);
        const SpiderState before = spider;
        std::vector<PendingMold> pending = RoundCopies(3, 600 * kMm);
        const std::vector<PendingMold> pendingBefore = pending;
        EXPECT_FALSE(PlacePolarRingsOffsetArm(spider, pending, arm));
        EXPECT_EQ(spider, before);
        EXPECT_EQ(pending, pendingBefore);
        EXPECT_EQ(stats.quickChecks, counted ? 3 * 96 : 0);
    }
}

}  // namespace
