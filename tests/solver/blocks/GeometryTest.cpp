/*
 * Checks the solver's geometry functions against answers worked out by hand and, where a function
 * takes a shortcut, against a plain reference computation. Positions and sizes go in as whole
 * micrometres, while most distances and scores come back in millimetres, so 400000 in the input
 * reads as 400 in an expected value. Clearance and the statistics record are not arguments of most
 * calls: a SolverContextScope supplies them to the calls made while it lives, and without one the
 * clearance is 0. The early tests cover radius, load and height limits, the middle ones conflicts
 * and candidate checks, and the last ones the distance, crowding and spread figures that build on
 * them. Many cases sit one micrometre either side of a limit, so a change in rounding or in a
 * comparison shows up here.
 */
#include "solver/SolverGeometry.h"

#include "model/ArmGeometry.h"
#include "model/FootprintPair.h"
#include "model/SolverContext.h"

#include "tests/solver/SolverTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using solvertest::Cand;
using solvertest::Circle;
using solvertest::Mold;
using solvertest::Rect;

constexpr double kDeg = std::numbers::pi / 180.0;

// Takes full diameters in micrometres, which the functions under test halve: 2400000 stands for an
// envelope radius of 1200 mm. Zero for the envelope means there is none, and the spider radius
// then takes its place.
ArmModel StraightArm(Length envelopeDiameter, Length spiderDiameter, Length deadHeight)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.rotationEnvelopeDiameter = envelopeDiameter;
    arm.straightSpiderDiameter = spiderDiameter;
    arm.straightCenterDeadHeight = deadHeight;
    return arm;
}

// Envelope radius 500 mm, centre 200 mm above the spider plane, half-width 300 mm.
ArmModel OffsetArm(Length riser = 0)
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.rotationEnvelopeDiameter = 1000000;
    arm.offsetSpiderYOffset = 200000;
    arm.offsetHorzDiameter = 600000;
    arm.offsetSpiderDiameter = 800000;
    arm.offsetArmRiserHeight = riser;
    return arm;
}

}  // namespace

// A rectangle needs its half diagonal, here about 360.56 mm for 600 x 400. A round mold needs half
// of its larger side, so swapping the two sides must still give 300. A weight that is not finite
// reads as 0, but a negative one is passed through unchanged.
TEST(SolverGeometry, RadiusRequirementAndWeight)
{
    EXPECT_NEAR(RadiusRequirementMm(600000, 400000, false), std::sqrt(300.0 * 300.0 + 200.0 * 200.0), 1e-12);
    EXPECT_DOUBLE_EQ(RadiusRequirementMm(600000, 400000, true), 300.0);
    EXPECT_DOUBLE_EQ(RadiusRequirementMm(400000, 600000, true), 300.0);

    EXPECT_DOUBLE_EQ(MoldWeightKg(Mold(1, 1, 0, -3.5)), -3.5);  // as stored
    EXPECT_DOUBLE_EQ(MoldWeightKg(Mold(1, 1, 0, std::numeric_limits<double>::quiet_NaN())), 0.0);
    EXPECT_DOUBLE_EQ(MoldWeightKg(Mold(1, 1, 0, std::numeric_limits<double>::infinity())), 0.0);
}

// The limit has a small tolerance for rounding in summed weights: 1000.00005 kg still passes a
// limit of 1000 and 1000.0002 kg does not. A limit of zero or below switches the check off.
TEST(SolverGeometry, FitsArmLoadSlack)
{
    ArmModel arm;
    arm.maxLoadKg = 1000.0;
    EXPECT_TRUE(FitsArmLoad(arm, 950.0, 50.0));
    EXPECT_TRUE(FitsArmLoad(arm, 950.0, 50.00005));
    EXPECT_FALSE(FitsArmLoad(arm, 950.0, 50.0002));
    arm.maxLoadKg = 0.0;
    EXPECT_TRUE(FitsArmLoad(arm, 1e9, 1e9));
    arm.maxLoadKg = -5.0;
    EXPECT_TRUE(FitsArmLoad(arm, 10.0, 10.0));

    // A weight that is not a number is invalid input and never fits, limit or not.
    for (double maxLoad : {0.0, 1000.0}) {
        arm.maxLoadKg = maxLoad;
        EXPECT_FALSE(FitsArmLoad(arm, 0.0, std::numeric_limits<double>::quiet_NaN()));
        EXPECT_FALSE(FitsArmLoad(arm, 0.0, std::numeric_limits<double>::infinity()));
        // Minus infinity plus 1 is still below 1000, so comparing the sum with the limit would
        // accept it. The inputs themselves have to be tested for being finite.
        EXPECT_FALSE(FitsArmLoad(arm, -std::numeric_limits<double>::infinity(), 1.0));
    }
}

