/*
 * Keeps the calling thread's search state and one process-wide stop flag, and answers from them
 * whether a search should go on. The counting functions add to the thread's totals, the budget
 * tests compare those totals with their limits, and IsDeadlinePassed joins the stop, the work and
 * step budgets, the drop and the clock into one answer. SolverContextScope brackets a search, so a
 * nested one leaves the outer state as it was.
 */
#include "model/SolverContext.h"

#include "model/SolveOptions.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

thread_local SolverThreadContext t_context;

std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);  // stored from a signal handler

}  // namespace

SolverThreadContext& CurrentSolverContext()
{
    return t_context;
}

Length CurrentClearanceUm()
{
    return std::clamp(t_context.clearanceUm, Length{0}, kMaxSolverClearanceUm);
}

void RequestSearchStop()
{
    g_stopRequested.store(true, std::memory_order_relaxed);
}

bool SearchStopRequested()
{
    return g_stopRequested.load(std::memory_order_relaxed);
}

bool AttemptDropped()
{
    return t_context.dropped && t_context.dropped->load(std::memory_order_relaxed);
}

void CountSearchWork(std::int64_t amount)
{
    t_context.work += amount;
    if (t_context.watch)
        t_context.watch->Counted(t_context.work, t_context.steps);
}

bool AttemptWorkSpent()
{
    return (t_context.workBudget > 0 && t_context.work >= t_context.workBudget) || AttemptStepsSpent();
}

void CountGridPositions(std::int64_t amount)
{
    t_context.gridPositions += amount;
}

bool AttemptGridSpent()
{
    return (t_context.gridBudget > 0 && t_context.gridPositions >= t_context.gridBudget)
           || AttemptStepsSpent();
}

void CountSearchSteps(std::int64_t amount)
{
    t_context.steps += amount;
    if (t_context.watch)
        t_context.watch->Counted(t_context.work, t_context.steps);
}

bool AttemptStepsSpent()
{
    return t_context.stepBudget > 0 && t_context.steps >= t_context.stepBudget;
}

bool AttemptStepCeilingReached()
{
    // Halving the steps avoids the overflow that doubling a large budget could cause: with a
    // budget of 100, 199 steps give 99 and 200 reach it.
    return t_context.stepBudget > 0 && t_context.steps / 2 >= t_context.stepBudget;
}

std::int64_t SteadyClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SearchDeadline MakeSearchDeadline(const SolveOptions& options)
{
    SearchDeadline deadline;
    if (!options.qDeterministic && options.timeBudgetMs > 0) {
        deadline.active = true;
        // Widened before multiplying, since in 32 bits a budget above 2147 ms would overflow.
        deadline.deadlineNs = SteadyClockNs() + static_cast<std::int64_t>(options.timeBudgetMs) * 1000000;
    }
    return deadline;
}

bool IsDeadlinePassed(const SearchDeadline* deadline)
{
    // Tested before the deadline, so these also end a search that has none.
    if (SearchStopRequested() || AttemptWorkSpent() || AttemptDropped())
        return true;
    if (!deadline || !deadline->active)
        return false;
    return SteadyClockNs() >= deadline->deadlineNs;
}

bool IsDeadlinePassed(const SearchDeadline& deadline)
{
    return IsDeadlinePassed(&deadline);
}

void CountSearchStat(std::int32_t SearchStats::*counter, std::int64_t amount)
{
    if (SearchStats* stats = t_context.stats)
        AddSearchCount(stats->*counter, amount);
}

// The whole context is saved before the body replaces two fields; budgets, counts, watch and drop
// flag carry on into the nested search.
SolverContextScope::SolverContextScope(SearchStats* stats, Length clearanceUm) : saved_(t_context)
{
    t_context.stats = stats;
    t_context.clearanceUm = clearanceUm;
}

SolverContextScope::~SolverContextScope()
{
    // Puts back the counts as well, so work and steps added inside the scope do not stay in the
    // outer totals.
    t_context = saved_;
}
