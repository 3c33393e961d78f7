// The three refinement passes against a plain transcription of their rules (full validity tests,
// centres of weight recomputed for every trial), on spiders filled by the fill pass.

#include "solver/Refinement.h"

#include "PassesFixtures.h"
#include "model/SolverContext.h"
#include "solver/FillPasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// Only x and y change, so the trial keeps the mold, footprint and rotation of p. The position is
// rounded to whole micrometres, and because the tests compare lists exactly, one unit of
// difference in rounding between a pass and its transcription would fail them.
PlacedMold At(const PlacedMold& p, double alpha, Length d)
{
    PlacedMold t = p;
    t.x = std::llround(std::cos(alpha) * static_cast<double>(d));
    t.y = std::llround(std::sin(alpha) * static_cast<double>(d));
    return t;
}

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Indices sorted by key (descending or ascending), ties by index ascending.
std::vector<std::int32_t> Order(const std::vector<double>& keys, bool descending)
{
    // The indices start in ascending order, which is what the stable sort then keeps among equal
    // keys.
    std::vector<std::int32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Both directions use a strict comparison, so equal keys count as neither before nor after
    // each other and stay in index order. Sorting ascending and reversing the result would put the
    // higher index first among ties and change the order in which copies are visited.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return descending ? keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)]
                          : keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    return order;
}

// Returns what WeightedCentroid returns, which the rules below treat as the imbalance of the whole
// list, and hands the centre of weight back through cx and cy.
double Imbalance(std::span<const PlacedMold> list, std::span<const MoldRecord> molds, double& cx, double& cy)
{
    return WeightedCentroid(list, molds, cx, cy);
}

// Each sweep hands out evenly spaced target angles in the present angular order, then lets one
// copy after another take its best scoring valid trial. Moves are written into the list at once,
// so a later copy is tested and scored against the places earlier ones have just taken, while the
// targets stay those of the start of the sweep.
void ReferenceSpread(std::vector<PlacedMold>& list, std::span<const MoldRecord> molds, const ArmModel& arm,
                     Length spiderRadius)
{
    const std::size_t n = list.size();
    if (spiderRadius < 1 || n < 2)
        return;
    const double offsets[] = {0, 10, -10, 20, -20, 30, -30};
    const double scales[] = {1.0, 0.92, 0.84, 0.76, 0.68, 0.6};
    // One outward step for each sweep, from 240 mm down to 30 mm, so the array must have as many
    // entries as there are sweeps.
    const Length steps[] = {240000, 120000, 60000, 30000};
    // All four sweeps run even when one of them moves nothing, unlike in the two passes below.
    for (int sweep = 0; sweep < 4; ++sweep) {
        std::vector<double> angles(n);
        for (std::size_t i = 0; i < n; ++i) {
            angles[i] = PolarAngle(list[i].x, list[i].y);
            // A copy within a millimetre of the axis has no useful direction, so it gets an even
            // slot by its index instead. With n = 4, index 1 gets 2π/4 - π/2 = 0.
            if (CentreDistanceMm(list[i]) <= 1.0)
                angles[i] = static_cast<double>(i) * 2.0 * kPi / static_cast<double>(n) - kPi / 2.0;
        }
        const std::vector<std::int32_t> byAngle = Order(angles, false);
        std::vector<double> targets(n);
        // The copy with the smallest angle anchors the pattern and has its own angle as target.
        // With four copies and a base of 0.2 the targets are 0.2 and then 0.2 plus one, two and
        // three quarter turns.
        const double base = angles[static_cast<std::size_t>(byAngle[0])];
        for (std::size_t k = 0; k < n; ++k)
            targets[static_cast<std::size_t>(byAngle[k])] =
                base + static_cast<double>(k) * 2.0 * kPi / static_cast<double>(n);
        std::vector<double> distances(n);
        for (std::size_t i = 0; i < n; ++i)
            distances[i] = CentreDistanceMm(list[i]);
        // Farthest copies go first. The order comes from distances measured before the first move
        // of the sweep and is not sorted again as copies move.
        for (const std::int32_t i : Order(distances, true)) {
            const PlacedMold p = list[static_cast<std::size_t>(i)];
            const double tau = targets[static_cast<std::size_t>(i)];
            const double phi = PolarAngle(p.x, p.y);
            // Staying put is the starting choice, so a copy with no better valid trial is written
            // back unchanged.
            PlacedMold best = p;
            double bestScore = SpreadScore(list, i, p, tau);
            const Length limit = RadiusLimitOfPlacement(p, molds, arm, spiderRadius);
            if (limit <= 0)
                continue;
            const auto consider = [&](const PlacedMold& t) {
                // The list still holds p at index i while t is tested, so i has to be passed to
                // name the copy being moved.
                if (!IsCandidateValid(t, list, limit, i))
                    return;
                const double score = SpreadScore(list, i, t, tau);
                // A trial must beat the best so far by more than one point, which makes the order
                // of trials part of the rule. From a score of 10.0, a trial of 10.8 is refused and
                // one of 11.2 accepted, and the next then needs more than 12.2.
                if (score > bestScore + 1.0) {
                    best = t;
                    bestScore = score;
                }
            };
            // Tries a fraction s of the farthest distance the footprint can reach along alpha.
            // That reach depends on the angle for a rectangle, so it is worked out again for each
            // direction.
            const auto tryAt = [&](double alpha, double s) {
                const Length d = std::llround(
                    s * static_cast<double>(MaxRadialDistance(alpha, p.width, p.depth, limit, p.round)));
                consider(At(p, alpha, d));
            };
            for (const double delta : offsets) {
                // Target and present direction alternate within each scale, 7 x 6 x 2 = 84 trials
                // in all. Swapping the loops or the two calls could change the winner among nearly
                // equal scores.
                for (const double s : scales) {
                    tryAt(tau + Radians(delta), s);
                    tryAt(phi + Radians(delta), s);
                }
            }
            // The second group starts from the present distance of p, not of the best trial so
            // far. A copy at 300 mm in the third sweep is tried at 360 mm, or at the limit along
            // that angle if this is nearer.
            const Length r0 = std::llround(CentreDistanceMm(p) * 1000.0);
            for (const double delta : offsets) {
                const double alpha = tau + Radians(delta);
                const Length d =
                    std::min(r0 + steps[sweep], MaxRadialDistance(alpha, p.width, p.depth, limit, p.round));
                consider(At(p, alpha, d));
            }
            list[static_cast<std::size_t>(i)] = best;
        }
    }
}

