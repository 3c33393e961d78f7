/*
 * Checks the figures derived from a finished layout: the combined placement list, copies per mold,
 * gaps between copies, and the areas, weights and balance of the loaded spiders. A result holds an
 * upper, a lower and a single list; the single list is the input when the other two are empty, and
 * otherwise it is rebuilt from them. MeasureLayoutResult fills the fields that
 * SuggestedBalanceWeight reads afterwards, so it has to run first unless a test sets those fields
 * by hand. Lengths are whole micrometres, while areas, offsets and moments come out in
 * millimetres.
 */
#include "model/LayoutMetrics.h"
#include "model/FootprintPair.h"
#include "model/PlacementRules.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using modeltest::Rect;

// The copy goes in opposite directions. With only the single list filled, it is copied to the
// upper list; with a spider list filled, the single list is overwritten by upper followed by
// lower.
TEST(RebuildAllPlacementList, SingleAndDualLayouts)
{
    const PlacedMold a = Rect(0, 1, 0, 10, 10);
    const PlacedMold b = Rect(1, 2, 0, 10, 10);
    const PlacedMold c = Rect(2, 3, 0, 10, 10);
    const PlacedMold x = Rect(9, 9, 9, 10, 10);

    LayoutResult single;
    single.singlePlacements = {a, b};
    RebuildAllPlacementList(single);
    EXPECT_EQ(single.upperPlacements, (std::vector<PlacedMold>{a, b}));
    EXPECT_EQ(single.singlePlacements, (std::vector<PlacedMold>{a, b}));
    EXPECT_TRUE(single.lowerPlacements.empty());

    LayoutResult dual;
    dual.upperPlacements = {a};
    dual.lowerPlacements = {b, c};
    // A leftover entry that must vanish, since the rebuild replaces the list instead of appending
    // to it.
    dual.singlePlacements = {x};
    RebuildAllPlacementList(dual);
    EXPECT_EQ(dual.singlePlacements, (std::vector<PlacedMold>{a, b, c}));
    EXPECT_EQ(dual.upperPlacements, (std::vector<PlacedMold>{a}));
}

TEST(CollectPlacedMoldIndices, CountsPerMoldSkippingBadIndexes)
{
    LayoutResult r;
    r.upperPlacements = {Rect(0, 0, 0, 1, 1), Rect(2, 0, 0, 1, 1), Rect(-1, 0, 0, 1, 1)};
    r.lowerPlacements = {Rect(2, 0, 0, 1, 1), Rect(7, 0, 0, 1, 1)};
    r.singlePlacements = {Rect(1, 0, 0, 1, 1)};  // stale, not read for a dual result
    std::vector<std::int32_t> counts(3, 0);
    CollectPlacedMoldIndices(r, counts);
    // Mold 0 is counted once on the upper spider, and mold 2 once on each spider. Indexes -1 and 7
    // fall outside the three counters and are skipped instead of written out of bounds.
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 0, 2}));

    LayoutResult single;
    single.singlePlacements = {Rect(1, 0, 0, 1, 1), Rect(1, 0, 0, 1, 1)};
    std::vector<std::int32_t> perMold(2, 0);
    CountPlacedCopiesPerMold(single, perMold);
    EXPECT_EQ(perMold, (std::vector<std::int32_t>{0, 2}));
}

// Two copies 180 mm apart on the upper spider, one pair 400 mm apart on the lower spider.
LayoutResult GapLayout()
{
    LayoutResult r;
    // Rect takes the mold index, the centre and then the extents. Centres 580000 apart less a
    // width of 400000 leave 180000, and centres 1000000 apart in y less a height of 300000 leave
    // 700000. The diagonal pair has axis gaps of 180000 and 700000, and the larger one counts.
    r.upperPlacements = {Rect(0, 0, 0, 400000, 300000), Rect(0, 580000, 0, 400000, 300000),
                         Rect(0, 0, 1000000, 400000, 300000)};
    r.lowerPlacements = {Rect(0, 0, 0, 400000, 300000), Rect(0, 800000, 0, 400000, 300000)};
    return r;
}

