#pragma once
// The geometry of an arm: its spider levels, risers and rotation envelope, and where a copy's
// height reaches on it.

#include "model/Length.h"
#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

struct LayoutResult;

// Rotation envelope of an offset arm, in millimetres; all 0 for a straight arm.
struct OffsetArmEnvelope {
    double radius = 0.0;
    double planeZ = 0.0;  // z of the spider plane, -centreHeight
    double centreHeight = 0.0;  // circle centre above the spider plane
    double halfWidth = 0.0;  // horizontal clip, never above radius

    bool operator==(const OffsetArmEnvelope&) const = default;
};

// Arm helpers.
bool IsOffsetArm(const ArmModel& arm);
// True when the arm carries a spider diameter for that kind of arm.
bool ArmHasSpiderData(const ArmModel& arm, ArmKind kind);
Length ArmSpiderDiameter(const ArmModel& arm);
Length ArmOuterDiameter(const ArmModel& arm);
std::vector<SpiderLevel> ArmSpiderLevels(const ArmModel& arm);
QString ArmKindName(const ArmModel& arm);  // "OffsetArm" or "Straight"
QString ArmDisplayName(const ArmModel& arm);  // model, plus " [kind]" when both spider diameters are set
OffsetArmEnvelope ComputeOffsetArmEnvelope(const ArmModel& arm, double spiderRadiusMm);

// destination = source with offsetArmRiserHeight = riser for an offset arm with riser > 0, else 0.
ArmModel& CopyArmWithRiser(const ArmModel& source, ArmModel& destination, Length riser);
ArmModel CopyArmWithRiser(const ArmModel& source, Length riser);
ArmModel& CopyArmWithResultRiser(ArmModel& destination, const LayoutResult& result, const ArmModel& arm);
ArmModel CopyArmWithResultRiser(const LayoutResult& result, const ArmModel& arm);

// Envelope operations (mm; heights from the spider plane up, z on the arm axis).
bool IsOffsetArmEnvelopeValid(const OffsetArmEnvelope& envelope);
double EnvelopeZFromHeight(const OffsetArmEnvelope& envelope, double height);
double EnvelopeHeightFromZ(const OffsetArmEnvelope& envelope, double z);
double OffsetArmEnvelopeTop(const OffsetArmEnvelope& envelope);
double OffsetArmEnvelopeFullWidthTop(const OffsetArmEnvelope& envelope);
double EnvelopeHalfWidthAtHeight(const OffsetArmEnvelope& envelope, double height);  // -1 outside
double EnvelopeHalfWidthAtZ(const OffsetArmEnvelope& envelope, double z);  // -1 outside
double EnvelopeHalfWidthForSpan(const OffsetArmEnvelope& envelope, double zLow, double zHigh);
bool EnvelopeContainsPoint(const OffsetArmEnvelope& envelope, double x, double y, double z);

// Mold figures (mm, kg); an index outside the list refers to no mold.
double MoldHeightMm(std::span<const MoldRecord> molds, std::int32_t moldIndex);
double MoldHeightOrDefault(std::span<const MoldRecord> molds, std::int32_t moldIndex);  // 260 when unknown
double MoldWeightOfPlacement(std::span<const MoldRecord> molds, const PlacedMold& placement);

// z helpers for one spider (an offset arm has only its single spider, whatever the side);
// s is the spider spacing (the layout's centerDeadHeight) in mm, h a mold height in mm.
double SpiderBaseZ(SpiderSide side, const ArmModel& arm, double s);
double MoldFarZ(SpiderSide side, const ArmModel& arm, double s, double h);
void MoldZRange(SpiderSide side, const ArmModel& arm, double s, double h, double& zLow, double& zHigh);
double MoldCentreZ(SpiderSide side, const ArmModel& arm, double s, double h);
