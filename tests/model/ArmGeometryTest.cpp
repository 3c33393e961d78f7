/*
 * Checks the geometry derived from an arm record: which spider diameter counts, where the spider
 * levels and molds lie along z, and the envelope an offset arm sweeps. Records hold lengths in
 * thousandths of a millimetre, while the envelope and mold functions work in millimetres, so
 * 1000000 in a record appears as 1000. Most tests start from one of two sample arms and change
 * single fields, so later expectations depend on the changes made above them.
 */
#include "model/ArmGeometry.h"
#include "model/LayoutResult.h"
#include "tests/model/QtPrint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The general spiderDiameter differs from the straight one on purpose, so a result shows which
// field it came from.
ArmModel StraightArm()
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("RS-3000");
    arm.straightSpiderDiameter = 2400000;
    arm.spiderDiameter = 2000000;
    return arm;
}

// In millimetres: envelope radius 500, spider plane 200 from the centre, clip at half-width 300,
// spider radius 400. The envelope tests below rest on these four numbers.
ArmModel OffsetArm()
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.model = QStringLiteral("OA-1");
    arm.rotationEnvelopeDiameter = 1000000;
    arm.offsetSpiderYOffset = 200000;
    arm.offsetHorzDiameter = 600000;
    arm.offsetSpiderDiameter = 800000;
    return arm;
}

TEST(ArmSpiderDiameter, RulesInOrder)
{
    ArmModel arm = StraightArm();
    EXPECT_EQ(ArmSpiderDiameter(arm), 2400000);
    arm.kind = ArmKind::Offset;  // no offset spider diameter: falls to spiderDiameter
    EXPECT_EQ(ArmSpiderDiameter(arm), 2000000);
    arm.spiderDiameter = 0;  // then the straight one
    EXPECT_EQ(ArmSpiderDiameter(arm), 2400000);
    arm.offsetSpiderDiameter = 1500000;
    EXPECT_EQ(ArmSpiderDiameter(arm), 1500000);
    // At this point the straight diameter is 2400000 and the offset one 1500000, so the result
    // shows that straight is tried first.
    arm.kind = static_cast<ArmKind>(7);  // neither kind: spiderDiameter (0), straight, offset
    EXPECT_EQ(ArmSpiderDiameter(arm), 2400000);

    ArmModel empty;
    // With no spider diameter at all, diameter is returned as it is, even when negative.
    empty.diameter = -5;
    EXPECT_EQ(ArmSpiderDiameter(empty), -5);
    empty.diameter = 1234;
    EXPECT_EQ(ArmSpiderDiameter(empty), 1234);
}

TEST(ArmOuterDiameter, LargerOfEnvelopeAndSpider)
{
    ArmModel arm = StraightArm();
    EXPECT_EQ(ArmOuterDiameter(arm), 2400000);
    arm.rotationEnvelopeDiameter = 3000000;
    EXPECT_EQ(ArmOuterDiameter(arm), 3000000);
    arm.rotationEnvelopeDiameter = 1000000;
    EXPECT_EQ(ArmOuterDiameter(arm), 2400000);
}

TEST(ArmSpiderLevels, StraightAndOffset)
{
    ArmModel arm = StraightArm();
    // Half of 900001 is 450000.5; the fraction is dropped on both sides, so the two levels stay
    // symmetrical.
    arm.straightCenterDeadHeight = 900001;
    const std::vector<SpiderLevel> levels = ArmSpiderLevels(arm);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0], (SpiderLevel{SpiderLevelKind::Upper, 2400000, 450000}));
    EXPECT_EQ(levels[1], (SpiderLevel{SpiderLevelKind::Lower, 2400000, -450000}));

    // A negative dead height counts as 0, so both levels meet at z = 0 and do not change places.
    arm.straightCenterDeadHeight = -10;
    const std::vector<SpiderLevel> flat = ArmSpiderLevels(arm);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].zOffset, 0);
    EXPECT_EQ(flat[1].zOffset, 0);

    const std::vector<SpiderLevel> single = ArmSpiderLevels(OffsetArm());
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], (SpiderLevel{SpiderLevelKind::Single, 800000, 0}));
}

