#include "solver/SolverGeometry.h"

#include "model/ArmGeometry.h"
#include "model/FootprintPair.h"
#include "model/LayoutResult.h"
#include "model/SolverContext.h"
#include "solver/ScoringRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// floor((value + 1e-9) x 1000) as whole micrometres, clamped to the Length range.
Length FloorToUm(double valueMm)
{
    return FloorMillimetres(valueMm + 1e-9, OutOfRange::Clamp);
}

const MoldRecord* MoldAt(std::span<const MoldRecord> molds, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= molds.size())
        return nullptr;
    return &molds[static_cast<std::size_t>(index)];
}

// The last distance along the ray at which the footprint fits, by bisection of [0, radius].
Length BisectRayReach(double cosAngle, double sinAngle, Length width, Length depth, Length radius, bool round)
{
    const RadiusFit fit(radius);
    Length lo = 0;
    Length hi = radius;
    while (lo < hi) {
        const Length mid = lo + (hi - lo + 1) / 2;  // (lo + hi + 1) / 2 without overflow
        const Length x = RoundMicrometres(cosAngle * static_cast<double>(mid), OutOfRange::Zero);
        const Length y = RoundMicrometres(sinAngle * static_cast<double>(mid), OutOfRange::Zero);
        if (fit.Fits(x, y, width, depth, round))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

template <class Position>
bool PairsFree(const Position& candidate, std::span<const PlacedMold> placements, std::int32_t skippedIndex)
{
    const double c = LengthToMillimetres(CurrentClearanceUm());
    const FootprintMm trial = FootprintInMillimetres(candidate);
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (skippedIndex >= 0 && static_cast<std::size_t>(skippedIndex) == i)
            continue;
        CountSearchStat(&SearchStats::pairTests);
        if (FootprintsWithinClearance(FootprintInMillimetres(placements[i]), trial, c)) {
            CountSearchStat(&SearchStats::conflictRejects);
            return false;
        }
    }
    return true;
}

// Keeps the squared centre distance from (px, py) to p when it is the least so far; the sweep and
// the cells work it out alike, so both find the same least to the last bit.
void KeepNearer(double px, double py, const PlacedMold& p, bool& any, double& best)
{
    const double dx = px - LengthToMillimetres(p.x);
    const double dy = py - LengthToMillimetres(p.y);
    const double d2 = dx * dx + dy * dy;
    if (!any || d2 < best) {
        best = d2;
        any = true;
    }
}

template <class Position>
double NearestCentreMm(std::span<const PlacedMold> placements, std::int32_t skippedIndex,
                       const Position& position)
{
    const double px = LengthToMillimetres(position.x);
    const double py = LengthToMillimetres(position.y);
    // The root grows with its argument, so the least distance is the root of the least square.
    bool any = false;
    double best = 0.0;
    CountPlacementSteps(static_cast<std::int64_t>(placements.size()) + 1);
    for (std::size_t i = 0; i < placements.size(); ++i) {
        if (skippedIndex >= 0 && static_cast<std::size_t>(skippedIndex) == i)
            continue;
        KeepNearer(px, py, placements[i], any, best);
    }
    return any ? std::sqrt(best) : 0.0;
}

}  // namespace

double RadiusRequirementMm(Length length, Length width, bool round)
{
    if (round)
        return LengthToMillimetres(std::max(length, width)) * 0.5;
    const double hl = LengthToMillimetres(length) * 0.5;
    const double hw = LengthToMillimetres(width) * 0.5;
    return std::sqrt(hl * hl + hw * hw);
}

double MoldWeightKg(const MoldRecord& mold)
{
    return std::isfinite(mold.weightKg) && mold.weightKg <= kMaxMoldWeightKg ? mold.weightKg : 0.0;
}

Length EnvelopeRadiusUm(const ArmModel& arm, Length spiderRadius)
{
    if (IsOffsetArm(arm)) {
        const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(arm, LengthToMillimetres(spiderRadius));
        if (IsOffsetArmEnvelopeValid(env))
            return RoundMillimetres(env.radius, OutOfRange::Zero);
    }
    if (arm.rotationEnvelopeDiameter > 0)
        return std::max(spiderRadius, arm.rotationEnvelopeDiameter / 2);
    return spiderRadius;
}

