/*
 * Tests the refinement passes, the compaction of one spider or a pair, and the nudge that
 * rebalances a pair. Most tests run a fast or remembering path beside a plain one from equal
 * starting states and demand exactly equal placements, since a single different choice would send
 * later steps another way. Clearance, statistics and memo reach the solver through scope objects
 * that apply to the current thread, so a scope has to stand before a pair is filled or compacted,
 * and a second thread sets up its own. Several tests also count moves or conflicts, so that they
 * cannot pass on fixtures where nothing happens.
 */
#include "solver/Refinement.h"

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/FillPasses.h"
#include "solver/RebalanceNudge.h"
#include "solver/SearchMemo.h"
#include "../SolverTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Asks the memo directly whether it holds an outcome for exactly these figures and this list. The
// outcome itself is thrown away.
template <class Figures>
bool Remembers(const ListMemo<Figures, std::vector<PlacedMold>>& memo, const Figures& figures,
               std::span<const PlacedMold> list)
{
    std::vector<PlacedMold> outcome;
    return memo.Find(figures, list, outcome);
}

using RefinePass = void (*)(std::vector<PlacedMold>&, std::span<const MoldRecord>, const ArmModel&, Length);

// Lambdas without captures convert to plain function pointers, which gives the three passes one
// common type to loop over.
const RefinePass kPasses[] = {[](std::vector<PlacedMold>& l, std::span<const MoldRecord> m, const ArmModel& a,
                                 Length r) { RefineAngularSpread(l, m, a, r); },
                              [](std::vector<PlacedMold>& l, std::span<const MoldRecord> m, const ArmModel& a,
                                 Length r) { RefineBalance(l, m, a, r); },
                              [](std::vector<PlacedMold>& l, std::span<const MoldRecord> m, const ArmModel& a,
                                 Length r) { RefineSpacing(l, m, a, r); }};

// Fills an empty pair with the requested copies, fill pass after fill pass, at the running clearance.
void FillPair(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
              std::span<const std::int32_t> quantities, const ArmModel& arm,
              SequenceVariant variant = SequenceVariant::Tightness)
{
    std::vector<PendingMold> pending = CompletedPending(molds, quantities, arm);
    // Each call places what it can and the loop ends when one returns false, so upper and lower
    // hold the finished fill afterwards. The clearance is not a parameter: a caller that wants one
    // must have its scope open.
    while (FillPassDual(upper, lower, pending, molds, arm, SpiderRadiusOf(arm), variant)) {}
}

// For tests that need the figure alone; the centre of weight is dropped.
double Imbalance(std::span<const PlacedMold> list, std::span<const MoldRecord> molds)
{
    double cx = 0.0;
    double cy = 0.0;
    return WeightedCentroid(list, molds, cx, cy);
}

// Covers both early returns: fewer than two copies, and a spider radius of zero.
TEST(RefinementPasses, TooFewCopiesOrNoSpiderChangeNothing)
{
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 50)};
    const ArmModel arm = StraightArm();
    for (const RefinePass pass : kPasses) {
        std::vector<PlacedMold> none;
        pass(none, molds, arm, SpiderRadiusOf(arm));
        EXPECT_TRUE(none.empty());
        // The single copy sits 300 mm off the axis, so a pass that skipped the check on the count
        // would have an imbalance to work on.
        std::vector<PlacedMold> one{Placed(0, molds[0], 300, 0)};
        pass(one, molds, arm, SpiderRadiusOf(arm));
        EXPECT_EQ(one[0], Placed(0, molds[0], 300, 0));
        const std::vector<PlacedMold> twoBefore{Placed(0, molds[0], 300, 0), Placed(0, molds[0], 0, 400)};
        std::vector<PlacedMold> two = twoBefore;
        // Two copies are enough for a pass to act, so here it is the zero radius alone that must
        // stop it.
        pass(two, molds, arm, 0);
        EXPECT_EQ(two, twoBefore);
    }
}

TEST(MaxRadialDistanceAlong, EqualsTheBisectionEverywhere)
{
    // The worked values first, then a sweep of angles, footprints and radii, including footprints
    // that do not fit at all and radii of a few micrometres.
    const double deg = std::numbers::pi / 180.0;
    // The function under test takes the direction as cosine and sine, the bisection takes the
    // angle. Deriving both from one angle here keeps the two calls comparable.
    const auto along = [](double angle, Length w, Length d, Length r, bool round) {
        return MaxRadialDistanceAlong(std::cos(angle), std::sin(angle), w, d, r, round);
    };
    // Along the axis a circle of 200 mm diameter in a radius of 1000 mm reaches 1000 - 100 = 900
    // mm exactly.
    EXPECT_EQ(along(0.0, 200000, 200000, 1000000, true), 900000);
    // At 900000 and 30 degrees the centre rounds to (779423, 450000), a fraction of a micrometre
    // beyond 900 mm, so the farthest whole distance that fits is one less.
    EXPECT_EQ(along(30 * deg, 200000, 200000, 1000000, true), 899999);
    // On the diagonal a corner of the square points straight outward: 1000000 - 141421.36 =
    // 858578.64, cut to whole micrometres.
    EXPECT_EQ(along(45 * deg, 200000, 200000, 1000000, false), 858578);
    // Along the axis the two outer corners lie 100 mm to the side, so the reach is sqrt(1000² -
    // 100²) - 100 = 894.987 mm.
    EXPECT_EQ(along(0.0, 200000, 200000, 1000000, false), 894987);

    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (int i = 0; i < 4000; ++i) {
        // Angles run from -360 up to just under 360 degrees in thousandths, so negative ones and
        // those beyond a half turn are covered too.
        const double angle = static_cast<double>(next(720000)) / 1000.0 * deg - 360.0 * deg;
        const bool round = next(3) == 0;
        const Length w = 1 + static_cast<Length>(next(2000000));
        const Length d = round ? w : 1 + static_cast<Length>(next(2000000));
        // Each fiftieth radius is 0 to 9 micrometres, where rounding is as large as the result,
        // and the others stay below 3 m. Footprint sides go up to 2 m, so many of them cannot fit.
        const Length r = i % 50 == 0 ? static_cast<Length>(next(10)) : static_cast<Length>(next(3000000));
        ASSERT_EQ(along(angle, w, d, r, round), MaxRadialDistance(angle, w, d, r, round))
            << angle << " " << w << " " << d << " " << r << " " << round;
    }
}