TEST(ArmNames, KindAndDisplayName)
{
    ArmModel arm = StraightArm();
    EXPECT_EQ(ArmKindName(arm), QStringLiteral("Straight"));
    EXPECT_EQ(ArmDisplayName(arm), QStringLiteral("RS-3000"));
    // With spider data for both kinds the model name alone is ambiguous, so the display name gains
    // the kind in brackets.
    arm.offsetSpiderDiameter = 1000000;
    EXPECT_EQ(ArmDisplayName(arm), QStringLiteral("RS-3000 [Straight]"));
    arm.kind = ArmKind::Offset;
    EXPECT_EQ(ArmKindName(arm), QStringLiteral("OffsetArm"));
    EXPECT_EQ(ArmDisplayName(arm), QStringLiteral("RS-3000 [OffsetArm]"));
    EXPECT_TRUE(ArmHasSpiderData(arm, ArmKind::Offset));
    EXPECT_TRUE(ArmHasSpiderData(arm, ArmKind::Straight));
    arm.straightSpiderDiameter = 0;
    EXPECT_FALSE(ArmHasSpiderData(arm, ArmKind::Straight));
    // A value outside the enum has no data of its own and gives false.
    EXPECT_FALSE(ArmHasSpiderData(arm, static_cast<ArmKind>(5)));
}

TEST(OffsetArmEnvelope, WorkedFigures)
{
    const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(OffsetArm(), 400.0);
    EXPECT_DOUBLE_EQ(env.radius, 500.0);
    EXPECT_DOUBLE_EQ(env.planeZ, -200.0);
    EXPECT_DOUBLE_EQ(env.centreHeight, 200.0);
    EXPECT_DOUBLE_EQ(env.halfWidth, 300.0);
    EXPECT_TRUE(IsOffsetArmEnvelopeValid(env));

    struct HeightCase {
        double height;
        double halfWidth;
    };
    // Half-width is sqrt(500² - d²), with d the distance from the centre height 200, cut to 300.
    // Height 600 has d = 400 and gives exactly 300; height 650 has d = 450 and gives sqrt(47500).
    // At 700 the circle has shrunk to nothing, which counts as outside, or -1. Just below the
    // plane a tiny rounding error is forgiven, but -0.5 is not.
    const HeightCase cases[] = {
        {0.0, 300.0},  {200.0, 300.0}, {600.0, 300.0},      {650.0, std::sqrt(47500.0)},
        {700.0, -1.0}, {-0.5, -1.0},   {-0.0000005, 300.0},
    };
    for (const HeightCase& c : cases) {
        EXPECT_DOUBLE_EQ(EnvelopeHalfWidthAtHeight(env, c.height), c.halfWidth) << c.height;
        EXPECT_DOUBLE_EQ(EnvelopeHalfWidthAtZ(env, EnvelopeZFromHeight(env, c.height)), c.halfWidth)
            << c.height;
    }
    EXPECT_NEAR(EnvelopeHalfWidthAtHeight(env, 650.0), 217.945, 0.0005);
    // Full width lasts up to 200 + sqrt(500² - 300²) = 600; the circle itself ends at 200 + 500 =
    // 700.
    EXPECT_DOUBLE_EQ(OffsetArmEnvelopeFullWidthTop(env), 600.0);
    EXPECT_DOUBLE_EQ(OffsetArmEnvelopeTop(env), 700.0);
    EXPECT_DOUBLE_EQ(EnvelopeHeightFromZ(env, -200.0), 0.0);
}

