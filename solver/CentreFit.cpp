/*
 * Answers whether one copy of a mold, alone at the centre, can stand on an arm, and returns the
 * answer as a full layout result. The inner function checks spider diameter, footprint, weight and
 * arm load in that order, and the first failure returns at once with its code, text and issue.
 * Only a mold that passes these reaches the envelope test, whose outcome is then measured either
 * way. The public function wraps this and turns a failed allocation into a result.
 */
#include "solver/CentreFit.h"

#include "model/ArmGeometry.h"
#include "model/LayoutMetrics.h"
#include "solver/ResultTexts.h"
#include "solver/ScoringRules.h"
#include "solver/SolveAttempt.h"
#include "solver/SolverGeometry.h"

#include <new>
#include <stdexcept>

namespace {

LayoutResult CheckCenterFitUnguarded(const MoldRecord& mold, const ArmModel& arm, const SolveOptions& options)
{
    const auto pick = [&](SolverText key) { return SolverTextFor(key, options); };
    LayoutResult result;
    const bool offset = IsOffsetArm(arm);
    const Length spiderRadius = SetResultArmFigures(result, arm);
    result.requestedCount = 1;
    result.strategy = offset ? QStringLiteral("CenterFitOffsetArm") : QStringLiteral("CenterFitStub");
    result.searchModeName = SearchModeName(options);

    if (ArmSpiderDiameter(arm) <= 0) {
        result.resultCode = SolveStatus::NoSpiderDiameter;
        result.reason = pick(SolverText::NoSpiderDiameter);
        // The arm is at fault here, so the index is -1; the later issues carry 0, the index of the
        // only mold.
        result.issues.push_back({LayoutIssueCode::InvalidInput, -1, 1});
        return result;
    }
    if (mold.length <= 0 || mold.width <= 0) {
        result.resultCode = SolveStatus::InvalidFootprint;
        result.reason = pick(SolverText::CentreInvalidFootprint);
        result.issues.push_back({LayoutIssueCode::InvalidInput, 0, 1});
        return result;
    }
    // A weight that is not a finite positive number counts as missing.
    if (!(MoldWeightKg(mold) > 0.0)) {
        result.resultCode = SolveStatus::InvalidWeight;
        result.reason = pick(SolverText::CentreInvalidWeight);
        result.issues.push_back({LayoutIssueCode::InvalidInput, 0, 1});
        return result;
    }
    // A load limit of 0 or less means no limit; a weight exactly at limit plus tolerance still
    // passes.
    if (arm.maxLoadKg > 0.0 && mold.weightKg > arm.maxLoadKg + scoring::kWeightToleranceKg) {
        result.resultCode = SolveStatus::ArmLoad;
        result.reason = pick(SolverText::CentreOverLoad);
        result.issues.push_back({LayoutIssueCode::ArmLoad, 0, 1});
        return result;
    }

    const Length limit = MoldRadiusLimitUm(mold, arm, spiderRadius);
    result.moldHalfDiagonal = RadiusRequirementMm(mold.length, mold.width, mold.round);
    // The 1e-9 mm slack keeps rounding from rejecting an exact fit: with a limit of 250 mm, a need
    // of 250.0000000005 mm still fits.
    const bool fits = limit > 0 && result.moldHalfDiagonal <= LengthToMillimetres(limit) + 1e-9;
    result.feasible = fits;
    if (fits) {
        result.resultCode = SolveStatus::AllPlaced;
        PlacedMold placed;
        placed.moldIndex = 0;
        // The placed copy is unrotated: the mold's length becomes its width and the mold's width
        // its depth.
        placed.width = mold.length;
        placed.depth = mold.width;
        result.singlePlacements.push_back(placed);
        result.upperPlacements.push_back(placed);
        result.reason = pick(offset ? SolverText::CentreFitsOffset : SolverText::CentreFitsSpider);
    } else {
        result.resultCode = SolveStatus::Envelope;
        result.issues.push_back({LayoutIssueCode::RotationEnvelope, 0, 1});
        result.unplacedMolds.push_back(0);
        result.reason = pick(offset ? SolverText::CentreExceedsOffset : SolverText::CentreExceedsEnvelope);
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
