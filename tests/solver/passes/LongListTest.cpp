// On long lists the placement search, the swap pass and the nudge test only the copies near a
// trial and bound the crowding of a trial from the pair's own sums. None of that runs while the
// work is counted, so a counted run is the plain reference: both must agree to the last bit.

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/Candidates.h"
#include "solver/RebalanceNudge.h"
#include "solver/Refinement.h"
#include "solver/SolverGeometry.h"
#include "solver/SwapPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test builds its own LongLists, so its draws start from the same seed and a failure can be
// repeated. All random input of a test comes from that one sequence: adding, dropping or
// reordering a draw changes every list and point drawn after it in the same test.
struct LongLists {
    // The order is relied on: a copy refers to its mold by index, and the packed spider test takes
    // index 2, the 60 mm square, for its ring.
    std::vector<MoldRecord> molds{RectMold("A", 120, 80, 150, 4), RoundMold("R", 100, 120, 3),
                                  RectMold("B", 60, 60, 90, 1), RectMold("C", 200, 50, 100, 6)};
    ArmModel arm = PlainStraightArm(2400 * kMm);
    Length radius = SpiderRadiusOf(arm);
    std::uint32_t state = 4242u;

    // A linear congruential step on unsigned 32-bit state, where overflow simply wraps. The low
    // eight bits are shifted out because they repeat after short periods. The result lies in 0 to
    // bound - 1, so bound must not be 0. From the seed 4242 the state becomes 3779851977, which
    // shifted is 14765046, so a first Next(60) gives 6.
    std::uint32_t Next(std::uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }

    // count copies anywhere within 1100 mm of the centre (or reach), overlapping or not, leaning to
    // one side so that the balance passes have work.
    std::vector<PlacedMold> Scattered(std::uint32_t count, std::uint32_t reach = 1100,
                                      std::span<const MoldRecord> kinds = {})
    {
        // A default argument cannot name the member molds, so an empty span stands for it. The
        // mold indices in the result point into kinds: a caller passing its own kinds must hand
        // the same list to StateOf and to the passes.
        if (kinds.empty())
            kinds = molds;
        std::vector<PlacedMold> list;
        for (std::uint32_t k = 0; k < count; ++k) {
            // Mold, angle and distance are drawn in separate statements because the evaluation
            // order of function arguments is unspecified. Only one draw, the quarter turn, is left
            // inside the call below.
            const auto mold = static_cast<std::int32_t>(Next(static_cast<std::uint32_t>(kinds.size())));
            // The angle is drawn in tenths of a degree: a draw of 900 gives pi / 2.
            const double angle = static_cast<double>(Next(3600)) * std::numbers::pi / 1800.0;
            const double distance = static_cast<double>(Next(reach));
            // The sideways shift scales with the reach: 60 mm at 1100, about 9.3 mm at 170. The
            // leading 60.0 keeps the division in floating point.
            list.push_back(Placed(mold, kinds[static_cast<std::size_t>(mold)],
                                  distance * std::cos(angle) + 60.0 * reach / 1100.0,
                                  distance * std::sin(angle), Next(2) == 1));
        }
        return list;
    }
};

}  // namespace

