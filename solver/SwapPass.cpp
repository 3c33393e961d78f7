#include "solver/SwapPass.h"

#include "model/SolverContext.h"
#include "model/StableSort.h"
#include "solver/Candidates.h"
#include "solver/ScoringRules.h"
#include "solver/SearchWithoutOne.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kExchangeCap = 18;

enum class ChangeKind { None, UpperToLower, LowerToUpper, Exchange };

struct Movable {
    std::int32_t index = 0;
    PendingMold entry;
};

bool IsLeftOut(const PendingMold& entry)
{
    return entry.radiusLimit <= 0 || entry.length <= 0 || entry.width <= 0;
}

// The movable placements of a spider with their pending entries, by decreasing weight moment.
void CollectMovable(const SpiderState& state, std::span<const MoldRecord> molds, const ArmModel& arm,
                    Length spiderRadius, std::vector<Movable>& out)
{
    out.clear();
    const std::size_t first = static_cast<std::size_t>(std::max<std::int32_t>(state.pinnedCount, 0));
    for (std::size_t i = first; i < state.placements.size(); ++i)
        out.push_back({static_cast<std::int32_t>(i),
                       MakePendingMold(state.placements[i].moldIndex, molds, arm, spiderRadius)});
    StableMergeSort(out, [](const Movable& a, const Movable& b) {
        return WeightMoment(a.entry) > WeightMoment(b.entry);
    });
}

// Positions found on one unchanging placement list. Entries that search alike (of one mold, or
// of molds of one footprint) find the same position, so the first answer serves them all. When
// the running search counts its work, every search is made anyway, as counted.
class PositionMemo {
public:
    explicit PositionMemo(bool enabled) : enabled_(enabled) {}

    void Clear() { known_.clear(); }

    bool Find(PlacementCandidate& result, const PendingMold& entry, std::span<const PlacedMold> placements)
    {
        return FindWith(result, entry, [&](PlacementCandidate& position) {
            return FindBestPlacement(position, entry, placements, entry.radiusLimit,
                                     SequenceVariant::Tightness);
        });
    }

    // The same with the search given: search(position) is FindBestPlacement of the entry on the list.
    template <class Search>
    bool FindWith(PlacementCandidate& result, const PendingMold& entry, Search search)
    {
        if (enabled_) {
            for (const Known& k : known_) {
                if (SearchesAlike(k.entry, entry)) {
                    if (k.found)
                        result = k.position;
                    return k.found;
                }
            }
        }
        PlacementCandidate position;
        const bool found = search(position);
        if (found)
            result = position;
        if (enabled_)
            known_.push_back({entry, found, position});
        return found;
    }

private:
    struct Known {
        PendingMold entry;
        bool found;
        PlacementCandidate position;
    };
    bool enabled_;
    std::vector<Known> known_;
};

// The searches of each entry on one spider less one of its copies, shared by entries that search alike.
class SearchesWithoutOneByMold {
public:
    explicit SearchesWithoutOneByMold(std::span<const PlacedMold> list) : list_(list) {}

    SearchesWithoutOne& For(const PendingMold& entry)
    {
        for (Known& k : known_) {
            if (SearchesAlike(k.entry, entry))
                return *k.searches;
        }
        known_.push_back({entry, std::make_unique<SearchesWithoutOne>(entry, list_, entry.radiusLimit,
                                                                      SequenceVariant::Tightness)});
        return *known_.back().searches;
    }

private:
    struct Known {
        PendingMold entry;
        std::unique_ptr<SearchesWithoutOne> searches;
    };
    std::span<const PlacedMold> list_;
    std::vector<Known> known_;
};

