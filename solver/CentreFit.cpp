#include "solver/CentreFit.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "solver/ResultTexts.h"
#include "solver/SolveAttempt.h"
#include "solver/SolverGeometry.h"

#include <new>
#include <stdexcept>

namespace {

LayoutResult CheckCenterFitUnguarded(const MoldRecord& mold, const ArmModel& arm, const SolveOptions& options)
{
    auto pick = [&](const char16_t* zh, const char16_t* en) {
        return PickLanguageText(options, QString::fromUtf16(zh), QString::fromUtf16(en));
    };
    LayoutResult result;
    const bool offset = IsOffsetArm(arm);
    const Length spiderRadius = SetResultArmFigures(result, arm);
    result.requestedCount = 1;
    result.strategy = offset ? QStringLiteral("CenterFitOffsetArm") : QStringLiteral("CenterFitStub");
    result.searchModeName = SearchModeName(options);

    if (ArmSpiderDiameter(arm) <= 0) {
        result.resultCode = SolveStatus::NoSpiderDiameter;
        result.reason = pick(u"所选模盘缺少直径数据。", u"The selected arm is missing spider diameter data.");
        result.issues.push_back({LayoutIssueCode::InvalidInput, -1, 1});
        return result;
    }
    if (mold.length <= 0 || mold.width <= 0) {
        result.resultCode = SolveStatus::InvalidFootprint;
        result.reason = pick(u"模具占地尺寸缺失或无效。", u"The mold footprint is missing or invalid.");
        result.issues.push_back({LayoutIssueCode::InvalidInput, 0, 1});
        return result;
    }
    // A weight that is not a finite positive number counts as missing.
    if (!(MoldWeightKg(mold) > 0.0)) {
        result.resultCode = SolveStatus::InvalidWeight;
        result.reason = pick(u"模具重量缺失或无效。", u"The mold weight is missing or invalid.");
        result.issues.push_back({LayoutIssueCode::InvalidInput, 0, 1});
        return result;
    }
    if (arm.maxLoadKg > 0.0 && mold.weightKg > arm.maxLoadKg + 1e-4) {
        result.resultCode = SolveStatus::ArmLoad;
        result.reason = pick(u"模具重量超过工作臂最大承载重量。",
                             u"The mold weight exceeds the arm maximum load weight.");
        result.issues.push_back({LayoutIssueCode::ArmLoad, 0, 1});
        return result;
    }

    const Length limit = MoldRadiusLimitUm(mold, arm, spiderRadius);
    result.moldHalfDiagonal = RadiusRequirementMm(mold.length, mold.width, mold.round);
    const bool fits = limit > 0 && result.moldHalfDiagonal <= LengthToMillimetres(limit) + 1e-9;
    result.feasible = fits;
    if (fits) {
        result.resultCode = SolveStatus::AllPlaced;
        PlacedMold placed;
        placed.moldIndex = 0;
        placed.width = mold.length;
        placed.depth = mold.width;
        result.singlePlacements.push_back(placed);
        result.upperPlacements.push_back(placed);
        result.reason = offset ? pick(u"模具居中后仍在 Offset Arm 单盘空间包络范围内。",
                                      u"The centered mold fits within the Offset Arm single-spider envelope.")
                               : pick(u"模具居中后仍在圆形模盘范围内。",
                                      u"The centered mold fits within the circular spider.");
    } else {
        result.resultCode = SolveStatus::Envelope;
        result.issues.push_back({LayoutIssueCode::RotationEnvelope, 0, 1});
        result.unplacedMolds.push_back(0);
        result.reason = offset ? pick(u"模具居中后超出当前 Offset Arm 空间包络允许范围。",
                                      u"The centered mold exceeds the current Offset Arm envelope.")
                               : pick(u"模具居中后超出当前加热室回转空间允许范围。",
                                      u"The centered mold exceeds the current rotation envelope.");
    }
    const MoldRecord only[1] = {mold};
    MeasureLayoutResult(result, only, &arm);
    return result;
}

}  // namespace

LayoutResult CheckCenterFit(const MoldRecord& mold, const ArmModel& arm, const SolveOptions& options)
{
    try {
        return CheckCenterFitUnguarded(mold, arm, options);
    } catch (const std::bad_alloc&) {
        return MakeOutOfMemoryResult(options);
    } catch (const std::length_error&) {
        return MakeOutOfMemoryResult(options);
    }
}
