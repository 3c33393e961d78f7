#include "solver/ManualMoves.h"

#include "solver/Candidates.h"
#include "solver/ResultTexts.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

QString NotFoundText(const SolveOptions& options)
{
    return PickLanguageText(
        options, QStringLiteral("无法从待装模具中找到指定手动移动对象。"),
        QStringLiteral("Could not find the manually moved mold in the pending mold list."));
}

QString LoadText(const SolveOptions& options)
{
    return PickLanguageText(
        options, QStringLiteral("手动指定的模具会超过工作臂最大承载重量。"),
        QStringLiteral("The manually placed mold would exceed the arm maximum load weight."));
}

QString NoPositionText(const SolveOptions& options, SpiderSide side)
{
    return side == SpiderSide::Upper
               ? PickLanguageText(
                   options, QStringLiteral("无法将手动移动的模具安排到上盘。"),
                   QStringLiteral("Could not place the manually moved mold on the upper spider."))
               : PickLanguageText(
                   options, QStringLiteral("无法将手动移动的模具安排到下盘。"),
                   QStringLiteral("Could not place the manually moved mold on the lower spider."));
}

QString InvalidPositionText(const SolveOptions& options, SpiderSide side)
{
    return side == SpiderSide::Upper
               ? PickLanguageText(options, QStringLiteral("手动移动后的上盘位置不可用。"),
                                  QStringLiteral("The moved upper-spider position is not available."))
               : PickLanguageText(options, QStringLiteral("手动移动后的下盘位置不可用。"),
                                  QStringLiteral("The moved lower-spider position is not available."));
}

QString LowerRefusedText(const SolveOptions& options)
{
    return PickLanguageText(
        options, QStringLiteral("OffsetArm 单盘模盘不支持把模具指定到下盘。"),
        QStringLiteral(
            "Offset Arm single-spider mode does not support assigning a mold to the lower spider."));
}

QString SingleNoPositionText(const SolveOptions& options)
{
    return PickLanguageText(
        options, QStringLiteral("无法将手动移动的模具安排到 OffsetArm 单盘。"),
        QStringLiteral("Could not place the manually moved mold on the Offset Arm single spider."));
}

QString SingleInvalidPositionText(const SolveOptions& options)
{
    return PickLanguageText(options, QStringLiteral("手动移动后的 OffsetArm 单盘位置不可用。"),
                            QStringLiteral("The moved Offset Arm single-spider position is not available."));
}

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
        message = NotFoundText(options);
        return false;
    }
    if (!FitsArmLoad(arm, upper.totalWeightKg + lower.totalWeightKg, entry.weightKg)) {
        message = LoadText(options);
    } else {
        switch (PlaceOnSpider(move.side == SpiderSide::Upper ? upper : lower, entry, move)) {
        case MovePlacement::Placed: return true;
        case MovePlacement::NoPosition: message = NoPositionText(options, move.side); break;
        case MovePlacement::InvalidPosition: message = InvalidPositionText(options, move.side); break;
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
        message = LowerRefusedText(options);
        return false;
    }
    const std::size_t position = PendingPosition(pending, move.moldIndex);
    PendingMold entry;
    if (!TakePendingEntry(pending, move.moldIndex, entry)) {
        message = NotFoundText(options);
        return false;
    }
    if (!FitsArmLoad(arm, spider.totalWeightKg, entry.weightKg)) {
        message = LoadText(options);
    } else {
        switch (PlaceOnSpider(spider, entry, move)) {
        case MovePlacement::Placed: return true;
        case MovePlacement::NoPosition: message = SingleNoPositionText(options); break;
        case MovePlacement::InvalidPosition: message = SingleInvalidPositionText(options); break;
        }
    }
    ReturnPendingEntry(pending, position, std::move(entry));
    return false;
}
