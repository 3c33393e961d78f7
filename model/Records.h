#pragma once
// The shared records: one mold of the masterdata (`MoldRecord`), one arm (`ArmModel`) and one
// placed copy (`PlacedMold`).

#include "model/Length.h"

#include <QString>

#include <cstdint>
#include <vector>

// One mold of the masterdata.
struct MoldRecord {
    std::int32_t sheetRow = 0;
    std::int32_t seq = 0;
    std::int32_t minimumStock = 0;
    std::int32_t moldCount = 0;
    std::int32_t panelCount = 0;
    std::int32_t minimumMachine = 0;
    Length length = 0;
    Length width = 0;
    Length height = 0;
    std::int32_t colorRgb = -1;
    double weightKg = 0.0;
    double baseWallThickness = 0.0;
    // Marked -1 ("not read") by the masterdata import and the scheduler handoff; no rule reads it.
    std::int32_t reservedIndex = -1;
    std::int32_t partsPerCycle = 1;
    bool round = false;
    QString client;
    QString name;
    QString instanceId;
    QString sizeText;
    QString colorText;
    QString actualEquipment;
    QString changeFrequency;
    QString material;
    QString paramMatch;
    QString otherFeatures;
    std::vector<Length> sizeValues;
    bool qAvailable = true;
    // Cleared by the masterdata import; no rule reads it.
    bool qReserved = false;

    bool operator==(const MoldRecord&) const = default;
};

// A mold's length, width and height as the window shows, edits and compares them, whichever way
// the mold was read. A round mold's width is its diameter: its size text gives only diameter and
// height ("Ø85*110"), a layout workbook writes the diameter twice.
struct MoldSpecSizes {
    Length length = 0;
    Length width = 0;
    Length height = 0;

    bool operator==(const MoldSpecSizes&) const = default;
};
// Never below 0. Round: the larger of the first two of three size values twice, then the third
// (without three: the length and width fields' larger and the height field). Otherwise each size
// value, or the field where the size list stops short.
MoldSpecSizes MoldSpecView(const MoldRecord& mold);

// The largest length, width or height of a mold, in millimetres: the Mold Data boxes' range. The
// masterdata import names a larger size and does not take it.
inline constexpr double kMaxMoldSizeMm = 20000.0;
inline constexpr auto kMaxMoldSize = static_cast<Length>(MillimetresToMicrometres(kMaxMoldSizeMm));
// The largest weight (kg) and mold count of a mold, the same way: the Mold Data boxes' range,
// past which the import names a value and does not take it. The solver takes no heavier weight
// either: summed into the arm's load it would pass any limit, and 1e308 kg makes the sums infinite.
inline constexpr double kMaxMoldWeightKg = 99999.0;
inline constexpr double kMaxMoldCount = 9999.0;

// Which spider a copy sits on or a view shows: an offset arm's single spider counts as Upper.
enum class SpiderSide : std::uint8_t {
    Upper = 0,
    Lower = 1,
};

constexpr SpiderSide OtherSide(SpiderSide side)
{
    return side == SpiderSide::Upper ? SpiderSide::Lower : SpiderSide::Upper;
}

// Which spider of an arm a level is: the two of a straight arm, or the one of an offset arm.
enum class SpiderLevelKind : std::int32_t {
    Upper = 0,
    Lower = 1,
    Single = 2,
};

// One spider of an arm.
struct SpiderLevel {
    SpiderLevelKind levelKind = SpiderLevelKind::Upper;
    Length diameter = 0;
    Length zOffset = 0;

    bool operator==(const SpiderLevel&) const = default;
};

// The two arm kinds: two spiders on a straight arm, one on an offset arm.
enum class ArmKind : std::int32_t {
    Straight = 0,
    Offset = 1,
};

// One arm kind of one machine.
struct ArmModel {
    std::int32_t id = 0;
    ArmKind kind = ArmKind::Straight;
    QString model;
    double maxLoadKg = 0.0;
    Length diameter = 0;
    Length rotationEnvelopeDiameter = 0;
    Length spiderDiameter = 0;
    Length straightSpiderDiameter = 0;
    Length straightCenterDeadHeight = 0;
    Length offsetSpiderDiameter = 0;
    Length offsetVertDiameter = 0;
    Length offsetSpiderYOffset = 0;
    Length offsetHorzDiameter = 0;
    Length offsetArmRiserHeight = 0;
    std::vector<Length> offsetRiserHeights;
    std::vector<SpiderLevel> spiderLevels;

    bool operator==(const ArmModel&) const = default;
};

// One placed copy of a mold on a spider.
struct PlacedMold {
    std::int32_t moldIndex = 0;
    Length x = 0;
    Length y = 0;
    Length width = 0;
    Length depth = 0;
    bool rotated = false;
    bool round = false;

    bool operator==(const PlacedMold&) const = default;
};

// Member-wise copy helpers; the records are plain values, these exist for callers that
// mirror the original's explicit copy operations.
void CopyAssignMoldRecord(MoldRecord& target, const MoldRecord& source);
void CopyAssignArmModel(ArmModel& target, const ArmModel& source);
