/*
 * Answers a layout search's repeated questions from outcomes already found, first in the search's
 * own memo and then in an earlier search's, with mold indices translated both ways. SearchWork
 * keeps a memo per arm under one clearance, and AddMemo links it to the earlier work's memo for an
 * equal arm. Lookups go back one search at most, since they never follow the earlier memo's own
 * link. The current memo and the two room flags belong to the thread, and each scope puts back the
 * value it found, so scopes must close in reverse order of opening.
 */
#include "solver/SearchMemo.h"

#include "model/SolverContext.h"

#include <algorithm>
#include <type_traits>

namespace {

// Not owned: the memo must outlive the SearchMemoScope that sets it.
thread_local SearchMemo* t_searchMemo = nullptr;
thread_local bool t_spreadAttempt = false;
thread_local bool t_roomShared = false;

// The list with every mold index passed through the map into `out`; false, with `out` untouched,
// when one has no counterpart.
bool MapList(std::span<const PlacedMold> list, std::span<const std::int32_t> map,
             std::vector<PlacedMold>& out)
{
    const auto mapped = [map](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < map.size()
                   ? map[static_cast<std::size_t>(index)]
                   : -1;
    };
    // The whole list is checked before anything is written, which keeps `out` untouched on
    // failure. With the map {0, -1, 1}, indices 0 and 2 become 0 and 1, while a list holding index
    // 1 fails.
    if (std::any_of(list.begin(), list.end(), [&](const PlacedMold& p) { return mapped(p.moldIndex) < 0; }))
        return false;
    out.assign(list.begin(), list.end());
    for (PlacedMold& p : out)
        p.moldIndex = mapped(p.moldIndex);
    return true;
}

// One search runs at a time on a thread.
std::vector<PlacedMold>& EarlierListScratch()
{
    thread_local std::vector<PlacedMold> list;
    return list;
}

// Kept apart from EarlierListScratch because one lookup uses both at once: the translated list is
// the key while this one receives the outcome.
std::vector<PlacedMold>& EarlierOutcomeScratch()
{
    thread_local std::vector<PlacedMold> outcome;
    return outcome;
}

// The memo's own outcome, else the earlier memo's under this search's mold indices. `hash` is the
// list's in the memo's own lists.
template <class Figures, class Outcome>
bool FindOwnOrEarlier(const SearchMemo& memo, ListMemo<Figures, Outcome> SearchMemo::*lists,
                      std::uint64_t hash, const Figures& figures, std::span<const PlacedMold> list,
                      Outcome& out)
{
    if ((memo.*lists).Find(hash, figures, list, out))
        return true;
    if (!memo.earlier)
        return false;
    // The hash is not passed on from here, as it covers this search's indices and the translated
    // list may hold others.
    std::vector<PlacedMold>& there = EarlierListScratch();
    if (!MapList(list, memo.earlierMap->toEarlier, there))
        return false;
    // An outcome that is itself a list carries the earlier search's mold indices, so it is mapped
    // back; a mold without a counterpart here makes the lookup a miss. Other outcomes are taken as
    // they are.
    if constexpr (std::is_same_v<Outcome, std::vector<PlacedMold>>) {
        std::vector<PlacedMold>& outcome = EarlierOutcomeScratch();
        return (memo.earlier->*lists).FindSettled(figures, there, outcome)
               && MapList(outcome, memo.earlierMap->fromEarlier, out);
    } else {
        return (memo.earlier->*lists).FindSettled(figures, there, out);
    }
}

}  // namespace

// A thread inside a MemoRoomScope gets true even when its room is shared; only a
// MemoRoomSharedScope on its own gives false.
bool MemoRoomDoubled()
{
    return t_spreadAttempt || !t_roomShared;
}

MemoRoomScope::MemoRoomScope() : previous_(t_spreadAttempt)
{
    t_spreadAttempt = true;
}

MemoRoomScope::~MemoRoomScope()
{
    t_spreadAttempt = previous_;
}

MemoRoomSharedScope::MemoRoomSharedScope() : previous_(t_roomShared)
{
    t_roomShared = true;
}

MemoRoomSharedScope::~MemoRoomSharedScope()
{
    t_roomShared = previous_;
}

// Instance names only tell copies apart for the user; no step of a search reads them.
bool SameMoldForSearch(const MoldRecord& a, const MoldRecord& b)
{
    if (a.instanceId == b.instanceId)
        return a == b;
    // Giving the copy a's name lets the full comparison cover every other field.
    MoldRecord named = b;
    named.instanceId = a.instanceId;
    return a == named;
}

