#include "model/LayoutMetrics.h"

#include "model/ArmGeometry.h"
#include "model/PlacementRules.h"
#include "model/SolveOptions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

bool ValidMold(std::span<const MoldRecord> molds, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < molds.size();
}

void AddPlacements(const std::vector<PlacedMold>& list, std::span<std::int32_t> counts)
{
    for (const PlacedMold& p : list) {
        if (p.moldIndex >= 0 && static_cast<std::size_t>(p.moldIndex) < counts.size())
            ++counts[static_cast<std::size_t>(p.moldIndex)];
    }
}

// Calls visit(i, j) for the pairs of the list whose gap may not exceed bound() millimetres (bound
// may fall as the pairs are visited), each pair once. A pair's gap is never less than its distance
// along x less both half-widths, so a sweep by each copy's left end stops for a copy at the first
// one whose left end lies beyond its right end by more than the bound: on a crowded spider each
// copy meets only its neighbours along x instead of the whole list.
template <class Bound, class Visit>
void ForPairsWithin(const std::vector<PlacedMold>& list, Bound bound, Visit visit)
{
    struct Span {
        double left = 0.0;
        double right = 0.0;
        std::size_t index = 0;
    };
    std::vector<Span> spans(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const double x = LengthToMillimetres(list[i].x);
        const double half = LengthToMillimetres(list[i].width) / 2.0;
        spans[i] = {x - half, x + half, i};
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.left < b.left || (a.left == b.left && a.index < b.index);
    });
    for (std::size_t a = 0; a + 1 < spans.size(); ++a) {
        for (std::size_t b = a + 1; b < spans.size(); ++b) {
            const double apart = spans[b].left - spans[a].right;
            // Far above the rounding between this bound and the gap, which adds the same figures in
            // another order.
            const double slack = 1e-3 + 1e-9 * (std::fabs(spans[b].left) + std::fabs(spans[a].right));
            if (apart > bound() + slack)
                break;
            visit(std::min(spans[a].index, spans[b].index), std::max(spans[a].index, spans[b].index));
        }
    }
}

// Smallest gap of one spider's list; false when it has fewer than two copies.
bool SmallestGapOf(const std::vector<PlacedMold>& list, Length& smallest)
{
    if (list.size() < 2)
        return false;
    bool first = true;
    Length best = 0;
    ForPairsWithin(
        list, [&] { return first ? std::numeric_limits<double>::infinity() : LengthToMillimetres(best); },
        [&](std::size_t i, std::size_t j) {
            const Length gap = FootprintGap(list[i], list[j]);
            if (first || gap < best) {
                best = gap;
                first = false;
            }
        });
    smallest = best;
    return true;
}

std::int32_t CountPairsBelow(const std::vector<PlacedMold>& list, Length limit)
{
    std::int32_t count = 0;
    ForPairsWithin(
        list, [limit] { return LengthToMillimetres(limit); },
        [&](std::size_t i, std::size_t j) {
            if (FootprintGap(list[i], list[j]) < limit && count < INT32_MAX)
                ++count;
        });
    return count;
}

void ApplyRoundFlags(std::vector<PlacedMold>& list, std::span<const MoldRecord> molds)
{
    for (PlacedMold& p : list) {
        if (ValidMold(molds, p.moldIndex))
            p.round = molds[static_cast<std::size_t>(p.moldIndex)].round;
    }
}

}  // namespace

void RebuildAllPlacementList(LayoutResult& result)
{
    if (result.upperPlacements.empty() && result.lowerPlacements.empty())
        result.upperPlacements = result.singlePlacements;
    result.singlePlacements.clear();
    result.singlePlacements.reserve(result.upperPlacements.size() + result.lowerPlacements.size());
    result.singlePlacements.insert(result.singlePlacements.end(), result.upperPlacements.begin(),
                                   result.upperPlacements.end());
    result.singlePlacements.insert(result.singlePlacements.end(), result.lowerPlacements.begin(),
                                   result.lowerPlacements.end());
}

void CollectPlacedMoldIndices(const LayoutResult& result, std::span<std::int32_t> counts)
{
    if (IsDualSpiderResult(result)) {
        AddPlacements(result.upperPlacements, counts);
        AddPlacements(result.lowerPlacements, counts);
    } else {
        AddPlacements(result.singlePlacements, counts);
    }
}

void CountPlacedCopiesPerMold(const LayoutResult& result, std::span<std::int32_t> counts)
{
    CollectPlacedMoldIndices(result, counts);
}

