/*
 * Turns an arm's stored diameters, offsets and risers into millimetre figures: which spider
 * diameter applies, how wide the rotation envelope is and what z range a mold covers. For an
 * offset arm, ComputeOffsetArmEnvelope builds a circle of limited width centred on z 0 with the
 * spider plane at or below it, and the envelope functions then answer for a height or a z. A
 * straight arm has two spider levels, half a spacing above and below z 0, and an all-zero
 * envelope, which the width functions answer with -1. Nothing is kept between calls.
 */
#include "model/ArmGeometry.h"

#include "model/LayoutResult.h"

#include <algorithm>
#include <cmath>

namespace {

// Tolerance in mm, so that rounding at the spider plane or the circle's edge doesn't flip a
// result.
constexpr double kEps = 1e-6;
constexpr double kDefaultMoldHeightMm = 260.0;

bool ValidIndex(std::span<const MoldRecord> molds, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < molds.size();
}

double SpiderRadiusMmOf(const ArmModel& arm)
{
    return std::max(LengthToMillimetres(ArmSpiderDiameter(arm)) * 0.5, 0.0);
}

}  // namespace

bool IsOffsetArm(const ArmModel& arm)
{
    return arm.kind == ArmKind::Offset;
}

bool ArmHasSpiderData(const ArmModel& arm, ArmKind kind)
{
    return kind == ArmKind::Offset ? arm.offsetSpiderDiameter > 0 : arm.straightSpiderDiameter > 0;
}

// Falls back in steps: the diameter for the arm's own kind, the general one, either kind's, and
// last the arm's plain diameter. An offset arm with only a straight spider diameter of 500
// therefore still gets 500, not 0.
Length ArmSpiderDiameter(const ArmModel& arm)
{
    if (arm.kind == ArmKind::Offset && arm.offsetSpiderDiameter > 0)
        return arm.offsetSpiderDiameter;
    if (arm.kind == ArmKind::Straight && arm.straightSpiderDiameter > 0)
        return arm.straightSpiderDiameter;
    if (arm.spiderDiameter > 0)
        return arm.spiderDiameter;
    if (arm.straightSpiderDiameter > 0)
        return arm.straightSpiderDiameter;
    if (arm.offsetSpiderDiameter > 0)
        return arm.offsetSpiderDiameter;
    return arm.diameter;
}

Length ArmOuterDiameter(const ArmModel& arm)
{
    const Length spider = ArmSpiderDiameter(arm);
    if (arm.rotationEnvelopeDiameter > 0)
        return std::max(arm.rotationEnvelopeDiameter, spider);
    return spider;
}

// A straight arm's levels lie half the centre dead height either side of z 0, so a height of 400
// gives +200 and -200; a negative one counts as 0 and both levels coincide.
std::vector<SpiderLevel> ArmSpiderLevels(const ArmModel& arm)
{
    const Length d = ArmSpiderDiameter(arm);
    if (IsOffsetArm(arm))
        return {SpiderLevel{SpiderLevelKind::Single, d, 0}};
    const Length t = std::max<Length>(arm.straightCenterDeadHeight, 0) / 2;
    return {SpiderLevel{SpiderLevelKind::Upper, d, t}, SpiderLevel{SpiderLevelKind::Lower, d, -t}};
}

QString ArmKindName(const ArmModel& arm)
{
    return IsOffsetArm(arm) ? QStringLiteral("OffsetArm") : QStringLiteral("Straight");
}

QString ArmDisplayName(const ArmModel& arm)
{
    if (arm.straightSpiderDiameter > 0 && arm.offsetSpiderDiameter > 0)
        return arm.model + QStringLiteral(" [") + ArmKindName(arm) + QStringLiteral("]");
    return arm.model;
}

// The circle is never smaller than the spider, and the plane lies at minus the centre height,
// which puts the circle's centre at z 0. With a rotation diameter of 1000 mm, a spider radius of
// 250, a y offset of 200 and a horizontal diameter of 600, the result is radius 500, planeZ -200
// and halfWidth 300.
OffsetArmEnvelope ComputeOffsetArmEnvelope(const ArmModel& arm, double spiderRadiusMm)
{
    OffsetArmEnvelope env;
    if (!IsOffsetArm(arm))
        return env;
    const double halfEnvelope = std::max(LengthToMillimetres(arm.rotationEnvelopeDiameter), 0.0) * 0.5;
    env.radius = std::max(halfEnvelope, std::max(spiderRadiusMm, 0.0));
    env.centreHeight = std::max(LengthToMillimetres(arm.offsetSpiderYOffset), 0.0);
    env.planeZ = -env.centreHeight;
    env.halfWidth = env.radius;
    // Without a horizontal diameter the width stays unclipped at the full radius.
    if (arm.offsetHorzDiameter > 0)
        env.halfWidth = std::min(LengthToMillimetres(arm.offsetHorzDiameter) * 0.5, env.radius);
    return env;
}