TEST(SolverGeometry, EnvelopeRadiusDeadHeightAndHeightReach)
{
    const ArmModel straight = StraightArm(2400000, 2000000, 900000);
    EXPECT_EQ(EnvelopeRadiusUm(straight, 1000000), 1200000);
    EXPECT_EQ(EnvelopeRadiusUm(straight, 1300000), 1300000);  // never below the spider
    EXPECT_EQ(EnvelopeRadiusUm(StraightArm(0, 2000000, 0), 1000000), 1000000);
    EXPECT_EQ(CentreDeadHeightUm(straight), 900000);
    EXPECT_EQ(CentreDeadHeightUm(StraightArm(0, 0, -10)), 0);
    // Half the dead height plus half the mold height: 900 / 2 + 300 / 2 = 600 mm. A negative mold
    // height counts as 0 and leaves the 450.
    EXPECT_DOUBLE_EQ(HeightReachMm(Mold(1, 1, 300000), straight, 1000000), 450.0 + 150.0);
    EXPECT_DOUBLE_EQ(HeightReachMm(Mold(1, 1, -300000), straight, 1000000), 450.0);

    const ArmModel offset = OffsetArm(100000);
    // The spider radius passed in is 400 mm, so the envelope's 500 mm is the larger and wins. An
    // offset arm reports no centre dead height.
    EXPECT_EQ(EnvelopeRadiusUm(offset, 400000), 500000);
    EXPECT_EQ(CentreDeadHeightUm(offset), 0);
    // riser 100 + plane -200 + half height 150
    EXPECT_DOUBLE_EQ(HeightReachMm(Mold(1, 1, 300000), offset, 400000), 50.0);
}