Length SmallestPlacementGap(const LayoutResult& result, Length defaultGap)
{
    Length gA = defaultGap;
    Length gB = defaultGap;
    const bool hasA = SmallestGapOf(UpperOrSinglePlacements(result), gA);
    const bool hasB = SmallestGapOf(LowerPlacements(result), gB);
    if (!hasA)
        return gB;
    if (!hasB)
        return gA;
    return std::min(gA, gB);
}

void UpdateClearanceStats(LayoutResult& result, Length clearanceMin, Length clearanceTarget,
                          Length solveClearance)
{
    const EffectiveClearance effective = EffectiveClearances(clearanceMin, clearanceTarget);
    result.minAllowedClearance = effective.minimum;
    result.targetClearance = effective.target;
    result.solveClearance = std::max<Length>(solveClearance, 0);
    const Length gap = SmallestPlacementGap(result, std::max(result.targetClearance, result.solveClearance));
    result.minimumActualGap = std::max<Length>(gap, 0);
    result.worstTargetShortfall = std::max<Length>(result.targetClearance - result.minimumActualGap, 0);
    result.relaxedPairCount = CountPairsBelow(UpperOrSinglePlacements(result), result.targetClearance);
    const std::int32_t lowerPairs = CountPairsBelow(LowerPlacements(result), result.targetClearance);
    result.relaxedPairCount =
        (lowerPairs > INT32_MAX - result.relaxedPairCount) ? INT32_MAX : result.relaxedPairCount + lowerPairs;
    // Compared with the values as passed, before clamping.
    result.meetsMinimum = result.minimumActualGap >= clearanceMin;
    result.meetsTarget = result.minimumActualGap >= std::max(clearanceMin, clearanceTarget);
}

