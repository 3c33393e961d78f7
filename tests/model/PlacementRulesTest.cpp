/*
 * Checks the placement rules with small hand-computed layouts: gaps between footprints, reach
 * against a spider radius, the rotation envelope, and the combined verdict of CheckPlacement.
 * Footprints are in whole micrometres, while heights and the envelope radius given to
 * FitsRotationEnvelope are in millimetres. Many cases come in pairs, one exactly on a limit and
 * one a micrometre beyond it, so a changed rounding or comparison shows up at once. The later
 * tests use the same rules through CheckMovedPlacement, then check the builders that turn a layout
 * into an ordered list of manual moves and the accessors that choose between single and dual
 * spider lists.
 */
#include "model/PlacementRules.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using modeltest::Circle;
using modeltest::Rect;

// The 4 m spider diameter matches the 2 m radius of StraightLayout, and both carry the same 900 mm
// dead height. Keep the two in step, since CheckPlacement is given both.
ArmModel Straight()
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.straightSpiderDiameter = 4000000;
    arm.straightCenterDeadHeight = 900000;
    return arm;
}

// A straight-arm layout on a 2 m spider radius with no envelope limit.
LayoutResult StraightLayout()
{
    // The placement lists stay empty; a test adds just the copies it needs.
    LayoutResult r;
    r.spiderRadius = 2000000;
    // With 0 here the envelope cannot reject a copy, so the spider radius and the clearance
    // decide.
    r.envelopeRadius = 0;
    r.centerDeadHeight = 900000;
    return r;
}

// The gap is the free distance between two outlines, negative when they overlap. Two rectangles
// are measured per axis: centres 500000 apart with half-widths of 200000 each leave 100000 in x,
// and the larger of the x and y gaps counts.
TEST(FootprintGap, Table)
{
    struct Case {
        PlacedMold a;
        PlacedMold b;
        std::int64_t gap;
    };
    // In the second row both axes leave 50000 and the result is 50000, not the corner distance of
    // about 70711. For the circle and rectangle the nearest corner is (250000, 100000), 269258
    // from the centre, less the radius of 200000 gives 69258; swapping the arguments must not
    // change it. The 400001 row overlaps by 0.5 and gives -1, so a fraction is rounded down and an
    // overlap cannot pass for touching.
    const Case cases[] = {
        {Rect(0, 0, 0, 400000, 300000), Rect(0, 500000, 0, 400000, 300000), 100000},
        {Rect(0, 0, 0, 400000, 300000), Rect(0, 450000, 350000, 400000, 300000), 50000},  // larger axis gap
        {Circle(0, 0, 0, 400000), Circle(0, 500000, 0, 400000), 100000},
        {Circle(0, 0, 0, 400000), Rect(0, 450000, 250000, 400000, 300000), 69258},
        {Rect(0, 450000, 250000, 400000, 300000), Circle(0, 0, 0, 400000), 69258},
        {Rect(0, 0, 0, 400001, 300000), Rect(0, 400000, 0, 400000, 300000), -1},  // half a micrometre overlap
        {Rect(0, 0, 0, 400000, 300000), Rect(0, 100000, 0, 400000, 300000), -300000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FootprintGap(c.a, c.b), c.gap);

    // Absurd positions clamp instead of converting out of range.
    constexpr Length kFar = 4600000000000000000;
    // The centres are 9.2e18 apart, slightly less than the largest 64-bit value of about 9.22e18,
    // and the expected gap is already that maximum.
    EXPECT_EQ(FootprintGap(Rect(0, -kFar, 0, 0, 0), Rect(0, kFar, 0, 0, 0)),
              std::numeric_limits<std::int64_t>::max());
}

// Turns the gaps of the table above into verdicts. The clearance is inclusive: a gap of 100000
// satisfies 100000 and fails 100001.
TEST(CheckPlacement, ClearanceTable)
{
    struct Case {
        PlacedMold other;
        PlacedMold candidate;
        Length clearance;
        PlacementCheck check;
    };
    // All candidates lie well inside the 2 m spider, the farthest corner being about 820 mm out,
    // so TooClose is the one rejection these rows can produce. The circle and rectangle gap of
    // 69258 lies between the clearances 69000 and 69300.
    const Case cases[] = {
        {Rect(0, 0, 0, 400000, 300000), Rect(1, 500000, 0, 400000, 300000), 100000, PlacementCheck::Allowed},
        {Rect(0, 0, 0, 400000, 300000), Rect(1, 500000, 0, 400000, 300000), 100001, PlacementCheck::TooClose},
        {Rect(0, 0, 0, 400000, 300000), Rect(1, 450000, 350000, 400000, 300000), 50000,
         PlacementCheck::Allowed},
        {Rect(0, 0, 0, 400000, 300000), Rect(1, 450000, 350000, 400000, 300000), 60000,
         PlacementCheck::TooClose},
        {Circle(0, 0, 0, 400000), Circle(1, 500000, 0, 400000), 100000, PlacementCheck::Allowed},
        {Circle(0, 0, 0, 400000), Circle(1, 500000, 0, 400000), 100001, PlacementCheck::TooClose},
        {Circle(0, 0, 0, 400000), Rect(1, 450000, 250000, 400000, 300000), 69000, PlacementCheck::Allowed},
        {Circle(0, 0, 0, 400000), Rect(1, 450000, 250000, 400000, 300000), 69300, PlacementCheck::TooClose},
        {Rect(0, 0, 0, 400000, 300000), Rect(1, 100000, 0, 400000, 300000), -50000,
         PlacementCheck::TooClose},  // overlap at any clearance
        {Rect(0, 0, 0, 400000, 300000), Rect(1, 400000, 0, 400000, 300000), -50000,
         PlacementCheck::Allowed},  // touching, clearance as 0
    };
    // Two default records make the mold indexes 0 and 1 used in the rows valid.
    const std::vector<MoldRecord> molds(2);
    for (const Case& c : cases) {
        LayoutResult r = StraightLayout();
        r.upperPlacements = {c.other};
        // Skip index -1 means that no copy is left out, as for a candidate that is not yet in the
        // list.
        EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, -1, c.candidate, c.clearance),
                  c.check)
            << "clearance " << c.clearance;
        // The other spider never conflicts.
        EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Lower, -1, c.candidate, c.clearance),
                  PlacementCheck::Allowed);
    }
}