// The limit is the radius of the envelope's cross-section at the mold's top, rounded down to a
// whole micrometre and capped by the spider radius. The value -1 means that the top reaches the
// envelope, which differs from 0, where a point at the centre still fits.
TEST(SolverGeometry, MoldRadiusLimitTable)
{
    const ArmModel straight = StraightArm(2400000, 2000000, 900000);
    const ArmModel offset = OffsetArm();
    struct Case {
        const char* what;
        ArmModel arm;
        Length height;
        Length spiderRadius;
        Length expected;
    };
    // Straight arm: the top lies at 900 / 2 + 300 = 750 mm, and sqrt(1200² - 750²) = 936.7497
    // gives 936749; rounding up would let a mold cross the envelope. Offset arm: the top is
    // measured from the circle's centre, 200 mm above the spider plane. A height of 650 lies 450
    // above that centre, so sqrt(500² - 450²) = 217.944. A riser of 100 with a height of 550
    // reaches the same level and must give the same limit.
    const Case cases[] = {
        {"straight, zTop 750 in R 1200", straight, 300000, 1000000, 936749},
        {"straight, top reaches the sphere", straight, 750000, 1000000, -1},
        {"straight, spider radius smaller", straight, 300000, 900000, 900000},
        {"straight, no envelope: R is the spider", StraightArm(0, 2000000, 0), 600000, 1000000, 800000},
        {"straight, no envelope, taller than R", StraightArm(0, 2000000, 0), 1000000, 1000000, -1},
        {"offset, clipped to the half-width", offset, 300000, 400000, 300000},
        {"offset, narrowing near the top", offset, 650000, 400000, 217944},
        {"offset, riser lifts the mold", OffsetArm(100000), 550000, 400000, 217944},
        {"offset, top reaches the circle", offset, 700000, 400000, -1},
        {"offset, half-width above spider", offset, 300000, 250000, 250000},
        {"offset, invalid envelope",
         [] {
             // Only the kind is set. With a spider radius of 0 the expected limit is 0 and not -1,
             // however tall the mold is.
             ArmModel a;
             a.kind = ArmKind::Offset;
             return a;
         }(),
         5000000, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoldRadiusLimitUm(Mold(400000, 300000, c.height), c.arm, c.spiderRadius), c.expected)
            << c.what;

    // A placement of no mold gets the default.
    const std::vector<MoldRecord> molds = {Mold(400000, 300000, 300000)};
    // The last argument of Rect is the mold index. Index 0 leads to the first table row's result,
    // while 5 is past the end of the list and -1 is below it, so both return the fallback radius
    // passed as the last argument.
    EXPECT_EQ(RadiusLimitOfPlacement(Rect(0, 0, 1, 1, 0), molds, straight, 1000000), 936749);
    EXPECT_EQ(RadiusLimitOfPlacement(Rect(0, 0, 1, 1, 5), molds, straight, 777), 777);
    EXPECT_EQ(RadiusLimitOfPlacement(Rect(0, 0, 1, 1, -1), molds, straight, 777), 777);
}

TEST(SolverGeometry, FootprintFitsRadius)
{
    // Round: reach = 100 + 800 = 900.
    EXPECT_TRUE(FootprintFitsRadius(800000, 0, 200000, 200000, 900000, true));
    EXPECT_FALSE(FootprintFitsRadius(800001, 0, 200000, 200000, 900000, true));
    // Rectangle: farthest corner (300, 400) = 500.
    EXPECT_TRUE(FootprintFitsRadius(-200000, 300000, 200000, 200000, 500000, false));
    EXPECT_FALSE(FootprintFitsRadius(-200000, 300000, 200000, 200000, 499999, false));
    // A zero limit admits only a point at the centre; a negative one admits nothing at all.
    EXPECT_TRUE(FootprintFitsRadius(0, 0, 0, 0, 0, false));
    // The sign of the limit has to count before anything is squared: 0 <= (-1)² would hold and
    // admit the point.
    EXPECT_FALSE(FootprintFitsRadius(0, 0, 0, 0, -1, false));
    EXPECT_FALSE(FootprintFitsRadius(0, 0, 0, 0, -1, true));
    // The farthest corner is only 70.7 mm out, well inside 1000 mm if the minus sign were lost in
    // squaring.
    EXPECT_FALSE(FootprintFitsRadius(0, 0, 100000, 100000, -1000000, false));
}

// A gap equal to the clearance is allowed and a gap one micrometre short of it is a conflict.
// Rectangles are compared axis by axis and circles by centre distance, and a mixed pair must give
// the same answer in either argument order.
TEST(SolverGeometry, FootprintsConflictAtTheClearance)
{
    // The centres are 500 mm apart and the half widths are 200 mm each, which leaves a gap of
    // exactly 100000 micrometres.
    const PlacedMold a = Rect(0, 0, 400000, 300000);
    const PlacedMold b = Rect(500000, 0, 400000, 300000);
    {
        SolverContextScope scope(nullptr, 100000);
        EXPECT_FALSE(FootprintsConflict(a, b));
    }
    {
        SolverContextScope scope(nullptr, 100001);
        EXPECT_TRUE(FootprintsConflict(a, b));
    }
    // No search: clearance 0, touching is allowed, overlap is not.
    EXPECT_FALSE(FootprintsConflict(a, Rect(400000, 0, 400000, 300000)));
    EXPECT_TRUE(FootprintsConflict(a, Rect(399999, 0, 400000, 300000)));
    // Diagonal neighbours: rectangles conflict only when both axes overlap.
    EXPECT_FALSE(FootprintsConflict(a, Rect(390000, 310000, 400000, 300000)));

    // Circles 500 mm apart, diameters 400.
    EXPECT_FALSE(FootprintsConflict(Circle(0, 0, 400000), Circle(500000, 0, 400000)));
    {
        SolverContextScope scope(nullptr, 100001);
        // The offset (300, 400) is also 500 mm long, so the gap is again 100 mm, now on a slant. A
        // test of each axis by itself would measure it wrongly.
        EXPECT_TRUE(FootprintsConflict(Circle(0, 0, 400000), Circle(300000, 400000, 400000)));
    }
    // Circle against rectangle: the nearest point of the rectangle decides (gap ~69.26 mm).
    const PlacedMold circle = Circle(0, 0, 400000);
    // Its left edge is at 450 - 200 = 250 mm and its lower edge at 250 - 150 = 100 mm. The corner
    // (250, 100) is 269.26 mm from the circle's centre, less the radius of 200.
    const PlacedMold rect = Rect(450000, 250000, 400000, 300000);
    {
        SolverContextScope scope(nullptr, 69000);
        EXPECT_FALSE(FootprintsConflict(circle, rect));
        EXPECT_FALSE(FootprintsConflict(rect, circle));
    }
    {
        SolverContextScope scope(nullptr, 69300);
        EXPECT_TRUE(FootprintsConflict(circle, rect));
        EXPECT_TRUE(FootprintsConflict(rect, circle));
    }
}

// SurelyConflictsAt works on an unrounded centre and may answer yes only where the quick test, run
// on the rounded centre, also finds a conflict. The reverse is not required: near the edge it may
// decline. The test therefore checks both that it is never wrong and that it is not needlessly
// cautious.
TEST(SolverGeometry, SurelyConflictsOnlyWhereTheQuickTestConflicts)
{
    // Trial shape and fixed copy: boxes, circles, and each mixed way round.
    struct Case {
        const char* what;
        PlacedMold shape;
        PlacedMold fixed;
    };
    const Case cases[] = {
        {"box, box", Rect(0, 0, 400000, 300000), Rect(123457, -98765, 500001, 250000)},
        {"circle, circle", Circle(0, 0, 400000), Circle(123457, -98765, 500001)},
        {"circle, box", Circle(0, 0, 400001), Rect(123457, -98765, 500000, 250001)},
        {"box, circle", Rect(0, 0, 400001, 300000), Circle(123457, -98765, 500000)},
    };
    for (const Case& c : cases) {
        for (const Length clearanceTwice : {Length{0}, Length{80000}}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(clearanceTwice));
            // The reference answer: the trial shape is moved to the centre rounded to whole
            // micrometres, and then the quick test decides.
            const auto quick = [&](double fx, double fy) {
                PlacedMold t = c.shape;
                t.x = RoundMicrometres(fx, OutOfRange::Zero);
                t.y = RoundMicrometres(fy, OutOfRange::Zero);
                return FootprintsConflictQuick(c.fixed, t, clearanceTwice);
            };
            int sureNearTheEdge = 0;
            for (int step = 0; step < 48; ++step) {
                // Rays out of the fixed copy's centre; the edge of the conflict found by bisection.
                const double angle = step * 7.5 * kDeg + 0.1;
                // The 48 steps of 7.5 degrees go once round the circle. The added 0.1 radian keeps
                // the rays off the axes, so both coordinates change along each ray.
                const double cx = std::cos(angle);
                const double cy = std::sin(angle);
                const double x0 = static_cast<double>(c.fixed.x);
                const double y0 = static_cast<double>(c.fixed.y);
                // Distance 0 puts one centre on the other, which is a conflict, and 2 m is far
                // beyond the reach of these shapes. The loop keeps a conflict at in and none at
                // out while it halves the span, until the edge is known to 0.01 micrometre.
                double in = 0.0;
                double out = 2.0e6;
                while (out - in > 0.01) {
                    const double mid = (in + out) / 2.0;
                    (quick(x0 + cx * mid, y0 + cy * mid) ? in : out) = mid;
                }
                // Steps of an eighth of a micrometre over 8 micrometres on either side of the edge
                // place centres between whole micrometres, where rounding can tip the quick test
                // either way.
                for (double d = in - 8.0; d <= in + 8.0; d += 0.125) {
                    const double fx = x0 + cx * d;
                    const double fy = y0 + cy * d;
                    if (!SurelyConflictsAt(c.fixed, c.shape, fx, fy, clearanceTwice))
                        continue;
                    ASSERT_TRUE(quick(fx, fy)) << "at " << fx << ", " << fy;
                    // Counts the sure answers beyond the point 4 micrometres inside the edge.
                    // Without this count, a function with very wide margins would pass the check
                    // above.
                    sureNearTheEdge += d > in - 4.0 ? 1 : 0;
                }
                // Halfway from the fixed centre to the edge the overlap is deep, so the answer
                // must be yes. A function that always declined would fail here.
                EXPECT_TRUE(SurelyConflictsAt(c.fixed, c.shape, x0 + cx * in / 2.0, y0 + cy * in / 2.0,
                                              clearanceTwice));
            }
            EXPECT_GT(sureNearTheEdge, 0);  // the margins stay within a few micrometres
        }
    }
}

