#include "solver/PolarRings.h"

#include "model/SolverContext.h"
#include "solver/ScoringRules.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kPhaseCount = 24;
constexpr Length kRadiusStep = 25000;
constexpr double kRadiusCeiling = 1e18;  // micrometres; keeps conversions and steps in range

// Least centre radius at which neighbouring centres of a k-ring are the longer side plus the
// clearance apart.
Length LeastRingRadius(std::int32_t k, const PendingMold& first)
{
    const double s = std::sin(kPi / static_cast<double>(k));
    if (s <= 1e-6)
        return 0;
    const double c = static_cast<double>(CurrentClearanceUm());
    const double m = static_cast<double>(std::max(first.length, first.width));
    const double radius = std::ceil(MillimetresToMicrometres(MicrometresToMillimetres(c + m) / (2.0 * s)));
    if (!(radius > 0.0))
        return 0;
    // Beyond any spider: no greatest radius reaches it.
    return radius < kRadiusCeiling ? static_cast<Length>(radius) : std::numeric_limits<Length>::max();
}

// Largest centre distance at which each of the first k group entries stays inside its limit.
Length GreatestRingRadius(const std::vector<std::size_t>& group, std::int32_t k,
                          const std::vector<PendingMold>& pending)
{
    Length greatest = 0;
    for (std::int32_t l = 0; l < k; ++l) {
        const PendingMold& e = pending[group[static_cast<std::size_t>(l)]];
        const double value = std::floor(
            MillimetresToMicrometres(LengthToMillimetres(e.radiusLimit) - e.radiusRequirement + 1e-9));
        const Length limit = !(value > -kRadiusCeiling) ? -1
                             : value < kRadiusCeiling   ? static_cast<Length>(value)
                                                        : static_cast<Length>(kRadiusCeiling);
        if (l == 0 || limit < greatest)
            greatest = limit;
    }
    return greatest;
}

// Failed templates of one scan, compared field by field: a template with exactly the same
// figures picks the same group, so it fails the same way.
bool SameRingFigures(const PendingMold& a, const PendingMold& b)
{
    return a.length == b.length && a.width == b.width && a.height == b.height
           && a.radiusLimit == b.radiusLimit && a.round == b.round && a.weightKg == b.weightKg;
}

std::int32_t CountIdentical(const std::vector<PendingMold>& pending, const PendingMold& entry)
{
    std::int32_t count = 0;
    for (const PendingMold& other : pending)
        if (ArePolarRingIdentical(other, entry))
            ++count;
    return count;
}

// A search that counts its tests makes every ring try, as counted; otherwise a template that
// already failed in this scan is passed over.
bool WasTried(const std::vector<PendingMold>& failed, const PendingMold& entry)
{
    if (CurrentSolverContext().stats != nullptr)
        return false;
    return std::any_of(failed.begin(), failed.end(),
                       [&entry](const PendingMold& f) { return SameRingFigures(f, entry); });
}

}  // namespace

bool ArePolarRingIdentical(const PendingMold& a, const PendingMold& b)
{
    return a.length == b.length && a.width == b.width && a.height == b.height
           && a.radiusLimit == b.radiusLimit && a.round == b.round
           && std::fabs(a.weightKg - b.weightKg) <= scoring::kWeightToleranceKg;
}