// Covers the index of the copy to ignore and which code is reported when several rules fail at
// once.
TEST(CheckPlacement, SkipIndexAndCodeOrder)
{
    const std::vector<MoldRecord> molds(2);
    LayoutResult r = StraightLayout();
    r.upperPlacements = {Rect(0, 0, 0, 400000, 300000), Rect(1, 1000000, 0, 400000, 300000)};
    const PlacedMold moved = Rect(0, 100000, 0, 400000, 300000);
    // The moved copy overlaps its own old position by 300000, while copy 1 is still 500000 away.
    // Without the skip index a short move would therefore collide with itself.
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, -1, moved, 0),
              PlacementCheck::TooClose);
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, 0, moved, 0), PlacementCheck::Allowed);
    EXPECT_TRUE(IsPlacementAllowed(r, molds, Straight(), SpiderSide::Upper, 0, moved, 0));
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, 5, moved, 0),
              PlacementCheck::TooClose);  // skips nothing

    // Outside the spider and overlapping another copy: code 1 first.
    const PlacedMold far = Rect(1, 1900000, 0, 400000, 300000);
    // The far copy ends at x = 2100000, beyond the 2000000 radius, and now also overlaps this one,
    // so two rules fail together.
    r.upperPlacements.push_back(Rect(0, 1900000, 0, 100000, 100000));
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, -1, far, 0),
              PlacementCheck::OutsideSpider);

    // Outside the envelope (code 2) wins over overlap too.
    r.envelopeRadius = 500000;
    // The corners reach just 250 mm, well within 500 mm in the plane. The height decides: in a 500
    // mm sphere a reach of 250 mm fits up to about 433 mm from the centre.
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, -1, Rect(1, 0, 0, 400000, 300000), 0),
              PlacementCheck::OutsideEnvelope);
}

