#include "solver/Candidates.h"

#include "model/SolverContext.h"
#include "solver/OrderingVariants.h"
#include "solver/SearchMemo.h"

#include "tests/solver/SolverTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace {

using solvertest::Circle;
using solvertest::Rect;

using solvertest::PendingOf;

std::vector<PlacementCandidate> Generate(std::span<const PlacedMold> placements, SequenceVariant variant,
                                         Length a, Length b, bool rotated, Length limit = 1000000,
                                         bool round = false, Length clearance = 0)
{
    std::vector<PlacementCandidate> out;
    CandidateSearchContext context;
    context.placements = placements;
    context.radiusLimit = limit;
    context.pendingRound = round;
    context.variant = variant;
    context.edgeSeed = variant == SequenceVariant::EdgeSeed;
    context.candidates = &out;
    context.clearance = clearance;
    GenerateCandidates(context, a, b, rotated);
    return out;
}

std::pair<Length, Length> XY(const PlacementCandidate& c)
{
    return {c.x, c.y};
}

}  // namespace

TEST(CandidateGeneration, EmptySpiderPerVariant)
{
    for (std::int32_t id = -1; id <= 16; ++id) {
        const SequenceVariant v = SequenceVariantFromId(id);
        const auto list = Generate({}, v, 300000, 200000, false);
        if (v == SequenceVariant::CompactTightness || v == SequenceVariant::GridContact) {
            ASSERT_EQ(list.size(), 1u) << id;
            EXPECT_EQ(XY(list[0]), std::make_pair(Length{0}, Length{0}));
        } else if (v == SequenceVariant::EdgeSeed) {
            ASSERT_EQ(list.size(), 16u + 48u + 1u);
            EXPECT_EQ(XY(list.back()), std::make_pair(Length{0}, Length{0}));
        } else {
            EXPECT_TRUE(list.empty()) << id;
        }
    }
}

TEST(CandidateGeneration, RimAndRingsFollowTheDirectionTable)
{
    const std::vector<PlacedMold> one = {Rect(0, 0, 100000, 100000)};
    const Length a = 200000, b = 200000;
    const auto list = Generate(one, SequenceVariant::Tightness, a, b, true, 1000000);
    ASSERT_EQ(list.size(), 16u + 48u + 8u);
    // Rim at 0 degrees and at 180 degrees (the sine term rounds to 0).
    EXPECT_EQ(XY(list[0]), std::make_pair(Length{894987}, Length{0}));
    EXPECT_EQ(XY(list[15]), std::make_pair(Length{-894987}, Length{0}));
    EXPECT_EQ(XY(list[7]), std::make_pair(Length{0}, Length{894987}));
    EXPECT_EQ(XY(list[8]), std::make_pair(Length{0}, Length{-894987}));
    // 45 degrees: the square reaches 858.578 mm.
    EXPECT_EQ(list[3].x, std::llround(std::cos(std::atan(1.0)) * 858578.0));
    EXPECT_EQ(list[3].y, list[3].x);
    EXPECT_EQ(list[4].y, -list[4].x);
    // Rings: radius rounded first, then each coordinate.
    EXPECT_EQ(XY(list[16]), std::make_pair(Length{std::llround(894987 * 0.78)}, Length{0}));
    EXPECT_EQ(XY(list[17]), std::make_pair(Length{std::llround(894987 * 0.58)}, Length{0}));
    EXPECT_EQ(XY(list[18]), std::make_pair(Length{std::llround(894987 * 0.38)}, Length{0}));
    // The families called on their own give the same rim and rings.
    std::vector<PlacementCandidate> families;
    CandidateSearchContext context;
    context.placements = one;
    context.radiusLimit = 1000000;
    context.candidates = &families;
    AddRimCandidates(context, a, b, true);
    AddRingCandidates(context, a, b, true);
    EXPECT_EQ(families, std::vector<PlacementCandidate>(list.begin(), list.begin() + 64));
    for (const PlacementCandidate& c : list) {
        EXPECT_EQ(c.width, a);
        EXPECT_EQ(c.depth, b);
        EXPECT_TRUE(c.rotated);
        EXPECT_EQ(c.score, 0.0);
        EXPECT_FALSE(c.round);
    }
}