Length CentreDeadHeightUm(const ArmModel& arm)
{
    if (IsOffsetArm(arm))
        return 0;
    return std::max<Length>(arm.straightCenterDeadHeight, 0);
}

Length SetResultArmFigures(LayoutResult& result, const ArmModel& arm)
{
    const Length spiderRadius = ArmSpiderDiameter(arm) / 2;
    result.spiderRadius = spiderRadius;
    result.envelopeRadius = EnvelopeRadiusUm(arm, spiderRadius);
    result.centerDeadHeight = CentreDeadHeightUm(arm);
    result.offsetArmRiserHeight =
        IsOffsetArm(arm) && arm.offsetArmRiserHeight > 0 ? arm.offsetArmRiserHeight : 0;
    return spiderRadius;
}

double HeightReachMm(const MoldRecord& mold, const ArmModel& arm, Length spiderRadius)
{
    const double h = std::max(LengthToMillimetres(mold.height), 0.0);
    if (IsOffsetArm(arm)) {
        const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(arm, LengthToMillimetres(spiderRadius));
        return std::max(LengthToMillimetres(arm.offsetArmRiserHeight), 0.0) + env.planeZ + h / 2.0;
    }
    return LengthToMillimetres(CentreDeadHeightUm(arm)) * 0.5 + h / 2.0;
}

Length MoldRadiusLimitUm(const MoldRecord& mold, const ArmModel& arm, Length spiderRadius)
{
    const double h = std::max(LengthToMillimetres(mold.height), 0.0);
    if (!IsOffsetArm(arm)) {
        const Length envelope = EnvelopeRadiusUm(arm, spiderRadius);
        if (envelope <= 0)
            return spiderRadius;
        const double zTop = LengthToMillimetres(CentreDeadHeightUm(arm)) * 0.5 + h;
        const double radius = LengthToMillimetres(envelope);
        if (zTop >= radius - 1e-9)
            return -1;
        return std::min(spiderRadius, FloorToUm(std::sqrt(std::max(radius * radius - zTop * zTop, 0.0))));
    }
    const OffsetArmEnvelope env = ComputeOffsetArmEnvelope(arm, LengthToMillimetres(spiderRadius));
    if (!IsOffsetArmEnvelopeValid(env))
        return spiderRadius;
    const double zLow = std::max(LengthToMillimetres(arm.offsetArmRiserHeight), 0.0) + env.planeZ;
    const double zHigh = zLow + h;
    const double w = EnvelopeHalfWidthForSpan(env, zLow, zHigh);
    if (w <= 1e-6)
        return -1;
    return std::min(spiderRadius, FloorToUm(w));
}

Length RadiusLimitOfPlacement(const PlacedMold& placement, std::span<const MoldRecord> molds,
                              const ArmModel& arm, Length defaultRadius)
{
    const MoldRecord* mold = MoldAt(molds, placement.moldIndex);
    if (!mold)
        return defaultRadius;
    return MoldRadiusLimitUm(*mold, arm, defaultRadius);
}

bool FitsArmLoad(const ArmModel& arm, double currentLoadKg, double addedWeightKg)
{
    // A load or weight that is not a number is invalid input: it never fits.
    if (!std::isfinite(currentLoadKg) || !std::isfinite(addedWeightKg))
        return false;
    if (arm.maxLoadKg <= 0)
        return true;
    return currentLoadKg + addedWeightKg <= arm.maxLoadKg + scoring::kWeightToleranceKg;
}

bool FootprintFitsRadius(Length x, Length y, Length width, Length depth, Length radius, bool round)
{
    // A negative limit marks a copy that fits nowhere; its square must not admit anything.
    return RadiusFit(radius).Fits(x, y, width, depth, round);
}

bool FootprintsConflict(const PlacedMold& a, const PlacedMold& b)
{
    return FootprintsWithinClearance(FootprintInMillimetres(a), FootprintInMillimetres(b),
                                     LengthToMillimetres(CurrentClearanceUm()));
}

