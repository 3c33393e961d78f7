#include "solver/ManualMoves.h"

#include "solver/Candidates.h"
#include "solver/ResultTexts.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

// The copy exactly where the move puts it.
PlacementCandidate FixedCandidate(const ManualMove& move, const PendingMold& entry)
{
    PlacementCandidate candidate;
    const bool turned = move.rotated;
    candidate.x = move.x;
    candidate.y = move.y;
    candidate.width = turned ? entry.width : entry.length;
    candidate.depth = turned ? entry.length : entry.width;
    candidate.rotated = turned;
    candidate.score = 0.0;
    candidate.round = entry.round;
    return candidate;
}

enum class MovePlacement : std::uint8_t { Placed, NoPosition, InvalidPosition };

// Candidate and check on one spider.
MovePlacement PlaceOnSpider(SpiderState& spider, const PendingMold& entry, const ManualMove& move)
{
    PlacementCandidate candidate;
    if (move.kind == ManualMoveKind::FixedPosition) {
        candidate = FixedCandidate(move, entry);
    } else if (!FindBestPlacement(candidate, entry, spider.placements, entry.radiusLimit,
                                  SequenceVariant::Tightness)) {
        return MovePlacement::NoPosition;
    }
    if (!IsCandidateValid(candidate, spider.placements, entry.radiusLimit))
        return MovePlacement::InvalidPosition;
    if (move.kind == ManualMoveKind::FixedPosition)
        AddFixedPlacement(spider, entry, candidate);
    else
        AddPinnedPlacement(spider, entry, candidate);
    return MovePlacement::Placed;
}

// A failed move puts the copy it took back where it was, so that no pass loses a copy.
void ReturnPendingEntry(std::vector<PendingMold>& pending, std::size_t position, PendingMold entry)
{
    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(std::min(position, pending.size())),
                   std::move(entry));
}

std::size_t PendingPosition(const std::vector<PendingMold>& pending, std::int32_t moldIndex)
{
    std::size_t i = 0;
    while (i < pending.size() && pending[i].moldIndex != moldIndex)
        ++i;
    return i;
}

}  // namespace

bool TakePendingEntry(std::vector<PendingMold>& pending, std::int32_t moldIndex, PendingMold& entry)
{
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->moldIndex == moldIndex) {
            entry = std::move(*it);
            pending.erase(it);
            return true;
        }
    }
    return false;
}

bool ApplyManualMoveDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                         const ManualMove& move, const ArmModel& arm, Length /*spiderRadius*/,
                         QString& message, const SolveOptions& options)
{
    const std::size_t position = PendingPosition(pending, move.moldIndex);
    PendingMold entry;
    if (!TakePendingEntry(pending, move.moldIndex, entry)) {
        message = SolverTextFor(SolverText::ManualNotFound, options);
        return false;
    }
    if (!FitsArmLoad(arm, upper.totalWeightKg + lower.totalWeightKg, entry.weightKg)) {
        message = SolverTextFor(SolverText::ManualOverLoad, options);
    } else {
        const bool onUpper = move.side == SpiderSide::Upper;
        switch (PlaceOnSpider(onUpper ? upper : lower, entry, move)) {
        case MovePlacement::Placed: return true;
        case MovePlacement::NoPosition:
            message = SolverTextFor(
                onUpper ? SolverText::ManualNoUpperPosition : SolverText::ManualNoLowerPosition, options);
            break;
        case MovePlacement::InvalidPosition:
            message = SolverTextFor(onUpper ? SolverText::ManualUpperInvalid : SolverText::ManualLowerInvalid,
                                    options);
            break;
        }
    }
    ReturnPendingEntry(pending, position, std::move(entry));
    return false;
}

bool ApplyManualMoveOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending, const ManualMove& move,
                              const ArmModel& arm, Length /*spiderRadius*/, QString& message,
                              const SolveOptions& options)
{
    if (move.side == SpiderSide::Lower) {
        message = SolverTextFor(SolverText::ManualLowerRefused, options);
        return false;
    }
    const std::size_t position = PendingPosition(pending, move.moldIndex);
    PendingMold entry;
    if (!TakePendingEntry(pending, move.moldIndex, entry)) {
        message = SolverTextFor(SolverText::ManualNotFound, options);
        return false;
    }
    if (!FitsArmLoad(arm, spider.totalWeightKg, entry.weightKg)) {
        message = SolverTextFor(SolverText::ManualOverLoad, options);
    } else {
        switch (PlaceOnSpider(spider, entry, move)) {
        case MovePlacement::Placed: return true;
        case MovePlacement::NoPosition:
            message = SolverTextFor(SolverText::ManualSingleNoPosition, options);
            break;
        case MovePlacement::InvalidPosition:
            message = SolverTextFor(SolverText::ManualSingleInvalid, options);
            break;
        }
    }
    ReturnPendingEntry(pending, position, std::move(entry));
    return false;
}