TEST(CandidateGeneration, RimTablesKeptByTheThreadMatchFreshOnes)
{
    // More footprints than the thread keeps, differing in one figure at a time (sides, limit,
    // roundness), asked in two orders on threads that start empty: each list must be the same.
    struct Shape {
        Length a, b, limit;
        bool round;
    };
    std::vector<Shape> shapes;
    for (int k = 0; k < 20; ++k) {
        const Length side = 150000 + 10000 * k;
        shapes.push_back({side, 200000, 1000000, false});
        shapes.push_back({200000, side, 1000000, false});
        shapes.push_back({side, 200000, 900000 + k, false});
        shapes.push_back({side, side, 1000000, true});
        shapes.push_back({side, side, 1000000, false});
    }
    const std::vector<PlacedMold> one = {Rect(0, 0, 100000, 100000)};
    const auto run = [&](bool reversed) {
        std::vector<std::vector<PlacementCandidate>> lists(shapes.size());
        std::thread worker([&] {
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t n = 0; n < shapes.size(); ++n) {
                    const std::size_t i = reversed ? shapes.size() - 1 - n : n;
                    const Shape& s = shapes[i];
                    lists[i] = Generate(one, SequenceVariant::Tightness, s.a, s.b, false, s.limit, s.round);
                }
            }
        });
        worker.join();
        return lists;
    };
    const auto forward = run(false);
    const auto backward = run(true);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        ASSERT_FALSE(forward[i].empty());
        EXPECT_EQ(forward[i], backward[i]) << i;
    }
}