// A footprint is inside when its farthest point lies within the radius, with the limit itself
// included.
TEST(FootprintWithinRadius, CornersCircleAndNonPositiveRadius)
{
    // 600 x 800 mm rectangle at the centre: corners at 500 mm.
    const PlacedMold rect = Rect(0, 0, 0, 600000, 800000);
    // Half-sizes of 300 and 400 mm put the corners at exactly 500 mm, so one micrometre less must
    // fail.
    EXPECT_TRUE(FootprintWithinRadius(rect, 500000));
    EXPECT_FALSE(FootprintWithinRadius(rect, 499999));
    // The centre is 500 mm out (300 and 400 mm), and the 100 mm radius adds to that.
    const PlacedMold circle = Circle(0, 300000, 400000, 200000);  // reach 600 mm
    EXPECT_TRUE(FootprintWithinRadius(circle, 600000));
    EXPECT_FALSE(FootprintWithinRadius(circle, 599999));
    // A spider of no size admits nothing; a negative radius does not act as its magnitude.
    const PlacedMold dot = Rect(0, 0, 0, 0, 0);
    // The distance 0 is not greater than the radius 0, so a plain comparison would let this
    // through; a radius that is not positive needs its own rejection.
    EXPECT_FALSE(FootprintWithinRadius(dot, 0));
    // Comparing squares alone would turn -1000000 into a 1 m radius and accept this rectangle.
    EXPECT_FALSE(FootprintWithinRadius(rect, -1000000));
    EXPECT_FALSE(FootprintWithinRadius(circle, -1000000));

    LayoutResult r = StraightLayout();
    // The same rule must hold through CheckPlacement, where a negative spider radius rejects even
    // a small centred copy.
    r.spiderRadius = -2000000;
    const std::vector<MoldRecord> molds(1);
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, -1, Rect(0, 0, 0, 100000, 100000), 0),
              PlacementCheck::OutsideSpider);
}

// For a straight arm the envelope is a sphere, so the room in the plane at height z is sqrt(R * R
// - z * z). The two heights are the ends of the range the copy occupies.
TEST(FitsRotationEnvelope, StraightSphereBoundary)
{
    const ArmModel arm = Straight();
    // At z = 800 mm in a 1200 mm sphere the planar radius is 894.427 mm.
    EXPECT_TRUE(
        FitsRotationEnvelope(Circle(0, 794427, 0, 200000), SpiderSide::Upper, 800.0, 800.0, arm, 1200.0));
    // The circle's reach is its centre distance plus 100 mm: 894.427 fits below 894.4272, and
    // 894.428 does not.
    EXPECT_FALSE(
        FitsRotationEnvelope(Circle(0, 794428, 0, 200000), SpiderSide::Upper, 800.0, 800.0, arm, 1200.0));
    // The far end of the z range decides.
    EXPECT_FALSE(
        FitsRotationEnvelope(Circle(0, 794427, 0, 200000), SpiderSide::Upper, 450.0, 800.001, arm, 1200.0));
    // At the sphere's top every footprint fails.
    EXPECT_FALSE(FitsRotationEnvelope(Circle(0, 0, 0, 0), SpiderSide::Upper, 1200.0, 1200.0, arm, 1200.0));
    // The planar radius is 0 here, and as in FootprintWithinRadius a radius of 0 admits not even a
    // point.
    EXPECT_FALSE(FitsRotationEnvelope(Rect(0, 0, 0, 0, 0), SpiderSide::Upper, 1200.0, 1200.0, arm, 1200.0));
    // A rectangle by its corners: 300 x 400 mm half-sizes reach 500 mm.
    EXPECT_TRUE(FitsRotationEnvelope(Rect(0, 0, 0, 600000, 800000), SpiderSide::Upper, 0.0, 0.0, arm, 500.0));
    // Moving the centre by one micrometre puts a corner at (300.001, 400) mm, just over 500 mm.
    EXPECT_FALSE(
        FitsRotationEnvelope(Rect(0, 1, 0, 600000, 800000), SpiderSide::Upper, 0.0, 0.0, arm, 500.0));
}

