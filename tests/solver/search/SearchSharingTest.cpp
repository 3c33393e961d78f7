#include "SearchFixtures.h"

#include "solver/Candidates.h"
#include "solver/SearchDriver.h"
#include "solver/SearchMemo.h"
#include "solver/SolverGeometry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// The request as the window's page solve passes it: one mold per copy, in row order, with one copy
// more of row `extra` (none when out of range).
struct Expanded {
    std::vector<MoldRecord> molds;
    std::vector<std::int32_t> qty;
};

Expanded OneMoldPerCopy(const std::vector<MoldRecord>& rows, const std::vector<std::int32_t>& counts,
                        std::size_t extra = SIZE_MAX)
{
    Expanded out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::int32_t k = 0; k < counts[i] + (i == extra ? 1 : 0); ++k) {
            out.molds.push_back(rows[i]);
            out.molds.back().instanceId = rows[i].name + QStringLiteral("-%1").arg(k + 1);
        }
    }
    out.qty.assign(out.molds.size(), 1);
    return out;
}

SolveOptions Balanced(Length clearance)
{
    SolveOptions options = English();
    options.searchMode = SearchMode::Balanced;
    options.clearanceMin = options.clearanceTarget = clearance;
    return options;
}

TEST(SearchSharing, MoldIndicesMapOverTheCommonHeadAndTail)
{
    const MoldRecord a = Mold("A", 400, 300, 300, 40);
    const MoldRecord b = Mold("B", 500, 500, 400, 60, true);
    MoldRecord otherCopyOfA = a;
    otherCopyOfA.instanceId = QStringLiteral("A-2");
    MoldRecord heavierA = a;
    heavierA.weightKg = 41;
    struct Case {
        const char* name;
        std::vector<MoldRecord> molds;
        std::vector<MoldRecord> earlier;
        std::vector<std::int32_t> toEarlier;
        std::vector<std::int32_t> fromEarlier;
    };
    const std::vector<Case> cases = {
        {"same list", {a, a, b}, {a, a, b}, {0, 1, 2}, {0, 1, 2}},
        {"one copy more inside", {a, a, a, b}, {a, a, b}, {0, 1, -1, 2}, {0, 1, 3}},
        {"one copy more at the end", {a, b, b}, {a, b}, {0, 1, -1}, {0, 1}},
        {"one copy more at the start", {b, a}, {a}, {-1, 0}, {1}},
        {"one copy less", {a, b}, {a, a, b}, {0, 2}, {0, -1, 1}},
        {"another instance name only", {otherCopyOfA, b}, {a, b}, {0, 1}, {0, 1}},
        {"a changed weight", {heavierA, b}, {a, b}, {-1, 1}, {-1, 1}},
        {"nothing in common", {a}, {b}, {-1}, {-1}},
        {"no earlier molds", {a, b}, {}, {-1, -1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MoldIndexMap map = MapMoldIndices(c.molds, c.earlier);
        EXPECT_EQ(map.toEarlier, c.toEarlier);
        EXPECT_EQ(map.fromEarlier, c.fromEarlier);
    }
}

PlacedMold At(std::int32_t moldIndex, Length x, Length y)
{
    return PlacedMold{moldIndex, x, y, 400 * kMm, 300 * kMm, false, false};
}

TEST(SearchSharing, AnEarlierMemoAnswersThroughTheMapOnly)
{
    // Earlier search: molds A A B; this one: A A A B (index 2 is new, B moved from 2 to 3).
    SearchMemo earlier;
    const PlacementSearchFigures figures{400 * kMm, 300 * kMm, false, 900 * kMm, 0};
    const PlacementSearchOutcome outcome{true,
                                         PlacementCandidate{100 * kMm, 200 * kMm, 400 * kMm, 300 * kMm}};
    earlier.placements.Add(figures, std::vector<PlacedMold>{At(0, 0, 0), At(2, 500 * kMm, 0)}, outcome);
    earlier.compacted.Add({}, std::vector<PlacedMold>{At(1, 0, 0), At(2, 500 * kMm, 0)},
                          std::vector<PlacedMold>{At(1, 10, 0), At(2, 490 * kMm, 0)});
    const MoldIndexMap map{{0, 1, -1, 2}, {0, 1, 3}};
    SearchMemo memo;
    memo.earlier = &earlier;
    memo.earlierMap = &map;

    const auto list = [](std::initializer_list<PlacedMold> placements) {
        return std::vector<PlacedMold>(placements);
    };
    PlacementSearchOutcome found;
    ASSERT_TRUE(memo.FindPlacementSearch(figures, list({At(0, 0, 0), At(3, 500 * kMm, 0)}), found));
    EXPECT_EQ(found.position, outcome.position);
    // The earlier search never saw the new copy, nor this list under its own indices.
    EXPECT_FALSE(memo.FindPlacementSearch(figures, list({At(0, 0, 0), At(2, 500 * kMm, 0)}), found));
    EXPECT_FALSE(memo.FindPlacementSearch(figures, list({At(0, 0, 0), At(1, 500 * kMm, 0)}), found));
    PlacementSearchFigures wider = figures;
    wider.width += 1;
    EXPECT_FALSE(memo.FindPlacementSearch(wider, list({At(0, 0, 0), At(3, 500 * kMm, 0)}), found));

    // A compacted list comes back under this search's indices, into the list's own vector too.
    std::vector<PlacedMold> compacted = list({At(1, 0, 0), At(3, 500 * kMm, 0)});
    ASSERT_TRUE(memo.FindCompacted(compacted, compacted));
    EXPECT_EQ(compacted, list({At(1, 10, 0), At(3, 490 * kMm, 0)}));
    // A list the earlier memo cannot answer stays as it was.
    std::vector<PlacedMold> unknown = list({At(1, 0, 0), At(2, 500 * kMm, 0)});
    EXPECT_FALSE(memo.FindCompacted(unknown, unknown));
    EXPECT_EQ(unknown, list({At(1, 0, 0), At(2, 500 * kMm, 0)}));
    // Without an earlier memo only the own entries answer.
    memo.earlier = nullptr;
    EXPECT_FALSE(memo.FindPlacementSearch(figures, list({At(0, 0, 0), At(3, 500 * kMm, 0)}), found));
}

// Cube and Crate share their footprint: only their heights and weights tell them apart.
const std::vector<MoldRecord> kProbeRows{Mold("Tank", 600, 400, 300, 45),
                                         Mold("Drum", 450, 450, 500, 60, true),
                                         Mold("Cube", 300, 300, 200, 15), Mold("Crate", 300, 300, 450, 35)};

// Pages of the probe rows, from one with room to one over full, on both kinds of arm.
struct ProbePage {
    const char* name;
    std::vector<std::int32_t> counts;
    ArmModel arm;
    SolveOptions options;
};

std::vector<ProbePage> ProbePages()
{
    ArmModel risers = OffsetArm();
    risers.offsetRiserHeights = {150 * kMm};
    SolveOptions rings = Balanced(30 * kMm);
    rings.qUsePolarRings = true;
    rings.qUseOffsetArmRiser = true;
    SolveOptions deep = Balanced(40 * kMm);
    deep.searchMode = SearchMode::Deep;
    return {
        {"straight arm with room", {3, 2, 2, 2}, StraightArm(), Balanced(30 * kMm)},
        {"straight arm nearly full", {4, 4, 3, 3}, StraightArm(), deep},
        {"straight arm at its load", {3, 3, 2, 2}, StraightArm(500.0), Balanced(30 * kMm)},
        {"offset arm with a riser and rings", {2, 2, 2, 1}, risers, rings},
        {"straight arm over full", {5, 5, 4, 4}, StraightArm(), Balanced(30 * kMm)},
    };
}

TEST(SearchSharing, ProbesStartingFromTheMainSolveGiveTheResultOfSolvingAlone)
{
    const std::vector<MoldRecord>& rows = kProbeRows;
    for (const ProbePage& c : ProbePages()) {
        SCOPED_TRACE(c.name);
        const Expanded main = OneMoldPerCopy(rows, c.counts);
        // The window's own solve spreads its attempts over threads; its probes run one after another.
        std::shared_ptr<const SearchWork> work;
        {
            const AttemptThreadsScope spread(3, 0);
            EXPECT_EQ(RunLayoutSearchUnconstrained(main.molds, main.qty, c.arm, c.options, {.keep = &work}),
                      RunLayoutSearchUnconstrained(main.molds, main.qty, c.arm, c.options));
        }
        ASSERT_NE(work, nullptr);
        const SolveOptions normalized = CopyNormalizedSearchOptions(c.options);
        for (const Length riser : ListRiserHeights(c.arm, normalized))
            EXPECT_NE(work->MemoFor(CopyArmWithRiser(c.arm, riser), EffectiveClearances(normalized).target),
                      nullptr);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            SCOPED_TRACE(row);
            const Expanded probe = OneMoldPerCopy(rows, c.counts, row);
            const LayoutResult alone = RunLayoutSearchUnconstrained(probe.molds, probe.qty, c.arm, c.options);
            EXPECT_EQ(
                RunLayoutSearchUnconstrained(probe.molds, probe.qty, c.arm, c.options, {.from = work.get()}),
                alone);
            // The same request in counts, its attempts spread: the molds map one to one.
            std::vector<std::int32_t> more = c.counts;
            ++more[row];
            const LayoutResult counted = RunLayoutSearchUnconstrained(rows, more, c.arm, c.options);
            const AttemptThreadsScope spread(3, 0);
            EXPECT_EQ(RunLayoutSearchUnconstrained(rows, more, c.arm, c.options, {.from = work.get()}),
                      counted);
        }
    }
}

// A probe that asks only whether every copy is placed ends at the first attempt that places them
// all: it says so exactly when the whole search does, and one that leaves a copy over is the whole
// search's result, also when it starts from the page's work or counts its attempts.
TEST(SearchSharing, AProbeEndingAtItsFirstAttemptPlacingAllAgreesWithTheWholeSearch)
{
    int fits = 0;
    int full = 0;
    int endedEarly = 0;
    const std::vector<ProbePage> pages = ProbePages();
    for (const ProbePage& c : pages) {
        SCOPED_TRACE(c.name);
        const Expanded main = OneMoldPerCopy(kProbeRows, c.counts);
        std::shared_ptr<const SearchWork> work;
        RunLayoutSearchUnconstrained(main.molds, main.qty, c.arm, c.options, {.keep = &work});
        SolveOptions counted = c.options;
        counted.collectStats = true;
        for (std::size_t row = 0; row < kProbeRows.size(); ++row) {
            SCOPED_TRACE(row);
            const Expanded probe = OneMoldPerCopy(kProbeRows, c.counts, row);
            for (const SearchSharing& sharing : {SearchSharing{}, SearchSharing{.from = work.get()}}) {
                const auto solve = [&](const SolveOptions& options, SearchEnd end) {
                    return RunLayoutSearch(probe.molds, probe.qty, c.arm, {}, options, sharing, end);
                };
                const LayoutResult whole = solve(c.options, SearchEnd::BestLayout);
                const LayoutResult ended = solve(c.options, SearchEnd::FirstPlacingAll);
                EXPECT_EQ(ended.feasible, whole.feasible);
                if (!whole.feasible) {
                    EXPECT_EQ(ended, whole);
                }
                (whole.feasible ? fits : full) += 1;
                if (sharing.from || &c != &pages.front())
                    continue;  // a counted search makes every step: the page with room only
                const LayoutResult wholeCounted = solve(counted, SearchEnd::BestLayout);
                const LayoutResult endedCounted = solve(counted, SearchEnd::FirstPlacingAll);
                EXPECT_EQ(endedCounted.feasible, wholeCounted.feasible);
                EXPECT_LE(endedCounted.searchStats.attempts, wholeCounted.searchStats.attempts);
                endedEarly += endedCounted.searchStats.attempts < wholeCounted.searchStats.attempts ? 1 : 0;
            }
        }
    }
    EXPECT_GT(fits, 0);
    EXPECT_GT(full, 0);
    EXPECT_GT(endedEarly, 0);
}

// A work that claims no copy of the disc fits on an empty spider, for every candidate search.
SearchWork FalseWork(const MoldRecord& disc, const ArmModel& arm, const SolveOptions& options)
{
    const SolveOptions normalized = CopyNormalizedSearchOptions(options);
    SearchWork work;
    work.molds = {disc};
    work.clearance = EffectiveClearances(normalized).target;
    auto armMemo = std::make_unique<SearchWork::ArmMemo>();
    armMemo->arm = CopyArmWithRiser(arm, 0);
    const Length limit = MoldRadiusLimitUm(disc, armMemo->arm, ArmSpiderDiameter(armMemo->arm) / 2);
    for (const SequenceVariant variant : BuildVariantList(normalized))
        armMemo->memo.placements.Add(
            {disc.length, disc.width, disc.round, limit, CandidateSearchClass(variant)}, {},
            PlacementSearchOutcome{false, {}});
    work.memos.push_back(std::move(armMemo));
    return work;
}

TEST(SearchSharing, AnEarlierWorkIsReadOnlyOnTheSameArmCopyAtTheSameClearance)
{
    const MoldRecord disc = Mold("Disc", 420, 420, 300, 25, true);
    const SolveOptions options = Balanced(30 * kMm);
    const std::vector<MoldRecord> molds{disc};
    const std::vector<std::int32_t> qty{3};
    const SearchWork work = FalseWork(disc, StraightArm(), options);

    // Read: its answer stands for the search's own, so nothing is placed.
    EXPECT_EQ(RunLayoutSearchUnconstrained(molds, qty, StraightArm(), options, {.from = &work}).placedCount,
              0);

    ArmModel wider = StraightArm();
    wider.straightSpiderDiameter = wider.spiderDiameter = 2100 * kMm;
    wider.spiderLevels = ArmSpiderLevels(wider);
    const SolveOptions looser = Balanced(31 * kMm);
    struct Case {
        const char* name;
        ArmModel arm;
        SolveOptions options;
    };
    for (const Case& c :
         {Case{"another arm", wider, options}, Case{"another clearance", StraightArm(), looser}}) {
        SCOPED_TRACE(c.name);
        const LayoutResult alone = RunLayoutSearchUnconstrained(molds, qty, c.arm, c.options);
        ASSERT_EQ(alone.placedCount, 3);
        EXPECT_EQ(RunLayoutSearchUnconstrained(molds, qty, c.arm, c.options, {.from = &work}), alone);
    }
}

}  // namespace