TEST(IsMovedPlacementValid, AgreesWithTheCountedTestAtTheClearanceBoundary)
{
    // Pairs of every shape combination set at the clearance, a micrometre or two either side,
    // and at half micrometres through odd sizes, along the axes and diagonals; at plant sizes and
    // at sizes whose squares no longer fit in 64 bits.
    const Length clearances[] = {0, 20000, 35001};
    // The odd sizes give half extents that end in half a micrometre, which halving in whole
    // numbers would lose.
    const PlacedMold shapes[] = {
        {0, 0, 0, 400000, 300000, false, false},
        {0, 0, 0, 300001, 250001, true, false},
        {0, 0, 0, 350000, 350000, false, true},
        {0, 0, 0, 200001, 200001, false, true},
    };
    int checked = 0;
    int conflicts = 0;
    // At the larger scale a side of 400000 becomes about 8.0e9, and its square of 6.4e19 exceeds
    // the signed 64-bit range of about 9.2e18.
    for (const Length scale : {Length{1}, Length{20011}}) {
        for (const Length clearance : clearances) {
            SolverContextScope scope(nullptr, clearance * scale);
            for (const PlacedMold& shapeA : shapes) {
                for (const PlacedMold& shapeB : shapes) {
                    PlacedMold a = shapeA;  // scaled once per pair
                    PlacedMold b = shapeB;
                    // The extra micrometre changes the parity of one side of each footprint at the
                    // large scale: 400000 x 20011 is even, and one more makes it odd.
                    a.width = a.width * scale + (scale > 1 ? 1 : 0);
                    a.depth *= scale;
                    b.width *= scale;
                    b.depth = b.depth * scale + (scale > 1 ? 1 : 0);
                    for (const double angle : {0.0, 0.5, 0.7853981633974483, 1.2, 1.5707963267948966, 2.5}) {
                        // Centre distance at which the pair just keeps the clearance along this angle.
                        PlacedMold probe = b;
                        Length lo = 0;
                        Length hi = 5000000 * scale;
                        // Finds the smallest distance without a conflict. It relies on conflicts
                        // ending once and for all as the distance grows, and on the upper bound of
                        // 5 m times the scale being free of conflict.
                        while (lo < hi) {
                            const Length mid = (lo + hi) / 2;
                            probe.x = std::llround(std::cos(angle) * static_cast<double>(mid));
                            probe.y = std::llround(std::sin(angle) * static_cast<double>(mid));
                            if (FootprintsConflict(a, probe))
                                lo = mid + 1;
                            else
                                hi = mid;
                        }
                        for (Length offset = -3; offset <= 3; ++offset) {
                            const double d = static_cast<double>(lo + offset);
                            probe.x = std::llround(std::cos(angle) * d);
                            probe.y = std::llround(std::sin(angle) * d);
                            // Both copies lie at the origin in the list, and index 1 marks b as
                            // the one being moved, so its old place must not count against the
                            // probe. The limit of 10 m times the scale lies far outside, which
                            // leaves the conflict with a to decide.
                            const std::vector<PlacedMold> list{a, b};
                            const bool expected = IsCandidateValid(probe, list, 10000000 * scale, 1);
                            EXPECT_EQ(IsMovedPlacementValid(probe, list, 10000000 * scale, 1), expected)
                                << scale << " " << clearance << " " << angle << " " << offset;
                            ++checked;
                            conflicts += !expected;
                        }
                    }
                }
            }
        }
    }
    // Three of the seven offsets lie below the boundary found, so a little under half of the
    // checks should be conflicts. The bounds catch a search that ended far from the boundary,
    // where all answers would be alike.
    EXPECT_GT(conflicts, checked / 4);
    EXPECT_LT(conflicts, checked * 3 / 4);
}

TEST(RefineBalance, LeavesACentredOrWeightlessSpiderAlone)
{
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 50), RectMold("Z", 400, 300, 300, 0)};
    const ArmModel arm = StraightArm();
    // Centre of weight 3 mm from the axis.
    const std::vector<PlacedMold> centred{Placed(0, molds[0], 503, 0), Placed(0, molds[0], -497, 0)};
    std::vector<PlacedMold> list = centred;
    RefineBalance(list, molds, arm, SpiderRadiusOf(arm));
    EXPECT_EQ(list, centred);

    // Both copies stand on the same side, so only their zero weight keeps the pass from seeing an
    // imbalance.
    const std::vector<PlacedMold> weightless{Placed(1, molds[1], 500, 0), Placed(1, molds[1], 500, 400)};
    list = weightless;
    RefineBalance(list, molds, arm, SpiderRadiusOf(arm));
    EXPECT_EQ(list, weightless);
}