ArmModel& CopyArmWithRiser(const ArmModel& source, ArmModel& destination, Length riser)
{
    // Source and destination may be the same arm; then only the riser changes.
    if (&source != &destination)
        destination = source;
    destination.offsetArmRiserHeight = (IsOffsetArm(destination) && riser > 0) ? riser : 0;
    return destination;
}

ArmModel CopyArmWithRiser(const ArmModel& source, Length riser)
{
    ArmModel copy;
    CopyArmWithRiser(source, copy, riser);
    return copy;
}

ArmModel& CopyArmWithResultRiser(ArmModel& destination, const LayoutResult& result, const ArmModel& arm)
{
    return CopyArmWithRiser(arm, destination, result.offsetArmRiserHeight);
}

ArmModel CopyArmWithResultRiser(const LayoutResult& result, const ArmModel& arm)
{
    return CopyArmWithRiser(arm, result.offsetArmRiserHeight);
}

bool IsOffsetArmEnvelopeValid(const OffsetArmEnvelope& envelope)
{
    return envelope.radius > 0.0 && envelope.halfWidth > 0.0;
}

double EnvelopeZFromHeight(const OffsetArmEnvelope& envelope, double height)
{
    return height + envelope.planeZ;
}

double EnvelopeHeightFromZ(const OffsetArmEnvelope& envelope, double z)
{
    return z - envelope.planeZ;
}

double OffsetArmEnvelopeTop(const OffsetArmEnvelope& envelope)
{
    return envelope.centreHeight + envelope.radius;
}

// Greatest height at which the clip width still fits inside the circle. With radius 500, halfWidth
// 300 and centre height 200 the rise is sqrt(500² - 300²) = 400, so the answer is 600, while the
// circle itself ends at 700. An unclipped circle has its full width only at its centre.
double OffsetArmEnvelopeFullWidthTop(const OffsetArmEnvelope& envelope)
{
    const double r = envelope.radius;
    const double w = envelope.halfWidth;
    const double c = envelope.centreHeight;
    if (!(r > 0.0 && w > 0.0))
        return 0.0;
    const double rise = (w >= r - kEps) ? 0.0 : std::sqrt(std::max(r * r - w * w, 0.0));
    return std::min(c + rise, c + r);
}

// Half the circle's chord at that height, cut to halfWidth. With radius 500, halfWidth 300 and
// centre height 200, height 0 has a chord half of about 458 and gives 300, while height 680 gives
// 140. Heights below the spider plane or at the circle's edge give -1, so test the sign before
// using the result as a width.
double EnvelopeHalfWidthAtHeight(const OffsetArmEnvelope& envelope, double height)
{
    const double r = envelope.radius;
    const double w = envelope.halfWidth;
    if (height < -kEps)
        return -1.0;
    if (r <= 0.0 || w <= 0.0)
        return -1.0;
    const double d = height - envelope.centreHeight;
    if (std::fabs(d) >= r - kEps)
        return -1.0;
    const double a = std::max(r * r - d * d, 0.0);
    if (a == 0.0)
        return -1.0;
    return std::min(std::sqrt(a), w);
}

double EnvelopeHalfWidthAtZ(const OffsetArmEnvelope& envelope, double z)
{
    return EnvelopeHalfWidthAtHeight(envelope, z - envelope.planeZ);
}

double EnvelopeHalfWidthForSpan(const OffsetArmEnvelope& envelope, double zLow, double zHigh)
{
    const double r = envelope.radius;
    const double w = envelope.halfWidth;
    if (r <= 0.0 || w <= 0.0)
        return -1.0;
    if (zLow - envelope.planeZ < -kEps)
        return -1.0;
    const double c = envelope.centreHeight;
    // The end farther from the centre has the shorter chord, so it limits the whole span. For
    // radius 500 centred on z 0, a span from -100 to 400 uses 400 and gives at most 300.
    const double d = std::max(std::fabs(zLow - envelope.planeZ - c), std::fabs(zHigh - envelope.planeZ - c));
    if (d >= r - kEps)
        return -1.0;
    return std::min(std::sqrt(std::max(r * r - d * d, 0.0)), w);
}

