/*
 * Checks the records the solver works on while it fills the spiders: pending copies built from
 * molds, the list of placements with its running weight, and the balance figures of an upper and
 * lower spider. States are built through the same add and remove calls, then compared with
 * hand-worked figures or with the shared validity check. The balance tests build on each other:
 * metrics first, then the score as a weighted sum of them, then the side choice as candidate score
 * minus balance score. The last test runs build, order, search and add in sequence. Lengths are
 * whole micrometres, while derived distances, areas and moments use millimetres.
 */
#include "solver/SpiderState.h"

#include "../SolverTestSupport.h"
#include "model/SolverContext.h"
#include "solver/Candidates.h"
#include "solver/OrderingVariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using solvertest::Cand;
using solvertest::Mold;

// The spider diameter of 2000000 matches the radius of 1000000 that the tests pass separately; the
// two must stay in step. The dead height is the spacing between the two spiders, and half of it
// goes into the height reach of each copy.
ArmModel StraightArm(Length deadHeight)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.straightSpiderDiameter = 2000000;
    arm.rotationEnvelopeDiameter = 3000000;
    arm.straightCenterDeadHeight = deadHeight;
    return arm;
}

}  // namespace

TEST(SpiderState, PendingFigures)
{
    // Moment: 12 kg * 450 mm = 5400. Slack: the limit is stored in micrometres and the requirement
    // in millimetres, so 900000 becomes 900 before 250 is subtracted, leaving 650.
    PendingMold e;
    e.weightKg = 12.0;
    e.heightReach = 450.0;
    e.radiusLimit = 900000;
    e.radiusRequirement = 250.0;
    EXPECT_DOUBLE_EQ(WeightMoment(e), 5400.0);
    EXPECT_DOUBLE_EQ(RadialSlack(e), 650.0);
}

TEST(SpiderState, MakePendingMold)
{
    const ArmModel arm = StraightArm(900000);
    const std::vector<MoldRecord> molds = {Mold(600000, 400000, 300000, 25.0)};
    const PendingMold e = MakePendingMold(0, molds, arm, 1000000);
    EXPECT_EQ(e.moldIndex, 0);
    EXPECT_EQ(e.copySeq, 0);
    EXPECT_EQ(e.length, 600000);
    EXPECT_EQ(e.width, 400000);
    EXPECT_EQ(e.height, 300000);
    // The area is in square millimetres: 600 * 400 = 240000. The radius requirement below is half
    // the diagonal of the footprint, about 360.56 mm.
    EXPECT_DOUBLE_EQ(e.area, 240000.0);
    EXPECT_NEAR(e.radiusRequirement, std::sqrt(300.0 * 300.0 + 200.0 * 200.0), 1e-12);
    EXPECT_DOUBLE_EQ(e.weightKg, 25.0);
    EXPECT_EQ(e.radiusLimit, MoldRadiusLimitUm(molds[0], arm, 1000000));
    // Half the spider spacing plus half the mold height: 450 + 150 = 600 mm.
    EXPECT_DOUBLE_EQ(e.heightReach, 600.0);
    EXPECT_FALSE(e.loadBlocked);

    // With one mold only index 0 is valid, so these cover below, just past and far past the list.
    // The result keeps the bad index but is otherwise a default record, and it counts as envelope
    // blocked, so it can be told apart from a copy that may be placed.
    for (std::int32_t bad : {-1, 1, 99}) {
        PendingMold expected;
        expected.moldIndex = bad;
        const PendingMold none = MakePendingMold(bad, molds, arm, 1000000);
        EXPECT_EQ(none, expected);
        EXPECT_TRUE(IsEnvelopeBlocked(none));
    }
}

