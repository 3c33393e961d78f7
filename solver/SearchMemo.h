#pragma once
// Memories of work a search may meet again, so repeated steps cost a lookup and the results
// stay the same.

#include "model/Records.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Whether the attempt running on this thread may fill the memo to twice the bound. The attempts of
// a spread search running at once fill one memo together; one after another, each later attempt
// would find the memo full of the earlier ones' outcomes and work its own out again each time
// they recur (a one-kind request of 999 copies on one thread: its last two attempts 0.83-0.87 s
// each at the bound, 0.34-0.43 s with the room, the same steps). So only the searches running
// beside others of their own, one attempt after another (MemoRoomSharedScope), keep to the bound:
// a batch of them holds no more at once than before. The doubled room is the most a memo holds.
bool MemoRoomDoubled();

// For the attempts of a spread search, while one runs on this thread: the room also when the
// search runs beside others.
class MemoRoomScope {
public:
    MemoRoomScope();
    ~MemoRoomScope();
    MemoRoomScope(const MemoRoomScope&) = delete;
    MemoRoomScope& operator=(const MemoRoomScope&) = delete;

private:
    bool previous_;
};

// For a thread whose searches run beside others' (a batch of solves spread over the cores, the row
// probes): their attempts, run one after another, keep to the bound.
class MemoRoomSharedScope {
public:
    MemoRoomSharedScope();
    ~MemoRoomSharedScope();
    MemoRoomSharedScope(const MemoRoomSharedScope&) = delete;
    MemoRoomSharedScope& operator=(const MemoRoomSharedScope&) = delete;

private:
    bool previous_;
};

// Outcomes of a step that reads nothing but a placement list, a few figures (Figures: equality
// comparable, with a Mix(std::uint64_t&) member adding them to a hash) and what stays fixed for
// one search on one arm copy (the molds, the arm, the clearance). A list met again takes the
// remembered outcome. Past a bound on the copies held, new outcomes are no longer kept.
// Safe to share between threads: an outcome is copied out under a lock, and which thread added it
// first does not matter, since every thread would work out the same. The lists are spread over
// shards by hash, each with its own lock: attempts on many threads meet the memo thousands of times
// a second, and on one lock they spent more time passing it to each other than searching.
// The members taking a hash take HashOf(figures, placements), so a caller asking several times
// about one long list hashes it once.
template <class Figures, class Outcome>
class ListMemo {
public:
    static std::uint64_t HashOf(const Figures& figures, std::span<const PlacedMold> placements)
    {
        std::uint64_t h = 1469598103934665603ull;
        figures.Mix(h);
        for (const PlacedMold& p : placements) {
            MixInto(h, p.moldIndex);
            MixInto(h, p.x);
            MixInto(h, p.y);
            MixInto(h, p.width);
            MixInto(h, p.depth);
            MixInto(h, (p.rotated ? 1 : 0) | (p.round ? 2 : 0));
        }
        return h;
    }

    // Copies the remembered outcome into out; false when the list is not known.
    bool Find(const Figures& figures, std::span<const PlacedMold> placements, Outcome& out) const
    {
        return Find(HashOf(figures, placements), figures, placements, out);
    }

    bool Find(std::uint64_t hash, const Figures& figures, std::span<const PlacedMold> placements,
              Outcome& out) const
    {
        const Shard& shard = ShardOf(hash);
        const std::shared_lock lock(shard.mutex);
        return shard.Find(hash, figures, placements, out);
    }

    // The same in a memo that no thread adds to any more, without the lock: the many searches
    // reading a finished search's memo at once do not contend for it.
    bool FindSettled(const Figures& figures, std::span<const PlacedMold> placements, Outcome& out) const
    {
        const std::uint64_t hash = HashOf(figures, placements);
        return ShardOf(hash).Find(hash, figures, placements, out);
    }

    void Add(const Figures& figures, std::span<const PlacedMold> placements, const Outcome& outcome)
    {
        Add(HashOf(figures, placements), figures, placements, outcome);
    }

    void Add(std::uint64_t hash, const Figures& figures, std::span<const PlacedMold> placements,
             const Outcome& outcome)
    {
        Shard& shard = ShardOf(hash);
        const std::unique_lock lock(shard.mutex);
        Keep(shard, hash, figures, placements, outcome);
    }

