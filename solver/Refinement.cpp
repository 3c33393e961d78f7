#include "solver/Refinement.h"

#include "model/SolverContext.h"
#include "model/StableSort.h"
#include "solver/RebalanceNudge.h"
#include "solver/ScoringRules.h"
#include "solver/SearchMemo.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <span>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

constexpr double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

double CentreDistanceBetweenMm(const PlacedMold& a, const PlacedMold& b)
{
    const double dx = LengthToMillimetres(b.x - a.x);
    const double dy = LengthToMillimetres(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

const double kSpreadOffsets[] = {Radians(0.0),   Radians(10.0), Radians(-10.0), Radians(20.0),
                                 Radians(-20.0), Radians(30.0), Radians(-30.0)};
const double kSpreadScales[] = {1.0, 0.92, 0.84, 0.76, 0.68, 0.6};
const Length kSpreadOutwardSteps[] = {240000, 120000, 60000, 30000};

const double kBalanceOffsets[] = {Radians(0.0),   Radians(6.0),  Radians(-6.0), Radians(10.0),
                                  Radians(-10.0), Radians(15.0), Radians(-15.0)};
const Length kBalanceRadialOffsets[] = {0, -30000, -60000, -90000, -120000, -180000, 30000, 60000, 90000};

const double kSpacingOffsets[] = {Radians(5.0),  Radians(-5.0), Radians(7.5),
                                  Radians(-7.5), Radians(10.0), Radians(-10.0)};
const Length kSpacingRadialOffsets[] = {0, 40000, 80000, 120000};

constexpr int kBalanceSweeps = 12;
constexpr int kSpacingSweeps = 4;

// The directions of a fan of angle offsets around a base angle, with the largest distance at
// which a footprint fits along each, worked out when first asked for: a pass that rules a ray out
// by its bound needs none. Kept per copy: a copy that has not moved since the last sweep finds its
// fan as it left it. Purely a saving; the figures are those worked out afresh.
struct RayFan {
    static constexpr std::size_t kMaxOffsets = 8;
    static constexpr Length kNotYet = -1;  // never a reach
    bool known = false;
    double base = 0.0;
    Length width = 0;
    Length depth = 0;
    bool round = false;
    Length limit = 0;
    std::array<double, kMaxOffsets> cos{};
    std::array<double, kMaxOffsets> sin{};
    std::array<Length, kMaxOffsets> reach{};

    Length Reach(std::size_t k)
    {
        if (reach[k] == kNotYet)
            reach[k] = MaxRadialDistanceAlong(cos[k], sin[k], width, depth, limit, round);
        return reach[k];
    }
};

RayFan& FanAround(RayFan& fan, double base, std::span<const double> offsets, const PlacedMold& shape,
                  Length limit)
{
    if (fan.known && fan.base == base && fan.width == shape.width && fan.depth == shape.depth
        && fan.round == shape.round && fan.limit == limit)
        return fan;
    fan.known = true;
    fan.base = base;
    fan.width = shape.width;
    fan.depth = shape.depth;
    fan.round = shape.round;
    fan.limit = limit;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        const double alpha = base + offsets[k];
        fan.cos[k] = std::cos(alpha);
        fan.sin[k] = std::sin(alpha);
        fan.reach[k] = RayFan::kNotYet;
    }
    return fan;
}

// The copy that blocked the last trial of a moved copy, with the sure test against it
// (SureConflictTest) for the moved copy's footprint: most trials it blocks are passed over before
// their position is rounded. Only a saving, and only while the work is not counted.
struct BlockingHint {
    std::int32_t copy = -1;

    bool SurelyBlocks(std::span<const PlacedMold> list, const PlacedMold& shape, double cosAngle,
                      double sinAngle, Length d, Length clearanceTwice)
    {
        if (copy < 0)
            return false;
        if (testFor_ != copy) {
            test_ = SureConflictTest(list[static_cast<std::size_t>(copy)], shape, clearanceTwice);
            testFor_ = copy;
        }
        const double distance = static_cast<double>(d);
        return test_.At(cosAngle * distance, sinAngle * distance);
    }

private:
    std::int32_t testFor_ = -1;
    SureConflictTest test_;
};

// Index order by a key, descending or ascending, ties by index ascending.
void OrderIndicesByKey(std::vector<std::int32_t>& order, const std::vector<double>& keys, bool descending)
{
    order.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = static_cast<std::int32_t>(i);
    // Stable, so equal keys keep the ascending index order.
    StableMergeSort(order, [&keys, descending](std::int32_t a, std::int32_t b) {
        return descending ? keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)]
                          : keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
}

constexpr Length kBalanceLeastShift = -180000;
constexpr Length kBalanceGreatestShift = 90000;

// Distance of the centre of weight from the axis with one copy moved, from the sums of the
// others (summed in another order than WeightedCentroid, so callers keep a margin).
class CentroidFloor {
public:
    CentroidFloor(const std::vector<PlacedMold>& list, const std::vector<double>& weights, std::size_t moved)
    {
        double total = 0.0;
        double restX = 0.0;
        double restY = 0.0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            total += weights[k];
            if (k == moved)
                continue;
            restX += weights[k] * (LengthToMillimetres(list[k].x));
            restY += weights[k] * (LengthToMillimetres(list[k].y));
        }
        centroid_ = scoring::MovedCentroid(restX, restY, weights[moved], total);
    }

    // With the moved copy at the trial's centre; 0 when the weights are too small to count.
    double At(const PlacedMold& trial) const
    {
        const double total = centroid_.TotalWeight();
        if (!(total > scoring::kLeastCountedWeightKg))
            return 0.0;
        const double x = (centroid_.RestX() + centroid_.Weight() * (LengthToMillimetres(trial.x))) / total;
        const double y = (centroid_.RestY() + centroid_.Weight() * (LengthToMillimetres(trial.y))) / total;
        return std::sqrt(x * x + y * y);
    }

    // The least of At over the ray's trials between dLow and dHigh micrometres.
    double OnRay(double cosAngle, double sinAngle, Length dLow, Length dHigh) const
    {
        return centroid_.LeastOffsetOnRay(cosAngle, sinAngle, LengthToMillimetres(dLow),
                                          LengthToMillimetres(dHigh));
    }

private:
    scoring::MovedCentroid centroid_;
};

