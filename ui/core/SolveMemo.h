#pragma once
// Page solves keyed on everything they depend on (kind, molds, quantities, arm, options, manual
// moves): a refresh that changed none of them answers from memory instead of solving again.
// Independent solves of one batch run on several threads; the answers are the same as one after the
// other because each solve depends only on its input. An answer costs memory by what it asks for
// and places, not by the page's row count, and all of them stay within a fixed budget. An answer
// whose search ended at its first attempt placing every copy serves only calls that ask no more.

#include "ui/core/Seams.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

enum class ProbeRunMode : std::int32_t {
    Sequential,
    Concurrent,
};

struct PageSolveCall {
    PageSolveKind kind = PageSolveKind::Request;
    PageSolveInput input;
};

// How many solves the memory keeps for pages of `rows` request rows: the page's own search and
// every row's probe, plus the edit buttons' probes, for the last few states of a page, so going
// back to one of them solves nothing.
std::size_t SolveMemoCapacityForRows(std::size_t rows);

// The most the memory holds, whatever the count capacity: the least recently used answers go first.
inline constexpr std::size_t kSolveMemoByteBudget = std::size_t{96} << 20;

class SolveMemo {
public:
    explicit SolveMemo(std::size_t capacity = SolveMemoCapacityForRows(0),
                       std::size_t byteBudget = kSolveMemoByteBudget)
        : capacity_(capacity), byteBudget_(byteBudget)
    {}

    // The memorised answer, or the solver's (which is then remembered).
    LayoutResult Solve(const IPageSolver& solver, const PageSolveCall& call);

    // Every call answered, in the order given; with Concurrent, calls that miss the memory run on up
    // to the machine's number of cores at once, and the cores fewer calls leave free spread their
    // searches' attempts.
    std::vector<LayoutResult> SolveAll(const IPageSolver& solver, const std::vector<PageSolveCall>& calls,
                                       ProbeRunMode mode);

    // A smaller capacity forgets the least recently used answers at once.
    void SetCapacity(std::size_t capacity);
    std::size_t Capacity() const;
    void Clear();
    std::size_t Size() const;
    std::int64_t Hits() const;
    std::int64_t Misses() const;
    // About how many bytes the remembered calls and answers hold, each mold list counted once.
    std::size_t ApproxBytes() const;

private:
    // A quantity list as its length and its rows that are not 0: a page of thousands of rows asks
    // for a few of them.
    struct SparseQuantities {
        std::size_t rows = 0;
        std::vector<std::pair<std::int32_t, std::int32_t>> nonZero;  // row, quantity

        bool operator==(const SparseQuantities&) const = default;
    };
    struct Key {
        const PageSolveCall& call;
        std::uint64_t hash = 0;
        SparseQuantities quantities;
    };
    struct Entry {
        std::uint64_t hash = 0;
        PageSolveKind kind = PageSolveKind::Request;
        PageSolveInput input;  // without its quantities, which are kept sparse; with how it ended
        SparseQuantities quantities;
        LayoutResult result;
        std::size_t bytes = 0;
    };
    using Entries = std::list<Entry>;
    // A mold list the entries share, held and counted once however many entries name it.
    struct HeldMolds {
        SharedMolds molds;
        std::size_t entries = 0;
        std::size_t bytes = 0;
    };
    using MoldListId = const std::vector<MoldRecord>*;

    Key MakeKey(const PageSolveCall& call);
    // The mold list's digest, worked out once per list: every solve of a refresh names the same one.
    std::uint64_t MoldsDigest(const SharedMolds& molds);
    bool Find(const Key& key, LayoutResult& out);
    void Store(const Key& key, const LayoutResult& result);
    Entries::iterator Lookup(const Key& key);
    SharedMolds HoldMolds(const SharedMolds& molds);
    void ReleaseMolds(const SharedMolds& molds);
    void Trim();

    std::size_t capacity_;
    std::size_t byteBudget_;
    mutable std::mutex mutex_;
    Entries entries_;  // most recently used first
    std::unordered_multimap<std::uint64_t, Entries::iterator> index_;
    std::unordered_map<MoldListId, HeldMolds> molds_;
    SharedMolds digestedMolds_;  // held, so that its identity names it while its digest is kept
    std::uint64_t moldsDigest_ = 0;
    std::size_t bytes_ = 0;  // entries and held mold lists
    std::int64_t hits_ = 0;
    std::int64_t misses_ = 0;
};

// A digest of the call for quick rejection; equality is always checked in full.
std::uint64_t HashPageSolveCall(const PageSolveCall& call);