TEST(RefineBalance, MovesTheCentreOfWeightTowardTheAxis)
{
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 80), RectMold("B", 300, 300, 300, 20)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    SolverContextScope scope(nullptr, 20 * kMm);
    // The heavy copy and one light copy share a side. The centre of weight starts at x = (80 x 500
    // + 20 x 450) / 120 = 408 mm and y = 20 x 400 / 120 = 67 mm, which leaves much to gain.
    std::vector<PlacedMold> list{Placed(0, molds[0], 500, 0), Placed(1, molds[1], 450, 400),
                                 Placed(1, molds[1], 0, 0)};
    const double before = Imbalance(list, molds);
    RefineBalance(list, molds, arm, radius);
    // More than 0.5 is the least gain for which the balance rule accepts a move.
    EXPECT_LT(Imbalance(list, molds), before - 0.5);
    // The check takes the clearance as an argument, so it has to repeat the value given to the
    // scope above.
    EXPECT_TRUE(CheckSpiderPlacementsValid(list, molds, arm, radius, 20 * kMm));
}

TEST(CompactSpider, MovesPinnedCopiesButNeverACopyWithoutARadiusLimit)
{
    // Tall is too high for the envelope (no radius limit): it stays; the pinned others move.
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 80), RectMold("Tall", 300, 300, 900, 5)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    // Confirms the fixture first: a negative limit is what marks the tall mold as having no radius
    // it could stand at.
    ASSERT_LT(MoldRadiusLimitUm(molds[1], arm, radius), 0);
    // The last argument pins all three copies, so any move seen below was made in spite of a pin.
    SpiderState spider = StateOf(
        {Placed(0, molds[0], 300, 0), Placed(0, molds[0], 300, 400), Placed(1, molds[1], -600, 0)}, molds, 3);
    const SpiderState before = spider;
    CompactSpider(spider, molds, arm, radius);
    EXPECT_EQ(spider.placements[2], before.placements[2]);
    EXPECT_NE(spider.placements[0], before.placements[0]);
    // Compaction changes positions only. Copies keep their index, mold, width and rotation, and
    // the pinned count still refers to the same leading copies.
    EXPECT_EQ(spider.pinnedCount, 3);
    EXPECT_EQ(spider.totalWeightKg, before.totalWeightKg);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spider.placements[i].moldIndex, before.placements[i].moldIndex);
        EXPECT_EQ(spider.placements[i].width, before.placements[i].width);
        EXPECT_EQ(spider.placements[i].rotated, before.placements[i].rotated);
    }

    // A copy fixed at its position by a manual move is held there; the other pinned copy still moves.
    SpiderState held = before;
    // Fixing works by index and is separate from the pinned count, which is still 3 here.
    held.fixedIndices = {0};
    CompactSpider(held, molds, arm, radius);
    EXPECT_EQ(held.placements[0], before.placements[0]);
    EXPECT_NE(held.placements[1], before.placements[1]);
}

TEST(CompactSpider, RemembersOnlyTheVeryListItCompacted)
{
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 80), RectMold("B", 300, 300, 300, 40)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    const SpiderState start = StateOf(
        {Placed(0, molds[0], 300, 0), Placed(1, molds[1], 300, 400), Placed(1, molds[1], -500, 0)}, molds);
    // Compacted before a memo is in place, so its result serves as the yardstick for both memo
    // runs.
    SpiderState plain = start;
    CompactSpider(plain, molds, arm, radius);
    // If compaction left the list as it was, a memo returning its input would go unnoticed.
    ASSERT_NE(plain.placements, start.placements);

    SearchMemo memo;
    {
        SearchMemoScope scope(&memo);
        SpiderState first = start;
        CompactSpider(first, molds, arm, radius);
        EXPECT_EQ(first, plain);
        // Starts from the same list as the first run, so the outcome can now come from the memo
        // and must equal the freshly computed one.
        SpiderState again = start;
        CompactSpider(again, molds, arm, radius);
        EXPECT_EQ(again, plain);
    }
    ASSERT_TRUE(Remembers(memo.compacted, {}, start.placements));
    // One field apart in any copy is another list.
    std::vector<std::vector<PlacedMold>> others(6, start.placements);
    // Each variant changes a single field of the second copy, by one micrometre for the lengths. A
    // comparison that ignored one of these fields would return the outcome of a different list.
    others[0][1].moldIndex = 0;
    others[1][1].x += 1;
    others[2][1].y -= 1;
    others[3][1].depth += 1;
    others[4][1].rotated = true;
    others[5][1].round = true;
    for (const std::vector<PlacedMold>& other : others)
        EXPECT_FALSE(Remembers(memo.compacted, {}, other));
    // The scope is over: nothing more is remembered.
    SpiderState after = StateOf({Placed(0, molds[0], 0, 300), Placed(1, molds[1], 400, -300)}, molds);
    CompactSpider(after, molds, arm, radius);
    // The starting list is built a second time because the compaction has overwritten the
    // placements in after, and the memo is keyed by the list before compaction.
    EXPECT_FALSE(
        Remembers(memo.compacted, {},
                  StateOf({Placed(0, molds[0], 0, 300), Placed(1, molds[1], 400, -300)}, molds).placements));
}