TEST(SolverGeometry, SureConflictAdmitsNoCentreOutOfNumbers)
{
    // A copy at the far end of the micrometre range: a trial beside it rounds to no position at
    // all, so it is never sure, whatever its footprint; nor is a centre that is not a number.
    constexpr Length kFar = std::numeric_limits<Length>::max() - 100000;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        PlacedMold shape;
        PlacedMold fixed;
        double fx;
        double fy;
    };
    // In the first three rows the trial centre is 50 mm from the fixed one along one axis, much
    // less than the combined half sizes (200 + 250 mm in the first). Plain arithmetic on the
    // doubles would report a conflict, so the refusal has to come from the position itself.
    const Case cases[] = {
        {"box, box beyond the range", Rect(0, 0, 400000, 300000), Rect(kFar, 0, 500000, 250000),
         static_cast<double>(kFar) + 50000.0, 0.0},
        {"circle, box beyond the range", Circle(0, 0, 400000), Rect(0, kFar, 500000, 250000), 0.0,
         static_cast<double>(kFar) + 50000.0},
        {"circle, circle beyond the range", Circle(0, 0, 400000), Circle(kFar, kFar, 500000),
         static_cast<double>(kFar) + 50000.0, static_cast<double>(kFar)},
        {"box, box at not a number", Rect(0, 0, 400000, 300000), Rect(0, 0, 500000, 250000), kNaN, 0.0},
        {"box, circle at not a number", Rect(0, 0, 400000, 300000), Circle(0, 0, 500000), 0.0, kNaN},
        {"circle, circle at infinity", Circle(0, 0, 400000), Circle(0, 0, 500000), kInf, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(SurelyConflictsAt(c.fixed, c.shape, c.fx, c.fy, 80000));
        // The same pair is sure where both sit near the centre.
        PlacedMold near = c.fixed;
        near.x = 1000;
        near.y = -1000;
        // The control case: the same shapes with ordinary centres do conflict for sure, so the
        // refusal above is due to the coordinates and not to the footprints.
        EXPECT_TRUE(SurelyConflictsAt(near, c.shape, 0.0, 0.0, 80000));
    }
}

