#pragma once
// Arms, molds and measured layouts for the 3D scene tests and the drawing benchmark.

#include "model/LayoutMetrics.h"
#include "model/LayoutResult.h"
#include "model/Records.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

namespace scene3d_fixtures {

inline constexpr Length kMm = 1000;

// Spider 2600 mm, envelope 3400 mm, 900 mm between the spiders.
inline ArmModel StraightArm()
{
    ArmModel arm;
    arm.id = 1;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("Arm 2600");
    arm.rotationEnvelopeDiameter = 3400 * kMm;
    arm.straightSpiderDiameter = 2600 * kMm;
    arm.straightCenterDeadHeight = 900 * kMm;
    return arm;
}

// Spider 2300 mm, envelope 3600 mm (1200 mm above the spider plane), 3000 mm wide.
inline ArmModel OffsetArm()
{
    ArmModel arm;
    arm.id = 2;
    arm.kind = ArmKind::Offset;
    arm.model = QStringLiteral("Arm 3100");
    arm.rotationEnvelopeDiameter = 3600 * kMm;
    arm.offsetSpiderDiameter = 2300 * kMm;
    arm.offsetSpiderYOffset = 1200 * kMm;
    arm.offsetHorzDiameter = 3000 * kMm;
    arm.offsetRiserHeights = {200 * kMm};
    return arm;
}

inline MoldRecord Mold(const QString& name, Length length, Length width, Length height, std::int32_t colour,
                       bool round, double weight)
{
    MoldRecord mold;
    mold.name = name;
    mold.length = length;
    mold.width = width;
    mold.height = height;
    mold.colorRgb = colour;
    mold.round = round;
    mold.weightKg = weight;
    return mold;
}

// 0 box, 1 round, 2 a tall box, 3 a box without a name (so no label covers its top face).
inline std::vector<MoldRecord> Molds()
{
    return {Mold(QStringLiteral("Tank A"), 600 * kMm, 400 * kMm, 300 * kMm, 0x3A7BD5, false, 40.0),
            Mold(QStringLiteral("Drum"), 500 * kMm, 500 * kMm, 350 * kMm, 0xE0A030, true, 30.0),
            Mold(QStringLiteral("Tall"), 500 * kMm, 500 * kMm, 1200 * kMm, 0x5BAA5B, false, 50.0),
            Mold(QString(), 500 * kMm, 500 * kMm, 300 * kMm, 0xC03060, false, 20.0)};
}

inline PlacedMold Place(std::int32_t mold, Length xMm, Length yMm, Length wMm, Length dMm, bool round = false,
                        bool rotated = false)
{
    PlacedMold p;
    p.moldIndex = mold;
    p.x = xMm * kMm;
    p.y = yMm * kMm;
    p.width = wMm * kMm;
    p.depth = dMm * kMm;
    p.round = round;
    p.rotated = rotated;
    return p;
}

inline LayoutResult Measured(LayoutResult result, const std::vector<MoldRecord>& molds, const ArmModel& arm)
{
    MeasureLayoutResult(result, molds, &arm);
    return result;
}

// Upper: a box, a drum, the tall box far out (it leaves the envelope) and the unnamed box;
// lower: a box and a drum.
inline LayoutResult StraightLayout(const std::vector<MoldRecord>& molds, const ArmModel& arm)
{
    LayoutResult result;
    result.upperPlacements = {Place(0, -600, 500, 600, 400), Place(1, 600, 500, 500, 500, true),
                              Place(2, 950, -700, 500, 500), Place(3, -500, -600, 500, 500)};
    result.lowerPlacements = {Place(0, 500, -500, 400, 600, false, true),
                              Place(1, -600, 400, 500, 500, true)};
    return Measured(std::move(result), molds, arm);
}

inline LayoutResult OffsetLayout(const std::vector<MoldRecord>& molds, const ArmModel& arm)
{
    LayoutResult result;
    result.singlePlacements = {Place(0, -500, 400, 600, 400), Place(1, 500, 300, 500, 500, true),
                               Place(0, 100, -600, 400, 600, false, true)};
    result.offsetArmRiserHeight = 200 * kMm;
    return Measured(std::move(result), molds, arm);
}

// count round copies on a ring on each spider of a straight arm.
inline LayoutResult RoundCopies(const std::vector<MoldRecord>& molds, const ArmModel& arm, int count)
{
    LayoutResult result;
    for (int i = 0; i < count; ++i) {
        const int ring = i / 2;
        const double angle = ring * 6.283185307179586 / ((count + 1) / 2);
        const Length radius = (i % 4 < 2) ? 900 : 450;
        PlacedMold p = Place(1, 0, 0, 300, 300, true);
        p.x = static_cast<Length>(radius * kMm * std::cos(angle));
        p.y = static_cast<Length>(radius * kMm * std::sin(angle));
        (i % 2 == 0 ? result.upperPlacements : result.lowerPlacements).push_back(p);
    }
    return Measured(std::move(result), molds, arm);
}

}  // namespace scene3d_fixtures
