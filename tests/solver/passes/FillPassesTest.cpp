#include "solver/FillPasses.h"

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/Candidates.h"
#include "solver/OrderingVariants.h"
#include "solver/Refinement.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FillPassDual, EmptyListReturnsFalse)
{
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 10)};
    const ArmModel arm = StraightArm();
    SpiderState upper;
    SpiderState lower;
    std::vector<PendingMold> pending;
    EXPECT_FALSE(
        FillPassDual(upper, lower, pending, molds, arm, SpiderRadiusOf(arm), SequenceVariant::Tightness));
    EXPECT_TRUE(upper.placements.empty());
}

TEST(FillPassDual, EqualSidesGoUpAndAFullSpiderSendsTheCopyDown)
{
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 10),
                                        RectMold("Block", 1300, 1300, 300, 10)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);

    // Both spiders empty: both centres are found and the side scores are equal.
    SpiderState upper;
    SpiderState lower;
    std::vector<PendingMold> pending = CompletedPending(molds, std::vector<std::int32_t>{1, 0}, arm);
    ASSERT_TRUE(FillPassDual(upper, lower, pending, molds, arm, radius, SequenceVariant::Tightness));
    EXPECT_EQ(upper.placements.size(), 1u);
    EXPECT_TRUE(lower.placements.empty());
    EXPECT_TRUE(pending.empty());

    // The upper spider has no room left: the copy goes down.
    SpiderState fullUpper = StateOf({Placed(1, molds[1], 0, 0)}, molds);
    SpiderState lower2;
    std::vector<PendingMold> one = CompletedPending(molds, std::vector<std::int32_t>{1, 0}, arm);
    ASSERT_TRUE(FillPassDual(fullUpper, lower2, one, molds, arm, radius, SequenceVariant::Tightness));
    EXPECT_EQ(fullUpper.placements.size(), 1u);
    EXPECT_EQ(lower2.placements.size(), 1u);
    EXPECT_DOUBLE_EQ(lower2.totalWeightKg, 10.0);
}

TEST(FillPassDual, LoadRefusalAndEnvelopeBlockedCopiesStayPending)
{
    // 600 kg up, 380 kg down on a 1000 kg arm: a 25 kg copy is refused, a 20 kg copy placed.
    // A copy too tall for the envelope is skipped and keeps its loadBlocked flag.
    const std::vector<MoldRecord> molds{RectMold("Heavy", 400, 300, 300, 25),
                                        RectMold("Light", 300, 200, 300, 20),
                                        RectMold("Tall", 300, 300, 900, 1)};
    const ArmModel arm = StraightArm(1000.0);
    const Length radius = SpiderRadiusOf(arm);
    SpiderState upper = StateOf({Placed(0, molds[0], 0, 0)}, molds);
    SpiderState lower = StateOf({Placed(1, molds[1], 0, 0)}, molds);
    upper.totalWeightKg = 600.0;
    lower.totalWeightKg = 380.0;
    std::vector<PendingMold> pending = CompletedPending(molds, std::vector<std::int32_t>{1, 1, 1}, arm);
    for (PendingMold& e : pending) {
        if (e.moldIndex == 2) {
            ASSERT_TRUE(IsEnvelopeBlocked(e));
            e.loadBlocked = true;
        }
    }
    ASSERT_TRUE(FillPassDual(upper, lower, pending, molds, arm, radius, SequenceVariant::Tightness));
    EXPECT_DOUBLE_EQ(upper.totalWeightKg + lower.totalWeightKg, 1000.0);
    ASSERT_EQ(pending.size(), 2u);
    for (const PendingMold& e : pending) {
        EXPECT_NE(e.moldIndex, 1);
        EXPECT_TRUE(e.loadBlocked);  // the heavy copy by the load test, the tall one untouched
    }
    std::vector<PendingMold> ordered = pending;
    ApplySequenceVariant(ordered, SequenceVariant::Tightness);
    EXPECT_EQ(pending, ordered);
}

TEST(FillPassDual, RemainingCopiesFollowTheVariantOrder)
{
    // Nothing fits (every copy is envelope-blocked), so the pass only reorders the list.
    const std::vector<MoldRecord> molds{RectMold("A", 300, 300, 900, 1), RectMold("B", 500, 300, 900, 2),
                                        RectMold("C", 200, 200, 950, 3)};
    const ArmModel arm = StraightArm();
    std::vector<PendingMold> pending = CompletedPending(molds, std::vector<std::int32_t>{2, 1, 2}, arm);
    SpiderState upper;
    SpiderState lower;
    for (const std::int32_t variant : {4, 6, 7, 9}) {
        EXPECT_FALSE(FillPassDual(upper, lower, pending, molds, arm, SpiderRadiusOf(arm),
                                  SequenceVariantFromId(variant)));
        std::vector<PendingMold> expected = pending;
        ApplySequenceVariant(expected, SequenceVariantFromId(variant));
        EXPECT_EQ(pending, expected) << variant;
    }
}