TEST(CandidateGeneration, BesideAndDiagonalOffsets)
{
    const std::vector<PlacedMold> one = {Rect(0, 0, 400000, 400000)};
    const auto list = Generate(one, SequenceVariant::Tightness, 300000, 200000, false, 1000000, false, 20000);
    ASSERT_EQ(list.size(), 72u);
    const std::vector<std::pair<Length, Length>> expected = {
        {-370000, 0},       {370000, 0},       {0, -320000},      {0, 320000},
        {-370000, -320000}, {-370000, 320000}, {370000, -320000}, {370000, 320000},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(XY(list[64 + i]), expected[i]) << i;

    // An odd sum of extents: half a micrometre rounded up.
    const auto odd = Generate(one, SequenceVariant::Tightness, 300001, 200000, false, 1000000, false, 20000);
    EXPECT_EQ(odd[65].x, 350001 + 20000);

    // Offsets are relative to each placed copy, in list order.
    const std::vector<PlacedMold> two = {Rect(0, 0, 400000, 400000), Rect(-100000, 250000, 200000, 100000)};
    const auto list2 = Generate(two, SequenceVariant::Tightness, 300000, 200000, false, 1000000, false, 0);
    ASSERT_EQ(list2.size(), 64u + 16u);
    EXPECT_EQ(XY(list2[72]), std::make_pair(Length{-100000 - 250000}, Length{250000}));
    EXPECT_EQ(XY(list2[79]), std::make_pair(Length{-100000 + 250000}, Length{250000 + 150000}));
}

TEST(CandidateGeneration, TangentsOnlyBetweenRoundCopies)
{
    const std::vector<PlacedMold> roundCopy = {Circle(100000, 0, 500000)};
    const auto list =
        Generate(roundCopy, SequenceVariant::Tightness, 300000, 300000, false, 1000000, true, 10000);
    ASSERT_EQ(list.size(), 64u + 8u + 16u);
    const PlacementCandidate& first = list[72];
    EXPECT_EQ(XY(first), std::make_pair(Length{510000}, Length{0}));
    EXPECT_EQ(first.width, 300000);
    EXPECT_EQ(first.depth, 300000);
    EXPECT_FALSE(first.rotated);
    EXPECT_EQ(XY(list[72 + 15]), std::make_pair(Length{100000 - 410000}, Length{0}));

    // Tangents carry rotated false even when the orientation passed is the turned one.
    const auto turned =
        Generate(roundCopy, SequenceVariant::Tightness, 300000, 300000, true, 1000000, true, 10000);
    EXPECT_FALSE(turned[72].rotated);
    EXPECT_TRUE(turned[71].rotated);

    // A rectangular pending copy next to a round one, or a round one next to a rectangle: none.
    EXPECT_EQ(
        Generate(roundCopy, SequenceVariant::Tightness, 300000, 300000, false, 1000000, false, 10000).size(),
        72u);
    const std::vector<PlacedMold> rectCopy = {Rect(100000, 0, 500000, 500000)};
    EXPECT_EQ(
        Generate(rectCopy, SequenceVariant::Tightness, 300000, 300000, false, 1000000, true, 10000).size(),
        72u);
}

TEST(CandidateGeneration, GridForVariantsTenToTwelve)
{
    // Two copies side by side share their y values: 5 x values, 3 y values.
    const std::vector<PlacedMold> row = {Rect(-250000, 0, 400000, 400000), Rect(250000, 0, 400000, 400000)};
    for (std::int32_t id : {10, 11, 12}) {
        const auto list = Generate(row, SequenceVariantFromId(id), 200000, 200000, false);
        ASSERT_EQ(list.size(), 64u + 16u + 15u) << id;
        std::vector<std::pair<Length, Length>> grid;
        for (std::size_t i = 80; i < list.size(); ++i)
            grid.push_back(XY(list[i]));
        EXPECT_TRUE(std::is_sorted(grid.begin(), grid.end()));
        EXPECT_EQ(grid.front(), std::make_pair(Length{-550000}, Length{-300000}));
        EXPECT_EQ(grid.back(), std::make_pair(Length{550000}, Length{300000}));
    }
    EXPECT_EQ(Generate(row, SequenceVariant::EvoSmallBias, 200000, 200000, false).size(), 80u);
}

TEST(CandidateChoice, CompareCandidatesOrder)
{
    const auto c = [](Length x, Length y, Length w, Length d, bool rotated) {
        PlacementCandidate k;
        k.x = x;
        k.y = y;
        k.width = w;
        k.depth = d;
        k.rotated = rotated;
        k.score = 100 - x;  // score and round take no part
        return k;
    };
    EXPECT_TRUE(CompareCandidates(c(-1, 9, 9, 9, true), c(0, 0, 0, 0, false)));
    EXPECT_TRUE(CompareCandidates(c(0, -1, 9, 9, true), c(0, 0, 0, 0, false)));
    EXPECT_TRUE(CompareCandidates(c(0, 0, 1, 9, true), c(0, 0, 2, 0, false)));
    EXPECT_TRUE(CompareCandidates(c(0, 0, 1, 1, true), c(0, 0, 1, 2, false)));
    EXPECT_TRUE(CompareCandidates(c(0, 0, 1, 1, false), c(0, 0, 1, 1, true)));
    EXPECT_FALSE(CompareCandidates(c(0, 0, 1, 1, true), c(0, 0, 1, 1, true)));
}

TEST(CandidateChoice, ScoreTypes)
{
    const std::vector<PlacedMold> one = {Rect(0, 0, 100000, 100000)};
    PlacementCandidate c;
    c.x = 300000;
    c.y = 400000;
    c.width = 100000;
    c.depth = 100000;
    EXPECT_DOUBLE_EQ(ScoreCandidate(c, one, 600000, CandidateScore::Spread), 0.9 * 500 + 0.6 * 500);
    EXPECT_DOUBLE_EQ(ScoreCandidate(c, one, 600000, CandidateScore::Compact), 0.55 * 0 - 500 + 0.08 * 500);
    const double rho = std::sqrt(350.0 * 350.0 + 450.0 * 450.0);
    EXPECT_NEAR(ScoreCandidate(c, one, 600000, CandidateScore::Contact),
                0.75 * (rho - 600 + 90) + 0.18 * 500 + 0.05 * 500, 1e-9);
    // t is clamped to 0..90.
    EXPECT_NEAR(ScoreCandidate(c, one, 2000000, CandidateScore::Contact), 0.18 * 500 + 0.05 * 500, 1e-9);
    EXPECT_NEAR(ScoreCandidate(c, one, 100000, CandidateScore::Contact), 0.75 * 90 + 0.18 * 500 + 0.05 * 500,
                1e-9);
    // No placements: no neighbour term.
    EXPECT_DOUBLE_EQ(ScoreCandidate(c, {}, 600000, CandidateScore::Spread), 0.9 * 500);

    EXPECT_EQ(CandidateScoreType(SequenceVariant::CompactTightness), CandidateScore::Compact);
    EXPECT_EQ(CandidateScoreType(SequenceVariant::GridContact), CandidateScore::Contact);
    EXPECT_EQ(CandidateScoreType(SequenceVariant::EdgeSeed), CandidateScore::Contact);
    for (std::int32_t id : {0, 1, 9, 13, 15, 28, -12})
        EXPECT_EQ(CandidateScoreType(SequenceVariantFromId(id)), CandidateScore::Spread) << id;
}

TEST(CandidateChoice, ContactLengthOfTouchingBoxes)
{
    SolverContextScope scope(nullptr, 20000);
    const std::vector<PlacedMold> one = {Rect(0, 0, 400000, 300000)};
    PlacementCandidate c;
    c.width = 200000;
    c.depth = 300000;
    // One clearance to the right of the copy, same y and depth: contact = depth + clearance.
    c.x = 200000 + 100000 + 20000;
    EXPECT_NEAR(ContactLength(c, one), 320.0, 1e-9);
    // Within 0.5 mm still counts; 0.6 mm away does not.
    c.x += 500;
    EXPECT_NEAR(ContactLength(c, one), 320.0, 1e-9);
    c.x += 100;
    EXPECT_EQ(ContactLength(c, one), 0.0);
    // Above the copy, shifted half its width: the x overlap of the grown boxes.
    c.x = 200000;
    c.y = 150000 + 150000 + 20000;
    EXPECT_NEAR(ContactLength(c, one), 210.0 - 90.0, 1e-9);
    EXPECT_EQ(ContactLength(c, {}), 0.0);
    // Under type 0 contact takes no part.
    EXPECT_DOUBLE_EQ(
        ScoreCandidate(c, one, 2000000, CandidateScore::Spread),
        0.9 * std::sqrt(200.0 * 200.0 + 320.0 * 320.0) + 0.6 * std::sqrt(200.0 * 200.0 + 320.0 * 320.0));
}

TEST(CandidateChoice, EmptySpiderCentreShortcut)
{
    SearchStats stats;
    SolverContextScope scope(&stats, 0);
    PlacementCandidate result;
    ASSERT_TRUE(FindBestPlacement(result, PendingOf(500000, 300000, 1000000), {}, 1000000,
                                  SequenceVariant::Tightness));
    EXPECT_EQ(result.x, 0);
    EXPECT_EQ(result.y, 0);
    EXPECT_EQ(result.width, 500000);
    EXPECT_EQ(result.depth, 300000);
    EXPECT_FALSE(result.rotated);
    EXPECT_EQ(result.score, 0.0);
    EXPECT_EQ(stats.placementSearches, 1);
    EXPECT_EQ(stats.candidatesGenerated, 0);
    EXPECT_EQ(stats.quickChecks, 1);

    // Too large at the centre: two tests (both orientations), then nothing to generate.
    stats = SearchStats{};
    PlacementCandidate untouched;
    untouched.x = 77;
    result = untouched;
    EXPECT_FALSE(FindBestPlacement(result, PendingOf(1500000, 1400000, 1000000), {}, 1000000,
                                   SequenceVariant::Tightness));
    EXPECT_EQ(result, untouched);
    EXPECT_EQ(stats.quickChecks, 2);
    EXPECT_EQ(stats.envelopeRejects, 2);
    // A square footprint is tested once.
    stats = SearchStats{};
    EXPECT_FALSE(FindBestPlacement(result, PendingOf(1500000, 1500000, 1000000), {}, 1000000,
                                   SequenceVariant::Tightness));
    EXPECT_EQ(stats.quickChecks, 1);
    EXPECT_EQ(stats.envelopeRejects, 1);
    // Variants 10 and 11 generate only the centre, which the radius filter removes.
    stats = SearchStats{};
    EXPECT_FALSE(FindBestPlacement(result, PendingOf(1500000, 1400000, 1000000), {}, 1000000,
                                   SequenceVariant::CompactTightness));
    EXPECT_EQ(stats.envelopeRejects, 2 + 2);
    EXPECT_EQ(stats.candidatesGenerated, 0);

    // The turned footprint is taken when only it fits the centre (a round copy's diameter is
    // its width); a limit of -1 fits nothing.
    ASSERT_TRUE(FindBestPlacement(result, PendingOf(400000, 300000, 160000, true), {}, 160000,
                                  SequenceVariant::Tightness));
    EXPECT_EQ(result.x, 0);
    EXPECT_EQ(result.width, 300000);
    EXPECT_TRUE(result.rotated);
    EXPECT_TRUE(result.round);
    EXPECT_FALSE(FindBestPlacement(result, PendingOf(10, 10, -1), {}, -1, SequenceVariant::Tightness));
}

TEST(CandidateChoice, EdgeSeedGoesToTheRim)
{
    SearchStats stats;
    SolverContextScope scope(&stats, 0);
    PlacementCandidate result;
    ASSERT_TRUE(FindBestPlacement(result, PendingOf(300000, 200000, 1000000), {}, 1000000,
                                  SequenceVariant::EdgeSeed));
    EXPECT_GT(result.score, 0.0);
    const double r = std::hypot(static_cast<double>(result.x), static_cast<double>(result.y)) / 1000.0;
    EXPECT_GT(r, 700.0);  // out at the rim, not at the centre
    EXPECT_GT(stats.candidatesGenerated, 60);
    EXPECT_EQ(stats.candidatesScored, stats.candidatesGenerated);
    // Its far corner is within the limit and close to it (t at or near its cap).
    const double hx = std::fabs(result.x / 1000.0) + result.width / 2000.0;
    const double hy = std::fabs(result.y / 1000.0) + result.depth / 2000.0;
    EXPECT_LE(hx * hx + hy * hy, 1000.0 * 1000.0 + 1e-6);
    EXPECT_GT(std::sqrt(hx * hx + hy * hy), 990.0);
}

TEST(CandidateChoice, ConflictEverywhereLeavesTheResult)
{
    SearchStats stats;
    SolverContextScope scope(&stats, 0);
    const std::vector<PlacedMold> blocker = {Circle(0, 0, 2000000)};
    PlacementCandidate result;
    result.x = 12345;
    const PlacementCandidate before = result;
    EXPECT_FALSE(FindBestPlacement(result, PendingOf(200000, 100000, 1000000), blocker, 1000000,
                                   SequenceVariant::Tightness));
    EXPECT_EQ(result, before);
    EXPECT_EQ(stats.candidatesScored, 0);
    EXPECT_GT(stats.conflictRejects, 0);
}

TEST(CandidateChoice, EqualScoresGoToTheSmallerY)
{
    // Mirror images in y: every candidate (x, y) has a twin (x, -y) with exactly the same score.
    const std::vector<PlacedMold> pair = {Rect(0, 300000, 300000, 300000), Rect(0, -300000, 300000, 300000)};
    for (std::int32_t id : {0, 10, 11}) {
        PlacementCandidate result;
        ASSERT_TRUE(FindBestPlacement(result, PendingOf(200000, 200000, 1000000), pair, 1000000,
                                      SequenceVariantFromId(id)))
            << id;
        if (result.y != 0) {
            EXPECT_LT(result.y, 0) << id;
            PlacementCandidate twin = result;
            twin.y = -result.y;
            EXPECT_TRUE(IsConflictFree(twin, pair));
            EXPECT_EQ(ScoreCandidate(twin, pair, 1000000, CandidateScoreType(SequenceVariantFromId(id))),
                      result.score)
                << id;
        }
    }
}

TEST(CandidateChoice, TiesGoToTheSmallestXThenY)
{
    // Brute force over the same candidates: the winner is the smallest (x, y, ...) among the
    // best scores.
    SolverContextScope scope(nullptr, 15000);
    const std::vector<PlacedMold> placed = {Rect(0, 0, 400000, 400000), Circle(450000, 0, 300000),
                                            Rect(-420000, 100000, 300000, 200000)};
    for (std::int32_t id = 0; id < kSequenceVariantCount; ++id) {
        const PendingMold e = PendingOf(250000, 250000, 950000, id % 2 == 0);
        PlacementCandidate result;
        ASSERT_TRUE(FindBestPlacement(result, e, placed, e.radiusLimit, SequenceVariantFromId(id)));

        std::vector<PlacementCandidate> all = Generate(placed, SequenceVariantFromId(id), e.length, e.width,
                                                       false, e.radiusLimit, e.round, 15000);
        const PlacementCandidate* best = nullptr;
        std::sort(all.begin(), all.end(), CompareCandidates);
        for (PlacementCandidate& c : all) {
            c.round = e.round;
            if (!FootprintFitsRadius(c.x, c.y, c.width, c.depth, e.radiusLimit, c.round)
                || !IsConflictFree(c, placed))
                continue;
            c.score = ScoreCandidate(c, placed, e.radiusLimit, CandidateScoreType(SequenceVariantFromId(id)));
            if (!best || c.score > best->score)
                best = &c;
        }
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(result, *best) << "variant " << id;
    }
}

TEST(CandidateChoice, SquareFootprintsAreNeverRotated)
{
    const std::vector<PlacedMold> placed = {Rect(0, 0, 400000, 400000)};
    for (std::int32_t id = 0; id < kSequenceVariantCount; ++id) {
        PlacementCandidate result;
        ASSERT_TRUE(FindBestPlacement(result, PendingOf(300000, 300000, 1000000), placed, 1000000,
                                      SequenceVariantFromId(id)));
        EXPECT_FALSE(result.rotated) << id;
    }
}

TEST(CandidateChoice, SameInputSameResult)
{
    const std::vector<PlacedMold> placed = {Rect(0, 0, 400000, 400000), Circle(450000, 100000, 300000)};
    for (std::int32_t id = 0; id < kSequenceVariantCount; ++id) {
        PlacementCandidate a, b;
        const bool fa = FindBestPlacement(a, PendingOf(350000, 200000, 1000000, false), placed, 1000000,
                                          SequenceVariantFromId(id));
        const bool fb = FindBestPlacement(b, PendingOf(350000, 200000, 1000000, false), placed, 1000000,
                                          SequenceVariantFromId(id));
        EXPECT_EQ(fa, fb);
        EXPECT_EQ(a, b) << id;
    }
}

TEST(CandidateChoice, FourEqualRimPositionsGoToTheSmallestX)
{
    // One square copy at the centre: the rim candidates at 0, 90, 180 and -90 degrees lie equally
    // far out and equally far from it, so they share the best score; the smallest x wins.
    const std::vector<PlacedMold> centre = {Rect(0, 0, 400000, 400000)};
    PlacementCandidate result;
    ASSERT_TRUE(FindBestPlacement(result, PendingOf(200000, 200000, 1000000), centre, 1000000,
                                  SequenceVariant::Tightness));
    EXPECT_EQ(XY(result), std::make_pair(Length{-894987}, Length{0}));
    EXPECT_DOUBLE_EQ(result.score, 1.5 * 894.987);

    // Without the left one the bottom one (smaller y) beats the top and the right ones.
    const std::vector<PlacedMold> withLeftBlocked = {Rect(0, 0, 400000, 400000),
                                                     Rect(-850000, 0, 100000, 100000)};
    ASSERT_TRUE(FindBestPlacement(result, PendingOf(200000, 200000, 1000000), withLeftBlocked, 1000000,
                                  SequenceVariant::Tightness));
    EXPECT_EQ(XY(result), std::make_pair(Length{0}, Length{-894987}));
}

TEST(CandidateChoice, CountedAndUncountedSearchesChooseAlike)
{
    // Without statistics the choice skips sorting, tests a blocking copy first and settles pairs in
    // whole micrometres. Spiders packed at the clearance, a micrometre or two either side of it,
    // with rectangles and circles mixed, must give the same answer as the counted search.
    std::uint32_t state = 2024;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<Length>((state >> 8) % range);
    };
    int found = 0;
    for (int round = 0; round < 120; ++round) {
        const Length clearance = round % 4 == 0 ? 0 : 5000 + next(50) * 1000;
        const Length pitch = 250000 + next(150) * 1000;
        std::vector<PlacedMold> placed;
        const int count = static_cast<int>(next(12));
        for (int k = 0; k < count; ++k) {
            // Neighbours on a lattice whose step is the size plus the clearance, nudged by -2..2 um.
            const Length size = pitch - clearance + next(5) - 2;
            const Length x = (static_cast<Length>(k % 4) - 2) * pitch + next(3) - 1;
            const Length y = (static_cast<Length>(k / 4) - 1) * pitch + next(3) - 1;
            placed.push_back(next(3) == 0 ? Circle(x, y, size)
                                          : Rect(x, y, size, pitch - clearance - next(80000)));
        }
        const bool roundEntry = next(3) == 0;
        const Length length = 150000 + next(300000);
        const PendingMold entry =
            PendingOf(length, roundEntry ? length : 150000 + next(300000), 500000 + next(600000), roundEntry);
        for (std::int32_t id = 0; id < kSequenceVariantCount; ++id) {
            SearchStats stats;
            PlacementCandidate counted, uncounted;
            bool countedFound = false;
            bool uncountedFound = false;
            {
                SolverContextScope scope(&stats, clearance);
                countedFound =
                    FindBestPlacement(counted, entry, placed, entry.radiusLimit, SequenceVariantFromId(id));
            }
            {
                SolverContextScope scope(nullptr, clearance);
                uncountedFound =
                    FindBestPlacement(uncounted, entry, placed, entry.radiusLimit, SequenceVariantFromId(id));
            }
            ASSERT_EQ(countedFound, uncountedFound) << "round " << round << " variant " << id;
            if (countedFound) {
                ASSERT_EQ(counted, uncounted) << "round " << round << " variant " << id;
                ++found;
            }
        }
    }
    EXPECT_GT(found, 500);
}