// A filled pair on a straight arm and what compacting it without a memo gives, at the clearance of
// the thread's context.
struct FilledPair {
    std::vector<MoldRecord> molds{RectMold("Tank", 600, 400, 300, 45), RoundMold("Drum", 500, 600, 60),
                                  RectMold("Cube", 300, 300, 200, 15)};
    ArmModel arm = PlainStraightArm(2400 * kMm);
    // Members are initialised in the order they are declared, so arm has to stay above radius. The
    // structured bindings in the tests depend on the same order.
    Length radius = SpiderRadiusOf(arm);
    SpiderState upper;
    SpiderState lower;
    SpiderState plainU;
    SpiderState plainL;

    // The fill and the plain compaction run during construction, so the clearance scope must
    // already be open and no memo scope may be.
    FilledPair()
    {
        FillPair(upper, lower, molds, std::vector<std::int32_t>{4, 4, 6}, arm);
        plainU = upper;
        plainL = lower;
        CompactSpiderPair(plainU, plainL, molds, arm, radius);
    }
};

TEST(CompactSpiderPair, RemembersThePairWithItsSplitAndPinnedCounts)
{
    SolverContextScope scope(nullptr, 30000);
    const FilledPair pair;
    // The names bind by position and must cover all members of FilledPair, so a new or reordered
    // member there has to be followed here.
    const auto& [molds, arm, radius, upper, lower, plainU, plainL] = pair;
    // The compaction must really move something, or returning the input unchanged would pass as a
    // correct outcome.
    ASSERT_NE(plainU.placements, upper.placements);

    SearchMemo memo;
    SearchMemoScope memoScope(&memo);
    for (int round = 0; round < 2; ++round) {  // worked out, then taken from the memo
        SpiderState u = upper;
        SpiderState l = lower;
        CompactSpiderPair(u, l, molds, arm, radius);
        EXPECT_EQ(u, plainU);
        EXPECT_EQ(l, plainL);
    }
    // The memo keeps a pair as one list, the upper copies followed by the lower ones.
    std::vector<PlacedMold> joined = upper.placements;
    joined.insert(joined.end(), lower.placements.begin(), lower.placements.end());
    // The joined list does not show where the upper spider ends: three copies and four join to the
    // same list as four and three. The split is therefore part of the key, as are the two pinned
    // counts.
    const auto upperCount = static_cast<std::int64_t>(upper.placements.size());
    EXPECT_TRUE(Remembers(memo.compactedPairs, {upperCount, 0, 0}, joined));
    EXPECT_FALSE(Remembers(memo.compactedPairs, {upperCount - 1, 0, 0}, joined));
    EXPECT_FALSE(Remembers(memo.compactedPairs, {upperCount, 1, 0}, joined));
    EXPECT_FALSE(Remembers(memo.compactedPairs, {upperCount, 0, 1}, joined));
}

// On a memo attempts on several threads share, a pair another thread has claimed is waited for and
// taken over, not worked out again beside it; the planted outcome shows which. The singles alike.
// Where the memo is not shared the claim is not looked at.
TEST(CompactSpiderPair, APairClaimedOnAnotherThreadIsTakenOverNotWorkedOutAgain)
{
    constexpr Length kClearance = 30000;
    SolverContextScope scope(nullptr, kClearance);
    // Filled and compacted on this thread before a memo exists, so plainU and plainL are worked
    // out independently.
    const FilledPair pair;
    const auto& [molds, arm, radius, upper, lower, plainU, plainL] = pair;
    std::vector<PlacedMold> joined = upper.placements;
    joined.insert(joined.end(), lower.placements.begin(), lower.placements.end());
    // Reversing puts copies of other molds at an index, which compaction does not do, so this
    // outcome can only have come from the memo.
    std::vector<PlacedMold> planted = joined;  // no compaction leaves the copies as they were
    std::reverse(planted.begin(), planted.end());
    const auto upperCount = static_cast<std::int64_t>(upper.placements.size());
    const SpiderPairFigures figures{upperCount, 0, 0};
    const std::uint64_t hash = decltype(SearchMemo::compactedPairs)::HashOf(figures, joined);

    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared by threads" : "one thread's");
        SearchMemo memo;
        memo.sharedByThreads = shared;
        std::vector<PlacedMold> none;
        // Nothing can be found in a fresh memo, so success here means that this thread now holds
        // the claim and has to settle it later.
        ASSERT_TRUE(memo.compactedPairs.FindOrClaim(hash, figures, joined, none));
        // Written by the worker and read here while it runs, hence atomic. The states u and l are
        // plain objects and are compared only after the join.
        std::atomic<bool> done{false};
        SpiderState u = upper;
        SpiderState l = lower;
        // Context and memo belong to a thread, so the worker opens both scopes itself; the
        // clearance scope of the test does not reach it.
        std::thread other([&] {
            SolverContextScope otherScope(nullptr, kClearance);
            SearchMemoScope memoScope(&memo);
            CompactSpiderPair(u, l, molds, arm, radius);
            done = true;
        });
        if (shared) {
            // Gives the worker time to start and arrive at the claim before the check that it has
            // not finished.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(done.load());  // waits for the claim
        } else {
            // The claim is still open at this point, so the join returns only if the worker does
            // not wait for it. Settling first would hide a wait.
            other.join();  // works it out meanwhile
        }
        // In the shared case this has to come before the join: the worker waits for the claim, and
        // joining first would block both threads for good.
        memo.compactedPairs.Settle(hash, figures, joined, &planted);
        // The unshared case has already joined above, and joining a thread twice throws.
        if (other.joinable())
            other.join();
        // The planted list is split between u and l by the upper count, so joining them again must
        // give it back in the same order.
        std::vector<PlacedMold> got = u.placements;
        got.insert(got.end(), l.placements.begin(), l.placements.end());
        if (shared) {
            EXPECT_EQ(got, planted);
        } else {
            EXPECT_EQ(u, plainU);
            EXPECT_EQ(l, plainL);
        }
    }

    // A single spider's list likewise.
    SearchMemo memo;
    memo.sharedByThreads = true;
    std::vector<PlacedMold> none;
    // A single list has no split or pinned counts in its key, so the figures stay empty.
    const std::uint64_t single = decltype(SearchMemo::compacted)::HashOf({}, upper.placements);
    ASSERT_TRUE(memo.compacted.FindOrClaim(single, {}, upper.placements, none));
    SpiderState u = upper;
    std::thread other([&] {
        SolverContextScope otherScope(nullptr, kClearance);
        SearchMemoScope memoScope(&memo);
        CompactSpider(u, molds, arm, radius);
    });
    std::vector<PlacedMold> plantedSingle = upper.placements;
    std::reverse(plantedSingle.begin(), plantedSingle.end());
    // No pause is needed here: the worker either waits for the claim or arrives after it is
    // settled, and takes the planted list both ways.
    memo.compacted.Settle(single, {}, upper.placements, &plantedSingle);
    other.join();
    EXPECT_EQ(u.placements, plantedSingle);
}