namespace {

// The spider radius from the arm; the envelope radius and the centre dead height only where the
// solver left them unset, so a solved layout keeps the values it was placed against.
void MeasureArmRadii(LayoutResult& result, const ArmModel* arm)
{
    if (!arm) {
        result.envelopeRadius = std::max<Length>(result.envelopeRadius, 0);
        result.centerDeadHeight = std::max<Length>(result.centerDeadHeight, 0);
        return;
    }
    result.spiderRadius = ArmSpiderDiameter(*arm) / 2;
    if (result.envelopeRadius <= 0) {
        const Length m = std::max<Length>(result.spiderRadius, 0);
        const OffsetArmEnvelope env =
            IsOffsetArm(*arm) ? ComputeOffsetArmEnvelope(*arm, LengthToMillimetres(m)) : OffsetArmEnvelope{};
        if (IsOffsetArm(*arm) && IsOffsetArmEnvelopeValid(env))
            result.envelopeRadius = RoundMillimetres(env.radius, OutOfRange::Zero);
        else if (arm->rotationEnvelopeDiameter > 0)
            result.envelopeRadius = std::max(m, arm->rotationEnvelopeDiameter / 2);
        else
            result.envelopeRadius = m;
    }
    if (result.centerDeadHeight <= 0)
        result.centerDeadHeight = IsOffsetArm(*arm) ? 0 : std::max<Length>(arm->straightCenterDeadHeight, 0);
}

// Round flags follow the molds as they stand now; the combined list and the counts follow the lists.
void RecountPlacements(LayoutResult& result, std::span<const MoldRecord> molds)
{
    ApplyRoundFlags(result.upperPlacements, molds);
    ApplyRoundFlags(result.lowerPlacements, molds);
    ApplyRoundFlags(result.singlePlacements, molds);
    RebuildAllPlacementList(result);
    result.upperPlacedCount = static_cast<std::int32_t>(result.upperPlacements.size());
    result.lowerPlacedCount = static_cast<std::int32_t>(result.lowerPlacements.size());
    result.placedCount = CountPlacements(result);
}

// The sums start from nothing, so measuring a result twice gives the same figures.
void ClearMeasuredSums(LayoutResult& result)
{
    result.outsideEnvelopeCount = 0;
    result.usedArea = 0.0;
    result.upperUsedArea = 0.0;
    result.lowerUsedArea = 0.0;
    result.axialOffset = 0.0;
    result.centerOfGravity3dOffset = 0.0;
    result.upperWeightKg = 0.0;
    result.lowerWeightKg = 0.0;
    const double spiderRadiusMm = LengthToMillimetres(result.spiderRadius);
    result.spiderArea = std::numbers::pi * (spiderRadiusMm * spiderRadiusMm);
}

// Weight and its first and second moments over the placed copies, in kg and mm.
struct WeightMoments {
    double weight = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double radialSquared = 0.0;
};

// Adds one spider's copies to the side's area and weight, to the moments, and to the count of
// copies outside the rotation envelope or inside the centre dead zone.
void MeasureSide(LayoutResult& result, const std::vector<PlacedMold>& list, SpiderSide side,
                 std::span<const MoldRecord> molds, const ArmModel& arm, WeightMoments& moments)
{
    const double s = LengthToMillimetres(result.centerDeadHeight);
    const double envelopeRadiusMm = LengthToMillimetres(result.envelopeRadius);
    for (const PlacedMold& p : list) {
        const double width = LengthToMillimetres(p.width);
        const double area =
            p.round ? width * width * std::numbers::pi / 4.0 : width * LengthToMillimetres(p.depth);
        (side == SpiderSide::Upper ? result.upperUsedArea : result.lowerUsedArea) += area;

        double h = 0.0;
        double w = 0.0;
        if (ValidMold(molds, p.moldIndex)) {
            const MoldRecord& mold = molds[static_cast<std::size_t>(p.moldIndex)];
            h = std::max(LengthToMillimetres(mold.height), 0.0);
            w = std::max(mold.weightKg, 0.0);
        }
        (side == SpiderSide::Upper ? result.upperWeightKg : result.lowerWeightKg) += w;

        const double x = LengthToMillimetres(p.x);
        const double y = LengthToMillimetres(p.y);
        moments.weight += w;
        moments.x += ScaledLengthToMillimetres(w, p.x);
        moments.y += ScaledLengthToMillimetres(w, p.y);
        moments.z += w * MoldCentreZ(side, arm, s, h);
        moments.radialSquared += w * (x * x + y * y);

        double zLow = 0.0;
        double zHigh = 0.0;
        MoldZRange(side, arm, s, h, zLow, zHigh);
        if (!FitsRotationEnvelope(p, side, zLow, zHigh, arm, envelopeRadiusMm)) {
            ++result.outsideEnvelopeCount;
            continue;
        }
        if (s > 0.0 && IntrudesCentreDeadZone(p, side, s, molds))
            ++result.outsideEnvelopeCount;
    }
}

// Utilisation against the arm's spiders (one on an offset arm, two on a straight one), and the
// centre of gravity from the moments; an empty layout stands balanced at the origin.
void SetUtilisationAndBalance(LayoutResult& result, const ArmModel& arm, const WeightMoments& moments)
{
    result.usedArea = result.upperUsedArea + result.lowerUsedArea;
    const double spiders = IsOffsetArm(arm) ? 1.0 : 2.0;
    const double armArea = spiders * result.spiderArea;
    result.spiderUtilization = armArea <= 0.0 ? 0.0 : result.usedArea / armArea;
    result.secondMoment = moments.radialSquared;
    if (moments.weight > 0.0) {
        result.centerOfGravityX = moments.x / moments.weight;
        result.centerOfGravityY = moments.y / moments.weight;
        result.axialOffset = moments.z / moments.weight;
        result.planarOffset = std::sqrt(result.centerOfGravityX * result.centerOfGravityX
                                        + result.centerOfGravityY * result.centerOfGravityY);
        result.centerOfGravity3dOffset =
            std::sqrt(result.planarOffset * result.planarOffset + result.axialOffset * result.axialOffset);
    } else {
        result.centerOfGravityX = 0.0;
        result.centerOfGravityY = 0.0;
        result.axialOffset = 0.0;
        result.planarOffset = 0.0;
        result.centerOfGravity3dOffset = 0.0;
    }
}

}  // namespace

void MeasureLayoutResult(LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel* arm)
{
    MeasureArmRadii(result, arm);
    RecountPlacements(result, molds);
    ClearMeasuredSums(result);
    // Heights and the envelope test see the riser this layout was solved with.
    const ArmModel armCopy = arm ? CopyArmWithRiser(*arm, result.offsetArmRiserHeight) : ArmModel();
    WeightMoments moments;
    MeasureSide(result, result.upperPlacements, SpiderSide::Upper, molds, armCopy, moments);
    MeasureSide(result, result.lowerPlacements, SpiderSide::Lower, molds, armCopy, moments);
    SetUtilisationAndBalance(result, armCopy, moments);
}

double SuggestedBalanceWeight(const LayoutResult& result, SpiderSide& side)
{
    side = SpiderSide::Lower;
    const double total = result.upperWeightKg + result.lowerWeightKg;
    if (total <= 0.0)
        return 0.0;
    const double a = result.axialOffset;
    if (std::fabs(a) <= 0.5)
        return 0.0;
    side = a < 0.0 ? SpiderSide::Upper : SpiderSide::Lower;
    if (result.centerDeadHeight <= 0)
        return 0.0;
    const double half = LengthToMillimetres(result.centerDeadHeight) * 0.5;
    if (half <= 1e-6)
        return 0.0;
    return total * std::fabs(a) / half;
}