bool EnvelopeContainsPoint(const OffsetArmEnvelope& envelope, double x, double y, double z)
{
    const double r = envelope.radius;
    if (z - envelope.planeZ < -kEps)
        return false;
    if (r <= 0.0 || envelope.halfWidth <= 0.0)
        return false;
    const double d = z - envelope.planeZ - envelope.centreHeight;
    if (std::fabs(d) >= r - kEps)
        return false;
    const double a = std::max(r * r - d * d, 0.0);
    if (a == 0.0)
        return false;
    const double w = std::min(std::sqrt(a), envelope.halfWidth);
    if (w <= 0.0)
        return false;
    // The width at this height acts as a radius around the arm axis, so x and y count alike.
    return x * x + y * y <= w * w + kEps;
}

double MoldHeightMm(std::span<const MoldRecord> molds, std::int32_t moldIndex)
{
    if (!ValidIndex(molds, moldIndex))
        return 0.0;
    return std::max(LengthToMillimetres(molds[static_cast<std::size_t>(moldIndex)].height), 0.0);
}

// Unlike MoldHeightMm, which gives 0 for an unknown mold, this puts the default in place of a bad
// index or a height that isn't positive, so the result stays above 0.
double MoldHeightOrDefault(std::span<const MoldRecord> molds, std::int32_t moldIndex)
{
    if (ValidIndex(molds, moldIndex)) {
        const Length height = molds[static_cast<std::size_t>(moldIndex)].height;
        if (height > 0)
            return LengthToMillimetres(height);
    }
    return kDefaultMoldHeightMm;
}

double MoldWeightOfPlacement(std::span<const MoldRecord> molds, const PlacedMold& placement)
{
    if (!ValidIndex(molds, placement.moldIndex))
        return 0.0;
    return std::max(molds[static_cast<std::size_t>(placement.moldIndex)].weightKg, 0.0);
}

double SpiderBaseZ(SpiderSide side, const ArmModel& arm, double s)
{
    if (IsOffsetArm(arm))
        return ComputeOffsetArmEnvelope(arm, SpiderRadiusMmOf(arm)).planeZ;
    return side == SpiderSide::Upper ? s / 2.0 : -s / 2.0;
}

// Measures h from the spider towards z 0 on a straight arm and downwards on an offset arm,
// opposite to MoldZRange. With s = 400 and h = 50 the upper side gives 150 and the lower -150;
// ComputeArmStructure3d uses this with the disc thickness as h.
double MoldFarZ(SpiderSide side, const ArmModel& arm, double s, double h)
{
    if (IsOffsetArm(arm))
        return ComputeOffsetArmEnvelope(arm, SpiderRadiusMmOf(arm)).planeZ - h;
    return side == SpiderSide::Upper ? s / 2.0 - h : -s / 2.0 + h;
}

// Molds stand away from the middle on a straight arm: s = 400 and h = 260 give 200 to 460 above
// and -460 to -200 below. On an offset arm they stand upwards from the plane plus its riser, so
// planeZ -200, riser 50 and h = 260 give -150 to 110.
void MoldZRange(SpiderSide side, const ArmModel& arm, double s, double h, double& zLow, double& zHigh)
{
    double base = 0.0;
    double end = 0.0;
    if (IsOffsetArm(arm)) {
        const double riser = std::max(LengthToMillimetres(arm.offsetArmRiserHeight), 0.0);
        base = ComputeOffsetArmEnvelope(arm, SpiderRadiusMmOf(arm)).planeZ + riser;
        end = base + h;
    } else {
        const bool upper = side == SpiderSide::Upper;
        base = upper ? s / 2.0 : -s / 2.0;
        end = upper ? base + h : base - h;
    }
    // The lower side grows downwards, so the ends are sorted to keep zLow <= zHigh.
    zLow = std::min(base, end);
    zHigh = std::max(base, end);
}

double MoldCentreZ(SpiderSide side, const ArmModel& arm, double s, double h)
{
    double low = 0.0;
    double high = 0.0;
    MoldZRange(side, arm, s, h, low, high);
    return (low + high) / 2.0;
}