// The nudge as literally described: every trial copies both states and scores them in full.
// The pass itself scores trials by updating only the figures a move can change; both must
// choose the same moves to the last bit.
bool LiteralNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                  const ArmModel& arm, Length radius)
{
    constexpr double pi = std::numbers::pi;
    const BalanceMetrics m0 = ComputeBalanceMetrics(upper, lower, molds, arm, radius);
    // Both figures must be low for the pair to be left alone; a well balanced but crowded pair is
    // still worked on.
    if (m0.planarOffset <= 2.0 && m0.crowding <= 6.0)
        return false;
    const double baseScore = BalanceScoreOfMetrics(m0);
    // Lower scores are better, and the search starts from the present state, so bestIndex stays -1
    // unless a trial improves on it.
    double bestScore = baseScore;
    double bestMerit = 0.0;
    int bestSide = 0;
    std::int32_t bestIndex = -1;
    PlacedMold bestPlacement;
    // The direction from the axis away from the centre of weight of the pair, turned from
    // millimetres into whole micrometres for PolarAngle.
    const double theta =
        PolarAngle(std::llround(-m0.centerOfGravityX * 1000.0), std::llround(-m0.centerOfGravityY * 1000.0));
    const double offsets[] = {0, 3, -3, 5, -5, 7.5, -7.5, 10, -10, 15, -15};
    const Length shifts[] = {0,      25000,  50000,  80000,  120000,  180000,
                             240000, -25000, -50000, -80000, -120000, -180000};
    for (int side = 0; side < 2; ++side) {
        const SpiderState& s = side == 0 ? upper : lower;
        std::vector<std::int32_t> order;
        // Pinned copies are the first pinnedCount entries of the list, so starting behind them
        // leaves them out of the trials. They still count as obstacles and in the score.
        for (std::int32_t i = s.pinnedCount; i < static_cast<std::int32_t>(s.placements.size()); ++i)
            order.push_back(i);
        auto key = [&](std::int32_t i) {
            const PlacedMold& p = s.placements[static_cast<std::size_t>(i)];
            const double w = PlacementMoldWeightKg(p, molds);
            // Heavy copies near the axis and those on the side of the centre of weight come first.
            // For 80 kg at 300 mm the first term is 900 x 80 / 380 = 189.5.
            return 900.0 * w / (CentreDistanceMm(p) + 80.0)
                   + std::max(0.0, (m0.centerOfGravityX * static_cast<double>(p.x) / 1000.0
                                    + m0.centerOfGravityY * static_cast<double>(p.y) / 1000.0)
                                       * w);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::int32_t a, std::int32_t b) { return key(a) > key(b); });
        for (const std::int32_t i : order) {
            const PlacedMold p = s.placements[static_cast<std::size_t>(i)];
            const Length limit = RadiusLimitOfPlacement(p, molds, arm, radius);
            if (limit <= 0)
                continue;
            const double phi = PolarAngle(p.x, p.y);
            const double r = CentreDistanceMm(p);
            const double nn = NearestNeighbourDistance(s.placements, i, p);
            // A rectangle with unequal sides is tried in both orientations, the present one first.
            // Turning a square or a round footprint would change nothing.
            std::vector<PlacedMold> shapes{p};
            if (p.width != p.depth && !p.round) {
                PlacedMold t = p;
                std::swap(t.width, t.depth);
                t.rotated = !p.rotated;
                shapes.push_back(t);
            }
            // Besides the side opposite the centre of weight and the copy's own direction, the two
            // directions at right angles are tried, which can ease crowding.
            for (const double base : {theta, theta + pi / 2.0, theta - pi / 2.0, phi}) {
                for (const double deg : offsets) {
                    const double alpha = base + deg * pi / 180.0;
                    for (const PlacedMold& o : shapes) {
                        // The reach differs between the two orientations, so it is worked out for
                        // each shape at each angle.
                        const Length maxD = MaxRadialDistance(alpha, o.width, o.depth, limit, o.round);
                        const Length r0 = std::min(maxD, static_cast<Length>(std::llround(r * 1000.0)));
                        for (const Length shift : shifts) {
                            const Length d = std::clamp<Length>(r0 + shift, 0, maxD);
                            PlacedMold t = o;
                            t.x = std::llround(std::cos(alpha) * static_cast<double>(d));
                            t.y = std::llround(std::sin(alpha) * static_cast<double>(d));
                            // A trial that rounds back to the present placement is skipped before
                            // the validity test, so it does not enter the counted tests either.
                            if (t.x == p.x && t.y == p.y && t.width == p.width && t.depth == p.depth
                                && t.rotated == p.rotated)
                                continue;
                            if (!IsCandidateValid(t, s.placements, limit, i))
                                continue;
                            // The move is made on copies of both states. The originals stay
                            // untouched until the whole search is done, so all trials are measured
                            // against the same baseScore.
                            SpiderState u = upper;
                            SpiderState l = lower;
                            (side == 0 ? u : l).placements[static_cast<std::size_t>(i)] = t;
                            const double score = BalanceScore(u, l, molds, arm, radius);
                            const double gain = baseScore - score;
                            if (!(gain > 0.2))
                                continue;
                            const double dx = static_cast<double>(t.x - p.x) / 1000.0;
                            const double dy = static_cast<double>(t.y - p.y) / 1000.0;
                            // A score gain of 2 with 50 mm more to the nearest neighbour, 20 mm
                            // farther out, 30 mm of movement and a turn is worth 24 + 4 - 1.2 -
                            // 0.3 - 2 = 24.5.
                            const double merit =
                                12.0 * gain + 0.08 * (NearestNeighbourDistance(s.placements, i, t) - nn)
                                - 0.06 * std::max(CentreDistanceMm(t) - r, 0.0)
                                - 0.01 * std::sqrt(dx * dx + dy * dy) - (t.rotated != p.rotated ? 2.0 : 0.0);
                            // A clearly lower score wins whatever its merit, while scores within
                            // 0.2 are decided by merit. With the best at score 50.0 and merit 30,
                            // a trial at 49.7 takes over at once, and one at 50.1 only with a
                            // merit above 30.1. The outcome thus depends on the order of the
                            // trials.
                            if (score + 0.2 < bestScore
                                || (std::fabs(score - bestScore) <= 0.2 && merit > bestMerit + 0.1)) {
                                bestScore = score;
                                bestMerit = merit;
                                bestSide = side;
                                bestIndex = i;
                                bestPlacement = t;
                            }
                        }
                    }
                }
            }
        }
    }
    // Without an accepted trial both states are left as they were. Otherwise a single copy of one
    // spider is moved per call.
    if (bestIndex < 0)
        return false;
    (bestSide == 0 ? upper : lower).placements[static_cast<std::size_t>(bestIndex)] = bestPlacement;
    return true;
}