// The part of the balance score that does not depend on where the copies stand: counts,
// weights and the axial terms, which a change of spider alters by known amounts. Crowding and the
// planar offset only add to it, so a change whose floor already misses the acceptance threshold
// needs no position search.
class ScoreFloor {
public:
    ScoreFloor(const SpiderState& upper, const SpiderState& lower, std::span<const MoldRecord> molds,
               const ArmModel& arm, Length spiderRadius)
        : upperCount_(static_cast<double>(upper.placements.size())),
          lowerCount_(static_cast<double>(lower.placements.size())),
          upperKg_(upper.totalWeightKg),
          lowerKg_(lower.totalWeightKg),
          half_(LengthToMillimetres(CentreDeadHeightUm(arm)) * 0.5)
    {
        for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
            const bool onUpper = side == SpiderSide::Upper;
            for (const PlacedMold& p : onUpper ? upper.placements : lower.placements) {
                const PendingMold e = MakePendingMold(p.moldIndex, molds, arm, spiderRadius);
                const double w = PlacementMoldWeightKg(p, molds);
                total_ += w;
                axialSum_ += (onUpper ? e.heightReach : -e.heightReach) * w;
            }
        }
    }

    // The floor after the copy fromUpper (if any) goes down and the copy fromLower (if any) up.
    double Floor(const PendingMold* fromUpper, const PendingMold* fromLower) const
    {
        double nUpper = upperCount_;
        double nLower = lowerCount_;
        double kgUpper = upperKg_;
        double kgLower = lowerKg_;
        double axial = axialSum_;
        if (fromUpper) {
            nUpper -= 1.0;
            nLower += 1.0;
            kgUpper -= fromUpper->weightKg;
            kgLower += fromUpper->weightKg;
            axial -= 2.0 * fromUpper->heightReach * fromUpper->weightKg;
        }
        if (fromLower) {
            nUpper += 1.0;
            nLower -= 1.0;
            kgUpper += fromLower->weightKg;
            kgLower -= fromLower->weightKg;
            axial += 2.0 * fromLower->heightReach * fromLower->weightKg;
        }
        // The axial terms count only above the least counted weight in all; near that edge they are
        // left out, which only lowers the floor. Crowding is left out: it only adds.
        double axialOffset = 0.0;
        double balanceWeight = 0.0;
        if (total_ > scoring::kLeastCountedWeightKg + 1e-9) {
            axialOffset = std::fabs(axial / total_);
            if (half_ > 1e-6)
                balanceWeight = axialOffset * total_ / half_;
        }
        return scoring::PositionFreeScore(std::fabs(nUpper - nLower), std::fabs(kgUpper - kgLower),
                                          balanceWeight, 0.0, axialOffset);
    }

private:
    double upperCount_;
    double lowerCount_;
    double upperKg_;
    double lowerKg_;
    double half_;
    double total_ = 0.0;
    double axialSum_ = 0.0;
};

// The planar offset's share of the balance score, as the full metrics work it out: added to a
// change's floor once its positions are known, it spares the crowding sums of most changes.
double PlanarTerm(const SpiderState& upper, const SpiderState& lower, std::span<const MoldRecord> molds)
{
    double total = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    for (const std::vector<PlacedMold>* list : {&upper.placements, &lower.placements}) {
        for (const PlacedMold& p : *list) {
            const double w = PlacementMoldWeightKg(p, molds);
            total += w;
            sx += (LengthToMillimetres(p.x)) * w;
            sy += (LengthToMillimetres(p.y)) * w;
        }
    }
    if (!(total > scoring::kLeastCountedWeightKg))
        return 0.0;
    const double x = sx / total;
    const double y = sy / total;
    return scoring::kPlanarOffset * std::sqrt(x * x + y * y);
}

// The least gain over the best score for which a change is kept.
constexpr double kAcceptedGain = 0.5;

// True when a change whose score cannot go below floor cannot be accepted against bestScore.
bool CannotBeAccepted(double floor, double bestScore)
{
    return scoring::CannotBeat(floor, bestScore, kAcceptedGain);
}

// The crowding of a trial pair worked out from the pair's own sums: a copy that leaves a spider
// takes its terms along, a copy that joins one adds its terms with the copies there. Summed in
// another order than CrowdingSum: the difference, well under a billionth of the pair's crowding,
// is far inside the margin CannotBeAccepted keeps, which is at least a ten-millionth of the best
// score and so of 3.2 x that crowding.
class CrowdingChange {
public:
    CrowdingChange(const SpiderState& upper, const SpiderState& lower, const SpiderCrowding& crowding)
        : upper_(upper.placements), lower_(lower.placements), crowding_(crowding)
    {}

    // The spider's crowding less the terms of its copy at index.
    double Without(SpiderSide side, std::int32_t index)
    {
        const bool onUpper = side == SpiderSide::Upper;
        const std::vector<PlacedMold>& list = onUpper ? upper_ : lower_;
        std::vector<double>& known = onUpper ? upperTerms_ : lowerTerms_;
        if (known.empty())
            known.assign(list.size(), -1.0);
        double& terms = known[static_cast<std::size_t>(index)];
        if (terms < 0.0) {
            terms = 0.0;
            const std::size_t i = static_cast<std::size_t>(index);
            for (std::size_t j = 0; j < list.size(); ++j) {
                if (j != i)
                    terms += j < i ? CrowdingTerm(list[j], list[i]) : CrowdingTerm(list[i], list[j]);
            }
        }
        return (onUpper ? crowding_.upper : crowding_.lower) - terms;
    }

