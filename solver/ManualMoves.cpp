/*
 * Takes copies named by manual moves out of the pending list and sets them on a spider, either at
 * a given position or at one found by the candidate search. A single move goes through ApplyDual
 * or ApplyOffsetArm, which check the arm load, place the copy and put it back in the list when
 * that fails. A list of moves runs the same steps on working copies of the spiders and the pending
 * list, which replace the caller's state only when the whole list succeeds. The list forms may run
 * twice, with a different search the second time, while the single forms run once.
 */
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
    // A turned copy swaps its sides: with length 600 and width 400 it covers 600 by 400 unturned
    // and 400 by 600 turned.
    candidate.width = turned ? entry.width : entry.length;
    candidate.depth = turned ? entry.length : entry.width;
    candidate.rotated = turned;
    candidate.score = 0.0;
    candidate.round = entry.round;
    return candidate;
}

// The two failures are kept apart because the callers report a different text for each.
enum class MovePlacement : std::uint8_t { Placed, NoPosition, InvalidPosition };

// Candidate and check on one spider.
MovePlacement PlaceOnSpider(SpiderState& spider, const PendingMold& entry, const ManualMove& move,
                            SequenceVariant search)
{
    PlacementCandidate candidate;
    if (move.kind == ManualMoveKind::FixedPosition) {
        candidate = FixedCandidate(move, entry);
    } else if (!FindBestPlacement(candidate, entry, spider.placements, entry.radiusLimit, search)) {
        return MovePlacement::NoPosition;
    }
    // A fixed position has been through no search, so this is where it is held against the radius
    // limit and the copies already on the spider. The spider is changed only after this test, so
    // both failure results leave it as it was.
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
    // The list is one shorter than when the position was taken. A copy from index 2 of three
    // entries comes back to a list of two, where index 2 is the end, so it is appended again.
    pending.insert(pending.begin() + static_cast<std::ptrdiff_t>(std::min(position, pending.size())),
                   std::move(entry));
}

// Index of the first entry of the mold, or the list's size when there is none. It must be asked
// before TakePendingEntry, which picks the same first match but erases it, and the place is lost
// with it.
std::size_t PendingPosition(const std::vector<PendingMold>& pending, std::int32_t moldIndex)
{
    std::size_t i = 0;
    while (i < pending.size() && pending[i].moldIndex != moldIndex)
        ++i;
    return i;
}

// Applies the whole list with one candidate search for the copies that keep to a spider; on
// failure the spiders and the pending list are as they were and failedMove names the move.
template <class ApplyOne>
bool ApplyAll(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
              std::span<const ManualMove> moves, std::size_t& failedMove, ApplyOne apply)
{
    // The moves work on these copies, so when the third move fails, the two already applied are
    // dropped with them.
    SpiderState u = upper;
    SpiderState l = lower;
    std::vector<PendingMold> p = pending;
    // Order matters: each move is tested against the load and the placements left by the moves
    // before it. An empty list succeeds and changes nothing.
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!apply(u, l, p, moves[i])) {
            failedMove = i;
            return false;
        }
    }
    // Reached only when no move failed.
    upper = std::move(u);
    lower = std::move(l);
    pending = std::move(p);
    return true;
}

}  // namespace

// The other entries keep their order, and entry is left untouched when the mold isn't found.
// Returning right after the erase matters, as the iterator is no longer valid then.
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