// The same search runs twice on the same list and entry, once with no statistics and once with a
// SearchStats in the context, which is the only difference between the runs. Two clearances, two
// lists, four molds and four variants make 64 comparisons.
TEST(LongLists, PlacementSearchAgreesWithItsCountedRun)
{
    LongLists f;
    const SequenceVariant variants[] = {SequenceVariant::Tightness, SequenceVariant::CompactTightness,
                                        SequenceVariant::GridContact, SequenceVariant::EdgeSeed};
    // Lengths are in micrometres, so the second clearance is 25 mm.
    for (const Length clearance : {Length{0}, Length{25000}}) {
        for (int round = 0; round < 2; ++round) {
            // Gives 70 to 129 copies. The first draw of a fresh fixture is 6, so the first list
            // holds 76.
            const std::vector<PlacedMold> list = f.Scattered(70 + f.Next(60));
            for (std::size_t m = 0; m < f.molds.size(); ++m) {
                const PendingMold entry =
                    MakePendingMold(static_cast<std::int32_t>(m), f.molds, f.arm, f.radius);
                for (const SequenceVariant variant : variants) {
                    SCOPED_TRACE("clearance " + std::to_string(clearance) + " round " + std::to_string(round)
                                 + " mold " + std::to_string(m) + " variant "
                                 + std::to_string(SequenceVariantId(variant)));
                    PlacementCandidate plain;
                    PlacementCandidate counted;
                    bool foundPlain = false;
                    bool foundCounted = false;
                    {
                        // Each run has its own block, so its context scope ends before the next
                        // one opens.
                        const SolverContextScope scope(nullptr, clearance);
                        foundPlain = FindBestPlacement(plain, entry, list, entry.radiusLimit, variant);
                    }
                    {
                        // Declared before the scope that holds its address, so it is destroyed
                        // after that scope.
                        SearchStats stats;
                        const SolverContextScope scope(&stats, clearance);
                        foundCounted = FindBestPlacement(counted, entry, list, entry.radiusLimit, variant);
                    }
                    // The two candidates are compared only if a place was found. This assertion
                    // comes first, so that a run that found nothing is not compared with one that
                    // did.
                    ASSERT_EQ(foundPlain, foundCounted);
                    if (foundPlain) {
                        EXPECT_EQ(plain, counted);
                    }
                }
            }
        }
    }
}