TEST(UpdateClearanceStats, WorkedExample)
{
    LayoutResult r = GapLayout();
    // The second argument is the answer when no pair exists; here pairs exist, so the 5 is not
    // used.
    EXPECT_EQ(SmallestPlacementGap(r, 5), 180000);
    UpdateClearanceStats(r, 150000, 300000, 200000);
    EXPECT_EQ(r.minAllowedClearance, 150000);
    EXPECT_EQ(r.targetClearance, 300000);
    EXPECT_EQ(r.solveClearance, 200000);
    EXPECT_EQ(r.minimumActualGap, 180000);
    // The shortfall is the target less the smallest gap: 300000 - 180000 = 120000.
    EXPECT_EQ(r.worstTargetShortfall, 120000);
    EXPECT_TRUE(r.meetsMinimum);
    EXPECT_FALSE(r.meetsTarget);
    // Upper pairs: 180 mm (relaxed), 700 mm, 700 mm (axis gaps); lower: 400 mm.
    EXPECT_EQ(r.relaxedPairCount, 1);
}

TEST(UpdateClearanceStats, SparseOverlappingAndRaisedTarget)
{
    LayoutResult sparse;
    sparse.upperPlacements = {Rect(0, 0, 0, 400000, 300000)};
    sparse.lowerPlacements = {Rect(0, 0, 0, 400000, 300000)};
    // One copy on each spider makes no pair, so the solve clearance of 350000 stands in for the
    // actual gap, and it meets both limits.
    UpdateClearanceStats(sparse, 150000, 300000, 350000);
    EXPECT_EQ(sparse.minimumActualGap, 350000);
    EXPECT_EQ(sparse.worstTargetShortfall, 0);
    EXPECT_EQ(sparse.relaxedPairCount, 0);
    EXPECT_TRUE(sparse.meetsMinimum);
    EXPECT_TRUE(sparse.meetsTarget);

    LayoutResult raised;
    // A target below the minimum is raised to the minimum, here from 100000 to 200000.
    UpdateClearanceStats(raised, 200000, 100000, 0);
    EXPECT_EQ(raised.targetClearance, 200000);

    LayoutResult overlap;
    // Centres 100000 apart with widths of 400000 overlap. The gap is then 0, not a negative depth,
    // so the shortfall equals the whole target.
    overlap.upperPlacements = {Rect(0, 0, 0, 400000, 300000), Rect(0, 100000, 0, 400000, 300000)};
    UpdateClearanceStats(overlap, 50000, 80000, 80000);
    EXPECT_EQ(overlap.minimumActualGap, 0);
    EXPECT_EQ(overlap.worstTargetShortfall, 80000);
    EXPECT_FALSE(overlap.meetsMinimum);

    LayoutResult negative;
    // Negative clearances are taken as 0. With no pair the gap is 0 too, which still meets limits
    // of 0.
    UpdateClearanceStats(negative, -5000, -10000, -1);
    EXPECT_EQ(negative.minAllowedClearance, 0);
    EXPECT_EQ(negative.targetClearance, 0);
    EXPECT_EQ(negative.solveClearance, 0);
    EXPECT_TRUE(negative.meetsMinimum);
    EXPECT_TRUE(negative.meetsTarget);
}

TEST(SmallestPlacementGap, SpidersAreMeasuredApart)
{
    LayoutResult r;
    r.upperPlacements = {Rect(0, 0, 0, 400000, 300000)};
    // The first lower copy has the same place as the upper one. Were the spiders compared with
    // each other the gap would be 0, not 700000 - 400000 = 300000.
    r.lowerPlacements = {Rect(0, 0, 0, 400000, 300000), Rect(0, 700000, 0, 400000, 300000)};
    EXPECT_EQ(SmallestPlacementGap(r, 1), 300000);  // the upper copy alone is not compared
    LayoutResult empty;
    EXPECT_EQ(SmallestPlacementGap(empty, 1234), 1234);
}

