#include "solver/Budgets.h"

#include <mutex>

namespace {

// Read by every search and attempt, on whichever thread it runs; set only by tests.
std::mutex g_budgetsMutex;
SolveBudgets g_budgets;

}  // namespace

SolveBudgets CurrentSolveBudgets()
{
    const std::lock_guard lock(g_budgetsMutex);
    return g_budgets;
}

ProcessBudgetsScope::ProcessBudgetsScope(const SolveBudgets& budgets)
{
    const std::lock_guard lock(g_budgetsMutex);
    previous_ = g_budgets;
    g_budgets = budgets;
}

ProcessBudgetsScope::~ProcessBudgetsScope()
{
    const std::lock_guard lock(g_budgetsMutex);
    g_budgets = previous_;
}
