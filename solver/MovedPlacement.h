#pragma once
// Whether a copy moved to a new position still fits: the test every polishing pass and the
// balance nudge make for each trial position.

#include "model/Length.h"
#include "model/Records.h"
#include "solver/SolverGeometry.h"

#include <cstddef>
#include <cstdint>
#include <span>

// IsCandidateValid in its placement form (the copy at skippedIndex tried at a new position). When
// the running search collects statistics it is that test, counted. Otherwise it takes shortcuts
// with the same answer: pairs clearly apart or clearly overlapping are settled in whole
// micrometres, the placement named by conflictHint (the one that blocked the caller's previous
// trial, updated here) is tested first, and with withinRayReach the radius test is skipped: the
// trial lies on a ray at a distance above 0 and no farther than MaxRadialDistance found for the
// same direction, footprint and limit, and the fit only grows tighter outwards along a ray.
bool IsMovedPlacementValid(const PlacedMold& trial, std::span<const PlacedMold> placements,
                           Length radiusLimit, std::int32_t skippedIndex,
                           std::int32_t* conflictHint = nullptr, bool withinRayReach = false);

// IsMovedPlacementValid with the thread's clearance and counting looked up once, for a pass that
// tests many trials in the same solver context.
class MovedPlacementTest {
public:
    MovedPlacementTest();
    // With cells (NearCells of the same list), only the copies near the trial are tested, until one
    // blocks it: the answer is the sweep's, the hint a blocking copy (not always the sweep's first).
    bool Valid(const PlacedMold& trial, std::span<const PlacedMold> placements, Length radiusLimit,
               std::int32_t skippedIndex, std::int32_t* conflictHint = nullptr, bool withinRayReach = false,
               const CellIndex* cells = nullptr) const;
    // Cells within which every copy that can block a trial of the list's footprints lies near it.
    CellIndex NearCells(std::span<const PlacedMold> placements) const;
    // True when the trial is invalid because the copy at hint blocks it: what Valid tests first
    // with that hint, for a caller that can then skip work done before the test. Never while the
    // search counts its tests (they are made as counted).
    bool BlockedByHint(const PlacedMold& trial, std::span<const PlacedMold> placements,
                       std::int32_t skippedIndex, std::int32_t hint) const
    {
        return !counting_ && hint >= 0 && hint != skippedIndex
               && static_cast<std::size_t>(hint) < placements.size()
               && FootprintsConflictQuick(placements[static_cast<std::size_t>(hint)], trial, clearanceTwice_);
    }

private:
    bool counting_;
    Length clearanceTwice_;
};
