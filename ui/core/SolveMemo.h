#pragma once
// Page solves keyed on everything they depend on (kind, molds, quantities, arm, options, manual
// moves): a refresh that changed none of them answers from memory instead of solving again.
// Independent solves of one batch run on several threads; the answers are the same as one after the
// other because each solve depends only on its input.

#include "ui/core/Seams.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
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

class SolveMemo {
public:
    explicit SolveMemo(std::size_t capacity = SolveMemoCapacityForRows(0)) : capacity_(capacity) {}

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

private:
    struct Entry {
        std::uint64_t hash = 0;
        PageSolveCall call;
        LayoutResult result;
    };
    using Entries = std::list<Entry>;

    bool Find(const PageSolveCall& call, std::uint64_t hash, LayoutResult& out);
    void Store(const PageSolveCall& call, std::uint64_t hash, const LayoutResult& result);
    Entries::iterator Lookup(const PageSolveCall& call, std::uint64_t hash);
    void Trim();

    std::size_t capacity_;
    mutable std::mutex mutex_;
    Entries entries_;  // most recently used first
    std::unordered_multimap<std::uint64_t, Entries::iterator> index_;
    std::int64_t hits_ = 0;
    std::int64_t misses_ = 0;
};

// A digest of the call for quick rejection; equality is always checked in full.
std::uint64_t HashPageSolveCall(const PageSolveCall& call);