// True when an imbalance that cannot go below floor cannot be 0.5 mm under the best so far (which
// is never above the sweep's starting imbalance).
bool CannotCome(double floor, double bestImbalance)
{
    return scoring::CannotBeat(floor, bestImbalance, 0.5);
}

bool IsHeld(std::span<const std::int32_t> held, std::int32_t index)
{
    return std::find(held.begin(), held.end(), index) != held.end();
}

double Imbalance(std::span<const PlacedMold> list, std::span<const MoldRecord> molds)
{
    double cx = 0.0;
    double cy = 0.0;
    return WeightedCentroid(list, molds, cx, cy);
}

// A ceiling on SpreadScore for trials of one copy, for passing over trials that cannot beat the
// best score by more than 1 before they are tested. The nearest centre distance can grow at most
// by the distance moved; a trial d micrometres out along a ray lies within a micrometre of it, so
// its polar angle is off the ray's by under 2/d radians. Not used while the work is counted.
class SpreadCeiling {
public:
    SpreadCeiling(std::span<const PlacedMold> list, std::int32_t index, const PlacedMold& start,
                  const CellIndex* cells)
        : start_(start),
          nearest_(NearestNeighbourDistance(list, index, start, cells)),
          active_(CurrentSolverContext().stats == nullptr)
    {}

    // rayGap: AngleGap of the ray's own angle to the target angle.
    bool CannotWin(const PlacedMold& trial, Length d, double rayGap, double bestScore) const
    {
        if (!active_ || d < 10)
            return false;
        const double moved = CentreDistanceBetweenMm(start_, trial);
        const double gap = std::max(rayGap - 2.0 / static_cast<double>(d) - 1e-9, 0.0);
        const double ceiling = CentreDistanceMm(trial) + 0.45 * (nearest_ + moved) - 160.0 * gap;
        return ceiling < bestScore + 1.0 - 1e-6 * (1.0 + std::fabs(ceiling) + std::fabs(bestScore));
    }

private:
    PlacedMold start_;
    double nearest_;
    bool active_;
};