TEST(GreedyPassOffsetArm, KeepsTheOrderOfWhatItCannotPlace)
{
    // In the given order: Small takes the centre; Heavy is refused by the load (1 + 99.5 kg on a
    // 100 kg arm); Huge is too large for the spider; Big needs the centre, which Small holds.
    const std::vector<MoldRecord> molds{
        RectMold("Small", 300, 200, 300, 1), RectMold("Heavy", 300, 300, 300, 99.5),
        RectMold("Huge", 1500, 1500, 300, 1), RectMold("Big", 1100, 1100, 300, 10)};
    const ArmModel arm = OffsetArm(100.0);
    const Length radius = SpiderRadiusOf(arm);
    std::vector<PendingMold> built = CompletedPending(molds, std::vector<std::int32_t>{1, 1, 1, 1}, arm);
    std::vector<PendingMold> pending;
    for (const std::int32_t mold : {0, 1, 2, 3})
        for (const PendingMold& e : built)
            if (e.moldIndex == mold)
                pending.push_back(e);
    pending[2].loadBlocked = true;  // Huge: cleared by the passed load test

    SpiderState spider;
    ASSERT_TRUE(GreedyPassOffsetArm(spider, pending, molds, arm, radius, SequenceVariant::Tightness,
                                    MakeDefaultSolveOptions()));
    ASSERT_EQ(spider.placements.size(), 1u);
    EXPECT_EQ(spider.placements[0].moldIndex, 0);
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].moldIndex, 1);
    EXPECT_TRUE(pending[0].loadBlocked);
    EXPECT_EQ(pending[1].moldIndex, 2);
    EXPECT_FALSE(pending[1].loadBlocked);
    EXPECT_EQ(pending[2].moldIndex, 3);
    EXPECT_FALSE(pending[2].loadBlocked);

    // A pass that places nothing returns false and changes nothing.
    const SpiderState before = spider;
    const std::vector<PendingMold> left = pending;
    EXPECT_FALSE(GreedyPassOffsetArm(spider, pending, molds, arm, radius, SequenceVariant::Tightness,
                                     MakeDefaultSolveOptions()));
    EXPECT_EQ(spider, before);
    EXPECT_EQ(pending, left);
}

TEST(GreedyPassOffsetArm, CompactsUnlessAFeasibilityRunIsDone)
{
    // Three copies placed by one pass. With feasibilityOnly and nothing left the positions are
    // those of the position search; otherwise the spider is compacted afterwards.
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 30), RectMold("B", 300, 200, 300, 10)};
    const ArmModel arm = OffsetArm();
    const Length radius = SpiderRadiusOf(arm);
    SolverContextScope scope(nullptr, 20 * kMm);
    const std::vector<PendingMold> start = CompletedPending(molds, std::vector<std::int32_t>{2, 1}, arm);

    SpiderState byHand;
    for (const PendingMold& e : start) {
        PlacementCandidate c;
        ASSERT_TRUE(FindBestPlacement(c, e, byHand.placements, e.radiusLimit, SequenceVariant::Tightness));
        AddPlacement(byHand, e, c);
    }
    SpiderState compacted = byHand;
    CompactSpider(compacted, molds, arm, radius);
    ASSERT_NE(compacted, byHand);  // the fixture must show the compaction

    for (const bool feasibilityOnly : {true, false}) {
        SolveOptions options = MakeDefaultSolveOptions();
        options.feasibilityOnly = feasibilityOnly;
        SpiderState spider;
        std::vector<PendingMold> pending = start;
        ASSERT_TRUE(
            GreedyPassOffsetArm(spider, pending, molds, arm, radius, SequenceVariant::Tightness, options));
        EXPECT_TRUE(pending.empty());
        EXPECT_EQ(spider, feasibilityOnly ? byHand : compacted);
    }

    // A feasibility run that leaves a copy pending still compacts: 30 + 30 kg placed, the 10 kg
    // copy refused by a 65 kg arm.
    SpiderState twoByHand;
    for (std::size_t i = 0; i < 2; ++i) {
        PlacementCandidate c;
        ASSERT_TRUE(FindBestPlacement(c, start[i], twoByHand.placements, start[i].radiusLimit,
                                      SequenceVariant::Tightness));
        AddPlacement(twoByHand, start[i], c);
    }
    const ArmModel loaded = OffsetArm(65.0);
    CompactSpider(twoByHand, molds, loaded, radius);
    SolveOptions options = MakeDefaultSolveOptions();
    options.feasibilityOnly = true;
    SpiderState spider;
    std::vector<PendingMold> pending = start;
    ASSERT_TRUE(
        GreedyPassOffsetArm(spider, pending, molds, loaded, radius, SequenceVariant::Tightness, options));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending[0].loadBlocked);
    EXPECT_EQ(spider, twoByHand);
    EXPECT_TRUE(CheckSpiderStateValid(spider, molds, loaded, radius, 20 * kMm));
}

}  // namespace