TEST(SpiderState, EditOperations)
{
    const std::vector<MoldRecord> molds = {Mold(400000, 300000, 100000, 10.0),
                                           Mold(200000, 200000, 100000, 4.5, true)};
    const ArmModel arm = StraightArm(0);
    SpiderState state;
    const PendingMold a = MakePendingMold(0, molds, arm, 1000000);
    const PendingMold b = MakePendingMold(1, molds, arm, 1000000);
    // The pinned copy goes in first because pinned placements are the leading entries of the list,
    // counted by pinnedCount.
    AddPinnedPlacement(state, a, Cand(-300000, 0, 400000, 300000));
    AddPlacement(state, b, Cand(300000, 0, 200000, 200000, true));
    AddPlacement(state, a, Cand(0, 500000, 300000, 400000));
    // The third candidate has the sides of mold 0 swapped, 300 x 400 instead of 400 x 300 mm. The
    // flag must say so, or the footprint would not match the mold in the validity check below.
    state.placements[2].rotated = true;
    ASSERT_EQ(state.placements.size(), 3u);
    EXPECT_EQ(state.pinnedCount, 1);
    EXPECT_EQ(state.placements[0].moldIndex, 0);
    EXPECT_EQ(state.placements[0].x, -300000);
    EXPECT_EQ(state.placements[1].moldIndex, 1);
    EXPECT_TRUE(state.placements[1].round);
    // 10 + 4.5 + 10 kg; the total is kept up to date by each add.
    EXPECT_DOUBLE_EQ(state.totalWeightKg, 24.5);
    EXPECT_TRUE(CheckSpiderStateValid(state, molds, arm, 1000000, 0));

    // Removal closes the gap, so the copy from index 2 moves to index 1. The weight comes off
    // through the pending record passed in, 24.5 - 4.5 = 20, which is why that record must belong
    // to the removed mold. Index 1 lies behind the single pinned entry, so the pinned count stays.
    RemovePlacement(state, 1, b);
    ASSERT_EQ(state.placements.size(), 2u);
    EXPECT_EQ(state.placements[1].y, 500000);
    EXPECT_DOUBLE_EQ(state.totalWeightKg, 20.0);
    EXPECT_EQ(state.pinnedCount, 1);
    // An index outside the list changes nothing.
    const SpiderState before = state;
    RemovePlacement(state, 2, a);
    RemovePlacement(state, -1, a);
    EXPECT_EQ(state, before);
}

TEST(SpiderState, BalanceOfEmptyAndWeightlessPairs)
{
    const ArmModel arm = StraightArm(900000);
    const std::vector<MoldRecord> molds = {Mold(400000, 300000, 300000, 0.0)};
    SpiderState upper, lower;
    // With no copies the total weight is 0, so a centre of gravity cannot be had by division; the
    // metrics stay at their defaults.
    EXPECT_EQ(ComputeBalanceMetrics(upper, lower, molds, arm, 1000000), BalanceMetrics{});
    EXPECT_EQ(BalanceScore(upper, lower, molds, arm, 1000000), 0.0);

    // Three weightless copies above, one below: centre, offsets and balance weight stay 0;
    // the count term alone adds 36.
    const PendingMold e = MakePendingMold(0, molds, arm, 1000000);
    // Neighbours are 600 mm apart at 400 mm width, which leaves gaps of 200 mm and no crowding.
    AddPlacement(upper, e, Cand(-600000, 0, 400000, 300000));
    AddPlacement(upper, e, Cand(0, 0, 400000, 300000));
    AddPlacement(upper, e, Cand(600000, 0, 400000, 300000));
    AddPlacement(lower, e, Cand(0, 0, 400000, 300000));
    const BalanceMetrics m = ComputeBalanceMetrics(upper, lower, molds, arm, 1000000);
    EXPECT_EQ(m.countDifference, 2);
    EXPECT_EQ(m.centerOfGravityX, 0.0);
    EXPECT_EQ(m.axialOffset, 0.0);
    EXPECT_EQ(m.balanceWeightKg, 0.0);
    EXPECT_EQ(m.crowding, 0.0);
    EXPECT_DOUBLE_EQ(BalanceScore(upper, lower, molds, arm, 1000000), 36.0);

    // Crowding and weight difference are filled even without weight.
    upper.totalWeightKg = 3.0;
    // The gap to the copy at 0 is 420 - 400 = 20 mm, close enough to give a crowding of 40. The
    // count difference drops to 3 - 2 = 1.
    AddPlacement(lower, e, Cand(420000, 0, 400000, 300000));
    const BalanceMetrics m2 = ComputeBalanceMetrics(upper, lower, molds, arm, 1000000);
    EXPECT_DOUBLE_EQ(m2.crowding, 40.0);
    EXPECT_DOUBLE_EQ(m2.weightDifferenceKg, 3.0);
    EXPECT_EQ(m2.countDifference, 1);
    EXPECT_EQ(m2.planarOffset, 0.0);
}