    // Finds the outcome or claims working it out: true when the caller is to work it out (and then
    // Settle it), false when it is known (copied into out). While another thread works it out,
    // waits for that: threads running alike steps at once work each out once, as one thread after
    // another would.
    bool FindOrClaim(std::uint64_t hash, const Figures& figures, std::span<const PlacedMold> placements,
                     Outcome& out)
    {
        Shard& shard = ShardOf(hash);
        std::unique_lock lock(shard.mutex);
        for (;;) {
            if (shard.Find(hash, figures, placements, out))
                return false;
            if (shard.claimed.insert(hash).second)
                return true;
            ++shard.waiting;
            shard.released.wait(lock);
            --shard.waiting;
        }
    }

    // Lets go of a claim, keeping the outcome worked out when one is given.
    void Settle(std::uint64_t hash, const Figures& figures, std::span<const PlacedMold> placements,
                const Outcome* outcome)
    {
        Shard& shard = ShardOf(hash);
        std::unique_lock lock(shard.mutex);
        shard.claimed.erase(hash);  // first: the claim goes even when keeping the outcome fails
        const bool wake = shard.waiting > 0;
        const auto letGo = [&] {
            lock.unlock();
            if (wake)
                shard.released.notify_all();
        };
        try {
            if (outcome)
                Keep(shard, hash, figures, placements, *outcome);
        } catch (...) {
            letGo();
            throw;
        }
        letGo();
    }

    // FNV-1a step over one whole value.
    static void MixInto(std::uint64_t& h, std::int64_t value)
    {
        h ^= static_cast<std::uint64_t>(value);
        h *= 1099511628211ull;
    }

    // The copies its lists hold at most (some 10 MB) for a search running beside others, twice that
    // otherwise (see MemoRoomDoubled).
    static constexpr std::size_t kMaxHeldCopies = 1 << 18;

private:
    static constexpr std::size_t kShards = 64;

    struct Entry {
        Figures figures;
        std::vector<PlacedMold> placements;
        Outcome outcome;
    };

    struct alignas(64) Shard {
        mutable std::shared_mutex mutex;
        std::condition_variable_any released;
        int waiting = 0;  // threads waiting for a claim here to be let go
        std::unordered_set<std::uint64_t> claimed;  // by hash: a clash only makes one thread wait
        std::vector<Entry> entries;
        std::unordered_multimap<std::uint64_t, std::size_t> index;

        bool Find(std::uint64_t hash, const Figures& figures, std::span<const PlacedMold> placements,
                  Outcome& out) const
        {
            const auto [first, last] = index.equal_range(hash);
            for (auto it = first; it != last; ++it) {
                const Entry& e = entries[it->second];
                if (e.figures == figures
                    && std::equal(e.placements.begin(), e.placements.end(), placements.begin(),
                                  placements.end())) {
                    out = e.outcome;
                    return true;
                }
            }
            return false;
        }
    };

    // The top bits pick the shard; the tables of a shard read the low ones.
    Shard& ShardOf(std::uint64_t hash) { return shards_[hash >> 58]; }
    const Shard& ShardOf(std::uint64_t hash) const { return shards_[hash >> 58]; }
    static_assert(kShards == 64, "ShardOf takes the top six bits");

    // Under the shard's lock. The bound is shared by the shards, so it is read loosely: a few
    // copies more may be kept when threads add at once.
    void Keep(Shard& shard, std::uint64_t hash, const Figures& figures,
              std::span<const PlacedMold> placements, const Outcome& outcome)
    {
        const std::size_t bound = MemoRoomDoubled() ? 2 * kMaxHeldCopies : kMaxHeldCopies;
        if (held_.load(std::memory_order_relaxed) + placements.size() > bound)
            return;
        // The entry before its index: an index never names an entry that failed to be made.
        shard.entries.push_back({figures, {placements.begin(), placements.end()}, outcome});
        shard.index.emplace(hash, shard.entries.size() - 1);
        held_.fetch_add(placements.size(), std::memory_order_relaxed);
    }

    std::array<Shard, kShards> shards_;
    std::atomic<std::size_t> held_{0};
};

// No figures beside the list.
struct NoFigures {
    bool operator==(const NoFigures&) const = default;
    void Mix(std::uint64_t&) const {}
};

// What a placement search reads beside the list: the footprint, the radius limit and the
// candidate search of its variant.
struct PlacementSearchFigures {
    Length length = 0;
    Length width = 0;
    bool round = false;
    Length radiusLimit = 0;
    std::int32_t candidateSearch = 0;

    bool operator==(const PlacementSearchFigures&) const = default;
    void Mix(std::uint64_t& h) const;
};

struct PlacementSearchOutcome {
    bool found = false;
    PlacementCandidate position;
    std::int64_t steps = 0;  // what the search took, counted again when the outcome is taken over
};