// Many threads meeting many lists at once, each list asked for by every thread: each is worked out
// by one thread only, every other thread takes that outcome, and none is left waiting. The lists
// spread over the parts of the memo.
TEST(SearchSharing, ManyThreadsWorkEachListOutOnce)
{
    using Memo = ListMemo<PlacementSearchFigures, PlacementSearchOutcome>;
    Memo memo;
    const PlacementSearchFigures figures{400 * kMm, 300 * kMm, false, 900 * kMm, 0};
    constexpr int kLists = 600;
    constexpr int kThreads = 8;
    std::vector<std::vector<PlacedMold>> lists;
    for (int i = 0; i < kLists; ++i)
        lists.push_back({At(0, 0, 0), At(1, i * kMm, 0)});
    std::vector<std::atomic<int>> workedOut(kLists);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kLists; ++k) {
                const int i = (k * 7 + t * 131) % kLists;  // each thread in its own order
                const std::uint64_t hash = Memo::HashOf(figures, lists[i]);
                PlacementSearchOutcome out;
                if (memo.FindOrClaim(hash, figures, lists[i], out)) {
                    ++workedOut[i];
                    const PlacementSearchOutcome outcome{true, PlacementCandidate{i * kMm, 0, 1, 1}, i};
                    memo.Settle(hash, figures, lists[i], &outcome);
                } else if (out.steps != i || out.position.x != i * kMm) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int i = 0; i < kLists; ++i)
        EXPECT_EQ(workedOut[i].load(), 1) << "list " << i;
}