TEST(OffsetArmEnvelope, UnclippedAndSpiderRadiusAndStraight)
{
    ArmModel arm = OffsetArm();
    // A horizontal diameter of 0 means no clip, so the half-width becomes the full radius.
    arm.offsetHorzDiameter = 0;
    OffsetArmEnvelope env = ComputeOffsetArmEnvelope(arm, 400.0);
    EXPECT_DOUBLE_EQ(env.halfWidth, env.radius);
    EXPECT_DOUBLE_EQ(OffsetArmEnvelopeFullWidthTop(env), 200.0);  // full width only at the centre height

    // The radius is the larger of the envelope's 500 and the spider radius passed in.
    env = ComputeOffsetArmEnvelope(arm, 650.0);
    EXPECT_DOUBLE_EQ(env.radius, 650.0);

    // A straight arm gets the default envelope, which is not valid; the queries answer it with 0,
    // -1 or false and need no check by the caller.
    const OffsetArmEnvelope none = ComputeOffsetArmEnvelope(StraightArm(), 400.0);
    EXPECT_EQ(none, OffsetArmEnvelope{});
    EXPECT_FALSE(IsOffsetArmEnvelopeValid(none));
    EXPECT_DOUBLE_EQ(OffsetArmEnvelopeFullWidthTop(none), 0.0);
    EXPECT_DOUBLE_EQ(EnvelopeHalfWidthAtHeight(none, 10.0), -1.0);
    EXPECT_FALSE(EnvelopeContainsPoint(none, 0, 0, 0));
}

TEST(OffsetArmEnvelope, SpanAndContainment)
{
    const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(OffsetArm(), 400.0);
    // z = -200 is the spider plane, z = 0 the circle centre.
    EXPECT_DOUBLE_EQ(EnvelopeHalfWidthForSpan(env, -200.0, 400.0), 300.0);
    // The end of the span farther from the centre decides: at z = 450 the circle is narrower than
    // the clip of 300.
    EXPECT_DOUBLE_EQ(EnvelopeHalfWidthForSpan(env, -200.0, 450.0), std::sqrt(250000.0 - 450.0 * 450.0));
    // Leaving the envelope at one end is enough to reject the span: -201 is below the plane, and
    // 500 is the very top, where no width is left.
    EXPECT_DOUBLE_EQ(EnvelopeHalfWidthForSpan(env, -201.0, 0.0), -1.0);
    EXPECT_DOUBLE_EQ(EnvelopeHalfWidthForSpan(env, 0.0, 500.0), -1.0);

    // At z = 450 (height 650) the allowed radius is sqrt(47500).
    const double w = std::sqrt(47500.0);
    // A point exactly on the boundary counts as inside.
    EXPECT_TRUE(EnvelopeContainsPoint(env, w, 0.0, 450.0));
    EXPECT_FALSE(EnvelopeContainsPoint(env, w + 0.001, 0.0, 450.0));
    EXPECT_TRUE(EnvelopeContainsPoint(env, 300.0, 0.0, 0.0));
    EXPECT_FALSE(EnvelopeContainsPoint(env, 300.001, 0.0, 0.0));
    EXPECT_FALSE(EnvelopeContainsPoint(env, 0.0, 0.0, -200.5));
}

TEST(CopyArmWithRiser, OnlyOffsetArmsCarryAPositiveRiser)
{
    ArmModel offset = OffsetArm();
    offset.offsetRiserHeights = {100000, 150000};
    // Filled so that the comparison below shows the vectors are copied along with the plain
    // fields.
    offset.spiderLevels = ArmSpiderLevels(offset);
    ArmModel copy;
    CopyArmWithRiser(offset, copy, 150000);
    EXPECT_EQ(copy.offsetArmRiserHeight, 150000);
    EXPECT_EQ(copy.offsetRiserHeights, offset.offsetRiserHeights);
    EXPECT_EQ(copy.spiderLevels, offset.spiderLevels);
    EXPECT_EQ(offset.offsetArmRiserHeight, 0);
    // A negative riser becomes 0, and a straight arm gets 0 whatever is passed.
    EXPECT_EQ(CopyArmWithRiser(offset, -5).offsetArmRiserHeight, 0);
    EXPECT_EQ(CopyArmWithRiser(StraightArm(), 150000).offsetArmRiserHeight, 0);

    LayoutResult result;
    result.offsetArmRiserHeight = 120000;
    EXPECT_EQ(CopyArmWithResultRiser(result, offset).offsetArmRiserHeight, 120000);
    ArmModel target = StraightArm();
    // The target starts as a straight arm, so its kind shows that the whole record is overwritten
    // and not just the riser.
    CopyArmWithResultRiser(target, result, offset);
    EXPECT_EQ(target.kind, ArmKind::Offset);
    EXPECT_EQ(target.offsetArmRiserHeight, 120000);
}