bool FootprintsConflict(const PlacedMold& a, const PlacementCandidate& b)
{
    return FootprintsWithinClearance(FootprintInMillimetres(a), FootprintInMillimetres(b),
                                     LengthToMillimetres(CurrentClearanceUm()));
}

bool IsCandidateValid(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                      Length radiusLimit)
{
    CountSearchStat(&SearchStats::quickChecks);
    if (!FootprintFitsRadius(candidate.x, candidate.y, candidate.width, candidate.depth, radiusLimit,
                             candidate.round)) {
        CountSearchStat(&SearchStats::envelopeRejects);
        return false;
    }
    return PairsFree(candidate, placements, kNoSkippedIndex);
}

bool IsCandidateValid(const PlacedMold& placement, std::span<const PlacedMold> placements, Length radiusLimit,
                      std::int32_t skippedIndex)
{
    CountSearchStat(&SearchStats::candidateTests);
    if (!FootprintFitsRadius(placement.x, placement.y, placement.width, placement.depth, radiusLimit,
                             placement.round)) {
        CountSearchStat(&SearchStats::envelopeRejects);
        return false;
    }
    return PairsFree(placement, placements, skippedIndex);
}

bool IsConflictFree(const PlacementCandidate& candidate, std::span<const PlacedMold> placements)
{
    CountSearchStat(&SearchStats::quickChecks);
    return PairsFree(candidate, placements, kNoSkippedIndex);
}

bool FootprintsConflictNear(const PlacedMold& p, Length x, Length y, Length width, Length depth, bool round,
                            Length clearanceTwice, Length dx, Length dy)
{
    const Length reachX = width + p.width + clearanceTwice;
    const Length reachY = (round ? width : depth) + (p.round ? p.width : p.depth) + clearanceTwice;
    if (!round && !p.round) {
        if (2 * dx <= reachX - 2 && 2 * dy <= reachY - 2)
            return true;
        return FootprintsConflict(
            p, PlacementCandidate{.x = x, .y = y, .width = width, .depth = depth, .round = round});
    }
    Length ex = 2 * dx;
    Length ey = 2 * dy;
    Length reach = width + p.width + clearanceTwice;
    if (!(round && p.round)) {
        ex = std::max<Length>(2 * dx - (round ? p.width : width), 0);
        ey = std::max<Length>(2 * dy - (round ? p.depth : depth), 0);
        reach = (round ? width : p.width) + clearanceTwice;
    }
    // Squared distances in doubled micrometres, compared without rounding: in 64 bits while every
    // figure is below 2^30 (a kilometre), else in 128.
    constexpr Length kNarrow = Length{1} << 30;
    const auto settled = [&](auto zero) -> int {
        using Int = decltype(zero);
        const Int distance2 = Int{ex} * ex + Int{ey} * ey;
        if (reach >= 2 && distance2 <= Int{reach - 2} * (reach - 2))
            return 1;
        if (distance2 >= Int{reach + 2} * (reach + 2))
            return 0;
        return -1;
    };
    __extension__ typedef __int128 Wide;  // squares of doubled micrometres may exceed 64 bits
    const bool narrow =
        ex > -kNarrow && ex < kNarrow && ey > -kNarrow && ey < kNarrow && reach > -kNarrow && reach < kNarrow;
    const int answer = narrow ? settled(std::int64_t{0}) : settled(Wide{0});
    if (answer >= 0)
        return answer == 1;
    return FootprintsConflict(
        p, PlacementCandidate{.x = x, .y = y, .width = width, .depth = depth, .round = round});
}

double HalfExtentWithClearanceMm(Length size)
{
    return LengthToMillimetres(size) * 0.5 + LengthToMillimetres(CurrentClearanceUm()) * 0.5;
}

Length MaxRadialDistance(double angle, Length width, Length depth, Length radius, bool round)
{
    if (radius <= 0 || !std::isfinite(angle))
        return 0;
    return BisectRayReach(std::cos(angle), std::sin(angle), width, depth, radius, round);
}

