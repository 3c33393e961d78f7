/*
 * Decides whether a mold may sit at a given place on a spider, and builds the lists of moves that
 * describe a changed layout. CheckPlacement runs the tests in a fixed order and names the first
 * that fails; CheckMovedPlacement calls it repeatedly to find how far a copy can go towards a
 * target. The move builders do no such checking: they only turn the placements of a result into
 * moves. Lengths are compared as real millimetres with small tolerances, and the layout result is
 * only read.
 */
#include "model/PlacementRules.h"

#include "model/NameTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kAreaEps = 1e-6;  // mm², on squared radii
// A root that should be exactly 400 mm may come out a hair below; without the slack, flooring
// would then take off a whole micrometre.
constexpr double kFloorSlackMm = 1e-9;  // before flooring to whole micrometres
// Leaves an interval of 2^-28 of the path, about 0.004 micrometres on a move of one metre, so more
// rounds would hardly change the rounded position.
constexpr int kMoveBisectionRounds = 28;

// An enum value without a row here is named "unknown", and that text read back gives no value.
constexpr EnumNameTable<PlacementCheck, 5> kPlacementCheckNames{{
    {PlacementCheck::Allowed, "allowed"},
    {PlacementCheck::OutsideSpider, "outside_spider"},
    {PlacementCheck::OutsideEnvelope, "outside_envelope"},
    {PlacementCheck::InDeadZone, "in_dead_zone"},
    {PlacementCheck::TooClose, "too_close"},
}};

// A disc is convex, so four corners inside it mean the whole rectangle is inside. Since allowed is
// squared, a negative one would act as its magnitude; callers rule that out first.
bool CornersWithin(const PlacedMold& p, double allowed)
{
    const double x = LengthToMillimetres(p.x);
    const double y = LengthToMillimetres(p.y);
    const double hw = LengthToMillimetres(p.width) / 2.0;
    const double hd = LengthToMillimetres(p.depth) / 2.0;
    const double limit = allowed * allowed + kAreaEps;
    const double xs[2] = {x - hw, x + hw};
    const double ys[2] = {y - hd, y + hd};
    for (double cx : xs) {
        for (double cy : ys) {
            if (cx * cx + cy * cy > limit)
                return false;
        }
    }
    return true;
}

// Distance from the spider centre to the farthest point of a round mold, with width as its
// diameter: width 60 at (30, 40) reaches 30 + 50 = 80 mm.
double RoundReach(const PlacedMold& p)
{
    const double x = LengthToMillimetres(p.x);
    const double y = LengthToMillimetres(p.y);
    return LengthToMillimetres(p.width) / 2.0 + std::sqrt(x * x + y * y);
}

bool InList(const std::vector<PlacedMold>& list, std::int32_t index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// The side is passed separately because it may differ from the list p was taken from, as in a
// change of side.
ManualMove MoveOf(const PlacedMold& p, SpiderSide side, ManualMoveKind kind)
{
    ManualMove move;
    move.moldIndex = p.moldIndex;
    move.reserved = -1;
    move.rotated = p.rotated;
    move.side = side;
    move.x = p.x;
    move.y = p.y;
    move.kind = kind;
    return move;
}

}  // namespace

// A quarter turn about the mold's own centre: x and y stay, and a second call restores the
// original. Nothing checks that the turned footprint still fits.
PlacedMold MakeRotatedPlacement(const PlacedMold& placement)
{
    PlacedMold rotated = placement;
    rotated.width = placement.depth;
    rotated.depth = placement.width;
    rotated.rotated = !placement.rotated;
    return rotated;
}

bool FootprintWithinRadius(const PlacedMold& placement, Length radius)
{
    // A spider of no size admits nothing (a negative radius must not act as its magnitude).
    if (radius <= 0)
        return false;
    const double r = LengthToMillimetres(radius);
    if (placement.round) {
        const double reach = RoundReach(placement);
        return reach * reach <= r * r + kAreaEps;
    }
    return CornersWithin(placement, r);
}

