#pragma once

// Arms, molds and checks shared by the search tests.

#include "../SolverTestSupport.h"

#include "model/ArmGeometry.h"
#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

inline constexpr Length kMm = 1000;

// The statuses a solve returns with a layout: every copy placed, or some left over.
inline bool StatusHasLayout(SolveStatus status)
{
    switch (status) {
    case SolveStatus::AllPlaced:
    case SolveStatus::Envelope:
    case SolveStatus::NoRoom:
    case SolveStatus::EnvelopeAndNoRoom:
    case SolveStatus::ArmLoad: return true;
    default: return false;
    }
}

// Straight arm: spider 2000 mm, envelope 2400 mm, spider spacing 900 mm. A mold of height h
// may reach sqrt(1200² - (450 + h)²) mm from the spider centre (936.749 mm at 300 mm high).
inline ArmModel StraightArm(double maxLoadKg = 0.0)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("Test straight");
    arm.straightSpiderDiameter = 2000 * kMm;
    arm.spiderDiameter = 2000 * kMm;
    arm.rotationEnvelopeDiameter = 2400 * kMm;
    arm.straightCenterDeadHeight = 900 * kMm;
    arm.maxLoadKg = maxLoadKg;
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

// Offset arm: spider 1600 mm, an envelope of 2400 mm whose centre lies 400 mm above the spider
// plane, clipped to 2000 mm across.
inline ArmModel OffsetArm(double maxLoadKg = 0.0)
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.model = QStringLiteral("Test offset");
    arm.offsetSpiderDiameter = 1600 * kMm;
    arm.spiderDiameter = 1600 * kMm;
    arm.rotationEnvelopeDiameter = 2400 * kMm;
    arm.offsetSpiderYOffset = 400 * kMm;
    arm.offsetHorzDiameter = 2000 * kMm;
    arm.maxLoadKg = maxLoadKg;
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

inline MoldRecord Mold(const char* name, double lengthMm, double widthMm, double heightMm, double weightKg,
                       bool round = false)
{
    MoldRecord mold;
    mold.name = QString::fromUtf8(name);
    mold.length = static_cast<Length>(lengthMm * 1000.0);
    mold.width = static_cast<Length>(widthMm * 1000.0);
    mold.height = static_cast<Length>(heightMm * 1000.0);
    mold.weightKg = weightKg;
    mold.round = round;
    return mold;
}

inline SolveOptions English(SolveOptions options = MakeDefaultSolveOptions(nullptr))
{
    options.qCn = UiLanguage::English;
    return options;
}

inline SolveOptions Chinese(SolveOptions options = MakeDefaultSolveOptions(nullptr))
{
    options.qCn = UiLanguage::Chinese;
    return options;
}

inline Length SolveClearanceOf(const SolveOptions& options)
{
    const Length larger = std::max(options.clearanceMin, options.clearanceTarget);
    return larger > 0 ? larger : 0;
}

// Every placement passes the window's placement rules at the solve clearance.
inline ::testing::AssertionResult PassesPlacementRules(const LayoutResult& result,
                                                       std::span<const MoldRecord> molds, const ArmModel& arm,
                                                       Length clearance)
{
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        const bool upper = side == SpiderSide::Upper;
        const std::vector<PlacedMold>& list =
            upper ? UpperOrSinglePlacements(result) : LowerPlacements(result);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const PlacementCheck check =
                CheckPlacement(result, molds, arm, side, static_cast<std::int32_t>(i), list[i], clearance);
            if (check != PlacementCheck::Allowed)
                return ::testing::AssertionFailure() << (upper ? "upper" : "lower") << " placement " << i
                                                     << " " << SolverTestDescribe(list[i]) << " breaks rule "
                                                     << PlacementCheckName(check).toStdString();
        }
    }
    return ::testing::AssertionSuccess();
}

// The full check of a final layout: the solver's own validity and the placement rules.
inline ::testing::AssertionResult FinalLayoutValid(const LayoutResult& result,
                                                   std::span<const MoldRecord> molds,
                                                   std::span<const std::int32_t> quantities,
                                                   const ArmModel& arm, const SolveOptions& options)
{
    const Length clearance = SolveClearanceOf(options);
    if (auto r = CheckLayoutResultValid(result, molds, quantities, arm, clearance); !r)
        return r;
    return PassesPlacementRules(result, molds, arm, clearance);
}

inline std::vector<QString> Notes(const LayoutResult& result)
{
    return std::vector<QString>(result.notes.begin(), result.notes.end());
}