    // The terms the last copy of a trial list adds to the others.
    static double Joining(const std::vector<PlacedMold>& trialList)
    {
        double terms = 0.0;
        for (std::size_t j = 0; j + 1 < trialList.size(); ++j)
            terms += CrowdingTerm(trialList[j], trialList.back());
        return terms;
    }

private:
    const std::vector<PlacedMold>& upper_;
    const std::vector<PlacedMold>& lower_;
    SpiderCrowding crowding_;
    std::vector<double> upperTerms_;
    std::vector<double> lowerTerms_;
};

}  // namespace

bool SwapImproveDual(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                     const ArmModel& arm, Length spiderRadius)
{
    const SpiderCrowding crowding{CrowdingSum(upper.placements), CrowdingSum(lower.placements)};
    double bestScore =
        BalanceScoreOfMetrics(ComputeBalanceMetrics(upper, lower, molds, arm, spiderRadius, crowding));
    ChangeKind kind = ChangeKind::None;
    std::int32_t upperIndex = -1;
    std::int32_t lowerIndex = -1;
    PendingMold upperEntry;
    PendingMold lowerEntry;
    PlacementCandidate toLowerPosition;  // where the upper copy goes
    PlacementCandidate toUpperPosition;  // where the lower copy goes

    std::vector<Movable> upperMovable;
    std::vector<Movable> lowerMovable;
    CollectMovable(upper, molds, arm, spiderRadius, upperMovable);
    CollectMovable(lower, molds, arm, spiderRadius, lowerMovable);

    // Trial states are reused buffers: assigning a state keeps their capacity.
    SpiderState trialUpper;
    SpiderState trialLower;
    trialUpper.placements.reserve(upper.placements.size() + lower.placements.size());
    trialLower.placements.reserve(upper.placements.size() + lower.placements.size());

    const bool remember = CurrentSolverContext().stats == nullptr;
    PositionMemo onTarget(remember);
    const ScoreFloor floor(upper, lower, molds, arm, spiderRadius);
    CrowdingChange crowdingChange(upper, lower, crowding);
    // On a short list the full score costs little more than the bound.
    const bool boundCrowding = remember && upper.placements.size() + lower.placements.size() >= kCellsFrom;

    // Moves, upper to lower then lower to upper.
    for (const SpiderSide from : {SpiderSide::Upper, SpiderSide::Lower}) {
        const bool fromUpper = from == SpiderSide::Upper;
        const std::vector<Movable>& sources = fromUpper ? upperMovable : lowerMovable;
        const SpiderState& target = fromUpper ? lower : upper;
        onTarget.Clear();
        for (const Movable& m : sources) {
            if (IsDeadlinePassed(nullptr))  // stopped, or the attempt's work spent: no change
                return false;
            if (IsLeftOut(m.entry))
                continue;
            const double changeFloor =
                floor.Floor(fromUpper ? &m.entry : nullptr, fromUpper ? nullptr : &m.entry);
            if (remember && CannotBeAccepted(changeFloor, bestScore))
                continue;
            PlacementCandidate position;
            if (!onTarget.Find(position, m.entry, target.placements))
                continue;
            trialUpper = upper;
            trialLower = lower;
            RemovePlacement(fromUpper ? trialUpper : trialLower, m.index, m.entry);
            AddPlacement(fromUpper ? trialLower : trialUpper, m.entry, position);
            if (remember) {
                const double withPlanar = changeFloor + PlanarTerm(trialUpper, trialLower, molds);
                if (CannotBeAccepted(withPlanar, bestScore))
                    continue;
                const auto trialCrowding = [&] {
                    return crowdingChange.Without(from, m.index)
                           + (fromUpper ? crowding.lower : crowding.upper)
                           + CrowdingChange::Joining(fromUpper ? trialLower.placements
                                                               : trialUpper.placements);
                };
                if (boundCrowding
                    && CannotBeAccepted(withPlanar + scoring::kCrowding * trialCrowding(), bestScore))
                    continue;
            }
            CountSearchWork(static_cast<std::int64_t>(upper.placements.size() + lower.placements.size()));
            const double s = BalanceScore(trialUpper, trialLower, molds, arm, spiderRadius);
            if (bestScore > s + kAcceptedGain) {
                bestScore = s;
                if (fromUpper) {
                    kind = ChangeKind::UpperToLower;
                    upperIndex = m.index;
                    upperEntry = m.entry;
                    toLowerPosition = position;
                } else {
                    kind = ChangeKind::LowerToUpper;
                    lowerIndex = m.index;
                    lowerEntry = m.entry;
                    toUpperPosition = position;
                }
            }
        }
    }

    // Exchanges among the copies of greatest moment.
    if (!upperMovable.empty() && !lowerMovable.empty()) {
        const std::size_t upperCount = std::min(upperMovable.size(), kExchangeCap);
        const std::size_t lowerCount = std::min(lowerMovable.size(), kExchangeCap);
        SpiderState upperWithout;
        upperWithout.placements.reserve(upper.placements.size() + 1);
        PositionMemo onUpperWithout(remember);  // per upper copy
        std::vector<PositionMemo> onLowerWithout(lowerCount, PositionMemo(remember));  // per lower copy
        SearchesWithoutOneByMold upperLessOne(upper.placements);
        SearchesWithoutOneByMold lowerLessOne(lower.placements);
        for (std::size_t a = 0; a < upperCount; ++a) {
            if (IsDeadlinePassed(nullptr))
                return false;
            const Movable& u = upperMovable[a];
            if (IsLeftOut(u.entry))
                continue;
            upperWithout = upper;
            RemovePlacement(upperWithout, u.index, u.entry);
            onUpperWithout.Clear();
            for (std::size_t b = 0; b < lowerCount; ++b) {
                const Movable& l = lowerMovable[b];
                if (IsLeftOut(l.entry))
                    continue;
                const double exchangeFloor = floor.Floor(&u.entry, &l.entry);
                if (remember && CannotBeAccepted(exchangeFloor, bestScore))
                    continue;
                trialUpper = upperWithout;
                trialLower = lower;
                RemovePlacement(trialLower, l.index, l.entry);
                PlacementCandidate lOnUpper;
                if (!onUpperWithout.FindWith(lOnUpper, l.entry, [&](PlacementCandidate& position) {
                        return upperLessOne.For(l.entry).Find(position, u.index, trialUpper.placements);
                    }))
                    continue;
                PlacementCandidate uOnLower;
                if (!onLowerWithout[b].FindWith(uOnLower, u.entry, [&](PlacementCandidate& position) {
                        return lowerLessOne.For(u.entry).Find(position, l.index, trialLower.placements);
                    }))
                    continue;
                AddPlacement(trialUpper, l.entry, lOnUpper);
                AddPlacement(trialLower, u.entry, uOnLower);
                if (remember) {
                    const double withPlanar = exchangeFloor + PlanarTerm(trialUpper, trialLower, molds);
                    if (CannotBeAccepted(withPlanar, bestScore))
                        continue;
                    const auto trialCrowding = [&] {
                        return crowdingChange.Without(SpiderSide::Upper, u.index)
                               + CrowdingChange::Joining(trialUpper.placements)
                               + crowdingChange.Without(SpiderSide::Lower, l.index)
                               + CrowdingChange::Joining(trialLower.placements);
                    };
                    if (boundCrowding
                        && CannotBeAccepted(withPlanar + scoring::kCrowding * trialCrowding(), bestScore))
                        continue;
                }
                CountSearchWork(static_cast<std::int64_t>(upper.placements.size() + lower.placements.size()));
                const double s = BalanceScore(trialUpper, trialLower, molds, arm, spiderRadius);
                if (bestScore > s + kAcceptedGain) {
                    bestScore = s;
                    kind = ChangeKind::Exchange;
                    upperIndex = u.index;
                    lowerIndex = l.index;
                    upperEntry = u.entry;
                    lowerEntry = l.entry;
                    toUpperPosition = lOnUpper;
                    toLowerPosition = uOnLower;
                }
            }
        }
    }

    switch (kind) {
    case ChangeKind::None: return false;
    case ChangeKind::UpperToLower:
        RemovePlacement(upper, upperIndex, upperEntry);
        AddPlacement(lower, upperEntry, toLowerPosition);
        return true;
    case ChangeKind::LowerToUpper:
        RemovePlacement(lower, lowerIndex, lowerEntry);
        AddPlacement(upper, lowerEntry, toUpperPosition);
        return true;
    case ChangeKind::Exchange:
        RemovePlacement(upper, upperIndex, upperEntry);
        RemovePlacement(lower, lowerIndex, lowerEntry);
        AddPlacement(upper, lowerEntry, toUpperPosition);
        AddPlacement(lower, upperEntry, toLowerPosition);
        return true;
    }
    return false;
}
