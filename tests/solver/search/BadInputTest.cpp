// Requests no plant would make (absurd sizes, weights that are not numbers, negative counts,
// broken arms) come back as results: no crash, no exception, every copy accounted for.

#include "SearchFixtures.h"

#include "solver/CentreFit.h"
#include "solver/LayoutRequest.h"
#include "solver/SolveAttempt.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Six arms are crossed with eight quantity sets and then with eight molds. No particular status is
// expected, only a verdict, and copies that add up where there is a layout.
TEST(BadInput, AbsurdMoldsAndArmsGiveResults)
{
    // A quarter of the largest Length: doubling it, or taking kHuge minus -kHuge, still fits in 64
    // bits, while multiplying two such lengths does not.
    constexpr Length kHuge = std::numeric_limits<Length>::max() / 4;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<MoldRecord> molds{Mold("Ok", 400, 300, 300, 20)};
    MoldRecord huge = Mold("Huge", 400, 300, 300, 20);
    huge.length = kHuge;
    huge.width = kHuge;
    MoldRecord tallHuge = Mold("Tall", 400, 300, 300, 20);
    tallHuge.height = kHuge;
    MoldRecord negativeHeight = Mold("Sunk", 400, 300, 300, 20);
    negativeHeight.height = -kHuge;
    molds.push_back(huge);
    molds.push_back(tallHuge);
    molds.push_back(negativeHeight);
    molds.push_back(Mold("NaN", 400, 300, 300, kNaN));
    molds.push_back(Mold("Inf", 400, 300, 300, kInf));
    molds.push_back(Mold("Neg", 400, 300, 300, -5));
    molds.push_back(Mold("Tiny", 0.001, 0.001, 0.001, 1e-300));

    // The argument is the arm's load limit. An ordering comparison with NaN is false whichever way
    // it is written, so "too heavy" and "light enough" are both false on the first arm.
    std::vector<ArmModel> arms{StraightArm(kNaN), OffsetArm(kInf), StraightArm(-1.0)};
    ArmModel hugeStraight = StraightArm();
    hugeStraight.straightSpiderDiameter = kHuge;
    hugeStraight.spiderDiameter = kHuge;
    hugeStraight.rotationEnvelopeDiameter = kHuge;
    arms.push_back(hugeStraight);
    ArmModel oddOffset = OffsetArm();
    oddOffset.offsetRiserHeights = {kHuge, -kHuge, 0, 1};
    oddOffset.offsetSpiderYOffset = -kHuge;
    arms.push_back(oddOffset);
    ArmModel noEnvelope = OffsetArm();
    noEnvelope.rotationEnvelopeDiameter = -1;
    noEnvelope.offsetHorzDiameter = 0;
    arms.push_back(noEnvelope);

    // Columns follow the order of molds: Ok, Huge, Tall, Sunk, NaN, Inf, Neg, Tiny. Most rows pair
    // Ok with one odd mold; the seventh has only zero and negative counts.
    const std::vector<std::vector<std::int32_t>> quantitySets{
        {1, 0, 0, 0, 0, 0, 0, 0},
        {2, 1, 0, 0, 0, 0, 0, 0},
        {1, 0, 1, 0, 0, 0, 0, 0},
        {1, 0, 0, 2, 0, 0, 0, 0},
        {1, 0, 0, 0, 1, 0, 0, 0},
        {1, 0, 0, 0, 0, 1, 0, 0},
        {std::numeric_limits<std::int32_t>::min(), 0, 0, 0, 0, 0, -3, 0},
        {3, 0, 0, 0, 0, 0, 0, 50},
    };
    SolveOptions options = English();
    options.searchMode = static_cast<SearchMode>(77);
    options.maxSequenceVariants = std::numeric_limits<std::int32_t>::min();
    options.timeBudgetMs = std::numeric_limits<std::int32_t>::min();
    options.clearanceMin = -kHuge;
    options.clearanceTarget = 20 * kMm;
    for (std::size_t a = 0; a < arms.size(); ++a) {
        for (std::size_t q = 0; q < quantitySets.size(); ++q) {
            SCOPED_TRACE("arm " + std::to_string(a) + ", quantities " + std::to_string(q));
            const LayoutResult r =
                RunLayoutSearchUnconstrainedWithClearance(molds, quantitySets[q], arms[a], options);
            EXPECT_NE(r.resultCode, SolveStatus::None);
            if (StatusHasLayout(r.resultCode)) {
                EXPECT_TRUE(CheckCopiesAccounted(r, molds, quantitySets[q]));
            }
        }
        // The centre fit takes no quantities, so it runs once per arm and mold, outside the loop
        // over quantity sets.
        for (const MoldRecord& mold : molds)
            EXPECT_NE(CheckCenterFit(mold, arms[a], options).resultCode, SolveStatus::None);
    }
}

// Twice a clearance near the 64-bit limit overflowed the conflict tests, and a layout with every
// pair too close came back all placed and feasible. Any clearance wider than the arm must give what
// one of 100 m gives: at most one copy per spider.
TEST(BadInput, ClearancesNearThe64BitLimitKeepEveryPairApart)
{
    const std::vector<MoldRecord> molds{Mold("Cube", 300, 300, 300, 20)};
    const std::vector<std::int32_t> quantities{6};
    constexpr Length kMax = std::numeric_limits<Length>::max();
    for (const ArmModel& arm : {StraightArm(), OffsetArm()}) {
        const auto solve = [&](Length clearance) {
            SolveOptions options = English();
            // Minimum and target are set alike, so there is no smaller gap for the search to fall
            // back on.
            options.clearanceMin = clearance;
            options.clearanceTarget = clearance;
            return RunLayoutSearchWithClearance(molds, quantities, arm, {}, options);
        };
        const LayoutResult wide = solve(100000 * kMm);
        // The 100 m result is the yardstick, so it is checked first: of six cubes, at most one may
        // stand on an offset arm and two on a straight arm.
        ASSERT_FALSE(wide.feasible);
        ASSERT_LE(wide.placedCount, IsOffsetArm(arm) ? 1 : 2);
        // Doubling is where the range ends: twice 2^62 - 1 is 2^63 - 2 and still fits, while twice
        // 2^62 is one past the largest value. kMax / 4 * 3 divides first because kMax * 3 would
        // itself overflow.
        for (const Length clearance : {kMaxSolverClearanceUm, Length{1} << 61, (Length{1} << 62) - 1,
                                       Length{1} << 62, kMax / 4 * 3, kMax - 1, kMax}) {
            SCOPED_TRACE(std::to_string(clearance));
            const LayoutResult r = solve(clearance);
            EXPECT_FALSE(r.feasible);
            EXPECT_EQ(r.placedCount, wide.placedCount);
            // Comparing by spider as well as in total catches a copy that moved from one spider to
            // the other; positions are not compared.
            EXPECT_EQ(UpperOrSinglePlacements(r).size(), UpperOrSinglePlacements(wide).size());
            EXPECT_EQ(LowerPlacements(r).size(), LowerPlacements(wide).size());
        }
    }
}

}  // namespace