bool FitsRotationEnvelope(const PlacedMold& placement, SpiderSide side, double zLowMm, double zHighMm,
                          const ArmModel& arm, double envelopeRadiusMm)
{
    // A radius of zero or less means that no envelope applies, so even the lower side of an offset
    // arm passes here.
    if (envelopeRadiusMm <= 0.0)
        return true;
    if (side == SpiderSide::Lower && IsOffsetArm(arm))
        return false;
    const double zs[2] = {zLowMm, zHighMm};

    // For an offset arm the radius argument only switches the test on; the limits come from the
    // arm and its spider diameter.
    if (IsOffsetArm(arm)) {
        const double spiderRadius = std::max(LengthToMillimetres(ArmSpiderDiameter(arm)) * 0.5, 0.0);
        const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(arm, spiderRadius);
        if (placement.round) {
            const double reach = RoundReach(placement);
            for (double z : zs) {
                const double w = EnvelopeHalfWidthAtZ(env, z);
                // The negative case needs its own test, as squaring would turn it into a usable
                // width.
                if (w < 0.0 || reach * reach > w * w + kAreaEps)
                    return false;
            }
            return true;
        }
        const double x = LengthToMillimetres(placement.x);
        const double y = LengthToMillimetres(placement.y);
        const double hw = LengthToMillimetres(placement.width) / 2.0;
        const double hd = LengthToMillimetres(placement.depth) / 2.0;
        const double xs[2] = {x - hw, x + hw};
        const double ys[2] = {y - hd, y + hd};
        for (double z : zs) {
            for (double cx : xs) {
                for (double cy : ys) {
                    if (!EnvelopeContainsPoint(env, cx, cy, z))
                        return false;
                }
            }
        }
        return true;
    }

    // Straight arm: a sphere of radius Renv about the arm centre.
    for (double z : zs) {
        // Half the chord at height z: radius 500 and z 300 leave 400 mm. The sphere narrows away
        // from its centre, so testing both ends of the mold covers every height between them.
        // Beyond the sphere the max gives 0, which the test of allowed then refuses.
        const double planar = std::sqrt(std::max(envelopeRadiusMm * envelopeRadiusMm - z * z, 0.0));
        const double allowed =
            MicrometresToMillimetres(std::floor(MillimetresToMicrometres(planar + kFloorSlackMm)));
        if (allowed <= 0.0)
            return false;
        if (placement.round) {
            const double reach = RoundReach(placement);
            if (reach * reach > allowed * allowed + kAreaEps)
                return false;
        } else if (!CornersWithin(placement, allowed)) {
            return false;
        }
    }
    return true;
}

bool IntrudesCentreDeadZone(const PlacedMold& placement, SpiderSide side, double spacingMm,
                            std::span<const MoldRecord> molds)
{
    if (spacingMm <= 0.0)
        return false;
    const double h = MoldHeightMm(molds, placement.moldIndex);
    const double half = spacingMm / 2.0;
    const bool upper = side == SpiderSide::Upper;
    // The mold starts on the face of the zone and grows away from the centre: spacing 20 and
    // height 50 span 10 to 60 on the upper side and -10 to -60 on the lower.
    const double base = upper ? half : -half;
    const double end = upper ? base + h : base - h;
    // The tolerance, here a height in millimetres, lets a mold touch the zone's face. A height of
    // zero or more therefore never intrudes.
    return std::min(base, end) < half - kAreaEps && std::max(base, end) > -half + kAreaEps;
}

QString PlacementCheckName(PlacementCheck check)
{
    return NameInTable(kPlacementCheckNames, check, "unknown");
}

std::optional<PlacementCheck> PlacementCheckFromName(const QString& name)
{
    return ValueInTable(kPlacementCheckNames, name);
}

PlacementCheck CheckPlacement(const LayoutResult& result, std::span<const MoldRecord> molds,
                              const ArmModel& arm, SpiderSide side, std::int32_t skipIndex,
                              const PlacedMold& candidate, Length clearance)
{
    // The height range and the envelope test must use the same arm, so both take this copy and not
    // the argument.
    const ArmModel armCopy = CopyArmWithResultRiser(result, arm);
    const double spacing = LengthToMillimetres(result.centerDeadHeight);
    const double h = MoldHeightMm(molds, candidate.moldIndex);
    double zLow = 0.0;
    double zHigh = 0.0;
    MoldZRange(side, armCopy, spacing, h, zLow, zHigh);

    // The order decides which reason is reported when several rules are broken; the comparison
    // with each neighbour comes last.
    if (!FootprintWithinRadius(candidate, result.spiderRadius))
        return PlacementCheck::OutsideSpider;
    if (!FitsRotationEnvelope(candidate, side, zLow, zHigh, armCopy,
                              LengthToMillimetres(result.envelopeRadius)))
        return PlacementCheck::OutsideEnvelope;
    if (IntrudesCentreDeadZone(candidate, side, spacing, molds))
        return PlacementCheck::InDeadZone;

    // A negative clearance counts as none, so it cannot permit overlap.
    const double c = std::max(LengthToMillimetres(clearance), 0.0);
    const FootprintMm trial = FootprintInMillimetres(candidate);
    const std::vector<PlacedMold>& list = SpiderPlacements(result, side);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A copy being moved is still in the list and would collide with its own old place. A
        // negative skipIndex compares the candidate with every copy on this side.
        if (skipIndex >= 0 && i == static_cast<std::size_t>(skipIndex))
            continue;
        if (FootprintsWithinClearance(trial, FootprintInMillimetres(list[i]), c))
            return PlacementCheck::TooClose;
    }
    return PlacementCheck::Allowed;
}

bool IsPlacementAllowed(const LayoutResult& result, std::span<const MoldRecord> molds, const ArmModel& arm,
                        SpiderSide side, std::int32_t skipIndex, const PlacedMold& candidate,
                        Length clearance)
{
    return CheckPlacement(result, molds, arm, side, skipIndex, candidate, clearance)
           == PlacementCheck::Allowed;
}

