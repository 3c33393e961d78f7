#pragma once

// Small arms, molds and spider states for the pass tests.

#include "model/ArmGeometry.h"
#include "model/Records.h"
#include "solver/PendingMolds.h"
#include "solver/SolverGeometry.h"
#include "solver/SpiderState.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

inline constexpr Length kMm = 1000;

// Straight arm: spider radius 1000 mm, envelope radius 1200 mm, dead height 900 mm.
inline ArmModel StraightArm(double maxLoadKg = 0.0)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("S-2000");
    arm.maxLoadKg = maxLoadKg;
    arm.straightSpiderDiameter = 2000 * kMm;
    arm.spiderDiameter = 2000 * kMm;
    arm.rotationEnvelopeDiameter = 2400 * kMm;
    arm.straightCenterDeadHeight = 900 * kMm;
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

// Straight arm without envelope or dead height: every copy's limit is the spider radius and
// no copy has a height reach.
inline ArmModel PlainStraightArm(Length spiderDiameter, double maxLoadKg = 0.0)
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("Plain");
    arm.maxLoadKg = maxLoadKg;
    arm.straightSpiderDiameter = spiderDiameter;
    arm.spiderDiameter = spiderDiameter;
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

// Offset arm: spider radius 800 mm, envelope radius 1000 mm centred 300 mm above the spider,
// half-width 900 mm; a mold over 600 mm high meets the circle.
inline ArmModel OffsetArm(double maxLoadKg = 0.0)
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.model = QStringLiteral("O-1600");
    arm.maxLoadKg = maxLoadKg;
    arm.offsetSpiderDiameter = 1600 * kMm;
    arm.spiderDiameter = 1600 * kMm;
    arm.rotationEnvelopeDiameter = 2000 * kMm;
    arm.offsetVertDiameter = 2000 * kMm;
    arm.offsetSpiderYOffset = 300 * kMm;
    arm.offsetHorzDiameter = 1800 * kMm;
    arm.spiderLevels = ArmSpiderLevels(arm);
    return arm;
}

inline MoldRecord RectMold(const char* name, double lengthMm, double widthMm, double heightMm,
                           double weightKg)
{
    MoldRecord mold;
    mold.name = QString::fromUtf8(name);
    mold.length = std::llround(lengthMm * 1000.0);
    mold.width = std::llround(widthMm * 1000.0);
    mold.height = std::llround(heightMm * 1000.0);
    mold.weightKg = weightKg;
    return mold;
}

inline MoldRecord RoundMold(const char* name, double diameterMm, double heightMm, double weightKg)
{
    MoldRecord mold = RectMold(name, diameterMm, diameterMm, heightMm, weightKg);
    mold.round = true;
    return mold;
}

inline Length SpiderRadiusOf(const ArmModel& arm)
{
    return ArmSpiderDiameter(arm) / 2;
}

// The pending list as a solve attempt completes it for its arm.
inline std::vector<PendingMold> CompletedPending(std::span<const MoldRecord> molds,
                                                 std::span<const std::int32_t> quantities,
                                                 const ArmModel& arm)
{
    std::vector<PendingMold> pending = BuildPendingMolds(molds, quantities);
    const Length radius = SpiderRadiusOf(arm);
    for (PendingMold& e : pending) {
        const MoldRecord& mold = molds[static_cast<std::size_t>(e.moldIndex)];
        e.radiusLimit = MoldRadiusLimitUm(mold, arm, radius);
        e.heightReach = HeightReachMm(mold, arm, radius);
    }
    return pending;
}

inline PlacedMold Placed(std::int32_t moldIndex, const MoldRecord& mold, double xMm, double yMm,
                         bool rotated = false)
{
    PlacedMold p;
    p.moldIndex = moldIndex;
    p.x = std::llround(xMm * 1000.0);
    p.y = std::llround(yMm * 1000.0);
    p.width = rotated ? mold.width : mold.length;
    p.depth = rotated ? mold.length : mold.width;
    p.rotated = rotated;
    p.round = mold.round;
    return p;
}

// A state holding the given placements, the first pinnedCount of them pinned.
inline SpiderState StateOf(std::vector<PlacedMold> placements, std::span<const MoldRecord> molds,
                           std::int32_t pinnedCount = 0)
{
    SpiderState state;
    state.placements = std::move(placements);
    for (const PlacedMold& p : state.placements)
        state.totalWeightKg += molds[static_cast<std::size_t>(p.moldIndex)].weightKg;
    state.pinnedCount = pinnedCount;
    return state;
}

// Copies per mold index over spiders and pending lists.
inline std::map<std::int32_t, int> CopiesByMold(std::initializer_list<const SpiderState*> spiders,
                                                std::span<const PendingMold> pending)
{
    std::map<std::int32_t, int> counts;
    for (const SpiderState* s : spiders)
        for (const PlacedMold& p : s->placements)
            ++counts[p.moldIndex];
    for (const PendingMold& e : pending)
        ++counts[e.moldIndex];
    return counts;
}
