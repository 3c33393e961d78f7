#pragma once
// One solve attempt: every pass over one arm copy with one ordering variant, and its result text.

#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "model/SolverContext.h"
#include "solver/OrderingVariants.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Most unplaced copies a result lists one by one; a request for more copies than that
// (only possible with absurd quantities) still counts every copy in its notes and issues.
inline constexpr std::int32_t kMaxListedUnplacedCopies = 1000000;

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
// out, as past its work or grid budget. The work and the grid positions count what a search is
// asked; the steps count what it does, which hundreds of copies crowded near the positions tried
// make many times more. About three seconds of one core; requests of a few dozen copies take a few
// million, a thousand small copies crowded among large ones over a billion with the grid.
inline constexpr std::int64_t kAttemptStepBudget = 400'000'000;

// What one unit of counted work costs in steps: a trial layout or compaction of a copy takes about
// as long as five hundred copies visited.
inline constexpr std::int64_t kStepsPerWork = 500;

// The steps a search's attempts take together, their work counted in steps too, in the order they
// start (see kSearchWorkBudget), after which it starts no further attempt (as past kSearchWorkBudget): with the attempt
// budget it bounds the time of a whole solve, every family, pass and attempt, on any machine and
// thread count alike (about fifteen seconds of one core, spread over the cores there are).
inline constexpr std::int64_t kSearchStepBudget = 2'000'000'000;

// The step budgets of every attempt and search started while the scope lives, on any thread (for
// tests: small budgets show on a small request what hundreds of crowded copies reach).
class StepBudgetScope {
public:
    StepBudgetScope(std::int64_t attempt, std::int64_t search);
    ~StepBudgetScope();
    StepBudgetScope(const StepBudgetScope&) = delete;
    StepBudgetScope& operator=(const StepBudgetScope&) = delete;

private:
    std::int64_t previousAttempt_;
    std::int64_t previousSearch_;
};
// The step budget of the searches starting now.
std::int64_t CurrentSearchStepBudget();

// Sets the grid budget of every attempt started while the scope lives, on any thread (for tests:
// a small budget shows on a small request what about seven hundred copies reach).
class AttemptGridBudgetScope {
public:
    explicit AttemptGridBudgetScope(std::int64_t budget);
    ~AttemptGridBudgetScope();
    AttemptGridBudgetScope(const AttemptGridBudgetScope&) = delete;
    AttemptGridBudgetScope& operator=(const AttemptGridBudgetScope&) = delete;

private:
    std::int64_t previous_;
};

// The work a search's attempts count together, taken in the order they start (riser by riser, the
// plain attempts of every variant before the polar-ring ones: on a thousand small copies of many
// kinds the small-first variants place about 45% more copies than the first ones, and a polar-ring
// attempt counts about 40% more work), after which it starts no further attempt and keeps the
// best layout of those it made, saying so in a note. An attempt alike an earlier one (the same
// steps, so the same result) counts nothing, whether it takes the result over or runs. Requests of
// a few dozen copies stay far below it; one of hundreds of copies with risers and polar rings,
// dozens of attempts of nearly the attempt budget each, reaches it after about ten.
inline constexpr std::int64_t kSearchWorkBudget = 10 * kAttemptWorkBudget;

// Adds the search's note that its work limit ended it, once.
void NoteSearchWorkSpent(LayoutResult& result, const SolveOptions& options);

// One attempt on one arm copy (carrying its riser) with one ordering variant; the options are
// the attempt's own copy, their qUsePolarRings is the attempt's polar-ring flag. An empty
// manual-move list means none. deadline may be null.
// With heldBackMold, the last copy of that mold stays out of every pass: the copies the attempt
// places are those of the request without it, which then counts as left over (one last fill pass
// may still place it).
LayoutResult SolveLayoutAttempt(std::span<const MoldRecord> molds, std::span<const std::int32_t> quantities,
                                const ArmModel& arm, std::span<const ManualMove> manualMoves,
                                SequenceVariant variant, const SolveOptions& options,
                                const SearchDeadline* deadline, std::int32_t heldBackMold = -1);

// The strategy text of an attempt's result: road, search mode, variant and the polar-ring mark.
QString AttemptStrategy(const ArmModel& arm, bool constrained, SequenceVariant variant,
                        const SolveOptions& options);

// One pending entry per requested mold (quantity above 0) with the figures an attempt on this
// arm gives its copies, copy number 0.
std::vector<PendingMold> AttemptMoldEntries(std::span<const MoldRecord> molds,
                                            std::span<const std::int32_t> quantities, const ArmModel& arm);

// EnvelopeAndNoRoom for both, Envelope for envelope only, NoRoom otherwise.
SolveStatus UnplacedStatusCode(bool anyEnvelope, bool anySpace);

// The layout figures of a result for the attempt's molds and arm.
void ComputeResultMetrics(LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel& arm);

// Most copies of one footprint that could stand on the arm at the given radius limit and
// clearance (an area bound, never below what the placement rules could fit); 0 when none.
std::int64_t MaxCopiesOnArm(const MoldRecord& mold, Length radiusLimit, Length clearance, bool offsetArm);

// The result a solve returns when it ran out of memory: InvalidRequest with its own text.
LayoutResult MakeOutOfMemoryResult(const SolveOptions& options);