// A long list's cells, made again after each move the pass keeps: a trial of one copy passes over
// that copy, so the cells stay true for it while it is tried.
class ListCells {
public:
    ListCells(const MovedPlacementTest& test, std::span<const PlacedMold> list) : test_(test) { Renew(list); }

    void Renew(std::span<const PlacedMold> list)
    {
        if (list.size() >= kCellsFrom)
            cells_ = test_.NearCells(list);
    }
    const CellIndex* Get() const { return cells_.Usable() ? &cells_ : nullptr; }

private:
    const MovedPlacementTest& test_;
    CellIndex cells_;
};

}  // namespace

void RefineAngularSpread(std::vector<PlacedMold>& list, std::span<const MoldRecord> molds,
                         const ArmModel& arm, Length spiderRadius, std::span<const std::int32_t> held)
{
    const MovedPlacementTest movedTest;
    const std::size_t n = list.size();
    if (spiderRadius < 1 || n < 2)
        return;

    const double count = static_cast<double>(n);
    std::vector<double> angles(n);
    std::vector<std::int32_t> byAngle;
    std::vector<double> targets(n);
    std::vector<double> distances(n);
    std::vector<std::int32_t> order;
    std::vector<RayFan> towardTarget(n);
    std::vector<RayFan> aroundOwn(n);
    // A visit that moved nothing, when neither the list nor the copy's target angle has changed
    // since, makes the same scaled trials with the same outcome: they are passed over and only the
    // sweep's outward trials are made. Not while the work is counted.
    const bool recalls = CurrentSolverContext().stats == nullptr;
    const Length clearanceTwice = 2 * CurrentClearanceUm();
    std::uint64_t moves = 0;
    constexpr std::uint64_t kMovedLast = ~std::uint64_t{0};
    std::vector<std::uint64_t> stillAfter(n, kMovedLast);  // the move count when the visit moved nothing
    std::vector<double> stillTarget(n, 0.0);
    ListCells near(movedTest, list);

    for (int sweep = 0; sweep < 4; ++sweep) {
        // Target angles: evenly spaced from the smallest current angle.
        for (std::size_t i = 0; i < n; ++i) {
            angles[i] = PolarAngle(list[i].x, list[i].y);
            if (CentreDistanceMm(list[i]) <= 1.0)
                angles[i] = static_cast<double>(i) * 2.0 * kPi / count - kPi / 2.0;
        }
        OrderIndicesByKey(byAngle, angles, false);
        const double base = angles[static_cast<std::size_t>(byAngle[0])];
        for (std::size_t k = 0; k < n; ++k)
            targets[static_cast<std::size_t>(byAngle[k])] = base + static_cast<double>(k) * 2.0 * kPi / count;

        for (std::size_t i = 0; i < n; ++i)
            distances[i] = CentreDistanceMm(list[i]);
        OrderIndicesByKey(order, distances, true);

        const Length outwardStep = kSpreadOutwardSteps[sweep];
        for (const std::int32_t i : order) {
            if (SearchStopRequested())
                return;
            if (IsHeld(held, i))
                continue;
            const PlacedMold p = list[static_cast<std::size_t>(i)];
            const double tau = targets[static_cast<std::size_t>(i)];
            const double phi = PolarAngle(p.x, p.y);
            PlacedMold best = p;
            double bestScore = SpreadScore(list, i, p, tau, near.Get());
            const Length limit = RadiusLimitOfPlacement(p, molds, arm, spiderRadius);
            if (limit <= 0)
                continue;

            // Per fan, the copy that blocked its last trial, tested first.
            BlockingHint targetHint;
            BlockingHint ownHint;
            const SpreadCeiling ceiling(list, i, p, near.Get());
            auto consider = [&](const RayFan& fan, std::size_t k, Length d, Length maxD, double rayGap,
                                BlockingHint& hint) {
                if (recalls && hint.SurelyBlocks(list, p, fan.cos[k], fan.sin[k], d, clearanceTwice))
                    return;
                const PlacedMold t = PlacementAt(p, fan.cos[k], fan.sin[k], d);
                if (ceiling.CannotWin(t, d, rayGap, bestScore))
                    return;
                if (!movedTest.Valid(t, list, limit, i, &hint.copy, d > 0 && d <= maxD, near.Get()))
                    return;
                const double score = SpreadScore(list, i, t, tau, near.Get());
                if (score > bestScore + 1.0) {
                    best = t;
                    bestScore = score;
                }
            };

            // The largest distance depends on the direction only, not on the scale.
            RayFan& target =
                FanAround(towardTarget[static_cast<std::size_t>(i)], tau, kSpreadOffsets, p, limit);
            RayFan& own = FanAround(aroundOwn[static_cast<std::size_t>(i)], phi, kSpreadOffsets, p, limit);
            const std::size_t at = static_cast<std::size_t>(i);
            const bool settled = recalls && stillAfter[at] == moves && stillTarget[at] == tau;
            double targetGaps[std::size(kSpreadOffsets)];
            for (std::size_t k = 0; k < std::size(kSpreadOffsets); ++k) {
                targetGaps[k] = AngleGap(tau + kSpreadOffsets[k], tau);
                if (settled)
                    continue;
                const double ownGap = AngleGap(phi + kSpreadOffsets[k], tau);
                const Length targetReach = target.Reach(k);
                const Length ownReach = own.Reach(k);
                for (const double scale : kSpreadScales) {
                    const Length dTarget =
                        RoundMicrometres(scale * static_cast<double>(targetReach), OutOfRange::Zero);
                    consider(target, k, dTarget, targetReach, targetGaps[k], targetHint);
                    const Length dOwn =
                        RoundMicrometres(scale * static_cast<double>(ownReach), OutOfRange::Zero);
                    consider(own, k, dOwn, ownReach, ownGap, ownHint);
                }
            }

            const Length r0 = RoundMillimetres(CentreDistanceMm(p), OutOfRange::Zero);
            for (std::size_t k = 0; k < std::size(kSpreadOffsets); ++k) {
                const Length reach = target.Reach(k);
                // At the reach it repeats the ray's first scaled trial, made earlier in this visit
                // or, when the visit is settled, in the last one against a best score no higher:
                // it cannot win now.
                if (recalls && reach <= r0 + outwardStep)
                    continue;
                const Length d = std::min(r0 + outwardStep, reach);
                consider(target, k, d, reach, targetGaps[k], targetHint);
            }

            if (best == p) {
                stillAfter[at] = moves;
                stillTarget[at] = tau;
            } else {
                list[at] = best;
                near.Renew(list);
                stillAfter[at] = kMovedLast;
                ++moves;
            }
        }
    }
}