TEST(MoldZ, RangesAndFarZ)
{
    const ArmModel straight = StraightArm();
    double lo = 0.0;
    double hi = 0.0;
    // Half of 900 is the spider plane at 450. A mold 300 high reaches outwards from there to 750,
    // and the lower side mirrors this.
    MoldZRange(SpiderSide::Upper, straight, 900.0, 300.0, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 450.0);
    EXPECT_DOUBLE_EQ(hi, 750.0);
    MoldZRange(SpiderSide::Lower, straight, 900.0, 300.0, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -750.0);
    EXPECT_DOUBLE_EQ(hi, -450.0);
    EXPECT_DOUBLE_EQ(MoldCentreZ(SpiderSide::Lower, straight, 900.0, 300.0), -600.0);
    // MoldFarZ goes the other way from the base, 450 - 300 = 150, so it is not an end of the range
    // above.
    EXPECT_DOUBLE_EQ(MoldFarZ(SpiderSide::Upper, straight, 900.0, 300.0), 150.0);
    EXPECT_DOUBLE_EQ(MoldFarZ(SpiderSide::Lower, straight, 900.0, 300.0), -150.0);
    EXPECT_DOUBLE_EQ(SpiderBaseZ(SpiderSide::Upper, straight, 900.0), 450.0);
    EXPECT_DOUBLE_EQ(SpiderBaseZ(SpiderSide::Lower, straight, 900.0), -450.0);

    // The riser lifts the mold off the spider plane: -200 + 100 = -100, and 300 more gives 200.
    // SpiderBaseZ stays at the plane itself.
    const ArmModel offset = CopyArmWithRiser(OffsetArm(), 100000);
    MoldZRange(SpiderSide::Upper, offset, 0.0, 300.0, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -100.0);
    EXPECT_DOUBLE_EQ(hi, 200.0);
    EXPECT_DOUBLE_EQ(SpiderBaseZ(SpiderSide::Upper, offset, 0.0), -200.0);
    EXPECT_DOUBLE_EQ(MoldFarZ(SpiderSide::Upper, offset, 0.0, 300.0),
                     -500.0);  // no riser in the painters' far z
}

TEST(MoldFigures, BadIndexesFoldToDefaults)
{
    // Mold 0 has unusable figures and mold 1 good ones, so bad values and bad indexes can be told
    // apart.
    std::vector<MoldRecord> molds(2);
    molds[0].height = 0;
    molds[0].weightKg = -3.0;
    molds[1].height = 350000;
    molds[1].weightKg = 42.5;
    // The default of 260 stands in both for a height of 0 and for an index out of range;
    // MoldHeightMm gives 0 in those cases.
    EXPECT_DOUBLE_EQ(MoldHeightOrDefault(molds, 0), 260.0);
    EXPECT_DOUBLE_EQ(MoldHeightMm(molds, 0), 0.0);
    EXPECT_DOUBLE_EQ(MoldHeightMm(molds, 1), 350.0);
    EXPECT_DOUBLE_EQ(MoldHeightOrDefault(molds, 1), 350.0);
    EXPECT_DOUBLE_EQ(MoldHeightMm(molds, -1), 0.0);
    EXPECT_DOUBLE_EQ(MoldHeightMm(molds, 2), 0.0);
    EXPECT_DOUBLE_EQ(MoldHeightOrDefault(molds, 9), 260.0);

    PlacedMold p;
    p.moldIndex = 1;
    EXPECT_DOUBLE_EQ(MoldWeightOfPlacement(molds, p), 42.5);
    // The stored weight of -3 must come back as 0, as it does for the index -1 of a mold that is
    // not set.
    p.moldIndex = 0;
    EXPECT_DOUBLE_EQ(MoldWeightOfPlacement(molds, p), 0.0);
    p.moldIndex = -1;
    EXPECT_DOUBLE_EQ(MoldWeightOfPlacement(molds, p), 0.0);
}

}  // namespace