TEST(RebalanceNudge, ChoosesExactlyTheMovesOfTheFullScoring)
{
    struct MoldSet {
        std::vector<MoldRecord> molds;
        std::vector<std::int32_t> quantities;
        Length spiderDiameter;  // 0: the envelope-bound straight arm
    };
    // A light set on the envelope-bound arm, a crowded mixed set whose many near-equal moves let
    // the best move found so far decide which trials are still worth testing, and small copies
    // tonnes apart, whose scores run to hundreds of thousands while a move gains a few units.
    const MoldSet sets[] = {
        {{RectMold("A", 420, 260, 300, 80), RoundMold("R", 300, 200, 35), RectMold("B", 250, 250, 150, 20),
          RectMold("C", 600, 180, 400, 55)},
         {3, 4, 3, 2},
         0},
        {{RectMold("Tank", 600, 400, 300, 45), RoundMold("Drum", 500, 600, 60),
          RectMold("Box", 800, 500, 400, 80), RectMold("Cube", 300, 300, 200, 15),
          RoundMold("Silo", 700, 500, 90), RectMold("Cone", 450, 350, 700, 40)},
         {4, 4, 2, 6, 2, 4},
         2400 * kMm},
        {{RectMold("Ingot", 20, 10, 5, 99999), RectMold("Chip", 22, 12, 5, 0.8),
          RoundMold("Bead", 15, 5, 0.6), RectMold("Slab", 25, 14, 8, 45000)},
         {4, 10, 8, 3},
         400 * kMm},
    };
    int moves = 0;
    for (const MoldSet& set : sets) {
        const ArmModel arm = set.spiderDiameter > 0 ? PlainStraightArm(set.spiderDiameter) : StraightArm();
        const Length radius = SpiderRadiusOf(arm);
        for (const std::int32_t variant : {0, 2, 11}) {
            for (const Length clearance : {Length{0}, Length{30000}}) {
                SCOPED_TRACE(set.spiderDiameter + variant * 100000 + clearance);
                SolverContextScope scope(nullptr, clearance);
                SpiderState upper;
                SpiderState lower;
                FillPair(upper, lower, set.molds, set.quantities, arm, SequenceVariantFromId(variant));
                // Variant 2 pins the first upper copy, so the comparison also covers a pair in
                // which one copy may not be moved.
                upper.pinnedCount = variant == 2 ? 1 : 0;
                // The reference is advanced by its own moves from here on, so each call compares
                // two whole histories and not just one step.
                SpiderState refU = upper;
                SpiderState refL = lower;
                NudgeMemory memory;  // carried from call to call, as the compaction does
                for (int call = 0; call < 16; ++call) {
                    const bool moved = RebalanceNudge(upper, lower, set.molds, arm, radius, memory);
                    // Stops at the first difference, since the two pairs would start the next call
                    // from different states and later mismatches would say nothing.
                    ASSERT_EQ(moved, LiteralNudge(refU, refL, set.molds, arm, radius));
                    ASSERT_EQ(upper, refU);
                    ASSERT_EQ(lower, refL);
                    ASSERT_TRUE(CheckSpiderStateValid(upper, set.molds, arm, radius, clearance));
                    ASSERT_TRUE(CheckSpiderStateValid(lower, set.molds, arm, radius, clearance));
                    if (!moved)
                        break;
                    ++moves;
                }
            }
        }
    }
    EXPECT_GT(moves, 10);  // the fixtures must exercise moves, not only refusals
}