TEST(CandidateChoice, ARememberedSearchAnswersOnlyTheSameQuestion)
{
    // A spider with one copy: each question differs from the first in one figure the search reads.
    const std::vector<PlacedMold> one{Rect(0, 0, 400000, 400000)};
    const PendingMold box = PendingOf(300000, 200000, 700000);
    struct Question {
        const char* name;
        PendingMold entry;
        Length limit;
        SequenceVariant variant;
        std::vector<PlacedMold> placements;
    };
    const std::vector<Question> questions = {
        {"first", box, 700000, SequenceVariant::Tightness, one},
        {"alike variant", box, 700000, SequenceVariant::Loose, one},
        {"own candidate search", box, 700000, SequenceVariant::GridContact, one},
        {"no room within the limit", box, 400000, SequenceVariant::Tightness, one},
        {"turned footprint", PendingOf(200000, 300000, 700000), 700000, SequenceVariant::Tightness, one},
        {"round", PendingOf(300000, 300000, 700000, true), 700000, SequenceVariant::Tightness, one},
        {"copy moved", box, 700000, SequenceVariant::Tightness, {Rect(100000, 0, 400000, 400000)}},
        {"empty spider", box, 700000, SequenceVariant::Tightness, {}},
    };
    std::vector<std::pair<bool, PlacementCandidate>> plain;
    for (const Question& q : questions) {
        PlacementCandidate found;
        plain.emplace_back(FindBestPlacement(found, q.entry, q.placements, q.limit, q.variant), found);
    }
    ASSERT_FALSE(plain[3].first);
    ASSERT_NE(plain[0].second, plain[2].second);
    SearchMemo memo;
    SearchMemoScope scope(&memo);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < questions.size(); ++i) {
            SCOPED_TRACE(questions[i].name);
            PlacementCandidate found;
            const Question& q = questions[i];
            EXPECT_EQ(FindBestPlacement(found, q.entry, q.placements, q.limit, q.variant), plain[i].first);
            EXPECT_EQ(found, plain[i].second);
        }
    }
}