void RefineBalance(std::vector<PlacedMold>& list, std::span<const MoldRecord> molds, const ArmModel& arm,
                   Length spiderRadius, std::span<const std::int32_t> held)
{
    const MovedPlacementTest movedTest;
    const std::size_t n = list.size();
    if (spiderRadius < 1 || n < 2)
        return;

    std::vector<double> keys(n);
    std::vector<double> weights(n);
    std::vector<std::int32_t> order;
    const bool counting = CurrentSolverContext().stats != nullptr;
    const Length clearanceTwice = 2 * CurrentClearanceUm();
    for (std::size_t i = 0; i < n; ++i)
        weights[i] = PlacementMoldWeightKg(list[i], molds);

    std::vector<RayFan> aroundOwn(n);
    std::vector<RayFan> towardBalance(n);
    ListCells near(movedTest, list);
    for (int sweep = 0; sweep < kBalanceSweeps; ++sweep) {
        double cgX = 0.0;
        double cgY = 0.0;
        const double i0 = WeightedCentroid(list, molds, cgX, cgY);
        if (i0 <= 4.0)
            return;
        const double thetaStar =
            PolarAngle(RoundMillimetres(-cgX, OutOfRange::Zero), RoundMillimetres(-cgY, OutOfRange::Zero));

        // Heavy copies near the centre, and copies on the heavy side, first.
        for (std::size_t i = 0; i < n; ++i) {
            const PlacedMold& p = list[i];
            const double w = PlacementMoldWeightKg(p, molds);
            const double r = CentreDistanceMm(p);
            const double side = (LengthToMillimetres(p.x) * cgX + LengthToMillimetres(p.y) * cgY) * w;
            keys[i] = std::max(0.0, side) + 500.0 * w / (r + 50.0);
        }
        OrderIndicesByKey(order, keys, true);

        bool moved = false;
        for (const std::int32_t i : order) {
            if (SearchStopRequested())
                return;
            if (IsHeld(held, i))
                continue;
            const std::size_t at = static_cast<std::size_t>(i);
            const PlacedMold p = list[at];
            const double phi = PolarAngle(p.x, p.y);
            const double nn = NearestNeighbourDistance(list, i, p, near.Get());
            const double r = CentreDistanceMm(p);
            PlacedMold best = p;
            double bestMerit = 0.0;
            double bestImbalance = i0;
            const Length limit = RadiusLimitOfPlacement(p, molds, arm, spiderRadius);
            if (limit > 0) {
                const Length rUm = RoundMillimetres(r, OutOfRange::Zero);
                BlockingHint hint;
                // Unless the work is counted, trials that cannot bring the centre of weight 0.5 mm
                // closer than the best so far are passed over before they are tested.
                const CentroidFloor floor(list, weights, at);
                for (const bool own : {true, false}) {
                    RayFan& fan = own ? FanAround(aroundOwn[at], phi, kBalanceOffsets, p, limit)
                                      : FanAround(towardBalance[at], thetaStar, kBalanceOffsets, p, limit);
                    for (std::size_t k = 0; k < std::size(kBalanceOffsets); ++k) {
                        const double cosAlpha = fan.cos[k];
                        const double sinAlpha = fan.sin[k];
                        // Whatever the reach, the ray's trials lie within rUm plus the greatest shift
                        // of the centre: a ray that cannot come near over that stretch needs no reach.
                        if (!counting
                            && CannotCome(floor.OnRay(cosAlpha, sinAlpha, 0, rUm + kBalanceGreatestShift),
                                          bestImbalance))
                            continue;
                        const Length maxD = fan.Reach(k);
                        const Length r0 = std::min(rUm, maxD);
                        if (!counting
                            && CannotCome(
                                floor.OnRay(cosAlpha, sinAlpha,
                                            std::clamp<Length>(r0 + kBalanceLeastShift, 0, maxD),
                                            std::clamp<Length>(r0 + kBalanceGreatestShift, 0, maxD)),
                                bestImbalance))
                            continue;
                        // A clamped shift repeats the trial at the first shift or the one just made,
                        // which cannot win now: the best only improves. Made again only when counted.
                        Length firstD = -1;
                        Length previousD = -1;
                        for (const Length shift : kBalanceRadialOffsets) {
                            const Length d = std::clamp<Length>(r0 + shift, 0, maxD);
                            if (!counting && (d == firstD || d == previousD))
                                continue;
                            previousD = d;
                            if (firstD < 0)
                                firstD = d;
                            if (!counting
                                && hint.SurelyBlocks(list, p, cosAlpha, sinAlpha, d, clearanceTwice))
                                continue;
                            const PlacedMold t = PlacementAt(p, cosAlpha, sinAlpha, d);
                            if (!counting && CannotCome(floor.At(t), bestImbalance))
                                continue;
                            if (!movedTest.Valid(t, list, limit, i, &hint.copy, d > 0, near.Get()))
                                continue;
                            list[at] = t;
                            const double i1 = Imbalance(list, molds);
                            list[at] = p;
                            const double gain = i0 - i1;
                            if (!(gain > 0.5 && i1 + 0.5 < bestImbalance))
                                continue;
                            const double merit =
                                10.0 * gain
                                - 1.5 * std::max(nn - NearestNeighbourDistance(list, i, t, near.Get()), 0.0)
                                - 0.5 * std::max(r - CentreDistanceMm(t), 0.0)
                                - 0.04 * CentreDistanceBetweenMm(p, t);
                            if (merit > bestMerit + 0.1) {
                                best = t;
                                bestMerit = merit;
                                bestImbalance = i1;
                            }
                        }
                    }
                }
            }
            if (bestImbalance + 0.5 < i0) {
                list[at] = best;
                near.Renew(list);
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

void RefineSpacing(std::vector<PlacedMold>& list, std::span<const MoldRecord> molds, const ArmModel& arm,
                   Length spiderRadius, std::span<const std::int32_t> held)
{
    const MovedPlacementTest movedTest;
    const bool counting = CurrentSolverContext().stats != nullptr;
    const Length clearanceTwice = 2 * CurrentClearanceUm();
    const std::size_t n = list.size();
    if (spiderRadius < 1 || n < 2)
        return;

    std::vector<double> keys(n);
    std::vector<std::int32_t> order;

    std::vector<RayFan> aroundOwn(n);
    ListCells near(movedTest, list);
    for (int sweep = 0; sweep < kSpacingSweeps; ++sweep) {
        const double i0 = Imbalance(list, molds);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = NearestNeighbourDistance(list, static_cast<std::int32_t>(i), list[i], near.Get());
        OrderIndicesByKey(order, keys, false);

        bool moved = false;
        for (const std::int32_t i : order) {
            if (SearchStopRequested())
                return;
            if (IsHeld(held, i))
                continue;
            const std::size_t at = static_cast<std::size_t>(i);
            const PlacedMold p = list[at];
            const double nn = NearestNeighbourDistance(list, i, p, near.Get());
            const double phi = PolarAngle(p.x, p.y);
            const Length r0 = RoundMillimetres(CentreDistanceMm(p), OutOfRange::Zero);
            PlacedMold best = p;
            double bestMerit = 0.0;
            const Length limit = RadiusLimitOfPlacement(p, molds, arm, spiderRadius);
            if (limit > 0) {
                BlockingHint hint;
                RayFan& fan = FanAround(aroundOwn[at], phi, kSpacingOffsets, p, limit);
                for (std::size_t k = 0; k < std::size(kSpacingOffsets); ++k) {
                    const double cosAlpha = fan.cos[k];
                    const double sinAlpha = fan.sin[k];
                    const Length maxD = fan.Reach(k);
                    // A shift clamped to the reach repeats the trial just made, which cannot win
                    // now: the best only improves. Made again only when counted.
                    Length previousD = -1;
                    for (const Length shift : kSpacingRadialOffsets) {
                        const Length d = std::min(r0 + shift, maxD);
                        if (!counting && d == previousD)
                            continue;
                        previousD = d;
                        if (!counting && hint.SurelyBlocks(list, p, cosAlpha, sinAlpha, d, clearanceTwice))
                            continue;
                        const PlacedMold t = PlacementAt(p, cosAlpha, sinAlpha, d);
                        if (!movedTest.Valid(t, list, limit, i, &hint.copy, d > 0, near.Get()))
                            continue;
                        list[at] = t;
                        const double i1 = Imbalance(list, molds);
                        list[at] = p;
                        if (i1 > i0 + 5.0)
                            continue;
                        const double merit = (NearestNeighbourDistance(list, i, t, near.Get()) - nn)
                                             + 0.12 * (CentreDistanceMm(t) - LengthToMillimetres(r0))
                                             - 0.35 * std::max(i1 - i0, 0.0);
                        if (merit > bestMerit + 6.0) {
                            best = t;
                            bestMerit = merit;
                        }
                    }
                }
            }
            if (bestMerit > 0.0) {
                list[at] = best;
                near.Renew(list);
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

namespace {

// A compaction worked out once on a memo that attempts on several threads share: the first attempt
// to meet the list claims it, and one meeting it meanwhile waits for that outcome instead of
// working it out beside it (alike attempts started at once each compacted every list themselves).
// Nothing in a compaction counts, so no attempt is held back (SolverThreadContext::watch) while it
// holds a claim, and a pair's claim is taken before its spiders', never after, so no two threads
// wait for each other. The claim is let go also when the work throws.
template <class Figures>
class CompactionClaim {
public:
    using Lists = ListMemo<Figures, std::vector<PlacedMold>>;

    CompactionClaim(Lists& lists, const Figures& figures, std::span<const PlacedMold> before)
        : lists_(lists), figures_(figures), before_(before), hash_(Lists::HashOf(figures, before))
    {}
    ~CompactionClaim()
    {
        if (claimed_)
            lists_.Settle(hash_, figures_, before_, nullptr);
    }
    CompactionClaim(const CompactionClaim&) = delete;
    CompactionClaim& operator=(const CompactionClaim&) = delete;

    // Whether another attempt has worked it out meanwhile, its outcome copied into `out`; otherwise
    // this one is to work it out and Keep it.
    bool TakenOver(bool sharedByThreads, std::vector<PlacedMold>& out)
    {
        if (!sharedByThreads)
            return false;
        claimed_ = lists_.FindOrClaim(hash_, figures_, before_, out);
        return !claimed_;
    }

    void Keep(const std::vector<PlacedMold>& outcome)
    {
        if (!claimed_) {
            lists_.Add(hash_, figures_, before_, outcome);
            return;
        }
        claimed_ = false;
        lists_.Settle(hash_, figures_, before_, &outcome);
    }

private:
    Lists& lists_;
    Figures figures_;
    std::span<const PlacedMold> before_;
    std::uint64_t hash_;
    bool claimed_ = false;
};

void RefineSpider(SpiderState& spider, std::span<const MoldRecord> molds, const ArmModel& arm,
                  Length spiderRadius)
{
    const std::span<const std::int32_t> held = spider.fixedIndices;
    RefineAngularSpread(spider.placements, molds, arm, spiderRadius, held);
    RefineBalance(spider.placements, molds, arm, spiderRadius, held);
    RefineSpacing(spider.placements, molds, arm, spiderRadius, held);
    RefineBalance(spider.placements, molds, arm, spiderRadius, held);
}

void RefinePair(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                const ArmModel& arm, Length spiderRadius)
{
    CompactSpider(upper, molds, arm, spiderRadius);
    CompactSpider(lower, molds, arm, spiderRadius);
    NudgeMemory memory;
    for (int call = 0; call < 16 && !SearchStopRequested(); ++call) {
        if (!RebalanceNudge(upper, lower, molds, arm, spiderRadius, memory))
            break;
    }
}

}  // namespace

void CompactSpider(SpiderState& spider, std::span<const MoldRecord> molds, const ArmModel& arm,
                   Length spiderRadius)
{
    // A held copy changes the outcome of the same list, so only lists without one are remembered.
    SearchMemo* memo = spider.fixedIndices.empty() ? CurrentSearchMemo() : nullptr;
    if (!memo) {
        RefineSpider(spider, molds, arm, spiderRadius);
        return;
    }
    if (memo->FindCompacted(spider.placements, spider.placements))
        return;
    const std::vector<PlacedMold> before = spider.placements;
    CompactionClaim<NoFigures> claim(memo->compacted, {}, before);
    if (claim.TakenOver(memo->sharedByThreads, spider.placements))
        return;
    RefineSpider(spider, molds, arm, spiderRadius);
    claim.Keep(spider.placements);
}

void CompactSpiderPair(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                       const ArmModel& arm, Length spiderRadius)
{
    // Like a single spider's, a pair with a held copy is not remembered.
    SearchMemo* memo =
        upper.fixedIndices.empty() && lower.fixedIndices.empty() ? CurrentSearchMemo() : nullptr;
    if (!memo) {
        RefinePair(upper, lower, molds, arm, spiderRadius);
        return;
    }
    const SpiderPairFigures figures{static_cast<std::int64_t>(upper.placements.size()), upper.pinnedCount,
                                    lower.pinnedCount};
    std::vector<PlacedMold> before = upper.placements;
    before.insert(before.end(), lower.placements.begin(), lower.placements.end());
    std::vector<PlacedMold> outcome;
    const auto takeOutcome = [&] {
        const auto split = outcome.begin() + static_cast<std::ptrdiff_t>(upper.placements.size());
        upper.placements.assign(outcome.begin(), split);
        lower.placements.assign(split, outcome.end());
    };
    if (memo->FindCompactedPair(figures, before, outcome)) {
        takeOutcome();
        return;
    }
    CompactionClaim<SpiderPairFigures> claim(memo->compactedPairs, figures, before);
    if (claim.TakenOver(memo->sharedByThreads, outcome)) {
        takeOutcome();
        return;
    }
    RefinePair(upper, lower, molds, arm, spiderRadius);
    outcome = upper.placements;
    outcome.insert(outcome.end(), lower.placements.begin(), lower.placements.end());
    claim.Keep(outcome);
}
