#pragma once
// The user's manual moves applied to an attempt before its passes, as pinned placements.

#include "model/Length.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "solver/PendingMolds.h"
#include "solver/SpiderState.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// Takes the first entry of the mold out of the pending list; false when it has none.
bool TakePendingEntry(std::vector<PendingMold>& pending, std::int32_t moldIndex, PendingMold& entry);

// Places one copy of the move's mold on the named spider (at its fixed position for kind 2,
// at the best position otherwise) as a pinned placement; a copy at its fixed position is also held
// there by every later pass. On failure the spiders and the pending
// list are unchanged (a copy taken out goes back to its place) and message receives the failure
// text in the options' language; on success message is untouched.
bool ApplyManualMoveDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                         const ManualMove& move, const ArmModel& arm, Length spiderRadius, QString& message,
                         const SolveOptions& options);
bool ApplyManualMoveOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending, const ManualMove& move,
                              const ArmModel& arm, Length spiderRadius, QString& message,
                              const SolveOptions& options);

// The attempt's whole list, in order, each move as above. When a copy that keeps to its spider finds
// no position there, the list is tried once more with the position search seeded from the rim
// (see ManualMoves.cpp). On failure the spiders and the pending list are unchanged, message holds
// the first way's failure text and failedMold the mold of the move that failed.
bool ApplyManualMovesDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                          std::span<const ManualMove> moves, const ArmModel& arm, QString& message,
                          std::int32_t& failedMold, const SolveOptions& options);
bool ApplyManualMovesOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending,
                               std::span<const ManualMove> moves, const ArmModel& arm, QString& message,
                               std::int32_t& failedMold, const SolveOptions& options);
