#include "ui/core/SolveMemo.h"

#include <QHashFunctions>

#include <algorithm>
#include <atomic>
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

bool SolveMemo::Find(const PageSolveCall& call, std::uint64_t hash, LayoutResult& out)
{
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->hash == hash && SameCall(it->call, call)) {
            entries_.splice(entries_.begin(), entries_, it);
            out = entries_.front().result;
            ++hits_;
            return true;
        }
    }
    ++misses_;
    return false;
}

void SolveMemo::Store(const PageSolveCall& call, std::uint64_t hash, const LayoutResult& result)
{
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_)
        if (entry.hash == hash && SameCall(entry.call, call))
            return;  // another thread solved the same call meanwhile
    entries_.push_front(Entry{hash, call, result});
    while (entries_.size() > capacity_)
        entries_.pop_back();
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
    if (workers <= 1) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            results[i] = Solve(solver, calls[i]);
        return results;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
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

void SolveMemo::Clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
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