namespace {

bool ApplyDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
               const ManualMove& move, const ArmModel& arm, QString& message, const SolveOptions& options,
               SequenceVariant search)
{
    // Remembered before the copy is taken, so that a failure below can restore the list's order.
    const std::size_t position = PendingPosition(pending, move.moldIndex);
    PendingMold entry;
    if (!TakePendingEntry(pending, move.moldIndex, entry)) {
        message = SolverTextFor(SolverText::ManualNotFound, options);
        return false;
    }
    // The load limit belongs to the arm, so both spiders count whichever one receives the copy.
    // With 300 kg on the upper and 200 kg on the lower, a 50 kg copy is tested against a load of
    // 500 kg.
    if (!FitsArmLoad(arm, upper.totalWeightKg + lower.totalWeightKg, entry.weightKg)) {
        message = SolverTextFor(SolverText::ManualOverLoad, options);
    } else {
        const bool onUpper = move.side == SpiderSide::Upper;
        switch (PlaceOnSpider(onUpper ? upper : lower, entry, move, search)) {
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
    // Overload and both placement failures end here. The entry is still whole, since PlaceOnSpider
    // only reads it.
    ReturnPendingEntry(pending, position, std::move(entry));
    return false;
}

bool ApplyOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending, const ManualMove& move,
                    const ArmModel& arm, QString& message, const SolveOptions& options,
                    SequenceVariant search)
{
    // Refused before the pending list is touched, so there is no copy to give back.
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
    // The arm's load is the weight of this one spider, with no second one to add.
    if (!FitsArmLoad(arm, spider.totalWeightKg, entry.weightKg)) {
        message = SolverTextFor(SolverText::ManualOverLoad, options);
    } else {
        // As in the dual form, success returns at once and a failure falls through to give the
        // copy back.
        switch (PlaceOnSpider(spider, entry, move, search)) {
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

// The copies a list re-places are found one after another at their best positions, and that puts
// the first one on an empty spider at its centre, where it may leave no room for the next: two
// large copies moved onto one spider never fit. When the list fails so, it is tried once more
// with the search seeded from the rim, which packs such copies side by side. A list that
// succeeds the first way is applied exactly as before.
template <class ApplyWith>
bool ApplyWithRimRetry(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                       std::span<const ManualMove> moves, QString& message, std::int32_t& failedMold,
                       ApplyWith applyWith)
{
    std::size_t failedMove = 0;
    QString firstMessage;
    // Each call starts from the caller's unchanged state, because ApplyAll writes nothing back
    // when it fails. Each run also gets its own text, so the second can't overwrite the first
    // one's message.
    const auto applyWithSearch = [&](SequenceVariant search, QString& text) {
        return ApplyAll(upper, lower, pending, moves, failedMove,
                        [&](SpiderState& u, SpiderState& l, std::vector<PendingMold>& p,
                            const ManualMove& move) { return applyWith(u, l, p, move, text, search); });
    };
    if (applyWithSearch(SequenceVariant::Tightness, firstMessage))
        return true;
    // Saved because a failing retry overwrites failedMove. If the first run stops at move 1 and
    // the retry at move 2, move 1 is reported, matching the first message. Indexing is valid here,
    // since an empty list has already succeeded.
    const std::size_t firstFailed = failedMove;
    // The kind of the failed move decides on the retry, not the reason it failed. A fixed position
    // that fails ends the attempt, even when earlier moves of the list were searched.
    const bool keepsToSpider = moves[firstFailed].kind != ManualMoveKind::FixedPosition;
    QString retryMessage;
    if (keepsToSpider && applyWithSearch(SequenceVariant::EdgeSeed, retryMessage))
        return true;
    // Both outputs are written only when the list fails as a whole, so a successful retry leaves
    // no trace of the first failure.
    message = firstMessage;
    failedMold = moves[firstFailed].moldIndex;
    return false;
}

}  // namespace

bool ApplyManualMoveDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                         const ManualMove& move, const ArmModel& arm, Length /*spiderRadius*/,
                         QString& message, const SolveOptions& options)
{
    // A single move gets the first search only; the retry from the rim belongs to the list forms.
    return ApplyDual(upper, lower, pending, move, arm, message, options, SequenceVariant::Tightness);
}

bool ApplyManualMoveOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending, const ManualMove& move,
                              const ArmModel& arm, Length /*spiderRadius*/, QString& message,
                              const SolveOptions& options)
{
    return ApplyOffsetArm(spider, pending, move, arm, message, options, SequenceVariant::Tightness);
}

bool ApplyManualMovesDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                          std::span<const ManualMove> moves, const ArmModel& arm, QString& message,
                          std::int32_t& failedMold, const SolveOptions& options)
{
    return ApplyWithRimRetry(upper, lower, pending, moves, message, failedMold,
                             [&](SpiderState& u, SpiderState& l, std::vector<PendingMold>& p,
                                 const ManualMove& move, QString& text, SequenceVariant search) {
                                 // The failure goes to the text of the current run, not to the
                                 // caller's message, which ApplyWithRimRetry fills at the end.
                                 return ApplyDual(u, l, p, move, arm, text, options, search);
                             });
}

bool ApplyManualMovesOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending,
                               std::span<const ManualMove> moves, const ArmModel& arm, QString& message,
                               std::int32_t& failedMold, const SolveOptions& options)
{
    // Stands in for the second spider that the shared list code expects. It is copied and handed
    // back along with the real one, but the function below ignores it, so it stays empty and adds
    // no weight.
    SpiderState none;
    return ApplyWithRimRetry(
        spider, none, pending, moves, message, failedMold,
        [&](SpiderState& s, SpiderState&, std::vector<PendingMold>& p, const ManualMove& move, QString& text,
            SequenceVariant search) { return ApplyOffsetArm(s, p, move, arm, text, options, search); });
}
