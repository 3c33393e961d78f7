#pragma once

#include "model/Records.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <vector>

// Outcomes of a step that reads nothing but a placement list, a few figures (Figures: equality
// comparable, with a Mix(std::uint64_t&) member adding them to a hash) and what stays fixed for
// one search on one arm copy (the molds, the arm, the clearance). A list met again takes the
// remembered outcome. Past a bound on the copies held, new outcomes are no longer kept.
// Safe to share between threads: an outcome is copied out under the lock, and which thread
// added it first does not matter, since every thread would work out the same.
template <class Figures, class Outcome>
class ListMemo {
public:
    // Copies the remembered outcome into out; false when the list is not known.
    bool Find(const Figures& figures, std::span<const PlacedMold> placements, Outcome& out) const
    {
        const std::uint64_t hash = Hash(figures, placements);
        const std::shared_lock lock(mutex_);
        const auto [first, last] = index_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            const Entry& e = entries_[it->second];
            if (e.figures == figures
                && std::equal(e.placements.begin(), e.placements.end(), placements.begin(),
                              placements.end())) {
                out = e.outcome;
                return true;
            }
        }
        return false;
    }

    void Add(const Figures& figures, std::span<const PlacedMold> placements, const Outcome& outcome)
    {
        const std::uint64_t hash = Hash(figures, placements);
        const std::unique_lock lock(mutex_);
        if (held_ + placements.size() > kMaxHeldCopies)
            return;
        held_ += placements.size();
        index_.emplace(hash, entries_.size());
        entries_.push_back({figures, {placements.begin(), placements.end()}, outcome});
    }

private:
    static constexpr std::size_t kMaxHeldCopies = 1 << 18;

    struct Entry {
        Figures figures;
        std::vector<PlacedMold> placements;
        Outcome outcome;
    };

    static std::uint64_t Hash(const Figures& figures, std::span<const PlacedMold> placements)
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

public:
    // FNV-1a step over one whole value.
    static void MixInto(std::uint64_t& h, std::int64_t value)
    {
        h ^= static_cast<std::uint64_t>(value);
        h *= 1099511628211ull;
    }

private:
    mutable std::shared_mutex mutex_;
    std::vector<Entry> entries_;
    std::unordered_multimap<std::uint64_t, std::size_t> index_;
    std::size_t held_ = 0;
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

// What one search on one arm copy remembers: compacted spider lists and pairs, and placement
// searches.
struct SearchMemo {
    ListMemo<NoFigures, std::vector<PlacedMold>> compacted;
    ListMemo<SpiderPairFigures, std::vector<PlacedMold>> compactedPairs;
    ListMemo<PlacementSearchFigures, PlacementSearchOutcome> placements;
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
