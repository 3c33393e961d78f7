#pragma once
// The solver's budgets in one home. Each is counted, never timed, so a layout is the same on any
// machine and thread count, and each names its reach: one attempt (one arm copy, one ordering
// variant, one polar-ring flag) or one search (its attempts together). A budget of 0 means no
// limit, for every one of them.

#include <cstdint>

// The work an attempt counts (placement searches by the copies they test against, trial layouts and
// compactions by their copies) after which it stops improving its layout and says so in a note: the
// layout then is the best it found. Far above what requests of a few dozen copies count; requests
// of hundreds of small copies reach it.
inline constexpr std::int64_t kAttemptWorkBudget = 400000;

// The grid positions an attempt's placement searches walk (GridSearchPositions each), after which
// its searches leave the grid family out and the layout says the work limit was reached. A search
// on m copies walks about (2m + 1)^2 positions per orientation, so the grid costs as the cube of the
// copies: this lets about 670 copies of two orientations (840 of one) walk it, and the copies left
// are placed by the other families. Requests of a few hundred copies stay far below it.
inline constexpr std::int64_t kAttemptGridBudget = 400'000'000;

// The steps an attempt's placement searches take (the copies they visit and the positions they try;
// see SolverThreadContext::steps), after which it stops improving its layout and leaves the grid
// out, as past its work or grid budget; past twice it, it searches for no further copy. The work
// and the grid positions count what a search is asked; the steps count what it does, which
// hundreds of copies crowded near the positions tried make many times more. About three seconds of
// one core; requests of a few dozen copies take a few million.
inline constexpr std::int64_t kAttemptStepBudget = 400'000'000;

// What one unit of counted work costs in steps: a trial layout or compaction of a copy takes about
// as long as five hundred copies visited.
inline constexpr std::int64_t kStepsPerWork = 500;

// What a search's attempts cost together, in steps, their work counted as kStepsPerWork steps each
// (see SearchCost), taken in the order they start (see AttemptPlan: riser by riser, each riser's
// plain attempts of every variant, then its polar-ring ones in the order the plain ones ranked):
// once the attempts started have spent it, no further attempt starts, the best layout of those made
// is kept and a note says so. An attempt alike an earlier one (the same steps, so the same result) costs nothing. With
// the attempt budgets it bounds the time of a whole solve on any machine and thread count (about
// fifteen seconds of one core, spread over the cores there are); requests of a few dozen copies
// stay far below it, one of hundreds of copies with risers and polar rings reaches it after five
// to ten attempts.
inline constexpr std::int64_t kSearchStepBudget = 2'000'000'000;

// An attempt's cost to its search: its steps with its work at kStepsPerWork steps each.
constexpr std::int64_t SearchCost(std::int64_t work, std::int64_t steps)
{
    return steps + kStepsPerWork * work;
}

// The budgets every attempt and search started now reads (0: no limit).
struct SolveBudgets {
    std::int64_t attemptWork = kAttemptWorkBudget;
    std::int64_t attemptGridPositions = kAttemptGridBudget;
    std::int64_t attemptSteps = kAttemptStepBudget;
    std::int64_t searchSteps = kSearchStepBudget;

    bool operator==(const SolveBudgets&) const = default;
};

// The budgets of the process's searches and attempts starting now, on any thread.
SolveBudgets CurrentSolveBudgets();

// Sets the budgets of every search and attempt the process starts while the scope lives, on any
// thread (for tests: small budgets show on a small request what a thousand crowded copies reach);
// the previous ones come back after it.
class ProcessBudgetsScope {
public:
    explicit ProcessBudgetsScope(const SolveBudgets& budgets);
    ~ProcessBudgetsScope();
    ProcessBudgetsScope(const ProcessBudgetsScope&) = delete;
    ProcessBudgetsScope& operator=(const ProcessBudgetsScope&) = delete;

private:
    SolveBudgets previous_;
};