// The offset arm allows the upper side only once an envelope applies, and has a floor at its
// spider plane and a width limit of its own.
TEST(FitsRotationEnvelope, NoEnvelopeAndOffsetArm)
{
    ArmModel offset;
    offset.kind = ArmKind::Offset;
    // In millimetres this gives an envelope radius of 500, a spider plane at z = -200, a
    // half-width of 300 and a spider radius of 400.
    offset.rotationEnvelopeDiameter = 1000000;
    offset.offsetSpiderYOffset = 200000;
    offset.offsetHorzDiameter = 600000;
    offset.offsetSpiderDiameter = 800000;
    const PlacedMold p = Rect(0, 0, 0, 100000, 100000);
    // An envelope radius of 0 or less switches the test off, so even a copy 9 m out passes.
    EXPECT_TRUE(FitsRotationEnvelope(Rect(0, 9000000, 0, 10, 10), SpiderSide::Upper, 0, 0, Straight(), 0.0));
    EXPECT_TRUE(
        FitsRotationEnvelope(p, SpiderSide::Lower, 0, 0, offset, -1.0));  // no envelope: lower side too
    // The same copy on the lower side fails as soon as there is an envelope.
    EXPECT_FALSE(FitsRotationEnvelope(p, SpiderSide::Lower, -200.0, 0.0, offset, 500.0));
    // Spider plane at z -200, full half-width 300 up to z 400.
    EXPECT_TRUE(
        FitsRotationEnvelope(Rect(0, 250000, 0, 100000, 0), SpiderSide::Upper, -200.0, 400.0, offset, 500.0));
    // 250 mm plus the half-size of 50 mm is exactly the half-width of 300 mm; one micrometre more
    // is out. At z = 400 the 500 mm sphere is also 300 mm wide, which is why the full width holds
    // up to there.
    EXPECT_FALSE(
        FitsRotationEnvelope(Rect(0, 250001, 0, 100000, 0), SpiderSide::Upper, -200.0, 400.0, offset, 500.0));
    EXPECT_TRUE(
        FitsRotationEnvelope(Circle(0, 250000, 0, 100000), SpiderSide::Upper, -200.0, 400.0, offset, 500.0));
    // At z = 480 the sphere leaves only 140 mm, far less than the 300 mm this circle reaches.
    EXPECT_FALSE(
        FitsRotationEnvelope(Circle(0, 250000, 0, 100000), SpiderSide::Upper, -200.0, 480.0, offset, 500.0));
    // The range starts 1 mm below the spider plane, so even a centred circle fails.
    EXPECT_FALSE(
        FitsRotationEnvelope(Circle(0, 0, 0, 100000), SpiderSide::Upper, -201.0, 0.0, offset, 500.0));

    // CheckPlacement must pass the side on to the envelope test: the same copy is rejected below
    // and allowed above.
    const std::vector<MoldRecord> molds(1);
    LayoutResult r;
    r.spiderRadius = 400000;
    r.envelopeRadius = 500000;
    EXPECT_EQ(CheckPlacement(r, molds, offset, SpiderSide::Lower, -1, p, 0), PlacementCheck::OutsideEnvelope);
    EXPECT_EQ(CheckPlacement(r, molds, offset, SpiderSide::Upper, -1, p, 0), PlacementCheck::Allowed);
}

// A copy at the very centre does not count as intruding, on either spider and with or without a
// dead height.
TEST(IntrudesCentreDeadZone, MoldsStandAwayFromTheCentre)
{
    std::vector<MoldRecord> molds(1);
    molds[0].height = 300000;
    const PlacedMold p = Rect(0, 0, 0, 100000, 100000);
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        EXPECT_FALSE(IntrudesCentreDeadZone(p, side, 900.0, molds));
        EXPECT_FALSE(IntrudesCentreDeadZone(p, side, 0.0, molds));
    }
    PlacedMold nobody = p;
    // Index 4 is beyond the single mold record, so the answer must come without reading a height
    // from the list.
    nobody.moldIndex = 4;
    EXPECT_FALSE(IntrudesCentreDeadZone(nobody, SpiderSide::Upper, 900.0, molds));
    LayoutResult r = StraightLayout();
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Lower, -1, p, 0), PlacementCheck::Allowed);
}

// When the target is blocked, the copy stops at the last passing point on the straight path, found
// by bisection.
TEST(CheckMovedPlacement, StopsShortOfAnObstacle)
{
    const std::vector<MoldRecord> molds(2);
    LayoutResult r = StraightLayout();
    r.upperPlacements = {Rect(0, -800000, 0, 400000, 300000), Rect(1, 800000, 0, 400000, 300000)};
    // Target overlaps copy 1; the path there is free until 100 mm before it.
    const PlacedMold moved =
        CheckMovedPlacement(r, molds, Straight(), SpiderSide::Upper, 0, 700000, 0, 100000);
    // The result keeps the mold and footprint of the original copy, and only its position changes.
    EXPECT_NE(moved.x, 700000);
    EXPECT_EQ(moved.y, 0);
    EXPECT_EQ(moved.moldIndex, 0);
    EXPECT_EQ(moved.width, 400000);
    // 28 halvings of the 1.5 m path end within a hundredth of a micrometre of the last free
    // point, 100 mm before copy 1, and the rounded probe lands on it exactly.
    EXPECT_EQ(moved.x, 300000);
    // The stopping point must itself pass with the same skip index and clearance, so a rounded
    // position may not fall inside the clearance.
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, 0, moved, 100000),
              PlacementCheck::Allowed);
    // The unbisected target overlaps copy 1 by 300000, which confirms that the stop was needed.
    PlacedMold target = r.upperPlacements[0];
    target.x = 700000;
    EXPECT_EQ(CheckPlacement(r, molds, Straight(), SpiderSide::Upper, 0, target, 100000),
              PlacementCheck::TooClose);

    // A free target is taken as is.
    const PlacedMold free =
        CheckMovedPlacement(r, molds, Straight(), SpiderSide::Upper, 0, -900000, 100000, 100000);
    EXPECT_EQ(free.x, -900000);
    EXPECT_EQ(free.y, 100000);
}