Length MaxRadialDistanceAlong(double cosAngle, double sinAngle, Length width, Length depth, Length radius,
                              bool round)
{
    if (radius <= 0 || !std::isfinite(cosAngle) || !std::isfinite(sinAngle))
        return 0;
    // A negative size makes the reach shrink before it grows; only the bisection answers alike there.
    if (width < 0 || depth < 0)
        return BisectRayReach(cosAngle, sinAngle, width, depth, radius, round);
    const RadiusFit fit(radius);
    const auto fits = [&](Length g) {
        const double d = static_cast<double>(g);
        return fit.Fits(RoundMicrometres(cosAngle * d, OutOfRange::Zero),
                        RoundMicrometres(sinAngle * d, OutOfRange::Zero), width, depth, round);
    };
    // Where the footprint's far point meets the circle, in micrometres.
    const double r = static_cast<double>(radius);
    const double w = static_cast<double>(width) / 2.0;
    double estimate = 0.0;
    if (round) {
        estimate = r - w;
    } else {
        const double h = static_cast<double>(depth) / 2.0;
        const double a = std::fabs(cosAngle);
        const double b = std::fabs(sinAngle);
        const double p = a * w + b * h;
        const double q = w * w + h * h - r * r;
        const double aa = a * a + b * b;
        const double disc = p * p - aa * q;
        estimate = disc >= 0.0 && aa > 0.0 ? (std::sqrt(disc) - p) / aa : 0.0;
    }
    Length g = std::isfinite(estimate) ? static_cast<Length>(std::clamp(estimate, 0.0, r)) : 0;
    g = std::clamp<Length>(g, 1, radius);

    // Bracket the last fitting distance by steps doubling away from the estimate, then halve.
    Length lo = 0;  // fits, or 0 (nothing tested fits)
    Length hi = radius + 1;  // does not fit, or beyond the radius
    if (fits(g)) {
        lo = g;
        for (Length step = 1; lo < radius; step *= 2) {
            const Length next = std::min<Length>(lo + step, radius);
            if (!fits(next)) {
                hi = next;
                break;
            }
            lo = next;
        }
    } else {
        hi = g;
        for (Length step = 1; hi - step >= 1; step *= 2) {
            const Length next = hi - step;
            if (fits(next)) {
                lo = next;
                break;
            }
            hi = next;
        }
    }
    while (hi - lo > 1) {
        const Length mid = lo + (hi - lo) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

double PolarAngle(Length x, Length y)
{
    if (x == 0 && y == 0)
        return 0.0;
    return std::atan2(LengthToMillimetres(y), LengthToMillimetres(x));
}

double CentreDistanceMm(const PlacedMold& placement)
{
    const double x = LengthToMillimetres(placement.x);
    const double y = LengthToMillimetres(placement.y);
    return std::sqrt(x * x + y * y);
}

double PlacementMoldWeightKg(const PlacedMold& placement, std::span<const MoldRecord> molds)
{
    const MoldRecord* mold = MoldAt(molds, placement.moldIndex);
    return mold ? MoldWeightKg(*mold) : 0.0;
}

double WeightedCentroid(std::span<const PlacedMold> placements, std::span<const MoldRecord> molds, double& cx,
                        double& cy)
{
    cx = 0.0;
    cy = 0.0;
    double total = 0.0, sx = 0.0, sy = 0.0;
    for (const PlacedMold& p : placements) {
        const double w = PlacementMoldWeightKg(p, molds);
        total += w;
        sx += w * LengthToMillimetres(p.x);
        sy += w * LengthToMillimetres(p.y);
    }
    if (placements.empty() || !(total > scoring::kLeastCountedWeightKg))
        return 0.0;
    cx = sx / total;
    cy = sy / total;
    return std::sqrt(cx * cx + cy * cy);
}

namespace {

// The free distance (mm) below which a pair whose smaller side is m crowds; it rises with m.
double CrowdingTarget(Length m)
{
    return std::clamp(ScaledLengthToMillimetres(0.18, m), 60.0, kCrowdingReachMm);
}

// The target in whole micrometres, two spare for the distance's rounding.
Length CrowdingTargetReachUm(double target)
{
    return RoundMillimetres(target, OutOfRange::Clamp) + 2;
}

}  // namespace

double CrowdingTerm(const PlacedMold& a, const PlacedMold& b)
{
    // Exactly 0 beyond the reach, as the distance would give.
    if (BeyondCrowdingReach(a, b))
        return 0.0;
    const Length m = std::min(std::min(a.width, a.depth), std::min(b.width, b.depth));
    const double target = CrowdingTarget(m);
    // Likewise beyond this pair's own target.
    if (ApartOnAnAxis(a, b, CrowdingTargetReachUm(target)))
        return 0.0;
    return std::max(target - FootprintDistanceMm(a, b), 0.0);
}

Length CrowdingReachOf(const PlacedMold& p)
{
    // A pair's target is that of its smaller side, so no larger than p's own.
    return std::min(CrowdingTargetReachUm(CrowdingTarget(std::min(p.width, p.depth))), kCrowdingReachUm);
}

namespace {

double CrowdingSumAllPairs(std::span<const PlacedMold> placements)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        for (std::size_t j = i + 1; j < placements.size(); ++j) {
            sum += CrowdingTerm(placements[i], placements[j]);
        }
    }
    return sum;
}

// Each copy's terms with the copies before it (ascending), copy after copy: a list that only grew by
// copies at its end sums exactly as the shorter one did, then the new copies' terms on top.
double AddCrowdingColumn(double sum, std::span<const PlacedMold> placements, std::size_t j)
{
    const PlacedMold& b = placements[j];
    for (std::size_t i = 0; i < j; ++i) {
        if (!BeyondCrowdingReach(placements[i], b))
            sum += CrowdingTerm(placements[i], b);
    }
    return sum;
}

// The same sum with the copies near each one found in cells: a pair beyond the reach adds exactly
// +0.0, which leaves a sum of non-negative terms as it is.
double CrowdingColumnsInCells(std::span<const PlacedMold> placements)
{
    constexpr Length kFar = 1'000'000'000'000'000;  // 1e12 mm: no cell arithmetic near overflow
    const std::size_t n = placements.size();
    const Length extent = LargestExtent(placements);
    double sum = 0.0;
    // A pair within the reach lies less than one cell apart on each axis.
    const CellIndex cells = extent > kFar ? CellIndex() : CellIndex(placements, kCrowdingReachUm + extent);
    if (!cells.Usable()) {
        for (std::size_t j = 1; j < n; ++j)
            sum = AddCrowdingColumn(sum, placements, j);
        return sum;
    }
    std::vector<std::uint32_t> near;
    for (std::size_t j = 1; j < n; ++j) {
        const PlacedMold& b = placements[j];
        near.clear();
        cells.ForEachNear(b.x, b.y, [&](std::size_t i) {
            if (i < j && !BeyondCrowdingReach(placements[i], b))
                near.push_back(static_cast<std::uint32_t>(i));
        });
        std::sort(near.begin(), near.end());
        for (const std::uint32_t i : near)
            sum += CrowdingTerm(placements[i], b);
    }
    return sum;
}

// The last sums of the thread's long lists. Trial placements ask the sum of a list and of the same
// list with one more copy over and over (each side of the arm, copy after copy), so most sums are
// a remembered one or one column on top of it; a remembered list is compared whole, so an answer is
// always the sum of the list asked.
class CrowdingMemo {
public:
    double Sum(std::span<const PlacedMold> placements)
    {
        const std::size_t n = placements.size();
        Entry* grown = nullptr;
        for (Entry& e : entries_) {
            if (e.list.size() == n && std::equal(e.list.begin(), e.list.end(), placements.begin())) {
                e.used = ++clock_;
                return e.sum;
            }
            if (!grown && e.list.size() + 1 == n && !e.list.empty()
                && std::equal(e.list.begin(), e.list.end(), placements.begin()))
                grown = &e;
        }
        const double sum =
            grown ? AddCrowdingColumn(grown->sum, placements, n - 1) : CrowdingColumnsInCells(placements);
        Entry& slot = *std::min_element(entries_.begin(), entries_.end(),
                                        [](const Entry& a, const Entry& b) { return a.used < b.used; });
        slot.list.assign(placements.begin(), placements.end());
        slot.sum = sum;
        slot.used = ++clock_;
        return sum;
    }

private:
    struct Entry {
        std::vector<PlacedMold> list;
        double sum = 0.0;
        std::uint64_t used = 0;
    };
    std::array<Entry, 8> entries_;
    std::uint64_t clock_ = 0;
};

}  // namespace

