/*
 * Keeps a spider's placement list and its running weight in step as copies join or leave, and
 * reduces an upper/lower pair to one balance score, where lower is better. A mold index first
 * becomes a pending entry, which carries the weight that adding and removing then apply to the
 * state. Scoring reads the finished lists: metrics come first, then their weighted sum. Pinned
 * copies must be added before unpinned ones, because other code takes the first pinnedCount
 * placements to be the pinned ones.
 */
#include "solver/SpiderState.h"

#include "solver/ScoringRules.h"

#include <cmath>
#include <cstdlib>

namespace {

// Gives null for an index outside the records; otherwise the pointer refers into the caller's span
// and lives only as long as those records.
const MoldRecord* MoldAt(std::span<const MoldRecord> molds, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= molds.size())
        return nullptr;
    return &molds[static_cast<std::size_t>(index)];
}

PlacedMold PlacementFrom(const PendingMold& entry, const PlacementCandidate& candidate)
{
    PlacedMold placed;
    placed.moldIndex = entry.moldIndex;
    placed.x = candidate.x;
    placed.y = candidate.y;
    placed.width = candidate.width;
    placed.depth = candidate.depth;
    placed.rotated = candidate.rotated;
    placed.round = candidate.round;
    return placed;
}

}  // namespace

double WeightMoment(const PendingMold& entry)
{
    return entry.weightKg * entry.heightReach;
}

double RadialSlack(const PendingMold& entry)
{
    // The limit is a Length in micrometres and the requirement is already in millimetres: a limit
    // of 250000 with a requirement of 240 leaves 10. A negative result means the mold needs more
    // radius than it has.
    return LengthToMillimetres(entry.radiusLimit) - entry.radiusRequirement;
}

PendingMold MakePendingMold(std::int32_t moldIndex, std::span<const MoldRecord> molds, const ArmModel& arm,
                            Length spiderRadius)
{
    PendingMold entry;
    entry.moldIndex = moldIndex;
    const MoldRecord* mold = MoldAt(molds, moldIndex);
    // An unknown mold keeps its index, with every other field at its default.
    if (!mold)
        return entry;
    entry.round = mold->round;
    entry.length = mold->length;
    entry.width = mold->width;
    entry.height = mold->height;
    entry.area = (LengthToMillimetres(mold->length)) * (LengthToMillimetres(mold->width));
    entry.radiusRequirement = RadiusRequirementMm(mold->length, mold->width, mold->round);
    entry.weightKg = MoldWeightKg(*mold);
    entry.radiusLimit = MoldRadiusLimitUm(*mold, arm, spiderRadius);
    entry.heightReach = HeightReachMm(*mold, arm, spiderRadius);
    return entry;
}

void AddPlacement(SpiderState& state, const PendingMold& entry, const PlacementCandidate& candidate)
{
    state.placements.push_back(PlacementFrom(entry, candidate));
    state.totalWeightKg += entry.weightKg;
}

void AddPinnedPlacement(SpiderState& state, const PendingMold& entry, const PlacementCandidate& candidate)
{
    AddPlacement(state, entry, candidate);
    state.pinnedCount += 1;
}

void AddFixedPlacement(SpiderState& state, const PendingMold& entry, const PlacementCandidate& candidate)
{
    // Taken before the append, when the size equals the index the new copy will get: with two
    // placements, 2 is recorded.
    state.fixedIndices.push_back(static_cast<std::int32_t>(state.placements.size()));
    AddPinnedPlacement(state, entry, candidate);
}

// The entry must describe the copy at index, since its weight is subtracted unchecked. pinnedCount
// and fixedIndices are not adjusted, so callers pass only unpinned copies.
void RemovePlacement(SpiderState& state, std::int32_t index, const PendingMold& entry)
{
    if (index < 0 || static_cast<std::size_t>(index) >= state.placements.size())
        return;
    // Later copies shift down by one, so indices collected earlier for them no longer hold.
    state.placements.erase(state.placements.begin() + index);
    state.totalWeightKg -= entry.weightKg;
}

BalanceMetrics ComputeBalanceMetrics(const SpiderState& upper, const SpiderState& lower,
                                     std::span<const MoldRecord> molds, const ArmModel& arm,
                                     Length spiderRadius)
{
    return ComputeBalanceMetrics(upper, lower, molds, arm, spiderRadius,
                                 {CrowdingSum(upper.placements), CrowdingSum(lower.placements)});
}