// With nowhere to go the copy stays put, and a bad index gives a marked empty copy.
TEST(CheckMovedPlacement, NoPassingProbeAndBadIndex)
{
    const std::vector<MoldRecord> molds(2);
    LayoutResult r = StraightLayout();
    // Copy 0 already overlaps copy 1; every probe on the way overlaps too.
    r.upperPlacements = {Rect(0, 0, 0, 400000, 300000), Rect(1, 100000, 0, 400000, 300000)};
    // Between x = 0 and 200000 the centres are at most 100000 apart while 400000 is needed, so no
    // point on the way can pass.
    const PlacedMold same = CheckMovedPlacement(r, molds, Straight(), SpiderSide::Upper, 0, 200000, 0, 0);
    EXPECT_EQ(same, r.upperPlacements[0]);

    // The list holds two copies, so 2 is the first index past its end.
    for (const std::int32_t bad : {-1, 2, 1000}) {
        const PlacedMold none = CheckMovedPlacement(r, molds, Straight(), SpiderSide::Upper, bad, 0, 0, 0);
        // A default PlacedMold has mold index 0, which is a real mold; -1 tells the caller that no
        // copy was found.
        EXPECT_EQ(none.moldIndex, -1);
        EXPECT_EQ(none.width, 0);
    }
    // The lower list is empty: every index is out of range there.
    EXPECT_EQ(CheckMovedPlacement(r, molds, Straight(), SpiderSide::Lower, 0, 0, 0, 0).moldIndex, -1);
}

// Short names keep the expected move tables readable.
constexpr SpiderSide kUp = SpiderSide::Upper;
constexpr SpiderSide kDown = SpiderSide::Lower;
constexpr ManualMoveKind kKeep = ManualMoveKind::KeepOnSpider;
constexpr ManualMoveKind kFixed = ManualMoveKind::FixedPosition;

// The copies overlap heavily, which does not matter because the builders only list moves and do
// not check positions.
LayoutResult ThreeUpTwoDown()
{
    LayoutResult r = StraightLayout();
    for (int i = 0; i < 3; ++i) {
        PlacedMold p = Rect(i, i * 10000, 1000, 200000, 100000);
        // One turned copy shows that the rotation flag is carried into the moves.
        p.rotated = i == 2;
        r.upperPlacements.push_back(p);
    }
    // Mold indexes 10 and 11 differ from list positions 0 and 1, so mixing up the two would be
    // noticed.
    for (int i = 0; i < 2; ++i)
        r.lowerPlacements.push_back(Rect(10 + i, -i * 10000, -1000, 200000, 100000));
    return r;
}

// The moved copy comes first with its new side and old position, then the remaining upper copies,
// then the remaining lower ones. Every move is KeepOnSpider.
TEST(MoveBuilders, SideChangeOrderAndKinds)
{
    const LayoutResult r = ThreeUpTwoDown();
    std::vector<ManualMove> moves(7);  // stale content is cleared
    ASSERT_TRUE(BuildSideChangeMoves(r, SpiderSide::Upper, 1, SpiderSide::Lower, moves));
    const std::vector<ManualMove> expected = {
        {1, -1, false, kDown, 10000, 1000, kKeep},    {0, -1, false, kUp, 0, 1000, kKeep},
        {2, -1, true, kUp, 20000, 1000, kKeep},       {10, -1, false, kDown, 0, -1000, kKeep},
        {11, -1, false, kDown, -10000, -1000, kKeep},
    };
    EXPECT_EQ(moves, expected);

    // Moving from the lower spider does not change that order: the upper copies still come before
    // mold 11, which is last.
    ASSERT_TRUE(BuildSideChangeMoves(r, SpiderSide::Lower, 0, SpiderSide::Upper, moves));
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[0], (ManualMove{10, -1, false, kUp, 0, -1000, kKeep}));
    EXPECT_EQ(moves[4], (ManualMove{11, -1, false, kDown, -10000, -1000, kKeep}));
}