// A spider filled copy after copy by the search itself: touching copies, free pockets and a
// wide empty rim, where the grid family's walk skips runs it can bound. At every step the walked
// grid must choose what the listed one chooses.
TEST(LongLists, PackedSpiderGrowsAlikeWithListedAndWalkedGrids)
{
    // The fixture is shared by all rows, so each row continues the draw sequence and sees its own
    // order of molds.
    LongLists f;
    struct Row {
        SequenceVariant variant;
        Length clearance;
        bool ring;  // starts from a ring of copies around an empty centre, where no copy touches the best
    };
    const Row rows[] = {
        {SequenceVariant::CompactTightness, 0, false}, {SequenceVariant::GridContact, 5000, false},
        {SequenceVariant::EdgeSeed, 0, false},         {SequenceVariant::CompactTightness, 40000, false},
        {SequenceVariant::CompactTightness, 0, true},  {SequenceVariant::GridContact, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE("variant " + std::to_string(SequenceVariantId(row.variant)) + " clearance "
                     + std::to_string(row.clearance) + (row.ring ? " ring" : ""));
        std::vector<PlacedMold> list;
        // The ring flag sits in the loop condition, so the other rows start with an empty list.
        // The 24 copies stand 15 degrees apart at 650 mm, which puts neighbouring centres about
        // 170 mm apart. A 60 mm square has a diagonal of about 85 mm, so the ring's copies do not
        // overlap.
        for (int k = 0; row.ring && k < 24; ++k) {
            const double angle = k * std::numbers::pi / 12.0;
            list.push_back(Placed(2, f.molds[2], 650.0 * std::cos(angle), 650.0 * std::sin(angle)));
        }
        // Both searches see the same list at each step, and the list grows only after they agreed.
        // The first step that differs therefore ends the test before the difference can spread
        // into later lists.
        for (int step = 0; step < 90; ++step) {
            const auto m = static_cast<std::int32_t>(f.Next(static_cast<std::uint32_t>(f.molds.size())));
            const PendingMold entry = MakePendingMold(m, f.molds, f.arm, f.radius);
            PlacementCandidate plain;
            PlacementCandidate counted;
            bool foundPlain = false;
            bool foundCounted = false;
            {
                const SolverContextScope scope(nullptr, row.clearance);
                foundPlain = FindBestPlacement(plain, entry, list, entry.radiusLimit, row.variant);
            }
            {
                SearchStats stats;
                const SolverContextScope scope(&stats, row.clearance);
                foundCounted = FindBestPlacement(counted, entry, list, entry.radiusLimit, row.variant);
            }
            ASSERT_EQ(foundPlain, foundCounted) << "step " << step;
            // A mold without room is skipped and the next draw tried, since a smaller one may
            // still fit. That is why 90 steps are allowed for a list that must reach 64 copies.
            if (!foundPlain)
                continue;
            ASSERT_EQ(plain, counted) << "step " << step;
            // The box is taken from the candidate, not rebuilt from the mold, so the next search
            // sees exactly the footprint this one chose. Either candidate would do here, as they
            // are equal.
            list.push_back(
                PlacedMold{m, plain.x, plain.y, plain.width, plain.depth, plain.rotated, plain.round});
        }
        EXPECT_GE(list.size(), 64u);  // long enough for the cells
    }
}

// Runs the swap pass and three nudge calls on pairs of scattered spiders, plain and counted, and
// compares both resulting spiders of each pair.
TEST(LongLists, PairPassesAgreeWithTheirCountedRuns)
{
    LongLists f;
    // Counts the passes that had an effect. Two runs that both leave the spiders alone would agree
    // without testing anything, so at least 3 of the 6 possible changes are required at the end.
    int changed = 0;
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        // Pairs 0 and 2 run at 20 mm clearance, pair 1 at none.
        const Length clearance = pair % 2 == 0 ? Length{20000} : Length{0};
        const SpiderState upper = StateOf(f.Scattered(90 + f.Next(40)), f.molds, 2);
        const SpiderState lower = StateOf(f.Scattered(64 + f.Next(40)), f.molds);
        // Works on copies, so every run starts from the same upper and lower spider whatever an
        // earlier pass did. The context scope lives until the lambda returns and so covers the
        // whole pass.
        const auto run = [&](bool counted, auto pass) {
            SpiderState u = upper;
            SpiderState l = lower;
            SearchStats stats;
            const SolverContextScope scope(counted ? &stats : nullptr, clearance);
            pass(u, l);
            return std::pair{u, l};
        };
        const auto swap = [&](SpiderState& u, SpiderState& l) {
            SwapImproveDual(u, l, f.molds, f.arm, f.radius);
        };
        const auto nudges = [&](SpiderState& u, SpiderState& l) {
            // The memory carries over between the three calls but is new for each run. Sharing it
            // between the plain and the counted run would give the second one a different start.
            NudgeMemory memory;
            for (int call = 0; call < 3; ++call)
                RebalanceNudge(u, l, f.molds, f.arm, f.radius, memory);
        };
        const auto swapped = run(false, swap);
        EXPECT_EQ(swapped, run(true, swap));
        const auto nudged = run(false, nudges);
        EXPECT_EQ(nudged, run(true, nudges));
        changed += swapped.first != upper ? 1 : 0;
        changed += nudged.first != upper || nudged.second != lower ? 1 : 0;
    }
    EXPECT_GE(changed, 3);  // the passes did change the pairs
}

