#include "solver/SwapPass.h"

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/Candidates.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies weigh 1e-5 kg, so the pair's total stays below 1e-4 kg and the centre, axial and balance
// weight terms are 0: the score is 18 x count difference + 8 x weight difference + 3.2 x crowding.
// A copy 300 mm wide standing closer than 60 mm to its neighbour adds 60 - gap to the crowding,
// so a move that takes it to an empty part of the other spider gains 3.2 x (60 - gap).
constexpr double kTiny = 1e-5;

struct SwapFixture {
    std::vector<MoldRecord> molds{RectMold("Pin", 300, 300, 0, kTiny), RectMold("X1", 300, 300, 400, kTiny),
                                  RectMold("X2", 300, 300, 200, kTiny)};
    ArmModel arm = PlainStraightArm(3000 * kMm);
    Length radius = SpiderRadiusOf(arm);
};

// The score of moving the copy at index from one spider to the position the target offers.
double MoveTrialScore(const SwapFixture& f, const SpiderState& upper, const SpiderState& lower,
                      bool fromUpper, std::int32_t index)
{
    SpiderState u = upper;
    SpiderState l = lower;
    SpiderState& source = fromUpper ? u : l;
    SpiderState& target = fromUpper ? l : u;
    const PendingMold entry = MakePendingMold(source.placements[static_cast<std::size_t>(index)].moldIndex,
                                              f.molds, f.arm, f.radius);
    PlacementCandidate position;
    EXPECT_TRUE(
        FindBestPlacement(position, entry, target.placements, entry.radiusLimit, SequenceVariant::Tightness));
    RemovePlacement(source, index, entry);
    AddPlacement(target, entry, position);
    return BalanceScore(u, l, f.molds, f.arm, f.radius);
}

TEST(SwapImproveDual, AppliesOnlyAGainAboveHalf)
{
    SwapFixture f;
    struct Case {
        double gapMm;
        double expectedGain;
        bool applied;
    };
    // 60 - 59.875 = 0.125 mm of crowding: a gain of 0.4; 60 - 59.812 = 0.188: a gain of 0.6016.
    for (const Case c : {Case{59.875, 0.4, false}, Case{59.812, 0.6016, true}}) {
        SCOPED_TRACE(c.gapMm);
        SpiderState upper =
            StateOf({Placed(0, f.molds[0], 0, 0), Placed(1, f.molds[1], 300 + c.gapMm, 0)}, f.molds, 1);
        SpiderState lower = StateOf({Placed(0, f.molds[0], 0, 0)}, f.molds, 1);
        const double start = BalanceScore(upper, lower, f.molds, f.arm, f.radius);
        const double trial = MoveTrialScore(f, upper, lower, true, 1);
        ASSERT_NEAR(start - trial, c.expectedGain, 1e-3);

        const SpiderState upperBefore = upper;
        const SpiderState lowerBefore = lower;
        EXPECT_EQ(SwapImproveDual(upper, lower, f.molds, f.arm, f.radius), c.applied);
        if (!c.applied) {
            EXPECT_EQ(upper, upperBefore);
            EXPECT_EQ(lower, lowerBefore);
            continue;
        }
        ASSERT_EQ(upper.placements.size(), 1u);
        ASSERT_EQ(lower.placements.size(), 2u);
        EXPECT_EQ(lower.placements[1].moldIndex, 1);  // the moved copy ends the list
        EXPECT_EQ(lower.pinnedCount, 1);
        EXPECT_TRUE(CheckSpiderStateValid(upper, f.molds, f.arm, f.radius, 0));
        EXPECT_TRUE(CheckSpiderStateValid(lower, f.molds, f.arm, f.radius, 0));
    }
}

TEST(SwapImproveDual, ALaterTrialMustBeatTheBestSoFarByMoreThanHalf)
{
    SwapFixture f;
    // X1 (the larger moment, tried first) gains 0.6016; X2 gains 0.9984, which beats X1's score
    // by only 0.3968, or 1.2, which beats it by 0.5984.
    struct Case {
        double x2GapMm;
        double x2Gain;
        std::int32_t movedMold;
    };
    for (const Case c : {Case{59.688, 0.9984, 1}, Case{59.625, 1.2, 2}}) {
        SCOPED_TRACE(c.x2GapMm);
        SpiderState upper = StateOf({Placed(0, f.molds[0], 0, 0), Placed(1, f.molds[1], 359.812, 0),
                                     Placed(2, f.molds[2], -(300 + c.x2GapMm), 0)},
                                    f.molds, 1);
        SpiderState lower = StateOf({Placed(0, f.molds[0], 0, 0), Placed(0, f.molds[0], 0, 700)}, f.molds, 2);
        const double start = BalanceScore(upper, lower, f.molds, f.arm, f.radius);
        ASSERT_NEAR(start - MoveTrialScore(f, upper, lower, true, 1), 0.6016, 1e-3);
        ASSERT_NEAR(start - MoveTrialScore(f, upper, lower, true, 2), c.x2Gain, 1e-3);

        ASSERT_TRUE(SwapImproveDual(upper, lower, f.molds, f.arm, f.radius));
        ASSERT_EQ(lower.placements.size(), 3u);
        EXPECT_EQ(lower.placements.back().moldIndex, c.movedMold);
        ASSERT_EQ(upper.placements.size(), 2u);
        EXPECT_NE(upper.placements[1].moldIndex, c.movedMold);
    }
}

