#pragma once
// What a running search carries besides its inputs: its deadline and the counts of what it did.

#include "model/Length.h"

#include <atomic>
#include <cstdint>
#include <limits>

struct SolveOptions;

// A point of the steady clock after which a search stops starting new work.
struct SearchDeadline {
    bool active = false;
    std::int64_t deadlineNs = 0;

    bool operator==(const SearchDeadline&) const = default;
};

// What one search did. Counters saturate at the int32 maximum (see AddSearchCount).
struct SearchStats {
    bool enabled = false;
    std::int32_t timeBudgetMs = 0;
    std::int32_t attempts = 0;
    std::int32_t timedOutBreaks = 0;
    std::int32_t placementSearches = 0;
    std::int32_t candidatesGenerated = 0;
    std::int32_t candidatesScored = 0;
    std::int32_t quickChecks = 0;
    std::int32_t candidateTests = 0;
    std::int32_t envelopeRejects = 0;
    std::int32_t pairTests = 0;
    std::int32_t conflictRejects = 0;
    double elapsedMs = 0.0;

    bool operator==(const SearchStats&) const = default;
};

// Told what the running attempt has counted so far, each time it counts: a search that spreads its
// attempts over threads drops one as soon as the attempts before it have surely spent its budget.
class AttemptCountWatch {
public:
    virtual void Counted(std::int64_t work, std::int64_t steps) = 0;

protected:
    ~AttemptCountWatch() = default;
};

// Per-thread state of the running search.
struct SolverThreadContext {
    SearchStats* stats = nullptr;  // not owned
    Length clearanceUm = 0;
    // The work the running attempt has counted, and the amount after which it stops improving its
    // layout (0: no limit). Counted, never timed, so an attempt ends alike on any machine.
    std::int64_t work = 0;
    std::int64_t workBudget = 0;
    // The grid positions its placement searches walked, and the amount after which they walk the
    // grid no more (0: no limit). Kept apart from the work: the grid grows with the square of the
    // copies placed, so hundreds of copies would spend the budget long before the other families.
    std::int64_t gridPositions = 0;
    std::int64_t gridBudget = 0;
    // The steps its placement searches took (the copies they visited and the positions they tried,
    // whether worked out or taken from a memo), and the amount after which it stops improving its
    // layout and leaves the grid out (0: no limit). Unlike the work, the steps follow the time a
    // search takes on any list: a copy among hundreds of others near it costs hundreds of steps.
    std::int64_t steps = 0;
    std::int64_t stepBudget = 0;
    // How far the running attempt's first pass has come: the copies it has tried of those it tries
    // (0 of 0 before it begins), and whether it has begun (what the attempt placed before it, its
    // polar rings, is counted then). A search that spreads its attempts projects from it what each
    // will cost.
    std::int64_t passTried = 0;
    std::int64_t passCopies = 0;
    bool passBegun = false;
    // Set by a search for an attempt it spread to another thread once the attempts before it in
    // order have spent the search's budget: its result will never be looked at.
    const std::atomic<bool>* dropped = nullptr;
    // Told of every count of the running attempt (not owned; null: none).
    AttemptCountWatch* watch = nullptr;
};

// The calling thread's context (thread-local).
SolverThreadContext& CurrentSolverContext();

// The widest clearance the search works with (about 576 km): far wider than any arm, so every pair
// of copies on one spider stays too close, and small enough that twice it plus two footprints of a
// quarter of the Length range each stays within 64 bits in the conflict tests.
inline constexpr Length kMaxSolverClearanceUm = Length{1} << 59;

// The running search's clearance, 0 when negative or when no search runs, at most
// kMaxSolverClearanceUm.
Length CurrentClearanceUm();

// A process-wide request that running and later searches end early with what they have placed
// (a termination signal during start-up); a passed deadline says so. Safe in a signal handler.
void RequestSearchStop();
bool SearchStopRequested();

// The running attempt's search has dropped it (see SolverThreadContext::dropped): its placement
// searches and passes then end at once.
bool AttemptDropped();

// Adds to the running attempt's counted work.
void CountSearchWork(std::int64_t amount);
// The running attempt has spent its work budget or its step budget.
bool AttemptWorkSpent();
// Adds to the grid positions the running attempt walked.
void CountGridPositions(std::int64_t amount);
// The running attempt has spent its grid budget or its step budget.
bool AttemptGridSpent();
// Adds to the steps the running attempt's placement searches took.
void CountSearchSteps(std::int64_t amount);
// The running attempt has a step budget and has spent it.
bool AttemptStepsSpent();
// The running attempt has taken twice its step budget: past the budget its first pass still
// places the copies left, without the grid; past twice it, it searches for none of them, so an
// attempt's steps stay within about twice its budget whatever the request.
bool AttemptStepCeilingReached();

// Now on the monotonic clock, in nanoseconds.
std::int64_t SteadyClockNs();

// Active only when qDeterministic is off and timeBudgetMs > 0.
SearchDeadline MakeSearchDeadline(const SolveOptions& options);

// False for none or an inactive deadline; true at or after deadlineNs, once a stop was requested,
// once the running attempt has spent its work budget and once its search dropped it.
bool IsDeadlinePassed(const SearchDeadline* deadline);
bool IsDeadlinePassed(const SearchDeadline& deadline);

// counter += amount, clamped to the int32 range instead of overflowing.
inline void AddSearchCount(std::int32_t& counter, std::int64_t amount = 1)
{
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    std::int64_t sum = static_cast<std::int64_t>(counter);
    if (amount > 0)
        sum = (amount >= hi - sum) ? hi : sum + amount;
    else if (amount < 0)
        sum = (amount <= lo - sum) ? lo : sum + amount;
    counter = static_cast<std::int32_t>(sum);
}

// Raises one counter of the running search's statistics; counts nothing when the thread's
// context holds no statistics record. Use as CountSearchStat(&SearchStats::pairTests).
void CountSearchStat(std::int32_t SearchStats::*counter, std::int64_t amount = 1);

// Sets the thread's context for one search and restores the previous one when it ends,
// also on unwinding, so searches nest on one thread.
class SolverContextScope {
public:
    SolverContextScope(SearchStats* stats, Length clearanceUm);
    ~SolverContextScope();
    SolverContextScope(const SolverContextScope&) = delete;
    SolverContextScope& operator=(const SolverContextScope&) = delete;

private:
    SolverThreadContext saved_;
};
