#include "model/SolverContext.h"

#include "model/SolveOptions.h"

#include <chrono>

namespace {

thread_local SolverThreadContext t_context;

}  // namespace

SolverThreadContext& CurrentSolverContext()
{
    return t_context;
}

Length CurrentClearanceUm()
{
    const Length clearance = t_context.clearanceUm;
    return clearance < 0 ? 0 : clearance;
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
        deadline.deadlineNs = SteadyClockNs() + static_cast<std::int64_t>(options.timeBudgetMs) * 1000000;
    }
    return deadline;
}

bool IsDeadlinePassed(const SearchDeadline* deadline)
{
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

SolverContextScope::SolverContextScope(SearchStats* stats, Length clearanceUm) : saved_(t_context)
{
    t_context.stats = stats;
    t_context.clearanceUm = clearanceUm;
}

SolverContextScope::~SolverContextScope()
{
    t_context = saved_;
}