TEST(SpiderState, BalanceScoreTerms)
{
    // Upper: 100 kg, 300 mm high at (500, 0); lower: 50 kg, 200 mm high, round, at (-300, 0);
    // spider spacing 900 mm: height reaches +600 and -550 mm.
    const ArmModel arm = StraightArm(900000);
    const std::vector<MoldRecord> molds = {Mold(400000, 300000, 300000, 100.0),
                                           Mold(400000, 400000, 200000, 50.0, true)};
    SpiderState upper, lower;
    AddPlacement(upper, MakePendingMold(0, molds, arm, 1000000), Cand(500000, 0, 400000, 300000));
    AddPlacement(lower, MakePendingMold(1, molds, arm, 1000000), Cand(-300000, 0, 400000, 400000, true));
    const BalanceMetrics m = ComputeBalanceMetrics(upper, lower, molds, arm, 1000000);
    // Weighted mean of x: (100 * 500 - 50 * 300) / 150 = 233.33 mm. The axial offset counts the
    // lower spider as negative: (100 * 600 - 50 * 550) / 150 = 216.67 mm.
    EXPECT_NEAR(m.centerOfGravityX, 700.0 / 3.0, 1e-9);
    EXPECT_EQ(m.centerOfGravityY, 0.0);
    EXPECT_NEAR(m.planarOffset, 700.0 / 3.0, 1e-9);
    EXPECT_NEAR(m.axialOffset, 650.0 / 3.0, 1e-9);
    EXPECT_NEAR(m.centerOfGravity3dOffset, std::hypot(700.0 / 3.0, 650.0 / 3.0), 1e-9);
    // The weight that, placed at half the spider spacing (450 mm), offsets the axial moment of all
    // 150 kg.
    EXPECT_NEAR(m.balanceWeightKg, (650.0 / 3.0) * 150.0 / 450.0, 1e-9);  // 72.22 kg
    EXPECT_DOUBLE_EQ(m.weightDifferenceKg, 50.0);
    EXPECT_EQ(m.countDifference, 0);
    EXPECT_EQ(m.crowding, 0.0);
    // 400 + 180.56 + 1400 + 2600 = 4580.56. Crowding and count difference are 0 here, so their
    // factors are tested separately below.
    const double expected =
        8.0 * 50.0 + 2.5 * m.balanceWeightKg + 6.0 * m.planarOffset + 12.0 * m.axialOffset;
    EXPECT_NEAR(BalanceScore(upper, lower, molds, arm, 1000000), expected, 1e-9);
    EXPECT_NEAR(expected, 4580.5556, 1e-3);

    BalanceMetrics crowded = m;
    crowded.crowding = 10.0;
    crowded.countDifference = 1;
    crowded.axialOffset = -m.axialOffset;  // the magnitude counts
    // Crowding adds 3.2 per unit and the count difference 18 per copy, hence 32 and 18. The
    // negated axial offset must leave the rest of the sum unchanged.
    EXPECT_NEAR(BalanceScoreOfMetrics(crowded), expected + 32.0 + 18.0, 1e-9);

    // Without a spider spacing there is no balance weight.
    const BalanceMetrics flat = ComputeBalanceMetrics(upper, lower, molds, StraightArm(0), 1000000);
    EXPECT_EQ(flat.balanceWeightKg, 0.0);
    EXPECT_NE(flat.axialOffset, 0.0);
}