// The smallest gap and the pairs closer than the target are found without comparing every pair;
// they must be those of every pair, on crowded lists of boxes and circles, overlapping ones, wide
// boxes among tiny copies, and figures far out or of negative width from a damaged workbook.
TEST(UpdateClearanceStats, SmallestGapAndRelaxedPairsAsEveryPairGivesThem)
{
    struct Draw {
        const char* what;
        Length spread;  // coordinates within +-spread
        Length smallest;  // extents from smallest to largest
        Length largest;
        int count;
        bool damaged;  // some copies far out or with a negative width
    };
    const Draw draws[] = {
        {"crowded tiny copies", 300'000, 1'000, 12'000, 400, false},
        {"wide boxes among tiny copies", 3'000'000, 1'000, 1'500'000, 300, false},
        {"sparse", 5'000'000, 10'000, 200'000, 120, false},
        {"damaged", 3'000'000, 1'000, 600'000, 150, true},
    };
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(7);
    for (const Draw& d : draws) {
        for (int round = 0; round < 6; ++round) {
            std::uniform_int_distribution<Length> at(-d.spread, d.spread);
            std::uniform_int_distribution<Length> extent(d.smallest, d.largest);
            std::vector<PlacedMold> list;
            for (int k = 0; k < d.count; ++k) {
                PlacedMold p = (rng() % 3 == 0) ? modeltest::Circle(0, at(rng), at(rng), extent(rng))
                                                : Rect(0, at(rng), at(rng), extent(rng), extent(rng));
                // A third of the largest Length is far out, yet the distance between two such
                // copies on opposite sides, two thirds of the range, still fits.
                if (d.damaged && rng() % 10 == 0)
                    p.x = (rng() % 2 ? 1 : -1) * (std::numeric_limits<Length>::max() / 3);
                if (d.damaged && rng() % 10 == 0)
                    p.width = -p.width;
                list.push_back(p);
            }
            // A quarter of a random extent keeps the target on the scale of the copies: 250 to
            // 3000 for the crowded list.
            const Length target = extent(rng) / 4;
            Length smallest = 0;
            std::int32_t closer = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                for (std::size_t j = i + 1; j < list.size(); ++j) {
                    const Length gap = FootprintGap(list[i], list[j]);
                    // The first pair sets the minimum; comparing it with the initial 0 would hide
                    // a positive smallest gap.
                    smallest = (i == 0 && j == 1) ? gap : std::min(smallest, gap);
                    // The comparison is strict: a gap equal to the target does not count as
                    // relaxed.
                    closer += gap < target ? 1 : 0;
                }
            }
            LayoutResult r;
            r.upperPlacements = list;
            SCOPED_TRACE(std::string(d.what) + ", round " + std::to_string(round));
            EXPECT_EQ(SmallestPlacementGap(r, 1), smallest);
            // The minimum is 0 so that it cannot raise the target and change which pairs count.
            UpdateClearanceStats(r, 0, target, 0);
            EXPECT_EQ(r.relaxedPairCount, closer);
            if (d.spread <= 300'000) {
                EXPECT_GT(closer, 0);  // else the count compared nothing
            }
        }
    }
}

TEST(MeasureLayoutResult, WorkedExampleStraightArm)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.straightSpiderDiameter = 2000000;
    arm.straightCenterDeadHeight = 900000;
    std::vector<MoldRecord> molds(2);
    molds[0].weightKg = 100.0;
    molds[0].height = 300000;
    molds[1].weightKg = 50.0;
    molds[1].height = 200000;
    molds[1].round = true;

    LayoutResult r;
    r.upperPlacements = {Rect(0, 500000, 0, 400000, 300000)};
    r.lowerPlacements = {Rect(1, -300000, 0, 400000, 400000)};  // the round flag comes from the mold
    // Heights enter from the inner faces at z +450 and -450, half the centre dead height. The mid
    // heights are therefore 450 + 150 = 600 and -(450 + 100) = -550.
    MeasureLayoutResult(r, molds, &arm);

    EXPECT_EQ(r.spiderRadius, 1000000);
    EXPECT_EQ(r.envelopeRadius, 1000000);
    EXPECT_EQ(r.centerDeadHeight, 900000);
    EXPECT_TRUE(r.lowerPlacements[0].round);
    EXPECT_EQ(r.placedCount, 2);
    EXPECT_EQ(r.upperPlacedCount, 1);
    EXPECT_EQ(r.lowerPlacedCount, 1);
    EXPECT_EQ(r.singlePlacements.size(), 2u);
    EXPECT_NEAR(r.spiderArea, 3141592.65, 0.01);
    // The box covers 400 x 300 = 120000 and the round copy pi x 200 x 200 = 125663.71. Utilization
    // divides the sum by the area of two spiders, 6283185.3.
    EXPECT_NEAR(r.usedArea, 245663.71, 0.01);
    EXPECT_NEAR(r.upperUsedArea, 120000.0, 1e-6);
    EXPECT_NEAR(r.spiderUtilization, 0.0391, 0.00005);
    // (100 x 500 - 50 x 300) / 150 = 233.33.
    EXPECT_NEAR(r.centerOfGravityX, 233.33, 0.005);
    EXPECT_NEAR(r.centerOfGravityY, 0.0, 1e-9);
    // (100 x 600 - 50 x 550) / 150 = 216.67. The 3D offset joins this with the planar 233.33 as
    // the root of the sum of squares.
    EXPECT_NEAR(r.axialOffset, 216.67, 0.005);
    EXPECT_NEAR(r.planarOffset, 233.33, 0.005);
    EXPECT_NEAR(r.centerOfGravity3dOffset, 318.42, 0.005);
    // Weight times squared distance from the axis: 100 x 500 x 500 + 50 x 300 x 300.
    EXPECT_NEAR(r.secondMoment, 29500000.0, 1e-3);
    EXPECT_DOUBLE_EQ(r.upperWeightKg, 100.0);
    EXPECT_DOUBLE_EQ(r.lowerWeightKg, 50.0);
    // The upper copy's corners (700, 150) leave the 1 m sphere at z 750 (allowed 661.4 mm);
    // the round one (reach 500 mm) fits at z -650.
    EXPECT_EQ(r.outsideEnvelopeCount, 1);

    SpiderSide balanceSide = SpiderSide::Upper;
    // The moment 150 x 216.67 is divided by a lever of 450, half the dead height. The load leans
    // to the upper side, so the weight goes on the lower one.
    EXPECT_NEAR(SuggestedBalanceWeight(r, balanceSide), 72.22, 0.005);
    EXPECT_EQ(balanceSide, SpiderSide::Lower);
}

