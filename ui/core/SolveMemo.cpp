#include "ui/core/SolveMemo.h"

#include "solver/SearchDriver.h"

#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

namespace {

bool SameCall(const PageSolveCall& a, const PageSolveCall& b)
{
    return a.kind == b.kind && a.input == b.input;
}

void Mix(std::uint64_t& h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}

}  // namespace

const std::vector<MoldRecord>& SharedMolds::Empty()
{
    static const std::vector<MoldRecord> empty;
    return empty;
}

std::size_t SolveMemoCapacityForRows(std::size_t rows)
{
    // Per state: the clearance search (at most 10 solves), one probe per row (two when the target
    // solve of a probe falls short) and a few edit-button probes; four states.
    constexpr std::size_t kStates = 4;
    constexpr std::size_t kSearchSolves = 10;
    constexpr std::size_t kButtonProbes = 6;
    return std::max<std::size_t>(256, kStates * (kSearchSolves + 2 * rows + kButtonProbes));
}

std::uint64_t HashPageSolveCall(const PageSolveCall& call)
{
    const PageSolveInput& in = call.input;
    std::uint64_t h = static_cast<std::uint64_t>(call.kind);
    for (const std::int32_t q : in.quantities)
        Mix(h, static_cast<std::uint64_t>(q));
    for (const MoldRecord& mold : in.molds) {
        Mix(h, static_cast<std::uint64_t>(mold.length));
        Mix(h, static_cast<std::uint64_t>(mold.width));
        Mix(h, static_cast<std::uint64_t>(mold.height));
    }
    Mix(h, static_cast<std::uint64_t>(in.arm.id));
    Mix(h, qHash(in.arm.model));
    Mix(h, static_cast<std::uint64_t>(in.options.clearanceMin));
    Mix(h, static_cast<std::uint64_t>(in.options.clearanceTarget));
    Mix(h, static_cast<std::uint64_t>(in.options.searchMode));
    for (const ManualMove& move : in.manualMoves) {
        Mix(h, static_cast<std::uint64_t>(move.moldIndex));
        Mix(h, static_cast<std::uint64_t>(move.x));
        Mix(h, static_cast<std::uint64_t>(move.y));
    }
    return h;
}

SolveMemo::Entries::iterator SolveMemo::Lookup(const PageSolveCall& call, std::uint64_t hash)
{
    const auto [first, last] = index_.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (SameCall(it->second->call, call))
            return it->second;
    return entries_.end();
}

bool SolveMemo::Find(const PageSolveCall& call, std::uint64_t hash, LayoutResult& out)
{
    std::lock_guard lock(mutex_);
    const auto it = Lookup(call, hash);
    if (it == entries_.end()) {
        ++misses_;
        return false;
    }
    entries_.splice(entries_.begin(), entries_, it);
    out = it->result;
    ++hits_;
    return true;
}

void SolveMemo::Store(const PageSolveCall& call, std::uint64_t hash, const LayoutResult& result)
{
    std::lock_guard lock(mutex_);
    if (Lookup(call, hash) != entries_.end())
        return;  // another thread solved the same call meanwhile
    entries_.push_front(Entry{hash, call, result});
    index_.emplace(hash, entries_.begin());
    Trim();
}

void SolveMemo::Trim()
{
    while (entries_.size() > capacity_) {
        const auto last = std::prev(entries_.end());
        const auto [first, end] = index_.equal_range(last->hash);
        for (auto it = first; it != end; ++it) {
            if (it->second == last) {
                index_.erase(it);
                break;
            }
        }
        entries_.pop_back();
    }
}

LayoutResult SolveMemo::Solve(const IPageSolver& solver, const PageSolveCall& call)
{
    const std::uint64_t hash = HashPageSolveCall(call);
    LayoutResult result;
    if (Find(call, hash, result))
        return result;
    result = solver.Solve(call.kind, call.input);
    Store(call, hash, result);
    return result;
}

std::vector<LayoutResult> SolveMemo::SolveAll(const IPageSolver& solver,
                                              const std::vector<PageSolveCall>& calls, ProbeRunMode mode)
{
    std::vector<LayoutResult> results(calls.size());
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers =
        mode == ProbeRunMode::Concurrent ? std::min<std::size_t>(cores, calls.size()) : 1;
    // The cores the calls leave free go to their searches' attempts; the results are the same.
    const auto attemptThreads = mode == ProbeRunMode::Concurrent
                                    ? static_cast<std::int32_t>(cores / std::max<std::size_t>(workers, 1))
                                    : 1;
    if (workers <= 1) {
        const AttemptThreadsScope spread(attemptThreads);
        for (std::size_t i = 0; i < calls.size(); ++i)
            results[i] = Solve(solver, calls[i]);
        return results;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        const AttemptThreadsScope spread(attemptThreads);
        for (std::size_t i = next++; i < calls.size(); i = next++)
            results[i] = Solve(solver, calls[i]);
    };
    std::vector<std::jthread> threads;
    threads.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t)
        threads.emplace_back(work);
    work();
    threads.clear();  // joins every worker before the results are handed out
    return results;
}

void SolveMemo::SetCapacity(std::size_t capacity)
{
    std::lock_guard lock(mutex_);
    capacity_ = capacity;
    Trim();
}

std::size_t SolveMemo::Capacity() const
{
    std::lock_guard lock(mutex_);
    return capacity_;
}

void SolveMemo::Clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    index_.clear();
}

std::size_t SolveMemo::Size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::int64_t SolveMemo::Hits() const
{
    std::lock_guard lock(mutex_);
    return hits_;
}

std::int64_t SolveMemo::Misses() const
{
    std::lock_guard lock(mutex_);
    return misses_;
}