double CrowdingSum(std::span<const PlacedMold> placements)
{
    // A short list sums its pairs in list order. A long one sums them copy after copy (the same
    // terms, rounded in another order), found in cells and remembered, which pays off with hundreds
    // of copies.
    if (placements.size() < kCellsFrom)
        return CrowdingSumAllPairs(placements);
    thread_local CrowdingMemo memo;
    return memo.Sum(placements);
}

CellIndex::CellIndex(std::span<const PlacedMold> placements, Length cell) : cell_(std::max<Length>(cell, 1))
{
    const std::size_t n = placements.size();
    if (n == 0 || n >= std::numeric_limits<std::uint32_t>::max() || cell_ > kFar)
        return;
    Length lowX = std::numeric_limits<Length>::max(), lowY = lowX;
    Length highX = std::numeric_limits<Length>::min(), highY = highX;
    for (const PlacedMold& p : placements) {
        if (p.x > kFar || p.x < -kFar || p.y > kFar || p.y < -kFar)
            return;
        lowX = std::min(lowX, p.x);
        highX = std::max(highX, p.x);
        lowY = std::min(lowY, p.y);
        highY = std::max(highY, p.y);
    }
    // Up to 32768 cells whatever the count: small copies far apart (a 10 mm mold at a 5 mm clearance
    // on a 1.8 m spider makes over 12000 cells) are still found near a point instead of by a sweep.
    // Where the cells asked for would be more, they are made coarser: a copy near a point still lies
    // in the cells around it, among more copies.
    const auto most = std::max<Length>(static_cast<Length>(16 * n + 64), Length{1} << 15);
    Length minX = 0, minY = 0, columns = 0, rows = 0;
    while (true) {
        minX = FloorDiv(lowX);
        minY = FloorDiv(lowY);
        columns = FloorDiv(highX) - minX + 1;
        rows = FloorDiv(highY) - minY + 1;
        if (columns <= most && rows <= most && columns * rows <= most)
            break;
        if (cell_ > kFar / 2)
            return;
        cell_ += cell_ / 8 + 1;  // no coarser than it needs to be by more than an eighth
    }
    minX_ = minX;
    minY_ = minY;
    columns_ = columns;
    rows_ = rows;
    start_.assign(static_cast<std::size_t>(columns * rows) + 1, 0);
    std::vector<std::uint32_t> cellOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        cellOf[i] = static_cast<std::uint32_t>((FloorDiv(placements[i].y) - minY) * columns
                                               + (FloorDiv(placements[i].x) - minX));
        ++start_[cellOf[i] + 1];
    }
    for (std::size_t c = 1; c < start_.size(); ++c)
        start_[c] += start_[c - 1];
    bucketed_.resize(n);
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        bucketed_[fill[cellOf[i]]++] = static_cast<std::uint32_t>(i);
    usable_ = true;
}