TEST(MeasureLayoutResult, OffsetArmReadsAsDualWithOneSpider)
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.offsetSpiderDiameter = 1000000;
    arm.rotationEnvelopeDiameter = 1600000;
    arm.offsetSpiderYOffset = 300000;
    std::vector<MoldRecord> molds(1);
    molds[0].weightKg = 10.0;
    molds[0].height = 100000;

    LayoutResult r;
    r.centerDeadHeight = -7;
    r.singlePlacements = {Rect(0, 100000, 0, 200000, 200000), Rect(0, -100000, 0, 200000, 200000)};
    const std::vector<PlacedMold> before = r.singlePlacements;
    // The placements start in the single list and are copied to the upper list, which is why the
    // result then reads as dual with an empty lower spider. The stale dead height of -7 becomes 0.
    MeasureLayoutResult(r, molds, &arm);
    EXPECT_EQ(r.envelopeRadius, 800000);
    EXPECT_EQ(r.centerDeadHeight, 0);
    EXPECT_TRUE(IsDualSpiderResult(r));
    EXPECT_EQ(r.upperPlacements, before);
    EXPECT_EQ(r.singlePlacements, before);
    EXPECT_EQ(r.upperPlacedCount, 2);
    EXPECT_EQ(r.lowerPlacedCount, 0);
    EXPECT_EQ(r.placedCount, 2);
    // Only one spider area, of radius 500, is the divisor here: two molds of 200 x 200 give 80000.
    EXPECT_NEAR(r.spiderUtilization, 80000.0 / (std::numbers::pi * 250000.0), 1e-12);
    EXPECT_EQ(r.outsideEnvelopeCount, 0);
    // Mid height: spider plane at -300, mold 100 high.
    EXPECT_DOUBLE_EQ(r.axialOffset, -250.0);
    SpiderSide balanceSide = SpiderSide::Lower;
    EXPECT_DOUBLE_EQ(SuggestedBalanceWeight(r, balanceSide), 0.0);  // no spacing: no weight
    EXPECT_EQ(balanceSide, SpiderSide::Upper);
}

