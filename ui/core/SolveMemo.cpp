#include "ui/core/SolveMemo.h"

#include "solver/SearchDriver.h"
#include "solver/SearchMemo.h"
#include "solver/WorkerPool.h"

#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

void Mix(std::uint64_t& h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}

// Each call keeps its own quantities apart; every other part of the input must match, but for how
// the search ends.
bool SameInputBesideQuantities(const PageSolveInput& a, const PageSolveInput& b)
{
    return a.molds == b.molds && a.arm == b.arm && a.options == b.options && a.manualMoves == b.manualMoves;
}

// A search that stopped at its first attempt placing every copy answers only whether every copy is
// placed; one that placed no such attempt ran every attempt, as a whole search does.
bool Answers(const PageSolveInput& remembered, const LayoutResult& result, SearchEnd asked)
{
    return remembered.end == SearchEnd::BestLayout || asked == SearchEnd::FirstPlacingAll || !result.feasible;
}

template <typename T>
std::size_t HeapBytes(const std::vector<T>& list)
{
    return list.capacity() * sizeof(T);
}

std::size_t HeapBytes(const QString& text)
{
    return text.isNull()
               ? 0
               : sizeof(QString) + sizeof(char16_t) * (static_cast<std::size_t>(text.capacity()) + 1);
}

std::size_t HeapBytes(const QStringList& texts)
{
    std::size_t bytes = static_cast<std::size_t>(texts.capacity()) * sizeof(QString);
    for (const QString& text : texts)
        bytes += HeapBytes(text);
    return bytes;
}

std::size_t HeapBytes(const LayoutResult& result)
{
    return HeapBytes(result.requestPlacements) + HeapBytes(result.singlePlacements)
           + HeapBytes(result.upperPlacements) + HeapBytes(result.lowerPlacements)
           + HeapBytes(result.unplacedMolds) + HeapBytes(result.issues) + HeapBytes(result.reason)
           + HeapBytes(result.strategy) + HeapBytes(result.searchModeName) + HeapBytes(result.notes);
}

std::size_t HeapBytes(const MoldRecord& mold)
{
    return HeapBytes(mold.client) + HeapBytes(mold.name) + HeapBytes(mold.instanceId)
           + HeapBytes(mold.sizeText) + HeapBytes(mold.colorText) + HeapBytes(mold.actualEquipment)
           + HeapBytes(mold.changeFrequency) + HeapBytes(mold.material) + HeapBytes(mold.paramMatch)
           + HeapBytes(mold.otherFeatures) + HeapBytes(mold.sizeValues);
}

std::size_t MoldListBytes(const std::vector<MoldRecord>& molds)
{
    std::size_t bytes = HeapBytes(molds);
    for (const MoldRecord& mold : molds)
        bytes += HeapBytes(mold);
    return bytes;
}

// The list node, the index node and its bucket, roughly.
constexpr std::size_t kEntryNodeBytes = 6 * sizeof(void*);

std::uint64_t MoldListDigest(const std::vector<MoldRecord>& molds)
{
    std::uint64_t h = molds.size();
    for (const MoldRecord& mold : molds) {
        Mix(h, static_cast<std::uint64_t>(mold.length));
        Mix(h, static_cast<std::uint64_t>(mold.width));
        Mix(h, static_cast<std::uint64_t>(mold.height));
    }
    return h;
}

// The call's digest beside its mold list's: its requested rows, arm, clearances, mode and moves.
std::uint64_t CallDigest(const PageSolveCall& call, std::uint64_t moldsDigest)
{
    const PageSolveInput& in = call.input;
    std::uint64_t h = static_cast<std::uint64_t>(call.kind);
    Mix(h, in.quantities.size());
    for (std::size_t row = 0; row < in.quantities.size(); ++row) {
        if (in.quantities[row] != 0) {
            Mix(h, row);
            Mix(h, static_cast<std::uint64_t>(in.quantities[row]));
        }
    }
    Mix(h, moldsDigest);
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

}  // namespace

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
    return CallDigest(call, MoldListDigest(call.input.molds));
}

std::uint64_t SolveMemo::MoldsDigest(const SharedMolds& molds)
{
    {
        std::lock_guard lock(mutex_);
        if (digestedMolds_.SameList(molds))
            return moldsDigest_;
    }
    const std::uint64_t digest = MoldListDigest(molds);
    std::lock_guard lock(mutex_);
    digestedMolds_ = molds;
    moldsDigest_ = digest;
    return digest;
}