// The counters fix the order of work as well as the result: the radius is tested first, pairs are
// compared after it, and the comparison stops at the first conflict.
TEST(SolverGeometry, IsCandidateValidFormsAndCounters)
{
    SearchStats stats;
    // The scope writes into stats through the pointer, so stats is declared first and outlives it.
    // Assigning a fresh SearchStats later resets the counts without opening a new scope.
    SolverContextScope scope(&stats, 0);
    const std::vector<PlacedMold> placements = {Rect(0, 0, 400000, 400000), Rect(600000, 0, 400000, 400000)};

    // Empty list: only the radius.
    EXPECT_TRUE(IsCandidateValid(Cand(0, 0, 400000, 400000), {}, 1000000));
    // The far side lies at 900 + 200 = 1100 mm, past the limit of 1000.
    EXPECT_FALSE(IsCandidateValid(Cand(900000, 0, 400000, 400000), {}, 1000000));
    EXPECT_EQ(stats.quickChecks, 2);
    EXPECT_EQ(stats.envelopeRejects, 1);
    EXPECT_EQ(stats.pairTests, 0);

    // Conflict with the first copy: one pair test, one reject.
    stats = SearchStats{};
    EXPECT_FALSE(IsCandidateValid(Cand(100000, 0, 400000, 400000), placements, 2000000));
    EXPECT_EQ(stats.quickChecks, 1);
    // The second copy is never reached. It would not conflict either: its centre is 500 mm away
    // and the two half widths take 400 of that.
    EXPECT_EQ(stats.pairTests, 1);
    EXPECT_EQ(stats.conflictRejects, 1);

    // Placement form: the only conflicting copy is the skipped one.
    stats = SearchStats{};
    const PlacedMold moved = Rect(100000, 0, 400000, 400000);
    EXPECT_TRUE(IsCandidateValid(moved, placements, 2000000, 0));
    // Skipping the wrong copy leaves the overlap with copy 0 in place. A search that moves a copy
    // must therefore pass that copy's own index.
    EXPECT_FALSE(IsCandidateValid(moved, placements, 2000000, 1));
    EXPECT_FALSE(IsCandidateValid(moved, placements, 2000000, kNoSkippedIndex));
    EXPECT_TRUE(IsCandidateValid(moved, std::vector<PlacedMold>{placements[0]}, 2000000, 0));
    // This form counts under candidateTests and the Cand form under quickChecks, so the two kinds
    // of call can be told apart in the statistics.
    EXPECT_EQ(stats.candidateTests, 4);
    EXPECT_EQ(stats.quickChecks, 0);
    // A negative limit rejects before any pair is compared.
    stats = SearchStats{};
    EXPECT_FALSE(IsCandidateValid(Cand(0, 0, 1, 1), placements, -1));
    EXPECT_EQ(stats.envelopeRejects, 1);
    EXPECT_EQ(stats.pairTests, 0);

    // IsConflictFree ignores the radius.
    stats = SearchStats{};
    EXPECT_TRUE(IsConflictFree(Cand(5000000, 0, 400000, 400000), placements));
    EXPECT_EQ(stats.quickChecks, 1);
    // With no conflict to stop at, both copies are compared. At 5 m out, any of the radius limits
    // used above would have rejected this candidate.
    EXPECT_EQ(stats.pairTests, 2);
}

TEST(SolverGeometry, NothingCountedWithoutAStatisticsRecord)
{
    SearchStats stats;
    {
        SolverContextScope scope(&stats, 0);
        // The inner scope's null record takes the place of the outer one for as long as it lives,
        // so the call below must not fall back to counting in stats.
        SolverContextScope inner(nullptr, 0);
        EXPECT_FALSE(IsCandidateValid(Cand(0, 0, 400000, 400000), std::vector<PlacedMold>{Rect(0, 0, 10, 10)},
                                      1000000));
    }
    EXPECT_EQ(stats, SearchStats{});
}

TEST(SolverGeometry, HalfExtentWithClearance)
{
    EXPECT_DOUBLE_EQ(HalfExtentWithClearanceMm(400000), 200.0);
    SolverContextScope scope(nullptr, 30000);
    // Half of the clearance is added on each side: 200 + 30 / 2 = 215 mm. Two neighbours grown in
    // this way touch exactly when their gap equals the clearance.
    EXPECT_DOUBLE_EQ(HalfExtentWithClearanceMm(400000), 215.0);
}

