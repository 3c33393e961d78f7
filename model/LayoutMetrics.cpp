#include "model/LayoutMetrics.h"

#include "model/ArmGeometry.h"
#include "model/PlacementRules.h"
#include "model/SolveOptions.h"

#include <algorithm>
#include <cmath>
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

// Smallest gap of one spider's list, pairs in list order; false when it has fewer than two copies.
bool SmallestGapOf(const std::vector<PlacedMold>& list, Length& smallest)
{
    if (list.size() < 2)
        return false;
    bool first = true;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            const Length gap = FootprintGap(list[i], list[j]);
            if (first || gap < smallest) {
                smallest = gap;
                first = false;
            }
        }
    }
    return true;
}

std::int32_t CountPairsBelow(const std::vector<PlacedMold>& list, Length limit)
{
    std::int32_t count = 0;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            if (FootprintGap(list[i], list[j]) < limit && count < INT32_MAX)
                ++count;
        }
    }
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

void MeasureLayoutResult(LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel* arm)
{
    // 1. Radii and spacing.
    if (arm) {
        result.spiderRadius = ArmSpiderDiameter(*arm) / 2;
        if (result.envelopeRadius <= 0) {
            const Length m = std::max<Length>(result.spiderRadius, 0);
            const OffsetArmEnvelope env = IsOffsetArm(*arm)
                                              ? ComputeOffsetArmEnvelope(*arm, LengthToMillimetres(m))
                                              : OffsetArmEnvelope{};
            if (IsOffsetArm(*arm) && IsOffsetArmEnvelopeValid(env))
                result.envelopeRadius = RoundMillimetres(env.radius, OutOfRange::Zero);
            else if (arm->rotationEnvelopeDiameter > 0)
                result.envelopeRadius = std::max(m, arm->rotationEnvelopeDiameter / 2);
            else
                result.envelopeRadius = m;
        }
        if (result.centerDeadHeight <= 0)
            result.centerDeadHeight =
                IsOffsetArm(*arm) ? 0 : std::max<Length>(arm->straightCenterDeadHeight, 0);
    } else {
        result.envelopeRadius = std::max<Length>(result.envelopeRadius, 0);
        result.centerDeadHeight = std::max<Length>(result.centerDeadHeight, 0);
    }

    // 2. Round flags from the molds.
    ApplyRoundFlags(result.upperPlacements, molds);
    ApplyRoundFlags(result.lowerPlacements, molds);
    ApplyRoundFlags(result.singlePlacements, molds);

    // 3., 4. Lists and counts.
    RebuildAllPlacementList(result);
    result.upperPlacedCount = static_cast<std::int32_t>(result.upperPlacements.size());
    result.lowerPlacedCount = static_cast<std::int32_t>(result.lowerPlacements.size());
    result.placedCount = CountPlacements(result);

    // 5. Reset.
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

    // 6. The arm copy that carries the layout's riser.
    const ArmModel armCopy = arm ? CopyArmWithRiser(*arm, result.offsetArmRiserHeight) : ArmModel();

    // 7. Sums.
    const double s = LengthToMillimetres(result.centerDeadHeight);
    const double envelopeRadiusMm = LengthToMillimetres(result.envelopeRadius);
    double sumW = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    double sumZ = 0.0;
    double sum2 = 0.0;
    const auto accumulate = [&](const std::vector<PlacedMold>& list, SpiderSide side) {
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
            sumW += w;
            sumX += ScaledLengthToMillimetres(w, p.x);
            sumY += ScaledLengthToMillimetres(w, p.y);
            sumZ += w * MoldCentreZ(side, armCopy, s, h);
            sum2 += w * (x * x + y * y);

            double zLow = 0.0;
            double zHigh = 0.0;
            MoldZRange(side, armCopy, s, h, zLow, zHigh);
            if (!FitsRotationEnvelope(p, side, zLow, zHigh, armCopy, envelopeRadiusMm)) {
                ++result.outsideEnvelopeCount;
                continue;
            }
            if (s > 0.0 && IntrudesCentreDeadZone(p, side, s, molds))
                ++result.outsideEnvelopeCount;
        }
    };
    accumulate(result.upperPlacements, SpiderSide::Upper);
    accumulate(result.lowerPlacements, SpiderSide::Lower);

    // 8. - 11.
    result.usedArea = result.upperUsedArea + result.lowerUsedArea;
    const double spiders = IsOffsetArm(armCopy) ? 1.0 : 2.0;
    const double armArea = spiders * result.spiderArea;
    result.spiderUtilization = armArea <= 0.0 ? 0.0 : result.usedArea / armArea;
    result.secondMoment = sum2;
    if (sumW > 0.0) {
        result.centerOfGravityX = sumX / sumW;
        result.centerOfGravityY = sumY / sumW;
        result.axialOffset = sumZ / sumW;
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