TEST(RebalanceNudge, RememberedTrialsFollowCopiesMovedBetweenCalls)
{
    // Trial outcomes remembered from the last call must not outlive a copy moved by someone else:
    // the nudge's own move undone, or two copies trading places.
    const std::vector<MoldRecord> molds{
        RectMold("Tank", 600, 400, 300, 45), RoundMold("Drum", 500, 600, 60),
        RectMold("Box", 800, 500, 400, 80),  RectMold("Cube", 300, 300, 200, 15),
        RoundMold("Silo", 700, 500, 90),     RectMold("Cone", 450, 350, 700, 40)};
    const std::vector<std::int32_t> quantities{4, 4, 2, 6, 2, 4};
    const ArmModel arm = PlainStraightArm(2400 * kMm);
    const Length radius = SpiderRadiusOf(arm);
    enum class Change { Undo, Trade };
    int moves = 0;
    for (const Change change : {Change::Undo, Change::Trade}) {
        for (const std::int32_t variant : {0, 11}) {
            for (const Length clearance : {Length{0}, Length{30000}}) {
                SCOPED_TRACE(static_cast<int>(change) * 1000000 + variant * 100000 + clearance);
                SolverContextScope scope(nullptr, clearance);
                SpiderState upper;
                SpiderState lower;
                FillPair(upper, lower, molds, quantities, arm, SequenceVariantFromId(variant));
                const SpiderState startU = upper;
                const SpiderState startL = lower;
                NudgeMemory memory;
                // The first call must move a copy, so that the memory is filled and there is a
                // move to undo.
                ASSERT_TRUE(RebalanceNudge(upper, lower, molds, arm, radius, memory));
                if (change == Change::Undo) {
                    // Both states go back to the start while the memory keeps what it learned from
                    // the first call.
                    upper = startU;
                    lower = startL;
                } else {
                    // The largest and the smallest footprint of each spider trade places.
                    for (SpiderState* state : {&upper, &lower}) {
                        std::vector<PlacedMold>& list = state->placements;
                        // Compares areas, so rotation does not matter for which copy counts as the
                        // smallest or largest.
                        const auto area = [](const PlacedMold& a, const PlacedMold& b) {
                            return a.width * a.depth < b.width * b.depth;
                        };
                        const auto [smallest, largest] = std::minmax_element(list.begin(), list.end(), area);
                        // Only the coordinates trade places; mold, size and index stay. The larger
                        // copy may then overlap its new neighbours, so the loop below compares the
                        // two paths without asking for a valid spider.
                        std::swap(smallest->x, largest->x);
                        std::swap(smallest->y, largest->y);
                    }
                }
                SpiderState refU = upper;
                SpiderState refL = lower;
                for (int call = 0; call < 16; ++call) {
                    const bool moved = RebalanceNudge(upper, lower, molds, arm, radius, memory);
                    // The overload without a memory argument carries nothing from call to call and
                    // serves as the reference.
                    ASSERT_EQ(moved, RebalanceNudge(refU, refL, molds, arm, radius));  // nothing remembered
                    ASSERT_EQ(upper, refU);
                    ASSERT_EQ(lower, refL);
                    if (!moved)
                        break;
                    ++moves;
                }
            }
        }
    }
    EXPECT_GT(moves, 10);
}