PlacedMold CheckMovedPlacement(const LayoutResult& result, std::span<const MoldRecord> molds,
                               const ArmModel& arm, SpiderSide side, std::int32_t index, Length targetX,
                               Length targetY, Length clearance)
{
    const std::vector<PlacedMold>& list = SpiderPlacements(result, side);
    if (!InList(list, index)) {
        // Indexes also come from replayed files: answer a copy of no mold instead of reading past the list.
        PlacedMold none;
        none.moldIndex = -1;
        return none;
    }
    const PlacedMold p = list[static_cast<std::size_t>(index)];

    PlacedMold candidate = p;
    candidate.x = targetX;
    candidate.y = targetY;
    if (CheckPlacement(result, molds, arm, side, index, candidate, clearance) == PlacementCheck::Allowed)
        return candidate;

    // The starting place is the fallback and is not checked itself: if no trial passes, the copy
    // stays where it was, even if that place breaks a rule.
    PlacedMold answer = p;
    const double px = static_cast<double>(p.x);
    const double py = static_cast<double>(p.y);
    // Subtracting as doubles avoids the integer overflow that far apart positions could cause.
    const double dx = static_cast<double>(targetX) - px;
    const double dy = static_cast<double>(targetY) - py;
    double lo = 0.0;
    double hi = 1.0;
    // Bisects the straight path, where 0 is the start and 1 the refused target. If places up to
    // 0.6 are allowed, 0.5 passes, 0.75 and 0.625 fail, 0.5625 passes, and so on. Only the tried
    // points are checked, so an accepted one may lie beyond an obstacle.
    for (int round = 0; round < kMoveBisectionRounds; ++round) {
        const double mid = (lo + hi) / 2.0;
        PlacedMold trial = p;
        // A coordinate that does not fit a Length counts as blocked, which shortens the move.
        if (TryRoundMicrometres(px + dx * mid, trial.x) && TryRoundMicrometres(py + dy * mid, trial.y)
            && CheckPlacement(result, molds, arm, side, index, trial, clearance) == PlacementCheck::Allowed) {
            answer = trial;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return answer;
}

bool BuildSideChangeMoves(const LayoutResult& result, SpiderSide from, std::int32_t index, SpiderSide to,
                          std::vector<ManualMove>& moves)
{
    // Cleared before the index is checked, so a false return leaves an empty list and not the
    // moves of an earlier call.
    moves.clear();
    const std::vector<PlacedMold>& fromList = SpiderPlacements(result, from);
    if (!InList(fromList, index))
        return false;
    moves.reserve(result.upperPlacements.size() + result.lowerPlacements.size());
    // The moved copy comes first, then the upper and the lower list without it. With 3 upper and 2
    // lower copies, moving upper 1 down gives upper 1 marked Lower, upper 0, upper 2, lower 0,
    // lower 1.
    moves.push_back(MoveOf(fromList[static_cast<std::size_t>(index)], to, ManualMoveKind::KeepOnSpider));
    const auto skip = static_cast<std::size_t>(index);
    for (std::size_t i = 0; i < result.upperPlacements.size(); ++i) {
        if (from == SpiderSide::Upper && i == skip)
            continue;
        moves.push_back(MoveOf(result.upperPlacements[i], SpiderSide::Upper, ManualMoveKind::KeepOnSpider));
    }
    for (std::size_t i = 0; i < result.lowerPlacements.size(); ++i) {
        if (from == SpiderSide::Lower && i == skip)
            continue;
        moves.push_back(MoveOf(result.lowerPlacements[i], SpiderSide::Lower, ManualMoveKind::KeepOnSpider));
    }
    return true;
}

bool BuildTargetPositionMoves(const LayoutResult& result, SpiderSide side, std::int32_t index,
                              const PlacedMold& target, std::vector<ManualMove>& moves)
{
    moves.clear();
    const std::vector<PlacedMold>& same = SpiderPlacements(result, side);
    const std::vector<PlacedMold>& other = SpiderPlacements(result, OtherSide(side));
    if (!InList(same, index))
        return false;
    moves.reserve(result.upperPlacements.size() + result.lowerPlacements.size());
    // Mold, rotation and position come from target; index only tells which existing copy it
    // replaces.
    moves.push_back(MoveOf(target, side, ManualMoveKind::FixedPosition));
    const auto skip = static_cast<std::size_t>(index);
    for (std::size_t i = 0; i < same.size(); ++i) {
        if (i == skip)
            continue;
        moves.push_back(MoveOf(same[i], side, ManualMoveKind::KeepOnSpider));
    }
    // Copies on the other side are fixed at their present positions, while those sharing the
    // target's side are only kept on their spider.
    for (const PlacedMold& q : other)
        moves.push_back(MoveOf(q, OtherSide(side), ManualMoveKind::FixedPosition));
    return true;
}

// Every copy is fixed where it is, upper side first and each side in list order.
std::vector<ManualMove> BuildFixedMoves(const LayoutResult& result)
{
    std::vector<ManualMove> moves;
    moves.reserve(static_cast<std::size_t>(CountPlacements(result)));
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower})
        for (const PlacedMold& p : SpiderPlacements(result, side))
            moves.push_back(MoveOf(p, side, ManualMoveKind::FixedPosition));
    return moves;
}