// What a compaction of an upper/lower pair reads beside the joined list (upper first): where the
// lists part and how many copies each pins.
struct SpiderPairFigures {
    std::int64_t upperCount = 0;
    std::int32_t upperPinned = 0;
    std::int32_t lowerPinned = 0;

    bool operator==(const SpiderPairFigures&) const = default;
    void Mix(std::uint64_t& h) const;
};

// Mold indices of one search beside those of an earlier search: -1 where the other search has no
// such mold. Only the same record (its instance name aside) maps, and the map keeps the order of
// the indices, so a step that reads a mold's record, or compares indices, answers alike at both.
struct MoldIndexMap {
    std::vector<std::int32_t> toEarlier;  // per mold of this search
    std::vector<std::int32_t> fromEarlier;  // per mold of the earlier search
};

// Whether two records are one mold to every step of a search: equal but for the instance name.
bool SameMoldForSearch(const MoldRecord& a, const MoldRecord& b);

// The map of the common head and the common tail of the two lists: what a request that differs
// from the earlier one by a few neighbouring molds (one copy more, say) shares with it.
MoldIndexMap MapMoldIndices(std::span<const MoldRecord> molds, std::span<const MoldRecord> earlierMolds);

// What one search on one arm copy remembers: compacted spider lists and pairs, and placement
// searches. The Find members copy a remembered outcome into `out` (which may be the list's own
// vector); they also read an earlier search's memo on the same arm copy at the same clearance,
// when one is set, through the map of mold indices.
struct SearchMemo {
    ListMemo<NoFigures, std::vector<PlacedMold>> compacted;
    ListMemo<SpiderPairFigures, std::vector<PlacedMold>> compactedPairs;
    ListMemo<PlacementSearchFigures, PlacementSearchOutcome> placements;
    // Read only: a finished search's memo, which outlives this one.
    const SearchMemo* earlier = nullptr;
    // Attempts on several threads read and add to it at once: each placement search is then
    // claimed before it is worked out (see ListMemo::FindOrClaim).
    bool sharedByThreads = false;
    const MoldIndexMap* earlierMap = nullptr;

    bool FindPlacementSearch(const PlacementSearchFigures& figures, std::span<const PlacedMold> list,
                             PlacementSearchOutcome& out) const;
    // The same with the list's hash in this memo, from placements.HashOf.
    bool FindPlacementSearch(std::uint64_t hash, const PlacementSearchFigures& figures,
                             std::span<const PlacedMold> list, PlacementSearchOutcome& out) const;
    bool FindCompacted(std::span<const PlacedMold> list, std::vector<PlacedMold>& out) const;
    bool FindCompactedPair(const SpiderPairFigures& figures, std::span<const PlacedMold> list,
                           std::vector<PlacedMold>& out) const;
};

// The memos of one search, one per arm copy, and what a later search needs to read them: the molds
// the search named and its clearance. Once the search is done it is read only, so later searches
// on several threads may read one at once.
struct SearchWork {
    struct ArmMemo {
        ArmModel arm;  // the arm copy of the memo's riser
        SearchMemo memo;
    };
    std::vector<MoldRecord> molds;
    Length clearance = 0;
    std::vector<std::unique_ptr<ArmMemo>> memos;

    // A new memo on this arm copy, reading the earlier work's memo on it through the map (none
    // without an earlier work); it lives as long as this work.
    SearchMemo& AddMemo(const ArmModel& arm, const SearchWork* earlier, const MoldIndexMap& earlierMap);
    // The memo made on this arm copy at this clearance; null when there is none.
    const SearchMemo* MemoFor(const ArmModel& arm, Length searchClearance) const;
    // Lets go of the earlier work, which may go before this one.
    void ForgetEarlier();
};

// The work a search reads and the work it leaves.
struct SearchSharing {
    // A finished search's work, read only; it must outlive the search. Null: none. Its memos
    // answer for the molds both searches name, on the same arm copy at the same clearance.
    const SearchWork* from = nullptr;
    // Where the search leaves its own work; null: nowhere.
    std::shared_ptr<const SearchWork>* keep = nullptr;
};

// The memo of this thread's running search; null outside a SearchMemoScope and while the search
// counts its work (every step is then made, as counted).
SearchMemo* CurrentSearchMemo();

// Makes memo the thread's memo until the scope ends (null: none). Only for steps on one set of
// molds, one arm copy and one clearance.
class SearchMemoScope {
public:
    explicit SearchMemoScope(SearchMemo* memo);
    ~SearchMemoScope();
    SearchMemoScope(const SearchMemoScope&) = delete;
    SearchMemoScope& operator=(const SearchMemoScope&) = delete;

private:
    SearchMemo* previous_;
};