TEST(MeasureLayoutResult, WithoutArmAndEmpty)
{
    std::vector<MoldRecord> molds(1);
    molds[0].height = 300000;
    molds[0].weightKg = 5.0;
    LayoutResult r;
    r.spiderRadius = 123456;
    r.envelopeRadius = -5;
    r.centerDeadHeight = -9;
    r.upperPlacements = {Rect(0, 9000000, 0, 400000, 300000), Rect(3, 0, 0, 100000, 100000)};
    // Without an arm the given spider radius is kept, but the envelope radius and dead height are
    // reset to 0. No envelope check is made then, so even a copy 9 m out is not counted as
    // outside.
    MeasureLayoutResult(r, molds, nullptr);
    EXPECT_EQ(r.spiderRadius, 123456);
    EXPECT_EQ(r.envelopeRadius, 0);
    EXPECT_EQ(r.centerDeadHeight, 0);
    EXPECT_EQ(r.outsideEnvelopeCount, 0);
    EXPECT_NEAR(r.usedArea, 130000.0, 1e-9);  // a bad mold index still covers area
    // The copy with index 3 has no mold record and adds no weight; its 100 x 100 still adds 10000
    // to the used area.
    EXPECT_DOUBLE_EQ(r.upperWeightKg, 5.0);

    LayoutResult empty;
    MeasureLayoutResult(empty, {}, nullptr);
    EXPECT_EQ(empty.placedCount, 0);
    EXPECT_EQ(empty.usedArea, 0.0);
    EXPECT_EQ(empty.spiderUtilization, 0.0);
    EXPECT_EQ(empty.centerOfGravity3dOffset, 0.0);
}

TEST(SuggestedBalanceWeight, SmallOffsetsAndNoSpacing)
{
    LayoutResult r;
    r.upperWeightKg = 10.0;
    r.centerDeadHeight = 900000;
    SpiderSide balanceSide = SpiderSide::Upper;
    r.axialOffset = 0.5;
    EXPECT_EQ(SuggestedBalanceWeight(r, balanceSide), 0.0);
    // Half a millimetre is too small an offset to call for a weight, but the side is still set
    // from its sign.
    EXPECT_EQ(balanceSide, SpiderSide::Lower);
    r.axialOffset = -10.0;
    r.centerDeadHeight = 0;
    EXPECT_EQ(SuggestedBalanceWeight(r, balanceSide), 0.0);
    EXPECT_EQ(balanceSide, SpiderSide::Upper);
    r.centerDeadHeight = 1000000;
    // 10 kg at 10 mm, balanced at half of 1000 mm, needs 0.2 kg.
    EXPECT_DOUBLE_EQ(SuggestedBalanceWeight(r, balanceSide), 10.0 * 10.0 / 500.0);
    EXPECT_EQ(balanceSide, SpiderSide::Upper);
    r.upperWeightKg = 0.0;
    EXPECT_EQ(SuggestedBalanceWeight(r, balanceSide), 0.0);
    // With no load the side falls back to Lower, although the offset is still -10.
    EXPECT_EQ(balanceSide, SpiderSide::Lower);
}

}  // namespace
