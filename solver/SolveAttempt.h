#pragma once
// One solve attempt: every pass over one arm copy with one ordering variant, and its result text.

#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "model/SolverContext.h"
#include "solver/Budgets.h"
#include "solver/OrderingVariants.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Most unplaced copies a result lists one by one; a request for more copies than that
// (only possible with absurd quantities) still counts every copy in its notes and issues.
inline constexpr std::int32_t kMaxListedUnplacedCopies = 1000000;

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