TEST(CandidateChoice, AStepBudgetEndsAGridWalkPartWayAlikeWithAMemo)
{
    // Four hundred small copies on a lattice: the grid walk of one search takes far more steps than the
    // budget left, so it stops a column past it instead of running to its end. Where it stops
    // depends on the steps left alone: with or without a memo, filled by an uncut search or not.
    std::vector<PlacedMold> placed;
    for (int k = 0; k < 400; ++k)
        placed.push_back(
            Rect((k % 20 - 10) * 47000, (k / 20 - 10) * 53000, 10000 + k % 7 * 3000, 12000 + k % 5 * 4000));
    const PendingMold entry = PendingOf(10000, 10000, 900000);
    struct Outcome {
        bool found = false;
        PlacementCandidate at;
        std::int64_t steps = 0;
        bool operator==(const Outcome&) const = default;
    };
    const auto search = [&](std::int64_t budget) {
        SolverContextScope scope(nullptr, 5000);
        CurrentSolverContext().steps = 0;
        CurrentSolverContext().stepBudget = budget;
        Outcome o;
        o.found = FindBestPlacement(o.at, entry, placed, entry.radiusLimit, SequenceVariant::GridContact);
        o.steps = CurrentSolverContext().steps;
        return o;
    };
    const Outcome whole = search(0);
    ASSERT_TRUE(whole.found);
    ASSERT_GT(whole.steps, 20000);
    const std::int64_t budget = whole.steps / 4;
    const Outcome cut = search(budget);
    EXPECT_TRUE(cut.found);
    EXPECT_GE(cut.steps, budget);
    EXPECT_LT(cut.steps, whole.steps / 2);
    EXPECT_EQ(search(budget), cut);
    EXPECT_EQ(search(whole.steps + 1), whole);  // a budget it does not reach changes nothing

    SearchMemo memo;
    SearchMemoScope memoScope(&memo);
    EXPECT_EQ(search(0), whole);
    EXPECT_EQ(search(budget), cut);  // the whole search's memory does not answer
    EXPECT_EQ(search(budget), cut);
    EXPECT_EQ(search(0), whole);  // nor is the cut one remembered
    EXPECT_EQ(search(whole.steps + 1), whole);
}