TEST(LongLists, NudgeOnSmallCrowdedCopiesAgreesWithItsCountedRun)
{
    // Copies of 10-16 mm crowd each other up to 60 mm apart, several cells out: the nudge sums a
    // trial's terms from the rings of cells within that reach only.
    LongLists f;
    // These molds replace the fixture's own, so the same list has to go to Scattered, StateOf and
    // RebalanceNudge. The indices in the placed copies would otherwise name other molds.
    const std::vector<MoldRecord> small{RectMold("P", 12, 8, 5, 0.5), RoundMold("D", 10, 5, 0.3),
                                        RectMold("Q", 16, 10, 6, 0.8)};
    const ArmModel arm = PlainStraightArm(400 * kMm);
    const Length radius = SpiderRadiusOf(arm);
    int changed = 0;
    for (const Length clearance : {Length{0}, Length{30000}}) {
        SCOPED_TRACE("clearance " + std::to_string(clearance));
        // Copies fall within 170 mm of the shifted centre, so 130 copies of 10 to 16 mm lie close
        // together and many overlap.
        const SpiderState upper = StateOf(f.Scattered(130, 170, small), small);
        const SpiderState lower = StateOf(f.Scattered(125, 170, small), small);
        const auto run = [&](bool counted) {
            SpiderState u = upper;
            SpiderState l = lower;
            SearchStats stats;
            const SolverContextScope scope(counted ? &stats : nullptr, clearance);
            NudgeMemory memory;
            for (int call = 0; call < 4; ++call)
                RebalanceNudge(u, l, small, arm, radius, memory);
            return std::pair{u, l};
        };
        const auto nudged = run(false);
        EXPECT_EQ(nudged, run(true));
        changed += nudged.first != upper || nudged.second != lower ? 1 : 0;
    }
    // Both clearances must have moved something, or one of the comparisons would have been between
    // two untouched pairs.
    EXPECT_EQ(changed, 2);
}

// Checks the cell index against cell numbers worked out here independently. Ring r is the square
// frame of cells whose larger column or row offset from the point's own cell is r.
TEST(LongLists, CellVisitsHoldTheCopiesOfTheirCells)
{
    LongLists f;
    const std::vector<PlacedMold> list = f.Scattered(300, 400);
    // Divides rounding down, also for negative coordinates. With 15000 cells, -1 and -15000 give
    // -1, and -15001 gives -2. Plain integer division would put -1 into cell 0 together with the
    // positive side, and the expected rings near the axes would be wrong.
    const auto cellOf = [](Length v, Length cell) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); };
    for (const Length asked : {Length{1}, 15 * kMm, 40 * kMm, 333 * kMm}) {
        const CellIndex cells(list, asked);
        ASSERT_TRUE(cells.Usable());
        // The index may use coarser cells than asked, so the expected rings are computed from the
        // size it reports.
        const Length cell = cells.Cell();
        for (int k = 0; k < 40; ++k) {
            const double angle = static_cast<double>(f.Next(3600)) * std::numbers::pi / 1800.0;
            // The first 30 points lie among the copies or close by. The last 10 may be up to 4 m
            // out, where many of the visited rings hold no cell of the list.
            const double distance = static_cast<double>(f.Next(k < 30 ? 450 : 4000));
            const Length x = std::llround(1000.0 * distance * std::cos(angle));
            const Length y = std::llround(1000.0 * distance * std::sin(angle));
            // Covers the point's own cell, the block of nine, frames with the middle left out, a
            // single frame and wider ones.
            for (const auto& [from, to] :
                 {std::pair<Length, Length>{0, 0}, {0, 1}, {1, 3}, {2, 2}, {2, 6}, {4, 9}}) {
                SCOPED_TRACE("cell " + std::to_string(cell) + " at " + std::to_string(x) + ", "
                             + std::to_string(y) + " rings " + std::to_string(from) + "-"
                             + std::to_string(to));
                // Counting visits, not just marking them, also catches a copy that is reported
                // twice.
                std::vector<int> visits(list.size(), 0);
                ASSERT_TRUE(cells.ForEachInRings(x, y, from, to, [&](std::size_t j) { ++visits[j]; }));
                for (std::size_t j = 0; j < list.size(); ++j) {
                    // A copy two columns and one row away is in ring 2: it is due once in ranges
                    // 1-3, 2-2 and 2-6 and not at all in 0-0, 0-1 or 4-9.
                    const Length ring = std::max(std::abs(cellOf(list[j].x, cell) - cellOf(x, cell)),
                                                 std::abs(cellOf(list[j].y, cell) - cellOf(y, cell)));
                    ASSERT_EQ(visits[j], ring >= from && ring <= to ? 1 : 0) << "copy " << j;
                }
            }
            // A near visit stopped early lists the start of the whole one and counts its steps.
            std::vector<std::size_t> whole;
            // The step counter keeps running across calls, so the cost of one visit is the
            // difference between two readings.
            std::int64_t before = t_placementSteps;
            ASSERT_TRUE(cells.ForEachNear(x, y, [&](std::size_t j) { whole.push_back(j); }));
            const std::int64_t wholeSteps = t_placementSteps - before;
            // The callback asks to stop once it holds more than stopAt copies. With ten copies
            // near, the three values give 1, 6 and 10 entries; the last never stops early. With
            // none near, all three give 0, which is why the expected size takes the minimum.
            for (const std::size_t stopAt : {std::size_t{0}, whole.size() / 2, whole.size()}) {
                std::vector<std::size_t> part;
                before = t_placementSteps;
                ASSERT_TRUE(cells.ForEachNearUntil(x, y, [&](std::size_t j) {
                    part.push_back(j);
                    return part.size() > stopAt;
                }));
                EXPECT_EQ(t_placementSteps - before, wholeSteps);
                const std::size_t expected = std::min(stopAt + 1, whole.size());
                ASSERT_EQ(part.size(), expected);
                EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
            }
        }
    }
    // Every crowding term is 0 for boxes a copy's reach apart on an axis, and not just beyond it.
    int tight = 0;
    for (const double side : {2.0, 10.0, 200.0, 333.0, 420.0, 777.0, 900.0}) {
        for (const double other : {5.0, 60.0, 500.0, 1200.0}) {
            const PlacedMold a = Placed(0, RectMold("A", side, side * 0.8 + 1.0, 10, 1), 0.0, 0.0, false);
            // The reach is taken from the target copy alone and has to hold for every partner size
            // and shape tried below.
            const Length reach = CrowdingReachOf(a);
            for (const bool round : {false, true}) {
                PlacedMold b =
                    Placed(1, round ? RoundMold("B", other, 10, 1) : RectMold("B", other, other, 10, 1), 0.0,
                           0.0, false);
                for (const Length gap : {reach - 3, reach - 1, reach, reach + 1}) {
                    // The half widths are added rounding up, so an odd sum cannot leave the real
                    // gap short of the one asked for.
                    b.x = (a.width + b.width + 1) / 2 + gap;
                    // Shifts the partner by up to 20 mm along y, so the zero beyond the reach has
                    // to come from the x gap alone.
                    b.y = static_cast<Length>(f.Next(40000)) - 20000;
                    if (gap >= reach)
                        EXPECT_EQ(CrowdingTerm(a, b), 0.0) << side << " " << other << " " << gap;
                    else
                        tight += CrowdingTerm(a, b) > 0.0 ? 1 : 0;
                }
            }
        }
    }
    // Of the 112 trials just inside the reach, more than 20 must still have a term above 0. A
    // reach set far too large would pass the zero checks but fail here.
    EXPECT_GT(tight, 20);  // the reach is the target's own, not a far bound
}

