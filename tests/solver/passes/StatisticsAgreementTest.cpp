// The passes take shortcuts only when no statistics are collected. Whole searches over generated
// requests, with and without statistics, must give exactly the same placements.

#include "PassesFixtures.h"
#include "model/LayoutResult.h"
#include "model/SolveOptions.h"
#include "solver/SearchDriver.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds pseudo-random layout requests from small seeds and runs the full search twice on each,
// with statistics off and then on, expecting equal results. One generator state is passed by
// reference through the draws for a request, so adding, removing or reordering a draw changes the
// values drawn after it. The seed's remainders choose the arm, zero clearance, load limit and
// search mode, which spreads those cases over the twelve seeds.
std::uint32_t NextRandom(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat in short cycles, the lowest one simply alternating,
    // and the modulo in Between would expose them.
    return state >> 8;
}

// Both ends are included: 10 and 60 give a modulo of 51, so offsets 0 to 50. Needs hi >= lo, since
// hi == lo - 1 would divide by zero.
int Between(std::uint32_t& state, int lo, int hi)
{
    return lo + static_cast<int>(NextRandom(state) % static_cast<std::uint32_t>(hi - lo + 1));
}

// quantities[i] is the number of copies of molds[i]; Generate fills both in step.
struct GeneratedRequest {
    std::vector<MoldRecord> molds;
    std::vector<std::int32_t> quantities;
    ArmModel arm;
    Length clearance = 0;
};

GeneratedRequest Generate(std::uint32_t seed)
{
    std::uint32_t state = seed * 2246822519u + 7u;
    GeneratedRequest r;
    r.arm = seed % 2 == 0 ? StraightArm() : OffsetArm();
    // Seeds 0, 3, 6 and 9 skip this draw.
    r.clearance = seed % 3 == 0 ? 0 : Between(state, 10, 60) * kMm;
    const int kinds = Between(state, 1, 4);
    double totalKg = 0.0;
    for (int k = 0; k < kinds; ++k) {
        const std::string name = "G" + std::to_string(k);
        // One draw value in five selects the tall range.
        const double height = Between(state, 0, 4) == 0 ? Between(state, 450, 650) : Between(state, 80, 400);
        const double weight = Between(state, 5, 120);
        const bool round = Between(state, 0, 2) == 0;
        r.molds.push_back(round ? RoundMold(name.c_str(), Between(state, 200, 520), height, weight)
                                : RectMold(name.c_str(), Between(state, 180, 650), Between(state, 150, 480),
                                           height, weight));
        const int quantity = Between(state, 1, 7);
        r.quantities.push_back(quantity);
        totalKg += weight * quantity;
    }
    // Must follow the loop, which sums the weight of all copies. Seeds 1, 5 and 9 get 70% of it:
    // 200 kg requested gives 140.
    r.arm.maxLoadKg = seed % 4 == 1 ? totalKg * 0.7 : 0.0;
    return r;
}

}  // namespace

TEST(StatisticsAgreement, WholeSearchesPlaceTheSameWithAndWithoutStatistics)
{
    std::int64_t tests = 0;
    for (std::uint32_t seed = 0; seed < 12; ++seed) {
        const GeneratedRequest r = Generate(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        SolveOptions options = MakeDefaultSolveOptions();
        options.clearanceMin = r.clearance;
        options.clearanceTarget = r.clearance;
        // Deep runs for seeds 5 and 11 only.
        options.searchMode = seed % 6 == 5 ? SearchMode::Deep : SearchMode::Balanced;
        options.maxSequenceVariants = 16;
        options.qUsePolarRings = seed % 2 == 0;
        options.qCn = UiLanguage::English;

        options.collectStats = false;
        const LayoutResult plain = RunLayoutSearch(r.molds, r.quantities, r.arm, {}, options);
        options.collectStats = true;
        const LayoutResult counted = RunLayoutSearch(r.molds, r.quantities, r.arm, {}, options);

        EXPECT_EQ(plain.resultCode, counted.resultCode);
        EXPECT_EQ(plain.upperPlacements, counted.upperPlacements);
        EXPECT_EQ(plain.lowerPlacements, counted.lowerPlacements);
        EXPECT_EQ(plain.singlePlacements, counted.singlePlacements);
        EXPECT_EQ(plain.unplacedMolds, counted.unplacedMolds);
        EXPECT_EQ(plain.strategy, counted.strategy);
        EXPECT_EQ(plain.notes, counted.notes);
        EXPECT_EQ(plain.offsetArmRiserHeight, counted.offsetArmRiserHeight);
        // Checking one result is enough, as the placements of the other are expected to be equal.
        EXPECT_TRUE(CheckLayoutResultValid(plain, r.molds, r.quantities, r.arm, r.clearance));
        tests += counted.searchStats.candidateTests;
    }
    // Guards against an empty comparison: a zero sum would mean the second runs counted no
    // candidate tests.
    EXPECT_GT(tests, 0);
}