// Here the moved copy is fixed at its target, its neighbours on the same spider may shift, and the
// other spider is fixed entirely.
TEST(MoveBuilders, TargetPositionOrderAndKinds)
{
    const LayoutResult r = ThreeUpTwoDown();
    // Turning the copy keeps its position, so only the rotation flag differs from the layout in
    // the first expected move.
    PlacedMold target = MakeRotatedPlacement(r.upperPlacements[1]);
    std::vector<ManualMove> moves;
    ASSERT_TRUE(BuildTargetPositionMoves(r, SpiderSide::Upper, 1, target, moves));
    const std::vector<ManualMove> expected = {
        {1, -1, true, kUp, 10000, 1000, kFixed},       {0, -1, false, kUp, 0, 1000, kKeep},
        {2, -1, true, kUp, 20000, 1000, kKeep},        {10, -1, false, kDown, 0, -1000, kFixed},
        {11, -1, false, kDown, -10000, -1000, kFixed},
    };
    EXPECT_EQ(moves, expected);

    // Unlike a side change, the moved copy's own spider is listed before the other one: mold 10
    // follows directly, then the upper copies as fixed.
    ASSERT_TRUE(BuildTargetPositionMoves(r, SpiderSide::Lower, 1, r.lowerPlacements[1], moves));
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[0].kind, kFixed);
    EXPECT_EQ(moves[0].side, kDown);
    EXPECT_EQ(moves[1], (ManualMove{10, -1, false, kDown, 0, -1000, kKeep}));
    EXPECT_EQ(moves[2], (ManualMove{0, -1, false, kUp, 0, 1000, kFixed}));
}

// A failed build returns false and leaves the list empty, so stale moves cannot be applied by
// mistake.
TEST(MoveBuilders, OutOfRangeIndexBuildsNothing)
{
    const LayoutResult r = ThreeUpTwoDown();
    std::vector<ManualMove> moves(3);
    EXPECT_FALSE(BuildSideChangeMoves(r, SpiderSide::Upper, 3, SpiderSide::Lower, moves));
    EXPECT_TRUE(moves.empty());
    // The list is refilled each time; otherwise the next check would pass on the emptiness left by
    // the previous call.
    moves.resize(2);
    EXPECT_FALSE(BuildSideChangeMoves(r, SpiderSide::Lower, -1, SpiderSide::Upper, moves));
    EXPECT_TRUE(moves.empty());
    moves.resize(2);
    EXPECT_FALSE(BuildTargetPositionMoves(r, SpiderSide::Lower, 2, PlacedMold{}, moves));
    EXPECT_TRUE(moves.empty());
}

// Rotation swaps width and depth and toggles the flag in place, so turning twice gives back the
// original copy.
TEST(PlacementLists, RotationAndSingleListAccessors)
{
    const PlacedMold p = Rect(3, 10, 20, 600000, 400000);
    const PlacedMold turned = MakeRotatedPlacement(p);
    EXPECT_EQ(turned.width, 400000);
    EXPECT_EQ(turned.depth, 600000);
    EXPECT_TRUE(turned.rotated);
    EXPECT_EQ(turned.x, 10);
    EXPECT_EQ(turned.moldIndex, 3);
    EXPECT_EQ(MakeRotatedPlacement(turned), p);

    LayoutResult r;
    r.singlePlacements = {p, turned};
    EXPECT_FALSE(IsDualSpiderResult(r));
    // Comparing addresses proves that the accessor returns the list itself and not a copy.
    EXPECT_EQ(&UpperOrSinglePlacements(r), &r.singlePlacements);
    EXPECT_TRUE(LowerPlacements(r).empty());
    EXPECT_EQ(CountPlacements(r), 2);
    // One lower copy is enough to make the result dual. The two single placements are still stored
    // but no longer used, so the upper list reads as empty and the count is 1.
    r.lowerPlacements = {p};
    EXPECT_TRUE(IsDualSpiderResult(r));
    EXPECT_TRUE(UpperOrSinglePlacements(r).empty());
    EXPECT_EQ(&LowerPlacements(r), &r.lowerPlacements);
    EXPECT_EQ(CountPlacements(r), 1);
}

}  // namespace