bool CellIndex::NearestSquaredMm(std::span<const PlacedMold> placements, std::size_t skipped, Length x,
                                 Length y, bool& any, double& best) const
{
    if (!usable_ || x > kFar || x < -kFar || y > kFar || y < -kFar)
        return false;
    const double px = LengthToMillimetres(x);
    const double py = LengthToMillimetres(y);
    const Length cx = FloorDiv(x) - minX_;
    const Length cy = FloorDiv(y) - minY_;
    // Rings before the first that meets the grid are empty; none is left past the last.
    const Length first = std::max({Length{0}, -cx, cx - (columns_ - 1), -cy, cy - (rows_ - 1)});
    const Length last = std::max({cx, columns_ - 1 - cx, cy, rows_ - 1 - cy});
    // Far from the grid, or in a sparse one, the sweep is the cheaper way.
    if (first > columns_ + rows_)
        return false;
    std::size_t budget = placements.size() + 64;
    // A copy beyond ring k lies more than k cells out on one axis. Its squared distance as the sweep
    // works it out is at least that of k cells less a margin far above the rounding of the
    // conversions, so a best below it cannot be beaten.
    const double farMm = LengthToMillimetres(
        cell_
        * std::max({std::abs(minX_), std::abs(minX_ + columns_), std::abs(minY_), std::abs(minY_ + rows_)}));
    const double margin = 1e-12 * (1.0 + std::fabs(px) + std::fabs(py) + farMm);
    const auto visitCell = [&](Length row, Length column) {
        const auto c = static_cast<std::size_t>(row * columns_ + column);
        CountPlacementSteps(1 + start_[c + 1] - start_[c]);
        for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const std::size_t i = bucketed_[k];
            if (i != skipped)
                KeepNearer(px, py, placements[i], any, best);
        }
    };
    any = false;
    best = 0.0;
    for (Length ring = first; ring <= last; ++ring) {
        const Length top = cy - ring;
        const Length bottom = cy + ring;
        const Length left = std::max<Length>(cx - ring, 0);
        const Length right = std::min(cx + ring, columns_ - 1);
        for (Length row = std::max<Length>(top, 0); row <= std::min(bottom, rows_ - 1); ++row) {
            if (budget-- == 0)
                return false;
            if (row == top || row == bottom) {
                for (Length column = left; column <= right; ++column) {
                    if (budget-- == 0)
                        return false;
                    visitCell(row, column);
                }
                continue;
            }
            if (cx - ring >= 0 && cx - ring < columns_)
                visitCell(row, cx - ring);
            if (ring > 0 && cx + ring >= 0 && cx + ring < columns_)
                visitCell(row, cx + ring);
        }
        if (any) {
            const double reach = std::max(LengthToMillimetres(ring * cell_) - margin, 0.0);
            if (best < reach * reach * (1.0 - 1e-12))
                return true;
        }
    }
    return true;
}

