#include "solver/MovedPlacement.h"

#include "model/SolverContext.h"

bool IsMovedPlacementValid(const PlacedMold& trial, std::span<const PlacedMold> placements,
                           Length radiusLimit, std::int32_t skippedIndex, std::int32_t* conflictHint,
                           bool withinRayReach)
{
    return MovedPlacementTest().Valid(trial, placements, radiusLimit, skippedIndex, conflictHint,
                                      withinRayReach);
}

MovedPlacementTest::MovedPlacementTest()
    : counting_(CurrentSolverContext().stats != nullptr), clearanceTwice_(2 * CurrentClearanceUm())
{}

namespace {

// A pair can only conflict when its centres are less than half the two footprints and the
// clearance apart on each axis, so cells this wide hold every blocker of a footprint no larger
// than the list's largest in the cells around it.
Length NearCellSize(Length extent, Length clearanceTwice)
{
    return extent + (clearanceTwice + 1) / 2 + 2;
}

}  // namespace

CellIndex MovedPlacementTest::NearCells(std::span<const PlacedMold> placements) const
{
    if (counting_ || clearanceTwice_ < 0)
        return {};
    return CellIndex(placements, NearCellSize(LargestExtent(placements), clearanceTwice_));
}

bool MovedPlacementTest::Valid(const PlacedMold& trial, std::span<const PlacedMold> placements,
                               Length radiusLimit, std::int32_t skippedIndex, std::int32_t* conflictHint,
                               bool withinRayReach, const CellIndex* cells) const
{
    if (counting_)
        return IsCandidateValid(trial, placements, radiusLimit, skippedIndex);
    if (!withinRayReach
        && !FootprintFitsRadius(trial.x, trial.y, trial.width, trial.depth, radiusLimit, trial.round))
        return false;
    const auto conflicts = [&](std::size_t j) {
        return FootprintsConflictQuick(placements[j], trial, clearanceTwice_);
    };
    const std::size_t hint =
        conflictHint && *conflictHint >= 0 ? static_cast<std::size_t>(*conflictHint) : placements.size();
    if (hint < placements.size() && static_cast<std::int32_t>(hint) != skippedIndex && conflicts(hint))
        return false;
    // The hint, found free above, is tested again in the sweep: cheaper than passing it over.
    const auto freeOf = [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            if (conflicts(j)) {
                if (conflictHint)
                    *conflictHint = static_cast<std::int32_t>(j);
                return false;
            }
        }
        return true;
    };
    const std::size_t skipped =
        skippedIndex >= 0 && static_cast<std::size_t>(skippedIndex) < placements.size()
            ? static_cast<std::size_t>(skippedIndex)
            : placements.size();
    // The first blocker the cells hold: any blocker serves as the next hint.
    if (cells && clearanceTwice_ >= 0
        && NearCellSize(LargestExtent(std::span(&trial, 1)), clearanceTwice_) <= cells->Cell()) {
        std::size_t blocker = placements.size();
        const bool listed = cells->ForEachNearUntil(trial.x, trial.y, [&](std::size_t j) {
            if (j == skipped || !conflicts(j))
                return false;
            blocker = j;
            return true;
        });
        if (listed) {
            if (blocker == placements.size())
                return true;
            if (conflictHint)
                *conflictHint = static_cast<std::int32_t>(blocker);
            return false;
        }
    }
    return freeOf(0, skipped) && freeOf(skipped + 1, placements.size());
}