TEST(LongLists, NearestDistanceByCellsIsTheSweeps)
{
    LongLists f;
    const std::vector<PlacedMold> list = f.Scattered(150);
    std::vector<PlacedMold> stacked(80, list[0]);  // every copy on one centre but one
    // The moved copy is one micrometre from all the others, while those still share a centre: the
    // smallest non-zero distance is checked next to zero.
    stacked[7].x += 1;
    // Cells of a micrometre would be too many for the list and are made coarser; of 5 m they hold it
    // in one, a single ring. The others find the nearest copy some rings out, or from far off the
    // grid; cells of 20 mm are many more than the copies (small copies far apart) and kept as asked.
    const Length cellSizes[] = {1, 2 * kMm, 20 * kMm, 60 * kMm, 333 * kMm, 5000 * kMm};
    const CellIndex coarser(list, 1);
    EXPECT_TRUE(coarser.Usable());
    EXPECT_GT(coarser.Cell(), 1);
    EXPECT_TRUE(CellIndex(list, 20 * kMm).Usable());
    EXPECT_EQ(CellIndex(list, 20 * kMm).Cell(), 20 * kMm);
    // The cast gives both pointers one type, which the braced list needs in order to be deduced.
    for (const std::vector<PlacedMold>* copies :
         {&list, static_cast<const std::vector<PlacedMold>*>(&stacked)}) {
        for (const Length cell : cellSizes) {
            const CellIndex cells(*copies, cell);
            SCOPED_TRACE("cell " + std::to_string(cell) + " usable " + std::to_string(cells.Usable()));
            for (std::size_t i = 0; i < copies->size(); ++i) {
                const auto index = static_cast<std::int32_t>(i);
                const PlacedMold& at = (*copies)[i];
                // The call without cells is the reference. Equality is exact, so the cells may
                // change how the neighbour is found but not one bit of the distance.
                EXPECT_EQ(NearestNeighbourDistance(*copies, index, at, &cells),
                          NearestNeighbourDistance(*copies, index, at));
            }
            // Distances are in millimetres, so the last value becomes about 1e14 micrometres, far
            // from any cell that holds a copy.
            for (const double far : {0.0, 900.0, 3000.0, 1e6, 1e11}) {
                for (int k = 0; k < 12; ++k) {
                    const double angle = static_cast<double>(f.Next(3600)) * std::numbers::pi / 1800.0;
                    const double distance = far + static_cast<double>(f.Next(1300));
                    PlacementCandidate point;
                    point.x = std::llround(1000.0 * distance * std::cos(angle));
                    point.y = std::llround(1000.0 * distance * std::sin(angle));
                    SCOPED_TRACE("point " + std::to_string(point.x) + ", " + std::to_string(point.y));
                    EXPECT_EQ(NearestNeighbourDistance(*copies, point, &cells),
                              NearestNeighbourDistance(*copies, point));
                    // Measures copy 3 at a place the list does not have it, as for a trial move:
                    // the index still names the old entry while the position is new.
                    PlacedMold moved = (*copies)[3];
                    moved.x = point.x;
                    moved.y = point.y;
                    EXPECT_EQ(NearestNeighbourDistance(*copies, 3, moved, &cells),
                              NearestNeighbourDistance(*copies, 3, moved));
                }
            }
        }
    }
    const std::vector<PlacedMold> one(list.begin(), list.begin() + 1);
    const CellIndex alone(one, 60 * kMm);
    // A copy without neighbours has distance 0.0, not some large value.
    EXPECT_EQ(NearestNeighbourDistance(one, 0, one[0], &alone), 0.0);
}