TEST(SwapImproveDual, AnExchangeFollowsTheSameRule)
{
    // One movable copy on each spider, each crowding a pinned copy at its centre. Moving either
    // alone would unbalance the counts (+36); exchanging them removes both crowding terms.
    SwapFixture f;
    struct Case {
        double upperGapMm;
        double lowerGapMm;
        double expectedGain;
        bool applied;
    };
    for (const Case c : {Case{59.94, 59.935, 0.4, false}, Case{59.9, 59.9, 0.64, true}}) {
        SCOPED_TRACE(c.upperGapMm);
        SpiderState upper =
            StateOf({Placed(0, f.molds[0], 0, 0), Placed(1, f.molds[1], 300 + c.upperGapMm, 0)}, f.molds, 1);
        SpiderState lower = StateOf(
            {Placed(0, f.molds[0], 0, 0), Placed(2, f.molds[2], -(300 + c.lowerGapMm), 0)}, f.molds, 1);
        const double start = BalanceScore(upper, lower, f.molds, f.arm, f.radius);
        SpiderState u = upper;
        SpiderState l = lower;
        const PendingMold ue = MakePendingMold(1, f.molds, f.arm, f.radius);
        const PendingMold le = MakePendingMold(2, f.molds, f.arm, f.radius);
        RemovePlacement(u, 1, ue);
        RemovePlacement(l, 1, le);
        PlacementCandidate lOnUpper;
        PlacementCandidate uOnLower;
        ASSERT_TRUE(
            FindBestPlacement(lOnUpper, le, u.placements, le.radiusLimit, SequenceVariant::Tightness));
        ASSERT_TRUE(
            FindBestPlacement(uOnLower, ue, l.placements, ue.radiusLimit, SequenceVariant::Tightness));
        AddPlacement(u, le, lOnUpper);
        AddPlacement(l, ue, uOnLower);
        ASSERT_NEAR(start - BalanceScore(u, l, f.molds, f.arm, f.radius), c.expectedGain, 1e-3);

        const SpiderState upperBefore = upper;
        const SpiderState lowerBefore = lower;
        EXPECT_EQ(SwapImproveDual(upper, lower, f.molds, f.arm, f.radius), c.applied);
        if (c.applied) {
            EXPECT_EQ(upper, u);
            EXPECT_EQ(lower, l);
        } else {
            EXPECT_EQ(upper, upperBefore);
            EXPECT_EQ(lower, lowerBefore);
        }
    }
}

TEST(SwapImproveDual, TriesEveryMoveButOnlyTheFirstEighteenSquaredExchanges)
{
    // 30 small copies on each of two large spiders: every position search succeeds, so the call
    // makes 60 move searches and two searches for each of the 18 x 18 exchanges.
    const std::vector<MoldRecord> molds{RectMold("S", 100, 100, 200, 1)};
    const ArmModel arm = PlainStraightArm(10000 * kMm);
    const Length radius = SpiderRadiusOf(arm);
    std::vector<PlacedMold> grid;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 6; ++col)
            grid.push_back(Placed(0, molds[0], -1000 + 400 * col, -800 + 400 * row));
    SpiderState upper = StateOf(grid, molds);
    SpiderState lower = StateOf(grid, molds);
    SearchStats stats;
    SolverContextScope scope(&stats, 0);
    SwapImproveDual(upper, lower, molds, arm, radius);
    EXPECT_EQ(stats.placementSearches, 60 + 2 * 18 * 18);
}

TEST(SwapImproveDual, NothingToGainChangesNothing)
{
    SwapFixture f;
    SpiderState upper = StateOf({Placed(1, f.molds[1], 400, 0)}, f.molds);
    SpiderState lower = StateOf({Placed(1, f.molds[1], -400, 0)}, f.molds);
    const SpiderState u0 = upper;
    const SpiderState l0 = lower;
    EXPECT_FALSE(SwapImproveDual(upper, lower, f.molds, f.arm, f.radius));
    EXPECT_EQ(upper, u0);
    EXPECT_EQ(lower, l0);
}