// Pairs the equal molds at the front, then those at the back, and leaves the rest at -1. For molds
// A B C D against earlier A C D, toEarlier is {0, -1, 1, 2} and fromEarlier is {0, 2, 3}.
MoldIndexMap MapMoldIndices(std::span<const MoldRecord> molds, std::span<const MoldRecord> earlierMolds)
{
    MoldIndexMap map;
    map.toEarlier.assign(molds.size(), -1);
    map.fromEarlier.assign(earlierMolds.size(), -1);
    const std::size_t shorter = std::min(molds.size(), earlierMolds.size());
    std::size_t head = 0;
    while (head < shorter && SameMoldForSearch(molds[head], earlierMolds[head])) {
        map.toEarlier[head] = static_cast<std::int32_t>(head);
        map.fromEarlier[head] = static_cast<std::int32_t>(head);
        ++head;
    }
    // The bound stops the tail from claiming a mold the head has paired: for A A against A, the
    // second A stays at -1.
    for (std::size_t tail = 1; tail <= shorter - head; ++tail) {
        const std::size_t i = molds.size() - tail;
        const std::size_t j = earlierMolds.size() - tail;
        if (!SameMoldForSearch(molds[i], earlierMolds[j]))
            break;
        map.toEarlier[i] = static_cast<std::int32_t>(j);
        map.fromEarlier[j] = static_cast<std::int32_t>(i);
    }
    return map;
}

bool SearchMemo::FindPlacementSearch(const PlacementSearchFigures& figures, std::span<const PlacedMold> list,
                                     PlacementSearchOutcome& out) const
{
    return FindPlacementSearch(placements.HashOf(figures, list), figures, list, out);
}

// `hash` must be what placements.HashOf gives for these same figures and list.
bool SearchMemo::FindPlacementSearch(std::uint64_t hash, const PlacementSearchFigures& figures,
                                     std::span<const PlacedMold> list, PlacementSearchOutcome& out) const
{
    return FindOwnOrEarlier(*this, &SearchMemo::placements, hash, figures, list, out);
}

bool SearchMemo::FindCompacted(std::span<const PlacedMold> list, std::vector<PlacedMold>& out) const
{
    return FindOwnOrEarlier(*this, &SearchMemo::compacted, compacted.HashOf({}, list), NoFigures{}, list,
                            out);
}

bool SearchMemo::FindCompactedPair(const SpiderPairFigures& figures, std::span<const PlacedMold> list,
                                   std::vector<PlacedMold>& out) const
{
    return FindOwnOrEarlier(*this, &SearchMemo::compactedPairs, compactedPairs.HashOf(figures, list), figures,
                            list, out);
}

// The map is kept by address, so it and the earlier work must live until ForgetEarlier or the end
// of this memo. The returned reference stays valid as more memos are added, because each is
// allocated separately.
SearchMemo& SearchWork::AddMemo(const ArmModel& arm, const SearchWork* earlier,
                                const MoldIndexMap& earlierMap)
{
    auto added = std::make_unique<ArmMemo>();
    added->arm = arm;
    if (earlier) {
        added->memo.earlier = earlier->MemoFor(arm, clearance);
        added->memo.earlierMap = &earlierMap;
    }
    memos.push_back(std::move(added));
    return memos.back()->memo;
}

// Afterwards the memos answer from their own lists alone, and the earlier work and its map may go.
void SearchWork::ForgetEarlier()
{
    for (const std::unique_ptr<ArmMemo>& kept : memos) {
        kept->memo.earlier = nullptr;
        kept->memo.earlierMap = nullptr;
    }
}

const SearchMemo* SearchWork::MemoFor(const ArmModel& arm, Length searchClearance) const
{
    if (searchClearance != clearance)
        return nullptr;
    for (const std::unique_ptr<ArmMemo>& kept : memos) {
        if (kept->arm == arm)
            return &kept->memo;
    }
    return nullptr;
}

void PlacementSearchFigures::Mix(std::uint64_t& h) const
{
    using Memo = ListMemo<PlacementSearchFigures, PlacementSearchOutcome>;
    Memo::MixInto(h, length);
    Memo::MixInto(h, width);
    Memo::MixInto(h, round ? 1 : 0);
    Memo::MixInto(h, radiusLimit);
    Memo::MixInto(h, candidateSearch);
}

void SpiderPairFigures::Mix(std::uint64_t& h) const
{
    using Memo = ListMemo<SpiderPairFigures, std::vector<PlacedMold>>;
    Memo::MixInto(h, upperCount);
    Memo::MixInto(h, upperPinned);
    Memo::MixInto(h, lowerPinned);
}

// A search that collects stats gets no memo, since remembered answers would leave work uncounted.
SearchMemo* CurrentSearchMemo()
{
    return CurrentSolverContext().stats == nullptr ? t_searchMemo : nullptr;
}

// A null memo turns remembering off until the scope ends.
SearchMemoScope::SearchMemoScope(SearchMemo* memo) : previous_(t_searchMemo)
{
    t_searchMemo = memo;
}

SearchMemoScope::~SearchMemoScope()
{
    t_searchMemo = previous_;
}