// Runs each refinement pass plain and counted. All three start from the same scattered list, not
// from each other's result, so a difference points to one pass.
TEST(LongLists, RefinementPassesAgreeWithTheirCountedRuns)
{
    LongLists f;
    using Pass = void (*)(std::vector<PlacedMold>&, std::span<const MoldRecord>, const ArmModel&, Length,
                          std::span<const std::int32_t>);
    // The passes share one signature, so a table of function pointers can drive them all; the name
    // only labels a failure.
    const std::pair<const char*, Pass> passes[] = {
        {"spread", &RefineAngularSpread}, {"balance", &RefineBalance}, {"spacing", &RefineSpacing}};
    for (const Length clearance : {Length{0}, Length{20000}}) {
        const std::vector<PlacedMold> start = f.Scattered(80 + f.Next(40));
        for (const auto& [name, pass] : passes) {
            SCOPED_TRACE(std::string(name) + " clearance " + std::to_string(clearance));
            const auto run = [&](bool counted) {
                std::vector<PlacedMold> list = start;
                SearchStats stats;
                const SolverContextScope scope(counted ? &stats : nullptr, clearance);
                pass(list, f.molds, f.arm, f.radius, {});
                return list;
            };
            const std::vector<PlacedMold> plain = run(false);
            // Guards against a comparison between two lists that no pass touched.
            EXPECT_NE(plain, start);  // the pass did move copies
            EXPECT_EQ(plain, run(true));
        }
    }
}