TEST(SwapImproveDual, PinnedCopiesNeverMoveButTheOtherSpiderStillMovesOntoThem)
{
    // Real weights: three heavy copies pinned on the upper spider, none on the lower.
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 100)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    SpiderState upper = StateOf(
        {Placed(0, molds[0], 0, 0), Placed(0, molds[0], 500, 0), Placed(0, molds[0], -500, 0)}, molds, 3);
    SpiderState lower;
    const SpiderState u0 = upper;
    EXPECT_FALSE(SwapImproveDual(upper, lower, molds, arm, radius));
    EXPECT_EQ(upper, u0);

    // A movable copy on the lower spider of a heavy lower side goes up when that helps.
    SpiderState lower2 =
        StateOf({Placed(0, molds[0], 0, 0), Placed(0, molds[0], 500, 0), Placed(0, molds[0], -500, 0),
                 Placed(0, molds[0], 0, 500), Placed(0, molds[0], 0, -500)},
                molds, 0);
    SpiderState upper2 = StateOf({Placed(0, molds[0], 0, 0)}, molds, 1);
    ASSERT_TRUE(SwapImproveDual(upper2, lower2, molds, arm, radius));
    EXPECT_EQ(upper2.placements.size(), 2u);
    EXPECT_EQ(upper2.pinnedCount, 1);
    EXPECT_EQ(upper2.placements[0], Placed(0, molds[0], 0, 0));
    EXPECT_TRUE(CheckSpiderStateValid(upper2, molds, arm, radius, 0));
    EXPECT_TRUE(CheckSpiderStateValid(lower2, molds, arm, radius, 0));
}

TEST(SwapImproveDual, AnExchangeAfterAnAcceptedMoveMustBeatThatMoveByMoreThanHalf)
{
    // Upper: a pinned copy, X1 crowding it (moving X1 down gains 0.6016) and a free X2. Lower: a
    // pinned copy and a movable X2 crowding it. Exchanging X1 and the lower X2 gains X1's 0.6016
    // plus 3.2 x (60 - gap): 1.0016 is only 0.4 below the accepted move, 1.2416 is 0.64 below.
    SwapFixture f;
    struct Case {
        double lowerGapMm;
        double exchangeGain;
        bool exchanged;
    };
    for (const Case c : {Case{59.875, 1.0016, false}, Case{59.8, 1.2416, true}}) {
        SCOPED_TRACE(c.lowerGapMm);
        SpiderState upper = StateOf(
            {Placed(0, f.molds[0], 0, 0), Placed(1, f.molds[1], 359.812, 0), Placed(2, f.molds[2], -1000, 0)},
            f.molds, 1);
        SpiderState lower =
            StateOf({Placed(0, f.molds[0], 0, 0), Placed(2, f.molds[2], 0, 300 + c.lowerGapMm)}, f.molds, 1);
        const double start = BalanceScore(upper, lower, f.molds, f.arm, f.radius);
        ASSERT_NEAR(start - MoveTrialScore(f, upper, lower, true, 1), 0.6016, 1e-3);

        SpiderState u = upper;
        SpiderState l = lower;
        const PendingMold ue = MakePendingMold(1, f.molds, f.arm, f.radius);
        const PendingMold le = MakePendingMold(2, f.molds, f.arm, f.radius);
        RemovePlacement(u, 1, ue);
        RemovePlacement(l, 1, le);
        PlacementCandidate lOnUpper;
        PlacementCandidate uOnLower;
        ASSERT_TRUE(
            FindBestPlacement(lOnUpper, le, u.placements, le.radiusLimit, SequenceVariant::Tightness));
        ASSERT_TRUE(
            FindBestPlacement(uOnLower, ue, l.placements, ue.radiusLimit, SequenceVariant::Tightness));
        AddPlacement(u, le, lOnUpper);
        AddPlacement(l, ue, uOnLower);
        ASSERT_NEAR(start - BalanceScore(u, l, f.molds, f.arm, f.radius), c.exchangeGain, 1e-3);

        ASSERT_TRUE(SwapImproveDual(upper, lower, f.molds, f.arm, f.radius));
        if (c.exchanged) {
            EXPECT_EQ(upper, u);
            EXPECT_EQ(lower, l);
        } else {
            // The move of X1 stays the applied change.
            ASSERT_EQ(upper.placements.size(), 2u);
            EXPECT_EQ(upper.placements[1].moldIndex, 2);
            ASSERT_EQ(lower.placements.size(), 3u);
            EXPECT_EQ(lower.placements[2].moldIndex, 1);
        }
    }
}

}  // namespace
