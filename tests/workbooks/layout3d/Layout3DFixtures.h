/*
 * Supplies fixed molds, arms and measured results for tests that need a finished layout without
 * running a solver. The results place molds by index, so they expect the list from Molds() in its
 * order, together with the arm of the matching kind. Each one fills its placements first, has
 * MeasureLayoutResult work on them, and then sets the requested count and feasibility by hand.
 */
#pragma once
// Layouts for the 3D picture and the layout workbook tests: a straight arm with two spiders,
// an offset arm with one, and the molds they carry.

#include "model/LayoutMetrics.h"
#include "model/LayoutResult.h"
#include "model/Records.h"
#include "tests/model/ModelTestSupport.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace layout3dtest {

// Length units in one millimetre.
constexpr Length kMm = 1000;

// Stores the sizes as given, so a round mold must be passed the same width and depth. An rgb of -1
// means no colour of its own.
inline MoldRecord Mold(const QString& name, Length w, Length d, Length h, double kg, std::int32_t rgb,
                       bool round = false)
{
    MoldRecord m;
    m.name = name;
    m.seq = 0;
    m.length = w;
    m.width = d;
    m.height = h;
    m.weightKg = kg;
    m.colorRgb = rgb;
    m.round = round;
    m.moldCount = 1;
    return m;
}

// Takes the footprint as it lies on the spider and does not look at the mold. The rotated flag
// swaps nothing, so a turned 600 by 500 mm mold must be passed as 500 by 600.
inline PlacedMold Place(std::int32_t index, Length x, Length y, Length w, Length d, bool round = false,
                        bool rotated = false)
{
    PlacedMold p = modeltest::Rect(index, x, y, w, d);
    p.round = round;
    p.rotated = rotated;
    return p;
}

// 0 a tank, 1 a round mold without colour (palette), 2 a CJK name, 3 a tall mold that leaves
// the envelope.
inline std::vector<MoldRecord> Molds()
{
    std::vector<MoldRecord> molds{
        Mold(QStringLiteral("Tank A"), 800 * kMm, 600 * kMm, 500 * kMm, 50.0, 0x3366CC),
        Mold(QStringLiteral("Round B"), 700 * kMm, 700 * kMm, 400 * kMm, 30.0, -1, true),
        Mold(QStringLiteral("模具丙"), 600 * kMm, 500 * kMm, 400 * kMm, 40.0, 0x9A6324),
        Mold(QStringLiteral("Tall D"), 800 * kMm, 600 * kMm, 1500 * kMm, 60.0, 0xF58231),
    };
    // Sequence numbers start at 1 while placements use the zero-based index, so index 3 has number
    // 4.
    for (std::size_t i = 0; i < molds.size(); ++i)
        molds[i].seq = static_cast<std::int32_t>(i + 1);
    return molds;
}

inline const std::vector<std::int32_t>& Palette()
{
    // Built once and kept until the program ends, so the returned reference stays valid.
    static const std::vector<std::int32_t> palette{0xE6194B, 0x3CB44B, 0xFFE119, 0x4363D8};
    return palette;
}

inline ArmModel StraightArm()
{
    ArmModel arm;
    arm.kind = ArmKind::Straight;
    arm.model = QStringLiteral("RM-3000");
    arm.straightSpiderDiameter = 3000 * kMm;
    arm.rotationEnvelopeDiameter = 4000 * kMm;
    arm.straightCenterDeadHeight = 600 * kMm;
    arm.maxLoadKg = 2000;
    return arm;
}

inline ArmModel OffsetArm()
{
    ArmModel arm;
    arm.kind = ArmKind::Offset;
    arm.model = QStringLiteral("OA-2400");
    arm.offsetSpiderDiameter = 2400 * kMm;
    arm.offsetVertDiameter = 3600 * kMm;
    arm.offsetHorzDiameter = 3000 * kMm;
    arm.offsetSpiderYOffset = 600 * kMm;
    // The same value as the vertical diameter above; change the two together.
    arm.rotationEnvelopeDiameter = 3600 * kMm;
    arm.maxLoadKg = 1500;
    return arm;
}

// Two spiders: three copies up, three down, the tall one (index 3) far out on the lower one.
inline LayoutResult StraightResult(const std::vector<MoldRecord>& molds, const ArmModel& arm)
{
    LayoutResult r;
    r.upperPlacements = {Place(0, 0, 0, 800 * kMm, 600 * kMm),
                         Place(1, 700 * kMm, 500 * kMm, 700 * kMm, 700 * kMm, true),
                         Place(2, -700 * kMm, 650 * kMm, 500 * kMm, 600 * kMm, false, true)};
    r.lowerPlacements = {Place(2, -600 * kMm, -300 * kMm, 600 * kMm, 500 * kMm),
                         Place(0, 500 * kMm, -600 * kMm, 800 * kMm, 600 * kMm),
                         Place(3, 1200 * kMm, 0, 800 * kMm, 600 * kMm)};
    // Matches the dead height of StraightArm() and is set before measuring.
    r.centerDeadHeight = 600 * kMm;
    MeasureLayoutResult(r, molds, &arm);
    // Read after measuring, as nothing here sets the placed count directly. Making the two equal
    // describes a layout with nothing left over.
    r.requestedCount = r.placedCount;
    r.feasible = true;
    return r;
}

inline LayoutResult OffsetResult(const std::vector<MoldRecord>& molds, const ArmModel& arm)
{
    LayoutResult r;
    r.singlePlacements = {Place(0, -400 * kMm, 0, 800 * kMm, 600 * kMm),
                          Place(2, 500 * kMm, 300 * kMm, 600 * kMm, 500 * kMm),
                          Place(1, 200 * kMm, -700 * kMm, 700 * kMm, 700 * kMm, true)};
    MeasureLayoutResult(r, molds, &arm);
    // One more than the three molds placed above, so this is a partly filled layout and is marked
    // not feasible.
    r.requestedCount = 4;
    r.feasible = false;
    return r;
}

}  // namespace layout3dtest