TEST(RebalanceNudge, CountsEveryTrialLikeTheFullScoring)
{
    const std::vector<MoldRecord> molds{RectMold("A", 420, 260, 300, 80), RoundMold("R", 300, 200, 35)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    SpiderState upper;
    SpiderState lower;
    {
        // The fill runs in a scope of its own without statistics, so its tests cannot leak into
        // the two counts compared below.
        SolverContextScope scope(nullptr, 30000);
        FillPair(upper, lower, molds, std::vector<std::int32_t>{4, 5}, arm);
    }
    SpiderState refU = upper;
    SpiderState refL = lower;
    SearchStats fast;
    SearchStats literal;
    {
        // Each path counts into its own statistics at the clearance of the fill, from equal
        // starting states.
        SolverContextScope scope(&fast, 30000);
        ASSERT_TRUE(RebalanceNudge(upper, lower, molds, arm, radius));
    }
    {
        SolverContextScope scope(&literal, 30000);
        ASSERT_TRUE(LiteralNudge(refU, refL, molds, arm, radius));
    }
    EXPECT_EQ(upper, refU);
    EXPECT_EQ(lower, refL);
    // A trial that the pass decides without working it out must still be counted, or the figures
    // would depend on the shortcuts taken.
    EXPECT_EQ(fast, literal);
    // Equal counts of almost nothing would prove little, so the fixture must produce a large
    // number of trials.
    EXPECT_GT(fast.candidateTests, 1000);
}

TEST(CompactSpiderPair, StopsAfterSixteenNudges)
{
    // A crowded pair on which every nudge finds a move: the compaction makes exactly 16 of them.
    const std::vector<MoldRecord> molds{RectMold("A", 300, 200, 300, 40), RoundMold("R", 250, 200, 25),
                                        RectMold("B", 220, 180, 150, 15)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    SolverContextScope scope(nullptr, 20 * kMm);
    SpiderState upper;
    SpiderState lower;
    FillPair(upper, lower, molds, std::vector<std::int32_t>{14, 14, 14}, arm);

    SpiderState u = upper;
    SpiderState l = lower;
    // Repeats the steps of the pair compaction by hand: each spider is compacted alone, then the
    // pair is nudged call after call.
    CompactSpider(u, molds, arm, radius);
    CompactSpider(l, molds, arm, radius);
    SpiderState afterSixteen[2];
    // One call more than the cap shows that the pair still had a move to make, so the compaction
    // stops because of the cap and not for lack of moves.
    for (int call = 1; call <= 17; ++call) {
        ASSERT_TRUE(RebalanceNudge(u, l, molds, arm, radius)) << call;
        if (call == 16) {
            afterSixteen[0] = u;
            afterSixteen[1] = l;
        }
    }
    ASSERT_TRUE(u != afterSixteen[0] || l != afterSixteen[1]);  // the 17th call moved a copy

    // Starts from the filled pair, not from u and l, and must end at the state saved after the
    // sixteenth nudge. One nudge more or fewer would show as a difference.
    CompactSpiderPair(upper, lower, molds, arm, radius);
    EXPECT_EQ(upper, afterSixteen[0]);
    EXPECT_EQ(lower, afterSixteen[1]);
}

TEST(RebalanceNudge, BalancedOrPinnedPairsStay)
{
    const std::vector<MoldRecord> molds{RectMold("A", 400, 300, 300, 50)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    // Centred and far apart: planar offset 0, no crowding.
    SpiderState upper = StateOf({Placed(0, molds[0], 500, 0), Placed(0, molds[0], -500, 0)}, molds);
    // The lower copies stand at right angles to the upper ones. Each spider balances itself, so
    // the pair does too.
    SpiderState lower = StateOf({Placed(0, molds[0], 0, 500), Placed(0, molds[0], 0, -500)}, molds);
    EXPECT_FALSE(RebalanceNudge(upper, lower, molds, arm, radius));

    // Off balance, but every copy pinned.
    SpiderState pinnedUpper = StateOf({Placed(0, molds[0], 500, 0), Placed(0, molds[0], 500, 400)}, molds, 2);
    SpiderState pinnedLower = StateOf({Placed(0, molds[0], 450, 0)}, molds, 1);
    const SpiderState u0 = pinnedUpper;
    const SpiderState l0 = pinnedLower;
    EXPECT_FALSE(RebalanceNudge(pinnedUpper, pinnedLower, molds, arm, radius));
    EXPECT_EQ(pinnedUpper, u0);
    EXPECT_EQ(pinnedLower, l0);

    // Unpinned, the same pair moves one copy; counts, totals and pins stay.
    SpiderState freeUpper = u0;
    SpiderState freeLower = l0;
    freeUpper.pinnedCount = 0;
    freeLower.pinnedCount = 0;
    ASSERT_TRUE(RebalanceNudge(freeUpper, freeLower, molds, arm, radius));
    // Exact equality holds because a nudge moves a copy without adding up the weights again in
    // another order.
    EXPECT_EQ(freeUpper.totalWeightKg, u0.totalWeightKg);
    EXPECT_EQ(freeLower.totalWeightKg, l0.totalWeightKg);
    int changed = 0;
    for (std::size_t i = 0; i < 2; ++i)
        changed += freeUpper.placements[i] != u0.placements[i];
    changed += freeLower.placements[0] != l0.placements[0];
    // Three copies are compared across both spiders, and exactly one of them may differ after a
    // single call.
    EXPECT_EQ(changed, 1);
    // A move is accepted only for a gain of more than 0.2, so the score must have dropped by at
    // least that much.
    EXPECT_LT(BalanceScore(freeUpper, freeLower, molds, arm, radius),
              BalanceScore(u0, l0, molds, arm, radius) - 0.2);
}

}  // namespace