TEST(SpiderState, SideChoiceScore)
{
    const ArmModel arm = StraightArm(900000);
    const std::vector<MoldRecord> molds = {Mold(400000, 300000, 300000, 100.0)};
    const PendingMold e = MakePendingMold(0, molds, arm, 1000000);
    SpiderState upper, lower;
    AddPlacement(upper, e, Cand(500000, 0, 400000, 300000));
    // The score tries the copy on a spider, but both states must come back exactly as they were.
    const SpiderState upperBefore = upper, lowerBefore = lower;

    const PlacementCandidate c = Cand(-500000, 0, 400000, 300000, false, 700.0);
    const double toUpper = SideChoiceScore(upper, lower, SpiderSide::Upper, e, c, molds, arm, 1000000);
    const double toLower = SideChoiceScore(upper, lower, SpiderSide::Lower, e, c, molds, arm, 1000000);
    EXPECT_EQ(upper, upperBefore);
    EXPECT_EQ(lower, lowerBefore);

    SpiderState trial = upper;
    AddPlacement(trial, e, c);
    // The candidate score of 700 contributes 14. On the upper spider the pair becomes 200 kg
    // against 0, with a balance score of about 9502.67; on the lower one weight, count and centre
    // cancel out and the full 14 remains.
    EXPECT_DOUBLE_EQ(toUpper, 0.02 * 700.0 - BalanceScore(trial, lower, molds, arm, 1000000));
    trial = lower;
    AddPlacement(trial, e, c);
    EXPECT_DOUBLE_EQ(toLower, 0.02 * 700.0 - BalanceScore(upper, trial, molds, arm, 1000000));
    EXPECT_GT(toLower, toUpper);  // the lower spider balances the pair

    // Two empty spiders and the same candidate: equal scores (the caller then picks the upper).
    SpiderState none;
    // Compared exactly, not within a tolerance: mirroring the pair may only flip the sign of the
    // axial offset, and that sign does not count.
    EXPECT_EQ(SideChoiceScore(none, none, SpiderSide::Upper, e, Cand(0, 0, 400000, 300000), molds,
                              StraightArm(0), 1000000),
              SideChoiceScore(none, none, SpiderSide::Lower, e, Cand(0, 0, 400000, 300000), molds,
                              StraightArm(0), 1000000));
}

// Greedy fill of one spider through FindBestPlacement for every variant: the result passes the
// shared validity check at the clearance the search ran with.
TEST(SpiderState, GreedyFillIsValidForEveryVariant)
{
    ArmModel arm = StraightArm(600000);
    arm.rotationEnvelopeDiameter = 2600000;
    const std::vector<MoldRecord> molds = {
        Mold(500000, 300000, 300000, 40.0), Mold(350000, 350000, 200000, 25.0, true),
        Mold(250000, 200000, 500000, 12.0), Mold(700000, 150000, 100000, 8.0)};
    const std::vector<std::int32_t> quantities = {3, 4, 5, 2};
    const Length spiderRadius = 1000000;
    for (Length clearance : {Length{0}, Length{35000}}) {
        for (std::int32_t id = 0; id < kSequenceVariantCount; ++id) {
            SearchStats stats;
            // FindBestPlacement takes no clearance argument; it reads it from this scope, which
            // must therefore stay alive during the whole fill. The statistics are new for each
            // variant, so the search count at the end starts from 0.
            SolverContextScope scope(&stats, clearance);
            std::vector<PendingMold> pending = BuildPendingMolds(molds, quantities);
            for (PendingMold& e : pending) {
                // BuildPendingMolds knows neither arm nor spider radius, so both figures are
                // filled in here. This comes before the ordering, so that the variant sorts
                // finished records.
                e.radiusLimit =
                    MoldRadiusLimitUm(molds[static_cast<std::size_t>(e.moldIndex)], arm, spiderRadius);
                e.heightReach =
                    HeightReachMm(molds[static_cast<std::size_t>(e.moldIndex)], arm, spiderRadius);
            }
            ApplySequenceVariant(pending, SequenceVariantFromId(id));
            SpiderState state;
            std::size_t placed = 0;
            for (const PendingMold& e : pending) {
                PlacementCandidate c;
                // Each search sees the copies placed so far. A copy without a position is skipped,
                // and smaller ones after it may still fit.
                if (FindBestPlacement(c, e, state.placements, e.radiusLimit, SequenceVariantFromId(id))) {
                    AddPlacement(state, e, c);
                    ++placed;
                }
            }
            EXPECT_GE(placed, 4u) << "variant " << id;
            EXPECT_TRUE(CheckSpiderStateValid(state, molds, arm, spiderRadius, clearance))
                << "variant " << id << ", clearance " << clearance;
            // One search for each of the 14 copies, whether it found a position or not.
            EXPECT_EQ(stats.placementSearches, static_cast<std::int32_t>(pending.size()));
        }
    }
}