// Each sweep measures the imbalance once, then visits the copies that weigh most on the heavy side
// and moves each to the trial of best merit. It ends after twelve sweeps, when the imbalance is at
// most 4, or after a sweep without a move.
void ReferenceBalance(std::vector<PlacedMold>& list, std::span<const MoldRecord> molds, const ArmModel& arm,
                      Length spiderRadius)
{
    const std::size_t n = list.size();
    if (spiderRadius < 1 || n < 2)
        return;
    const double offsets[] = {0, 6, -6, 10, -10, 15, -15};
    // Inward shifts come before outward ones, and zero comes first so that a plain turn is tried
    // before a change of distance. The order matters because later trials must win by a margin.
    const Length shifts[] = {0, -30000, -60000, -90000, -120000, -180000, 30000, 60000, 90000};
    for (int sweep = 0; sweep < 12; ++sweep) {
        double cgX = 0.0;
        double cgY = 0.0;
        const double i0 = Imbalance(list, molds, cgX, cgY);
        if (i0 <= 4.0)
            return;
        // The direction opposite the centre of weight. The centroid is in millimetres and
        // PolarAngle takes micrometres, so a centroid at (12, 0) is passed as (-12000, 0).
        const double thetaStar = PolarAngle(std::llround(-cgX * 1000.0), std::llround(-cgY * 1000.0));
        std::vector<double> keys(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double w = PlacementMoldWeightKg(list[i], molds);
            const double r = CentreDistanceMm(list[i]);
            // The first term is the pull of the copy along the centre of weight, zero on the far
            // side, and the second favours heavy copies near the axis. With a centroid at (10, 0),
            // 50 kg at x = 200 mm gives 10 x 200 x 50 = 100000 plus 500 x 50 / 250 = 100, so the
            // pull decides unless it is close to zero.
            keys[i] = std::max(0.0, (static_cast<double>(list[i].x) / 1000.0 * cgX
                                     + static_cast<double>(list[i].y) / 1000.0 * cgY)
                                        * w)
                      + 500.0 * w / (r + 50.0);
        }
        bool moved = false;
        for (const std::int32_t i : Order(keys, true)) {
            const std::size_t at = static_cast<std::size_t>(i);
            const PlacedMold p = list[at];
            const double phi = PolarAngle(p.x, p.y);
            const double nn = NearestNeighbourDistance(list, i, p);
            const double r = CentreDistanceMm(p);
            PlacedMold best = p;
            double bestMerit = 0.0;
            // The starting value i0 is the figure of the sweep, not of this visit. Gains seen by
            // later copies therefore include what earlier copies in the same sweep have already
            // won.
            double bestImbalance = i0;
            for (const double b : {phi, thetaStar}) {
                for (const double delta : offsets) {
                    const double alpha = b + Radians(delta);
                    const Length limit = RadiusLimitOfPlacement(p, molds, arm, spiderRadius);
                    if (limit <= 0)
                        continue;
                    const Length maxD = MaxRadialDistance(alpha, p.width, p.depth, limit, p.round);
                    // The present distance may be out of reach along another angle, so it is cut
                    // to maxD before the shifts are applied.
                    const Length r0 = std::min<Length>(std::llround(r * 1000.0), maxD);
                    for (const Length shift : shifts) {
                        // The clamp keeps large inward shifts from crossing the axis: 100 mm
                        // shifted by -120 mm becomes 0 and not a position on the opposite side.
                        const PlacedMold t = At(p, alpha, std::clamp<Length>(r0 + shift, 0, maxD));
                        if (!IsCandidateValid(t, list, limit, i))
                            continue;
                        // The trial stands in the list only while the centre of weight is
                        // measured. It is taken out before the next test, so no path through the
                        // loop leaves a rejected trial behind.
                        list[at] = t;
                        double cx = 0.0;
                        double cy = 0.0;
                        const double i1 = Imbalance(list, molds, cx, cy);
                        list[at] = p;
                        const double gain = i0 - i1;
                        // Merit alone is not enough: a trial must gain more than 0.5 on the
                        // sweep's start and also undercut the imbalance of the best trial so far
                        // by more than 0.5.
                        if (!(gain > 0.5 && i1 + 0.5 < bestImbalance))
                            continue;
                        const double dx = static_cast<double>(t.x - p.x) / 1000.0;
                        const double dy = static_cast<double>(t.y - p.y) / 1000.0;
                        // Only losses of neighbour distance and of radius are charged, gains earn
                        // nothing. An imbalance gain of 3 that costs 4 mm to the nearest
                        // neighbour, 2 mm of radius and a 50 mm move is worth 30 - 6 - 1 - 2 = 21.
                        const double merit = 10.0 * gain
                                             - 1.5 * std::max(nn - NearestNeighbourDistance(list, i, t), 0.0)
                                             - 0.5 * std::max(r - CentreDistanceMm(t), 0.0)
                                             - 0.04 * std::sqrt(dx * dx + dy * dy);
                        if (merit > bestMerit + 0.1) {
                            best = t;
                            bestMerit = merit;
                            bestImbalance = i1;
                        }
                    }
                }
            }
            // True exactly when a trial was accepted, since bestImbalance changes only on
            // acceptance and then lies more than 0.5 below i0.
            if (bestImbalance + 0.5 < i0) {
                list[at] = best;
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

// Starting with the most crowded copy, each one is turned by 5 to 10 degrees and possibly pushed
// outward to gain distance to its nearest neighbour, as long as the balance does not suffer much.
// At most four sweeps run, fewer once one moves nothing.
void ReferenceSpacing(std::vector<PlacedMold>& list, std::span<const MoldRecord> molds, const ArmModel& arm,
                      Length spiderRadius)
{
    const std::size_t n = list.size();
    if (spiderRadius < 1 || n < 2)
        return;
    // Zero is not among the offsets, so a purely radial move is never tried.
    const double offsets[] = {5, -5, 7.5, -7.5, 10, -10};
    const Length shifts[] = {0, 40000, 80000, 120000};
    for (int sweep = 0; sweep < 4; ++sweep) {
        double cx = 0.0;
        double cy = 0.0;
        const double i0 = Imbalance(list, molds, cx, cy);
        std::vector<double> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = NearestNeighbourDistance(list, static_cast<std::int32_t>(i), list[i]);
        bool moved = false;
        // Ascending order puts the smallest neighbour distance first. The keys date from the start
        // of the sweep, which is why nn is measured again below for the visited copy.
        for (const std::int32_t i : Order(keys, false)) {
            const std::size_t at = static_cast<std::size_t>(i);
            const PlacedMold p = list[at];
            const double nn = NearestNeighbourDistance(list, i, p);
            const double phi = PolarAngle(p.x, p.y);
            const Length r0 = std::llround(CentreDistanceMm(p) * 1000.0);
            PlacedMold best = p;
            double bestMerit = 0.0;
            for (const double delta : offsets) {
                const double alpha = phi + Radians(delta);
                const Length limit = RadiusLimitOfPlacement(p, molds, arm, spiderRadius);
                if (limit <= 0)
                    continue;
                const Length maxD = MaxRadialDistance(alpha, p.width, p.depth, limit, p.round);
                for (const Length shift : shifts) {
                    const PlacedMold t = At(p, alpha, std::min(r0 + shift, maxD));
                    if (!IsCandidateValid(t, list, limit, i))
                        continue;
                    list[at] = t;
                    const double i1 = Imbalance(list, molds, cx, cy);
                    list[at] = p;
                    // A trial may worsen the imbalance by up to 5 against the start of the sweep,
                    // and what it does worsen is charged in the merit.
                    if (i1 > i0 + 5.0)
                        continue;
                    // With 20 mm more to the nearest neighbour, 40 mm farther out and 2 more
                    // imbalance the merit is 20 + 4.8 - 0.7 = 24.1.
                    const double merit = (NearestNeighbourDistance(list, i, t) - nn)
                                         + 0.12 * (CentreDistanceMm(t) - static_cast<double>(r0) / 1000.0)
                                         - 0.35 * std::max(i1 - i0, 0.0);
                    // The first accepted trial needs a merit above 6 and each later one 6 more
                    // than the last, so bestMerit is positive below exactly when something was
                    // accepted.
                    if (merit > bestMerit + 6.0) {
                        best = t;
                        bestMerit = merit;
                    }
                }
            }
            if (bestMerit > 0.0) {
                list[at] = best;
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

using Pass = void (*)(std::vector<PlacedMold>&, std::span<const MoldRecord>, const ArmModel&, Length);

// Each pass beside its transcription, nothing held: the passes exactly as their rules describe them.
const Pass kPasses[][2] = {{[](std::vector<PlacedMold>& l, std::span<const MoldRecord> m, const ArmModel& a,
                               Length r) { RefineAngularSpread(l, m, a, r); },
                            ReferenceSpread},
                           {[](std::vector<PlacedMold>& l, std::span<const MoldRecord> m, const ArmModel& a,
                               Length r) { RefineBalance(l, m, a, r); },
                            ReferenceBalance},
                           {[](std::vector<PlacedMold>& l, std::span<const MoldRecord> m, const ArmModel& a,
                               Length r) { RefineSpacing(l, m, a, r); },
                            ReferenceSpacing}};

}  // namespace

TEST(RefinementReference, PassesFollowTheirRulesStepByStep)
{
    const std::vector<MoldRecord> molds{RectMold("A", 420, 260, 300, 80), RoundMold("R", 300, 200, 35),
                                        RectMold("B", 250, 250, 150, 20), RectMold("C", 600, 180, 600, 55),
                                        RoundMold("D", 200, 400, 5)};
    int changed = 0;
    for (const bool offsetArm : {false, true}) {
        const ArmModel arm = offsetArm ? OffsetArm() : StraightArm();
        const Length radius = SpiderRadiusOf(arm);
        for (const std::int32_t variant : {0, 4, 11, 12}) {
            for (const Length clearance : {Length{0}, Length{25000}}) {
                SCOPED_TRACE(std::string(offsetArm ? "offset" : "straight") + " variant "
                             + std::to_string(variant) + " clearance " + std::to_string(clearance));
                // With statistics the passes make every counted test; without, they take shortcuts.
                SearchStats stats;
                // Among these variants only 11 is odd, so it alone runs without statistics. The
                // scope must be in place before the fill, which works at the same clearance as the
                // passes.
                SolverContextScope scope(variant % 2 == 0 ? &stats : nullptr, clearance);
                SpiderState upper;
                SpiderState lower;
                std::vector<PendingMold> pending =
                    CompletedPending(molds, std::vector<std::int32_t>{3, 3, 4, 2, 3}, arm);
                // The fill pass does all the work in the condition, and the loop ends with the
                // first call that returns false.
                while (FillPassDual(upper, lower, pending, molds, arm, radius,
                                    SequenceVariantFromId(variant))) {}
                for (const SpiderState* spider : {&upper, &lower}) {
                    for (const auto& pass : kPasses) {
                        // Both lists start from the filled spider and not from the result of the
                        // previous pass, so a mismatch in one pass cannot spread to the next.
                        std::vector<PlacedMold> actual = spider->placements;
                        std::vector<PlacedMold> expected = spider->placements;
                        pass[0](actual, molds, arm, radius);
                        pass[1](expected, molds, arm, radius);
                        EXPECT_EQ(actual, expected);
                        // Two arms, four variants, two clearances, two spiders and three passes
                        // make 96 comparisons. Counting the changed ones keeps the test from
                        // passing on lists that no pass touches.
                        changed += actual != spider->placements ? 1 : 0;
                    }
                }
            }
        }
    }
    EXPECT_GT(changed, 10);  // the passes did move copies
}

// Scattered spiders, the copies anywhere inside the limit and free of each other or not: sweeps
// move many copies, so what a pass may recall of an earlier visit is put to the test often.
TEST(RefinementReference, UncountedPassesFollowTheRulesOnScatteredSpiders)
{
    const std::vector<MoldRecord> molds{RectMold("A", 420, 260, 300, 80), RoundMold("R", 300, 200, 35),
                                        RectMold("B", 250, 250, 150, 20), RectMold("C", 500, 180, 400, 55)};
    const ArmModel arm = StraightArm();
    const Length radius = SpiderRadiusOf(arm);
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same spiders on
    // each run, so the index in the trace is enough to find a failing one again.
    std::uint32_t state = 12345u;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken.
        return (state >> 8) % bound;
    };
    int moved = 0;
    for (int spider = 0; spider < 300; ++spider) {
        SCOPED_TRACE("spider " + std::to_string(spider));
        const SolverContextScope scope(nullptr, spider % 3 == 0 ? Length{0} : Length{30000});
        std::vector<PlacedMold> list;
        // Between 3 and 14 copies, so the early return for fewer than two is not reached here.
        const std::uint32_t count = 3 + next(12);
        for (std::uint32_t k = 0; k < count; ++k) {
            const auto mold = static_cast<std::int32_t>(next(static_cast<std::uint32_t>(molds.size())));
            // The angle is drawn in tenths of a degree: 900 becomes π/2. Angle and distance are
            // drawn in statements of their own, which keeps the sequence independent of the order
            // in which call arguments are evaluated.
            const double angle = static_cast<double>(next(3600)) * kPi / 1800.0;
            const double distance = static_cast<double>(next(700));
            list.push_back(Placed(mold, molds[static_cast<std::size_t>(mold)], distance * std::cos(angle),
                                  distance * std::sin(angle), next(2) == 1));
        }
        for (const auto& pass : kPasses) {
            std::vector<PlacedMold> actual = list;
            std::vector<PlacedMold> expected = list;
            pass[0](actual, molds, arm, radius);
            pass[1](expected, molds, arm, radius);
            EXPECT_EQ(actual, expected);
            moved += actual != list ? 1 : 0;
        }
    }
    // 300 spiders and three passes make 900 comparisons, more than a third of which must involve a
    // real move.
    EXPECT_GT(moved, 300);
}