// The result is the greatest whole number of micrometres that a footprint's centre can go out at
// the given angle and still fit the radius. It is 0 when no distance works.
TEST(SolverGeometry, MaxRadialDistanceTable)
{
    struct Case {
        double degrees;
        Length width;
        Length depth;
        Length radius;
        bool round;
        Length expected;
    };
    // Round: 1000 - 100 = 900 mm at any angle, less what rounding costs. At 30 degrees, 900000
    // gives x = 779422.86, which rounds up to 779423 and lands just outside, so 899999 is the
    // answer. Square at 0 degrees: the far corners are 100 mm off the axis, so sqrt(1000² - 100²)
    // - 100 = 894.987. At 45 degrees the corner points straight outwards: 1000 - 141.421 = 858.578
    // after rounding down.
    const Case cases[] = {
        {0, 200000, 200000, 1000000, true, 900000},
        {45, 200000, 200000, 1000000, true, 900000},
        {90, 200000, 200000, 1000000, true, 900000},
        {30, 200000, 200000, 1000000, true, 899999},  // x, y rounded before the test
        {0, 200000, 200000, 1000000, false, 894987},
        {45, 200000, 200000, 1000000, false, 858578},
        {180, 200000, 200000, 1000000, false, 894987},
        {0, 3000000, 3000000, 1000000, false, 0},  // larger than the circle
        {0, 200000, 200000, 0, false, 0},
        {0, 200000, 200000, -5, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaxRadialDistance(c.degrees * kDeg, c.width, c.depth, c.radius, c.round), c.expected)
            << c.degrees << " degrees, radius " << c.radius;
    EXPECT_EQ(MaxRadialDistance(std::numeric_limits<double>::quiet_NaN(), 1, 1, 1000, false), 0);
}

TEST(SolverGeometry, PolarAngleDistanceAndCentroid)
{
    EXPECT_EQ(PolarAngle(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(PolarAngle(0, -1), -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(PolarAngle(-5, 0), std::numbers::pi);
    EXPECT_DOUBLE_EQ(CentreDistanceMm(Rect(300000, -400000, 1, 1)), 500.0);

    std::vector<MoldRecord> molds = {Mold(1, 1, 0, 30.0), Mold(1, 1, 0, 10.0), Mold(1, 1, 0, 0.00002)};
    EXPECT_DOUBLE_EQ(PlacementMoldWeightKg(Rect(0, 0, 1, 1, 1), molds), 10.0);
    EXPECT_DOUBLE_EQ(PlacementMoldWeightKg(Rect(0, 0, 1, 1, 7), molds), 0.0);
    EXPECT_DOUBLE_EQ(PlacementMoldWeightKg(Rect(0, 0, 1, 1, -1), molds), 0.0);

    // Both outputs start at a wrong value, so the checks below also prove that the function writes
    // them.
    double cx = 1, cy = 1;
    const std::vector<PlacedMold> two = {Rect(400000, 0, 1, 1, 0), Rect(-400000, 400000, 1, 1, 1)};
    // The weights are 30 and 10 kg: x = (400 * 30 - 400 * 10) / 40 = 200 and y = 400 * 10 / 40 =
    // 100. The return value is the centroid's distance from the centre.
    EXPECT_DOUBLE_EQ(WeightedCentroid(two, molds, cx, cy), std::sqrt(200.0 * 200.0 + 100.0 * 100.0));
    EXPECT_DOUBLE_EQ(cx, 200.0);
    EXPECT_DOUBLE_EQ(cy, 100.0);

    // 0.00005 kg in total is below the 1e-4 kg floor.
    const std::vector<PlacedMold> light = {Rect(400000, 0, 1, 1, 2), Rect(400000, 9, 1, 1, 2)};
    // Below the floor the centroid is reported as the centre itself, which avoids dividing by a
    // total near zero. The outputs still hold 200 and 100 from the call above, so they must be
    // overwritten.
    EXPECT_EQ(WeightedCentroid(light, molds, cx, cy), 0.0);
    EXPECT_EQ(cx, 0.0);
    EXPECT_EQ(cy, 0.0);
    cx = cy = 5;
    EXPECT_EQ(WeightedCentroid({}, molds, cx, cy), 0.0);
    EXPECT_EQ(cx, 0.0);
}

// The distance runs between outlines and is 0 for any overlap, so it does not tell how deep an
// overlap is. Unlike the conflict test, it measures diagonal rectangles from corner to corner:
// gaps of 50 and 50 mm make 70.71.
TEST(SolverGeometry, PairClearanceTable)
{
    struct Case {
        const char* what;
        PlacedMold a;
        PlacedMold b;
        double expected;
    };
    const Case cases[] = {
        {"diagonal rectangles: corner to corner", Rect(0, 0, 400000, 300000),
         Rect(450000, 350000, 400000, 300000), std::sqrt(50.0 * 50.0 + 50.0 * 50.0)},
        {"rectangles side by side", Rect(0, 0, 400000, 300000), Rect(500000, 0, 400000, 300000), 100.0},
        {"overlapping rectangles", Rect(0, 0, 400000, 300000), Rect(100000, 0, 400000, 300000), 0.0},
        {"circles", Circle(0, 0, 400000), Circle(500000, 0, 400000), 100.0},
        {"overlapping circles", Circle(0, 0, 400000), Circle(100000, 0, 400000), 0.0},
        {"circle and rectangle", Circle(0, 0, 400000), Rect(450000, 250000, 400000, 300000),
         std::sqrt(250.0 * 250.0 + 100.0 * 100.0) - 200.0},
        {"rectangle and circle", Rect(450000, 250000, 400000, 300000), Circle(0, 0, 400000),
         std::sqrt(250.0 * 250.0 + 100.0 * 100.0) - 200.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FootprintDistanceMm(c.a, c.b), c.expected, 1e-9) << c.what;
}

// Each pair adds the amount by which its gap falls short of a target, which is 0.18 of the
// smallest side of either copy, held between 60 and 140 mm.
TEST(SolverGeometry, CrowdingSumTable)
{
    struct Case {
        const char* what;
        std::vector<PlacedMold> list;
        double expected;
    };
    // Smallest side 300: 54 is raised to 60, and a gap of 20 leaves 40. Smallest side 1000: 180 is
    // lowered to 140, and a gap of 100 leaves 40. In the row of three, the two neighbouring pairs
    // give 40 each and the ends give nothing.
    const Case cases[] = {
        {"empty", {}, 0.0},
        {"one copy", {Rect(0, 0, 400000, 300000)}, 0.0},
        {"small pair 20 mm apart: target clamped to 60",
         {Rect(0, 0, 400000, 300000), Rect(420000, 0, 400000, 300000)},
         40.0},
        {"large pair 100 mm apart: target clamped to 140",
         {Rect(0, 0, 1000000, 1000000), Rect(1100000, 0, 1000000, 1000000)},
         40.0},
        {"middle size: target 0.18 x 500 = 90",
         {Rect(0, 0, 500000, 600000), Rect(530000, 0, 500000, 600000)},
         60.0},
        {"far apart", {Rect(0, 0, 400000, 300000), Rect(2000000, 0, 400000, 300000)}, 0.0},
        {"three in a row 20 mm apart, ends 440 mm apart",
         {Rect(0, 0, 400000, 300000), Rect(420000, 0, 400000, 300000), Rect(840000, 0, 400000, 300000)},
         80.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CrowdingSum(c.list), c.expected, 1e-9) << c.what;
}

// A pair whose boxes lie their own target or more apart on an axis is passed over before the
// distance is worked out; around that target, and for pairs apart on both axes, the term must be
// the distance's to the last bit. Small copies (target 60 mm) and larger ones (0.18 x 500 = 90 mm),
// boxes and circles.
TEST(SolverGeometry, CrowdingTermNearItsTargetIsTheDistancesToTheLastBit)
{
    // The formula without any early exit, kept here as the reference. A change to the target rule
    // has to be made in both places.
    const auto literal = [](const PlacedMold& a, const PlacedMold& b) {
        const Length m = std::min(std::min(a.width, a.depth), std::min(b.width, b.depth));
        const double target = std::clamp(0.18 * static_cast<double>(m) / 1000.0, 60.0, 140.0);
        return std::max(target - FootprintDistanceMm(a, b), 0.0);
    };
    struct Shapes {
        Length aSide;
        Length bSide;
        Length target;
        bool aRound;
        bool bRound;
    };
    const Shapes shapes[] = {{20000, 30000, 60000, false, false},  {20000, 30000, 60000, true, true},
                             {20000, 30000, 60000, false, true},   {500000, 600000, 90000, false, false},
                             {500000, 600000, 90000, true, false}, {500000, 500000, 90000, true, true}};
    int terms = 0;
    for (const Shapes& sh : shapes) {
        const PlacedMold a = sh.aRound ? Circle(0, 0, sh.aSide) : Rect(0, 0, sh.aSide, sh.aSide + 7000);
        // The centre distance along x at which the gap equals the target: for sides of 20 and 30
        // mm that is 25 + 60 = 85 mm. The deltas below step over this point one micrometre at a
        // time.
        const Length apart = (sh.aSide + sh.bSide) / 2 + sh.target;
        for (const Length delta : {-2000, -3, -2, -1, 0, 1, 2, 3, 2000}) {
            for (const Length across : {Length{0}, Length{5000}, sh.target / 2, sh.target}) {
                const Length along = apart + delta + (sh.bRound || sh.aRound ? 0 : across / 4);
                for (const bool onY : {false, true}) {
                    const Length x = onY ? across : along;
                    const Length y = onY ? along : across;
                    const PlacedMold b = sh.bRound ? Circle(x, y, sh.bSide) : Rect(x, y, sh.bSide, sh.bSide);
                    SCOPED_TRACE(testing::Message() << sh.aSide << (sh.aRound ? "o " : " ") << sh.bSide
                                                    << (sh.bRound ? "o" : "") << " at " << x << "," << y);
                    // Compared exactly on purpose, and in both argument orders, since skipping a
                    // pair must not change even the last bit.
                    EXPECT_EQ(CrowdingTerm(a, b), literal(a, b));
                    EXPECT_EQ(CrowdingTerm(b, a), literal(b, a));
                    terms += literal(a, b) > 0.0;
                }
            }
        }
    }
    EXPECT_GT(terms, 20);  // the cases must reach inside the target, not only pass it
}

// A long list sums copy after copy (each copy's terms with the copies before it), found in cells
// and remembered: the sum must be that plain loop's to the last bit, or a balance pass could choose
// differently, whether it is worked out, remembered, carried on from a remembered list one copy
// shorter, or asked once a copy of a remembered list moved. Dense and sparse lists, mixed sizes and
// shapes, copies on both sides of the cell lines at the origin.
TEST(SolverGeometry, CrowdingSumOfManyCopiesEqualsTheCopyAfterCopyLoop)
{
    std::uint64_t seed = 12345;
    // Returns 0 to range - 1, so range must be positive. The upper bits are used because the low
    // bits of such a generator repeat quickly. The fixed seed produces the same lists on every
    // run.
    const auto next = [&seed](std::int64_t range) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::int64_t>((seed >> 33) % static_cast<std::uint64_t>(range));
    };
    const auto loop = [](const std::vector<PlacedMold>& list) {
        double sum = 0.0;
        // The order of the additions is part of the expected result: floating-point sums depend on
        // it, so any faster method has to add the terms in this same sequence.
        for (std::size_t j = 1; j < list.size(); ++j)
            for (std::size_t i = 0; i < j; ++i)
                sum += CrowdingTerm(list[i], list[j]);
        return sum;
    };
    struct Case {
        const char* what;
        std::size_t count;
        Length spread;  // copies lie within +-spread on each axis
        Length largest;
    };
    const Case cases[] = {
        {"999 small copies packed", 999, 900000, 20000},
        {"300 mixed sizes", 300, 2000000, 900000},
        {"200 sparse large copies", 200, 10000000, 300000},
    };
    for (const Case& c : cases) {
        const auto copy = [&] {
            // Each draw has its own statement because C++ leaves the evaluation order of function
            // arguments open. Drawing x and y inside the call could give different lists from one
            // compiler to another.
            const Length x = next(2 * c.spread) - c.spread;
            const Length y = next(2 * c.spread) - c.spread;
            const Length w = 1 + next(c.largest);
            return next(3) == 0 ? Circle(x, y, w) : Rect(x, y, w, 1 + next(c.largest));
        };
        std::vector<PlacedMold> list;
        for (std::size_t i = 0; i < c.count; ++i)
            list.push_back(copy());
        const double expected = loop(list);
        EXPECT_GT(expected, 0.0) << c.what;
        EXPECT_EQ(CrowdingSum(list), expected) << c.what;
        // One copy longer than the list just summed and otherwise equal to it, which is the case
        // where a remembered sum may be extended.
        std::vector<PlacedMold> grown = list;
        grown.push_back(grown[grown.size() / 2]);  // on top of another copy: a term for sure
        grown.back().x += 1000;
        EXPECT_EQ(CrowdingSum(grown), loop(grown)) << c.what;
        std::vector<PlacedMold> moved = grown;
        // The length stays the same and a single copy in the middle shifts by 5 mm, so a
        // remembered sum found by length or by the last copy alone would be wrong.
        moved[moved.size() / 3].x += 5000;
        EXPECT_EQ(CrowdingSum(moved), loop(moved)) << c.what;
        // Asked again after two other lists, the first one must still give its own sum.
        EXPECT_EQ(CrowdingSum(list), expected) << c.what;
    }
}

TEST(SolverGeometry, NearestNeighbourAndSpreadScore)
{
    const std::vector<PlacedMold> list = {Rect(0, 0, 1, 1), Rect(300000, 400000, 1, 1),
                                          Rect(-100000, 0, 1, 1)};
    EXPECT_DOUBLE_EQ(NearestNeighbourDistance(list, Cand(300000, 0, 1, 1)), 300.0);
    // The index names the copy's own entry, which is left out; otherwise the nearest distance
    // would be 0. From (300, 400) the others are 500 and 565.7 mm away.
    EXPECT_DOUBLE_EQ(NearestNeighbourDistance(list, 1, list[1]), 500.0);
    EXPECT_DOUBLE_EQ(NearestNeighbourDistance(list, 0, list[0]), 100.0);
    EXPECT_EQ(NearestNeighbourDistance({}, Cand(1, 1, 1, 1)), 0.0);
    const std::vector<PlacedMold> one = {Rect(5000, 5000, 1, 1)};
    // With its own entry skipped no neighbour is left, and the result is 0, as for an empty list.
    EXPECT_EQ(NearestNeighbourDistance(one, 0, one[0]), 0.0);

    // Target 350 degrees, copy at 10 degrees: the deviation is 20 degrees, not 340.
    const PlacedMold at10 = Rect(984808, 173648, 1, 1);
    const double r = CentreDistanceMm(at10);
    const double phi = PolarAngle(at10.x, at10.y);
    // The score is the centre distance less 160 per radian of deviation from the target angle:
    // 1000 - 160 * 0.349, about 944. The deviation has to be taken the short way round the circle.
    EXPECT_NEAR(SpreadScore({}, kNoSkippedIndex, at10, 350.0 * kDeg), r - 160.0 * (phi + 10.0 * kDeg), 1e-9);
    EXPECT_NEAR(SpreadScore({}, kNoSkippedIndex, at10, -350.0 * kDeg),
                r - 160.0 * std::fabs(phi - 10.0 * kDeg), 1e-9);
    // The neighbour term with the copy's own entry skipped.
    const std::vector<PlacedMold> pair = {at10, Rect(0, 0, 1, 1)};
    // The target is the copy's own angle, so the deviation term vanishes. The remaining neighbour
    // is at the origin, r away, and adds 0.45 of that distance: about 1000 + 450.
    EXPECT_NEAR(SpreadScore(pair, 0, at10, phi), r + 0.45 * r, 1e-9);
}