bool BuildPolarRing(SpiderState& spider, std::vector<PendingMold>& pending, const PendingMold& templateEntry,
                    std::int32_t maxCount, const ArmModel& arm, double currentLoadKg)
{
    if (pending.empty())
        return false;
    const PendingMold pattern = templateEntry;  // the template may be an entry of the list itself

    std::vector<std::size_t> group;
    for (std::size_t i = 0; i < pending.size(); ++i)
        if (ArePolarRingIdentical(pending[i], pattern))
            group.push_back(i);
    const std::int32_t c = static_cast<std::int32_t>(group.size());
    if (c < 3)
        return false;
    const std::int32_t n = std::min(c, maxCount);
    if (n < 3)
        return false;
    group.resize(static_cast<std::size_t>(n));

    const std::size_t baseSize = spider.placements.size();
    std::vector<PlacedMold> trial;
    trial.reserve(baseSize + static_cast<std::size_t>(n));
    trial.assign(spider.placements.begin(), spider.placements.end());
    std::vector<PlacementCandidate> ring(static_cast<std::size_t>(n));

    for (std::int32_t k = n; k >= 3; --k) {
        double ringWeight = 0.0;
        for (std::int32_t l = 0; l < k; ++l)
            ringWeight += pending[group[static_cast<std::size_t>(l)]].weightKg;
        if (!FitsArmLoad(arm, currentLoadKg, ringWeight))
            continue;

        const Length least = LeastRingRadius(k, pending[group[0]]);
        const Length greatest = GreatestRingRadius(group, k, pending);
        if (greatest < least)
            continue;

        // least, least + 25 mm, ... while not above the greatest, then the greatest itself.
        Length radius = least;
        for (bool last = false; !last;) {
            // Each radius tests k copies at every phase: hundreds of copies make this the longest
            // step of an attempt, so it counts and ends with the attempt's budget or a stop.
            CountSearchWork(static_cast<std::int64_t>(kPhaseCount)
                            * (static_cast<std::int64_t>(baseSize) + k));
            if (IsDeadlinePassed(nullptr))
                return false;
            if (radius >= greatest) {
                radius = greatest;
                last = true;
            }
            const double rr = static_cast<double>(radius);
            for (int p = 0; p < kPhaseCount; ++p) {
                const double phase = static_cast<double>(p) * 2.0 * kPi / static_cast<double>(kPhaseCount);
                trial.resize(baseSize);  // the spider's own list, as a fresh copy would be
                bool complete = true;
                for (std::int32_t l = 0; l < k; ++l) {
                    const PendingMold& e = pending[group[static_cast<std::size_t>(l)]];
                    const double theta = static_cast<double>(l) * 2.0 * kPi / static_cast<double>(k) + phase;
                    PlacementCandidate& candidate = ring[static_cast<std::size_t>(l)];
                    candidate = PlacementCandidate{};
                    candidate.x = RoundMicrometres(rr * std::cos(theta), OutOfRange::Zero);
                    candidate.y = RoundMicrometres(rr * std::sin(theta), OutOfRange::Zero);
                    candidate.width = e.length;
                    candidate.depth = e.width;
                    candidate.rotated = false;
                    candidate.score = 0.0;
                    candidate.round = e.round;
                    if (!IsCandidateValid(candidate, trial, e.radiusLimit)) {
                        complete = false;
                        break;
                    }
                    trial.push_back(PlacedMold{e.moldIndex, candidate.x, candidate.y, candidate.width,
                                               candidate.depth, candidate.rotated, candidate.round});
                }
                if (!complete)
                    continue;

                for (std::int32_t l = 0; l < k; ++l)
                    AddPlacement(spider, pending[group[static_cast<std::size_t>(l)]],
                                 ring[static_cast<std::size_t>(l)]);
                // The first k identical entries are exactly the group's first k positions.
                for (std::int32_t l = k - 1; l >= 0; --l)
                    pending.erase(pending.begin()
                                  + static_cast<std::ptrdiff_t>(group[static_cast<std::size_t>(l)]));
                return true;
            }
            if (!last)
                radius += kRadiusStep;
        }
    }
    return false;
}

namespace {

// Builds rings while any mold with three or more identical copies still waits: `buildRing`
// places one ring of an entry given its identical count. A mold whose ring fails is not tried
// again until another ring has been placed.
template <typename BuildRing>
bool PlaceRings(std::vector<PendingMold>& pending, BuildRing buildRing)
{
    if (pending.empty())
        return false;
    bool any = false;
    std::vector<PendingMold> failed;
    std::size_t pos = 0;
    while (pos < pending.size()) {
        const PendingMold entry = pending[pos];
        const std::int32_t c = CountIdentical(pending, entry);
        if (c < 3 || WasTried(failed, entry)) {
            ++pos;
            continue;
        }
        if (!buildRing(entry, c)) {
            failed.push_back(entry);
            ++pos;
            continue;
        }
        any = true;
        if (pending.empty())
            return true;
        failed.clear();
        pos = 0;
    }
    return any;
}

}  // namespace

bool PlacePolarRingsDual(SpiderState& upper, SpiderState& lower, std::vector<PendingMold>& pending,
                         const ArmModel& arm)
{
    return PlaceRings(pending, [&](const PendingMold& entry, std::int32_t count) {
        const std::int32_t maxCount = count < 6 ? count : (count + 1) / 2;
        const bool lowerFirst =
            upper.totalWeightKg > lower.totalWeightKg && upper.placements.size() > lower.placements.size();
        const double load = upper.totalWeightKg + lower.totalWeightKg;
        SpiderState& firstSpider = lowerFirst ? lower : upper;
        SpiderState& otherSpider = lowerFirst ? upper : lower;
        return BuildPolarRing(firstSpider, pending, entry, maxCount, arm, load)
               || BuildPolarRing(otherSpider, pending, entry, maxCount, arm, load);
    });
}

bool PlacePolarRingsOffsetArm(SpiderState& spider, std::vector<PendingMold>& pending, const ArmModel& arm)
{
    return PlaceRings(pending, [&](const PendingMold& entry, std::int32_t count) {
        return BuildPolarRing(spider, pending, entry, count, arm, spider.totalWeightKg);
    });
}
