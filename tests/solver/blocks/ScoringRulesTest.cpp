#include "solver/ScoringRules.h"

#include "solver/SpiderState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The position-free terms floor the whole score: the planar offset is all they leave out.
TEST(ScoringRules, PositionFreeScoreFloorsTheBalanceScore)
{
    struct Case {
        std::int32_t count;
        double kg;
        double balanceKg;
        double crowding;
        double planar;
        double axial;
    };
    const Case cases[] = {
        {0, 0.0, 0.0, 0.0, 0.0, 0.0},   {1, 2.5, 0.0, 0.0, 3.0, -40.0}, {3, 0.0, 7.25, 1.5, 0.0, 12.0},
        {0, 0.1, 0.0, 0.0, 250.0, 0.0}, {2, 9.0, 1.0, 30.0, 4.0, -0.5},
    };
    for (const Case& c : cases) {
        BalanceMetrics m;
        m.countDifference = c.count;
        m.weightDifferenceKg = c.kg;
        m.balanceWeightKg = c.balanceKg;
        m.crowding = c.crowding;
        m.planarOffset = c.planar;
        m.axialOffset = c.axial;
        const double free = scoring::PositionFreeScore(c.count, c.kg, c.balanceKg, c.crowding, c.axial);
        EXPECT_LE(free, BalanceScoreOfMetrics(m));
        EXPECT_NEAR(free + scoring::kPlanarOffset * c.planar, BalanceScoreOfMetrics(m), 1e-9);
    }
}

// The bound along a ray is never above the offset of any trial on the ray's segment, and the best
// trial comes within rounding of it.
TEST(ScoringRules, MovedCentroidBoundOnRay)
{
    struct Case {
        double restX;
        double restY;
        double weight;
        double total;
        double angle;
        double lowMm;
        double highMm;
    };
    const Case cases[] = {
        {1200.0, -300.0, 2.0, 10.0, 3.3, 0.0, 900.0},  // balance point on the ray's far side
        {1200.0, -300.0, 2.0, 10.0, 0.1, 0.0, 900.0},  // pointing away: nearest at the centre
        {-5000.0, 0.0, 10.0, 30.0, 0.0, 100.0, 400.0},  // balance point beyond the segment's end
        {-5000.0, 0.0, 10.0, 30.0, 0.0, 600.0, 800.0},  // balance point before the segment
        {0.0, 0.0, 4.0, 8.0, 1.0, 0.0, 500.0},  // balanced rest: nearest at the centre
        {300.0, 400.0, 0.0, 5.0, 2.0, 0.0, 700.0},  // weightless copy: the rest alone
    };
    for (const Case& c : cases) {
        const scoring::MovedCentroid centroid(c.restX, c.restY, c.weight, c.total);
        const double cosA = std::cos(c.angle);
        const double sinA = std::sin(c.angle);
        const double bound = centroid.LeastOffsetOnRay(cosA, sinA, c.lowMm, c.highMm);
        double least = std::numeric_limits<double>::infinity();
        constexpr int kSteps = 20000;
        for (int s = 0; s <= kSteps; ++s) {
            const double d = c.lowMm + (c.highMm - c.lowMm) * s / kSteps;
            const double x = (c.restX + c.weight * d * cosA) / c.total;
            const double y = (c.restY + c.weight * d * sinA) / c.total;
            least = std::min(least, std::sqrt(x * x + y * y));
        }
        EXPECT_LE(bound, least) << c.angle;
        EXPECT_NEAR(bound, least, 0.05) << c.angle;
    }
    // Weights too small to count leave no offset.
    EXPECT_EQ(scoring::MovedCentroid(500.0, 0.0, 1e-5, 5e-5).LeastOffsetOnRay(1.0, 0.0, 0.0, 100.0), 0.0);
}