// Two threads meeting the same placement search at once work it out once: the second waits for the
// first and takes its outcome; when the first lets go without keeping one (a walk cut short), the
// waiting one claims it and works it out itself. Another list is never held back.
TEST(SearchSharing, AStepClaimedOnOneThreadIsWorkedOutThereOnly)
{
    using Memo = ListMemo<PlacementSearchFigures, PlacementSearchOutcome>;
    Memo memo;
    const PlacementSearchFigures figures{400 * kMm, 300 * kMm, false, 900 * kMm, 0};
    const auto claim = [&](const std::vector<PlacedMold>& l, PlacementSearchOutcome& out) {
        return memo.FindOrClaim(Memo::HashOf(figures, l), figures, l, out);
    };
    const auto settle = [&](const std::vector<PlacedMold>& l, const PlacementSearchOutcome* kept) {
        memo.Settle(Memo::HashOf(figures, l), figures, l, kept);
    };
    const std::vector<PlacedMold> list{At(0, 0, 0), At(1, 500 * kMm, 0)};
    const std::vector<PlacedMold> other{At(0, 0, 0)};
    const std::vector<PlacedMold> unrelatedList{At(2, 0, 0)};
    const PlacementSearchOutcome outcome{true, PlacementCandidate{100 * kMm, 200 * kMm, 400 * kMm, 300 * kMm},
                                         77};
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        PlacementSearchOutcome out;
        ASSERT_TRUE(claim(kept ? list : other, out));
        const std::vector<PlacedMold>& claimed = kept ? list : other;
        PlacementSearchOutcome unrelated;
        EXPECT_TRUE(claim(unrelatedList, unrelated));
        settle(unrelatedList, nullptr);

        std::atomic<int> answer{-1};
        PlacementSearchOutcome seen;
        std::thread waiter([&] { answer = claim(claimed, seen) ? 1 : 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(answer.load(), -1);  // waits for the claim
        settle(claimed, kept ? &outcome : nullptr);
        waiter.join();
        if (kept) {
            EXPECT_EQ(answer.load(), 0);
            EXPECT_EQ(seen.steps, 77);
            EXPECT_TRUE(seen.found);
        } else {
            EXPECT_EQ(answer.load(), 1);  // now its own to work out
            settle(claimed, nullptr);
        }
    }
}

// The memo's room: a search's attempts may fill it to twice the bound, so that those of a spread
// search running at once do not take the room each would have had after the others, nor a later
// attempt run one after another find it full of the earlier ones' outcomes. Only the attempts of a
// search running beside others one after another keep to the bound.
TEST(SearchSharing, OnlyTheSearchesBesideOthersKeepTheirMemoToTheBound)
{
    using Memo = ListMemo<NoFigures, int>;
    constexpr std::size_t kCopies = Memo::kMaxHeldCopies / 2;
    const auto list = [](int tag) {
        std::vector<PlacedMold> l(kCopies, At(0, 0, 0));
        l.front().moldIndex = tag;
        return l;
    };
    struct Case {
        const char* name;
        bool beside;
        bool spread;
        int kept;  // of six lists of half the bound each
    };
    const Case cases[] = {
        {"alone, one attempt after another", false, false, 4},
        {"beside others, one attempt after another", true, false, 2},
        {"an attempt of a spread search", false, true, 4},
        {"an attempt of a spread search beside others", true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memo memo;
        const auto beside = c.beside ? std::make_unique<MemoRoomSharedScope>() : nullptr;
        const auto room = c.spread ? std::make_unique<MemoRoomScope>() : nullptr;
        for (int i = 0; i < 6; ++i)
            memo.Add({}, list(i), i);
        int kept = 0;
        for (int i = 0; i < 6; ++i) {
            int out = -1;
            if (memo.Find({}, list(i), out)) {
                EXPECT_EQ(out, i);
                ++kept;
            }
        }
        EXPECT_EQ(kept, c.kept);
    }
    const MemoRoomSharedScope beside;
    EXPECT_FALSE(MemoRoomDoubled());  // no spread scope of the cases left behind
}