SolveMemo::Key SolveMemo::MakeKey(const PageSolveCall& call)
{
    Key key{call, CallDigest(call, MoldsDigest(call.input.molds)), {}};
    const std::vector<std::int32_t>& quantities = call.input.quantities;
    key.quantities.rows = quantities.size();
    for (std::size_t row = 0; row < quantities.size(); ++row)
        if (quantities[row] != 0)
            key.quantities.nonZero.emplace_back(static_cast<std::int32_t>(row), quantities[row]);
    return key;
}

SolveMemo::Entries::iterator SolveMemo::Lookup(const Key& key)
{
    const auto [first, last] = index_.equal_range(key.hash);
    for (auto it = first; it != last; ++it) {
        const Entry& entry = *it->second;
        if (entry.kind == key.call.kind && entry.quantities == key.quantities
            && SameInputBesideQuantities(entry.input, key.call.input)
            && Answers(entry.input, entry.result, key.call.input.end))
            return it->second;
    }
    return entries_.end();
}

bool SolveMemo::Find(const Key& key, LayoutResult& out)
{
    std::lock_guard lock(mutex_);
    const auto it = Lookup(key);
    if (it == entries_.end()) {
        ++misses_;
        return false;
    }
    entries_.splice(entries_.begin(), entries_, it);
    out = it->result;
    ++hits_;
    return true;
}

SharedMolds SolveMemo::HoldMolds(const SharedMolds& molds)
{
    // By list, not by content: the page hands every solve of one mold state the same list.
    auto [it, added] = molds_.try_emplace(&molds.List());
    HeldMolds& held = it->second;
    if (added) {
        held.molds = molds;
        held.bytes = MoldListBytes(molds.List());
        bytes_ += held.bytes;
    }
    ++held.entries;
    return held.molds;
}

void SolveMemo::ReleaseMolds(const SharedMolds& molds)
{
    const auto it = molds_.find(&molds.List());
    if (it == molds_.end() || --it->second.entries > 0)
        return;
    bytes_ -= it->second.bytes;
    molds_.erase(it);
}

void SolveMemo::Store(const Key& key, const LayoutResult& result)
{
    std::lock_guard lock(mutex_);
    if (Lookup(key) != entries_.end())
        return;  // another thread solved the same call meanwhile
    const PageSolveInput& input = key.call.input;
    Entry& entry = entries_.emplace_front();
    entry.hash = key.hash;
    entry.kind = key.call.kind;
    entry.input.molds = HoldMolds(input.molds);
    entry.input.arm = input.arm;
    entry.input.options = input.options;
    entry.input.manualMoves = input.manualMoves;
    entry.input.end = input.end;
    entry.quantities = key.quantities;
    entry.result = result;
    entry.bytes = sizeof(Entry) + kEntryNodeBytes + HeapBytes(entry.quantities.nonZero)
                  + HeapBytes(entry.input.arm.model) + HeapBytes(entry.input.arm.offsetRiserHeights)
                  + HeapBytes(entry.input.arm.spiderLevels) + HeapBytes(entry.input.options.ruleProfileId)
                  + HeapBytes(entry.input.manualMoves) + HeapBytes(entry.result);
    bytes_ += entry.bytes;
    index_.emplace(key.hash, entries_.begin());
    Trim();
}

void SolveMemo::Trim()
{
    while (!entries_.empty() && (entries_.size() > capacity_ || bytes_ > byteBudget_)) {
        const auto last = std::prev(entries_.end());
        const auto [first, end] = index_.equal_range(last->hash);
        for (auto it = first; it != end; ++it) {
            if (it->second == last) {
                index_.erase(it);
                break;
            }
        }
        bytes_ -= last->bytes;
        ReleaseMolds(last->input.molds);
        entries_.pop_back();
    }
}

LayoutResult SolveMemo::Solve(const IPageSolver& solver, const PageSolveCall& call)
{
    const Key key = MakeKey(call);
    LayoutResult result;
    if (Find(key, result))
        return result;
    result = solver.Solve(call.kind, call.input);
    Store(key, result);
    return result;
}

std::vector<LayoutResult> SolveMemo::SolveAll(const IPageSolver& solver,
                                              const std::vector<PageSolveCall>& calls, ProbeRunMode mode)
{
    std::vector<LayoutResult> results(calls.size());
    const unsigned cores = HardwareThreads();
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
        const MemoRoomSharedScope shared;  // the calls run beside each other
        for (std::size_t i = next++; i < calls.size(); i = next++)
            results[i] = Solve(solver, calls[i]);
    };
    // The solver's pool helps; the calls' own searches may spread over it too, which cannot wait
    // on these helpers: the calling thread takes every call no pool thread has taken (all of them
    // when the machine gives no thread).
    WorkerPool::Shared().RunWithHelpers(workers - 1, work);  // returns once every helper has left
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
    molds_.clear();
    bytes_ = 0;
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

std::size_t SolveMemo::ApproxBytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}