BalanceMetrics ComputeBalanceMetrics(const SpiderState& upper, const SpiderState& lower,
                                     std::span<const MoldRecord> molds, const ArmModel& arm,
                                     Length spiderRadius, const SpiderCrowding& crowding)
{
    BalanceMetrics m;
    m.weightDifferenceKg = std::fabs(upper.totalWeightKg - lower.totalWeightKg);
    // Subtracted as signed values, because unsigned sizes such as 3 and 5 would wrap round instead
    // of giving -2.
    const std::int64_t countDiff = static_cast<std::int64_t>(upper.placements.size())
                                   - static_cast<std::int64_t>(lower.placements.size());
    m.countDifference = static_cast<std::int32_t>(std::llabs(countDiff));
    m.crowding = crowding.upper + crowding.lower;

    double total = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    const auto accumulate = [&](const std::vector<PlacedMold>& list, double sign) {
        for (const PlacedMold& p : list) {
            const double w = PlacementMoldWeightKg(p, molds);
            const MoldRecord* mold = MoldAt(molds, p.moldIndex);
            const double h = mold ? HeightReachMm(*mold, arm, spiderRadius) : 0.0;
            total += w;
            sx += (LengthToMillimetres(p.x)) * w;
            sy += (LengthToMillimetres(p.y)) * w;
            // Upper copies pull up and lower ones down, so equal moments cancel: 10 kg at 200 mm
            // above and 10 kg at 100 mm below sum to 1000, an axial offset of 50 mm.
            sz += (sign * h) * w;
        }
    };
    accumulate(upper.placements, 1.0);
    accumulate(lower.placements, -1.0);

    // Avoids dividing by a negligible weight; the negated test also catches NaN. Count, weight
    // difference and crowding are already filled in, and the offsets stay zero.
    if (!(total > scoring::kLeastCountedWeightKg))
        return m;
    m.centerOfGravityX = sx / total;
    m.centerOfGravityY = sy / total;
    m.planarOffset =
        std::sqrt(m.centerOfGravityX * m.centerOfGravityX + m.centerOfGravityY * m.centerOfGravityY);
    m.axialOffset = sz / total;
    m.centerOfGravity3dOffset = std::sqrt(m.planarOffset * m.planarOffset + m.axialOffset * m.axialOffset);
    // The weight that, acting at half the centre dead height, would cancel the axial moment: 50 mm
    // x 20 kg over a half of 100 mm gives 10 kg.
    const double half = LengthToMillimetres(CentreDeadHeightUm(arm)) * 0.5;
    if (half > 1e-6)
        m.balanceWeightKg = std::fabs(m.axialOffset) * total / half;
    return m;
}

double BalanceScoreOfMetrics(const BalanceMetrics& m)
{
    using namespace scoring;
    // The swap pass builds its lower bounds from these same terms, so a change here must be
    // matched there.
    return kCountDifference * m.countDifference + kWeightDifferenceKg * m.weightDifferenceKg
           + kBalanceWeightKg * m.balanceWeightKg + kCrowding * m.crowding + kPlanarOffset * m.planarOffset
           + kAxialOffset * std::fabs(m.axialOffset);
}

double BalanceScore(const SpiderState& upper, const SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius)
{
    return BalanceScoreOfMetrics(ComputeBalanceMetrics(upper, lower, molds, arm, spiderRadius));
}

double SideChoiceScore(const SpiderState& upper, const SpiderState& lower, SpiderSide to,
                       const PendingMold& entry, const PlacementCandidate& candidate,
                       std::span<const MoldRecord> molds, const ArmModel& arm, Length spiderRadius)
{
    // Only the receiving side changes, so only that one is copied.
    const bool toUpper = to == SpiderSide::Upper;
    SpiderState trial = toUpper ? upper : lower;
    AddPlacement(trial, entry, candidate);
    const double balance = toUpper ? BalanceScore(trial, lower, molds, arm, spiderRadius)
                                   : BalanceScore(upper, trial, molds, arm, spiderRadius);
    // Balance is subtracted because lower is better there. A candidate score of 100 with a balance
    // of 30 gives 2 - 30 = -28, so position quality weighs little.
    return 0.02 * candidate.score - balance;
}
