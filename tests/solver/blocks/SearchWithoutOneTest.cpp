#include "solver/SearchWithoutOne.h"

#include "model/SolverContext.h"
#include "solver/Candidates.h"
#include "solver/OrderingVariants.h"

#include "tests/solver/SolverTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr Length kMm = 1000;
constexpr Length kLimit = 1000 * kMm;

PendingMold Entry(Length length, Length width, bool round)
{
    return solvertest::PendingOf(length, width, kLimit, round);
}

// A spider packed the way the fill pass packs it: each copy at the best place left for it.
std::vector<PlacedMold> Packed(std::uint32_t seed, const std::vector<PendingMold>& kinds, int copies = 14)
{
    std::vector<PlacedMold> list;
    std::uint32_t state = seed * 2654435761u + 17u;
    for (int k = 0; k < copies; ++k) {
        state = state * 1664525u + 1013904223u;
        const PendingMold& entry = kinds[(state >> 8) % kinds.size()];
        PlacementCandidate at;
        if (!FindBestPlacement(at, entry, list, entry.radiusLimit, SequenceVariant::Tightness))
            continue;
        list.push_back({static_cast<std::int32_t>(&entry - kinds.data()), at.x, at.y, at.width, at.depth,
                        at.rotated, at.round});
    }
    return list;
}

// Checks that the search without copy j answers as the plain search on the list without it; gives
// what the plain search found.
bool FindsAsThePlainSearch(SearchesWithoutOne& lessOne, const PendingMold& entry,
                           const std::vector<PlacedMold>& list, std::size_t j, SequenceVariant variant,
                           PlacementCandidate& expected)
{
    std::vector<PlacedMold> without = list;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(j));
    const bool found = FindBestPlacement(expected, entry, without, kLimit, variant);
    PlacementCandidate actual;
    EXPECT_EQ(lessOne.Find(actual, static_cast<std::int32_t>(j), without), found);
    if (found) {
        EXPECT_EQ(actual, expected);
    }
    return found;
}

}  // namespace

// Every search without one copy answers as the plain search on the shorter list, for every
// variant's candidates and scoring, rectangles, squares and rounds among rounds (tangents).
TEST(SearchesWithoutOne, AnswerAsThePlainSearchOnTheShorterList)
{
    const std::vector<PendingMold> kinds{
        Entry(420 * kMm, 260 * kMm, false), Entry(300 * kMm, 300 * kMm, true),
        Entry(250 * kMm, 250 * kMm, false), Entry(500 * kMm, 180 * kMm, false),
        Entry(360 * kMm, 360 * kMm, true)};
    int searches = 0;
    int freedByTheRemoval = 0;
    for (const Length clearance : {Length{0}, 30 * kMm}) {
        const SolverContextScope scope(nullptr, clearance);
        for (std::uint32_t seed = 0; seed < 4; ++seed) {
            const std::vector<PlacedMold> list = Packed(seed, kinds);
            ASSERT_GE(list.size(), 6u);
            for (std::int32_t id = 0; id < kSequenceVariantCount; ++id) {
                const SequenceVariant variant = SequenceVariantFromId(id);
                for (const PendingMold& entry : kinds) {
                    PlacementCandidate onWhole;
                    const bool fitsWhole = FindBestPlacement(onWhole, entry, list, kLimit, variant);
                    SearchesWithoutOne lessOne(entry, list, kLimit, variant);
                    for (std::size_t j = 0; j < list.size(); ++j) {
                        SCOPED_TRACE("clearance " + std::to_string(clearance) + " seed "
                                     + std::to_string(seed) + " variant " + std::to_string(id) + " without "
                                     + std::to_string(j));
                        PlacementCandidate expected;
                        const bool found = FindsAsThePlainSearch(lessOne, entry, list, j, variant, expected);
                        ++searches;
                        freedByTheRemoval += found && (!fitsWhole || !(expected == onWhole)) ? 1 : 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(freedByTheRemoval, searches / 10);  // the removed copy often mattered
}

// A list long enough to be searched cell by cell: the grid of the variants that add one is walked
// there, and still answers as the plain search.
TEST(SearchesWithoutOne, AnswerAsThePlainSearchOnALongListWithItsGrid)
{
    const std::vector<PendingMold> kinds{Entry(90 * kMm, 60 * kMm, false), Entry(70 * kMm, 70 * kMm, true),
                                         Entry(120 * kMm, 40 * kMm, false), Entry(50 * kMm, 50 * kMm, false)};
    for (const Length clearance : {Length{0}, 5 * kMm}) {
        const SolverContextScope scope(nullptr, clearance);
        const std::vector<PlacedMold> list = Packed(7, kinds, 90);
        ASSERT_GE(list.size(), kCellsFrom + 2);
        for (const SequenceVariant variant :
             {SequenceVariant::CompactTightness, SequenceVariant::GridContact, SequenceVariant::EdgeSeed}) {
            for (const PendingMold& entry : kinds) {
                SearchesWithoutOne lessOne(entry, list, kLimit, variant);
                for (std::size_t j = 0; j < list.size(); j += 11) {
                    SCOPED_TRACE("clearance " + std::to_string(clearance) + " variant "
                                 + std::to_string(SequenceVariantId(variant)) + " without "
                                 + std::to_string(j));
                    PlacementCandidate expected;
                    FindsAsThePlainSearch(lessOne, entry, list, j, variant, expected);
                }
            }
        }
    }
}