Length LargestExtent(std::span<const PlacedMold> placements)
{
    Length extent = 0;
    for (const PlacedMold& p : placements)
        extent = std::max({extent, p.width, p.round ? p.width : p.depth});
    return extent;
}

namespace {

template <class Position>
double NearestByCells(std::span<const PlacedMold> placements, std::int32_t skippedIndex,
                      const Position& position, const CellIndex* cells)
{
    if (cells) {
        const std::size_t skipped =
            skippedIndex >= 0 ? static_cast<std::size_t>(skippedIndex) : placements.size();
        bool any = false;
        double best = 0.0;
        if (cells->NearestSquaredMm(placements, skipped, position.x, position.y, any, best))
            return any ? std::sqrt(best) : 0.0;
    }
    return NearestCentreMm(placements, skippedIndex, position);
}

}  // namespace

double NearestNeighbourDistance(std::span<const PlacedMold> placements, const PlacementCandidate& position,
                                const CellIndex* cells)
{
    return NearestByCells(placements, kNoSkippedIndex, position, cells);
}

double NearestNeighbourDistance(std::span<const PlacedMold> placements, std::int32_t skippedIndex,
                                const PlacedMold& position, const CellIndex* cells)
{
    return NearestByCells(placements, skippedIndex, position, cells);
}

double SpreadScore(std::span<const PlacedMold> placements, std::int32_t skippedIndex,
                   const PlacedMold& placement, double targetAngle, const CellIndex* cells)
{
    const double nn = NearestNeighbourDistance(placements, skippedIndex, placement, cells);
    const double phi = PolarAngle(placement.x, placement.y);
    const double r = CentreDistanceMm(placement);
    return r + 0.45 * nn - 160.0 * AngleGap(phi, targetAngle);
}

double AngleGap(double angle, double targetAngle)
{
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    double delta = std::fmod(angle - targetAngle, kTwoPi);
    if (delta < -std::numbers::pi)
        delta += kTwoPi;
    else if (delta > std::numbers::pi)
        delta -= kTwoPi;
    return std::fabs(delta);
}
