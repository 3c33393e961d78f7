#include "solver/RebalanceNudge.h"

#include "model/SolverContext.h"
#include "model/StableSort.h"
#include "solver/MovedPlacement.h"
#include "solver/ScoringRules.h"
#include "solver/SolverGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

constexpr double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

constexpr double kAngleOffsets[] = {Radians(0.0),   Radians(3.0),  Radians(-3.0), Radians(5.0),
                                    Radians(-5.0),  Radians(7.5),  Radians(-7.5), Radians(10.0),
                                    Radians(-10.0), Radians(15.0), Radians(-15.0)};
// The widest offsets each way, at these two indices.
constexpr std::size_t kWidestOffset = 9;
static_assert(kAngleOffsets[kWidestOffset] == Radians(15.0)
              && kAngleOffsets[kWidestOffset + 1] == Radians(-15.0));
const double kCosWidestOffset = std::cos(Radians(15.0));
const Length kRadialShifts[] = {0,      25000,  50000,  80000,  120000,  180000,
                                240000, -25000, -50000, -80000, -120000, -180000};
constexpr Length kLeastShift = -180000;
constexpr Length kGreatestShift = 240000;

// The least gain over the start score for a move, and the band around the best score within
// which the merit decides.
constexpr double kNudgeGain = 0.2;

// The floor above which a trial's score can neither lower the start score by more than 0.2 nor
// come within 0.2 of the best score found so far: such a trial can never be chosen. A floor summed
// another way than the score lies within `slack` of what it bounds.
class ChoiceBar {
public:
    ChoiceBar(double baseScore, double slack)
        : slack_(slack), win_(baseScore - kNudgeGain + slack), chosen_(win_)
    {}

    void SetBest(double bestScore) { chosen_ = std::min(win_, bestScore + kNudgeGain + slack_); }
    bool Excludes(double floor) const { return floor > chosen_; }

private:
    double slack_;
    double win_;
    double chosen_;
};

// Scores the pair with one placement moved, without copying either state. Only the planar
// offset and the crowding can change under a move on the same spider, so the other metrics are
// taken from the starting metrics; the changed sums are redone in the order the full metrics
// use, so every score equals BalanceScore of copied states to the last bit.
class NudgeScorer {
public:
    NudgeScorer(const SpiderState& upper, const SpiderState& lower, std::span<const MoldRecord> molds,
                const BalanceMetrics& start, const SpiderCrowding& crowding)
        : upper_(upper),
          lower_(lower),
          start_(start),
          upperCrowding_(crowding.upper),
          lowerCrowding_(crowding.lower)
    {
        const std::size_t total = upper.placements.size() + lower.placements.size();
        weights_.reserve(total);
        for (const PlacedMold& p : upper.placements)
            weights_.push_back(PlacementMoldWeightKg(p, molds));
        for (const PlacedMold& p : lower.placements)
            weights_.push_back(PlacementMoldWeightKg(p, molds));
        for (const double w : weights_)
            totalWeight_ += w;
        for (std::size_t k = 0; k < upper.placements.size() + lower.placements.size(); ++k) {
            const PlacedMold& p = k < upper.placements.size() ? upper.placements[k]
                                                              : lower.placements[k - upper.placements.size()];
            sumX_ += (LengthToMillimetres(p.x)) * weights_[k];
            sumY_ += (LengthToMillimetres(p.y)) * weights_[k];
            farthestMm_ = std::max(
                {farthestMm_, std::fabs(LengthToMillimetres(p.x)), std::fabs(LengthToMillimetres(p.y))});
        }
    }

    // How far a score summed another way (the bounds below, or LowestScore plus the trial's pair
    // terms) can lie from Score for a trial that could be chosen, one scoring no higher than
    // baseScore. Each sum of m terms rounds by at most m ulps of its magnitude; the crowding sums
    // have at most a term per pair and per copy, the centre of weight a product per copy, so
    // sixteen ulps per term of the longest sum cover both ways with room. A score in the billions
    // (tonnes apart) on spiders of 300 copies keeps a margin under 1, not hundreds.
    double RoundingSlack(double baseScore, Length spiderRadius) const
    {
        const auto pairs = [](std::size_t n) {
            return static_cast<double>(n) * static_cast<double>(n + 1) / 2.0;
        };
        const double terms = std::max(pairs(upper_.placements.size()), pairs(lower_.placements.size()))
                             + static_cast<double>(weights_.size()) + 64.0;
        const double magnitude = std::fabs(baseScore) + scoring::kCrowding * (upperCrowding_ + lowerCrowding_)
                                 + scoring::kPlanarOffset * (farthestMm_ + LengthToMillimetres(spiderRadius))
                                 + 1.0;
        return 16.0 * std::numeric_limits<double>::epsilon() * terms * magnitude;
    }

    // Prepares the pair terms of one spider, kept in its memory while no copy of it moves.
    void BeginSpider(SpiderSide side, NudgeMemory::Spider& memory)
    {
        side_ = side;
        const std::vector<PlacedMold>& list = List();
        const std::size_t n = list.size();
        if (!memory.termsKnown) {
            memory.terms.assign(n * n, 0.0);
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = a + 1; b < n; ++b)
                    memory.terms[a * n + b] = CrowdingTerm(list[a], list[b]);
            memory.termsKnown = true;
        }
        terms_ = memory.terms;
        newTerms_.assign(n, 0.0);
        summed_.assign(n, 0);
        stamp_ = 0;
        // The spider's non-zero pair terms in pair order: most pairs stand beyond each other's reach.
        nonZero_.clear();
        for (std::size_t a = 0; a < n; ++a) {
            for (std::size_t b = a + 1; b < n; ++b) {
                if (terms_[a * n + b] != 0.0)
                    nonZero_.push_back({a * n + b, terms_[a * n + b]});
            }
        }
    }

    // Starts on the moved placement. The pair terms without it are listed only when a trial of it
    // is first scored: most copies are passed over before.
    void BeginPlacement(std::size_t moved)
    {
        moved_ = moved;
        restListed_ = false;
    }

    // Prepares LowestScore for the moved placement: every figure but its own crowding terms and
    // its own share of the centre of weight. The crowding without the moved copy is taken as the
    // spider's sum less the moved copy's terms; that differs from the listed sum only by rounding,
    // which the bound's margin covers.
    void BeginBound()
    {
        const std::size_t n = List().size();
        double movedTerms = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j != moved_)
                movedTerms += moved_ < j ? terms_[moved_ * n + j] : terms_[j * n + moved_];
        }
        const double spiderCrowding = side_ == SpiderSide::Upper ? upperCrowding_ : lowerCrowding_;
        const double crowdingRest = std::max(spiderCrowding - movedTerms, 0.0);
        const double crowding =
            side_ == SpiderSide::Upper ? crowdingRest + lowerCrowding_ : upperCrowding_ + crowdingRest;
        fixedPart_ = scoring::PositionFreeScore(start_.countDifference, start_.weightDifferenceKg,
                                                start_.balanceWeightKg, crowding, start_.axialOffset);
        const std::size_t k = GlobalIndex();
        movedWeight_ = weights_[k];
        const PlacedMold& p = List()[moved_];
        restX_ = sumX_ - (LengthToMillimetres(p.x)) * movedWeight_;
        restY_ = sumY_ - (LengthToMillimetres(p.y)) * movedWeight_;
        // Where the moved weight would balance the rest: the same for every ray and trial.
        centroid_ = scoring::MovedCentroid(restX_, restY_, movedWeight_, totalWeight_);
    }

    // A score the trial cannot go below: its crowding terms taken as 0, the rest as in Score but
    // summed in another order (so the caller keeps a margin).
    double LowestScore(const PlacedMold& trial) const
    {
        double planar = 0.0;
        if (totalWeight_ > scoring::kLeastCountedWeightKg) {
            const double x = (restX_ + (LengthToMillimetres(trial.x)) * movedWeight_) / totalWeight_;
            const double y = (restY_ + (LengthToMillimetres(trial.y)) * movedWeight_) / totalWeight_;
            planar = std::sqrt(x * x + y * y);
        }
        return fixedPart_ + scoring::kPlanarOffset * planar;
    }

    // LowestScore over every trial along the ray (cosAngle, sinAngle) between dLow and dHigh
    // micrometres: the moved weight at the point of that segment nearest to where it would
    // balance the rest, less a micrometre for the rounding of trial positions.
    double LowestScoreOnRay(double cosAngle, double sinAngle, Length dLow, Length dHigh) const
    {
        return fixedPart_
               + scoring::kPlanarOffset
                     * centroid_.LeastOffsetOnRay(cosAngle, sinAngle, LengthToMillimetres(dLow),
                                                  LengthToMillimetres(dHigh));
    }

    // The same over the rays of a fan narrower than a half turn, up to dHigh micrometres: the
    // fan's middle ray and its two edge rays given by cosine and sine. The balance point within
    // the fan's angles lies no nearer than its distance beyond dHigh; outside them, no nearer than
    // the nearer edge. A millionth of a millimetre covers the rounding of the rays' own bounds.
    using Direction = std::array<double, 2>;
    double LowestScoreInFan(const Direction& middle, const Direction& edgeA, const Direction& edgeB,
                            double cosHalfAngle, Length dHigh) const
    {
        return LowestScoreBy([&](double qx, double qy) {
            const double length = std::sqrt(qx * qx + qy * qy);
            // Counted as within the angles on the safe side: the nearer bound of the two.
            if (qx * middle[0] + qy * middle[1] >= length * (cosHalfAngle - 1e-9))
                return std::max(length - LengthToMillimetres(dHigh), 0.0) - 1e-6;
            const auto edge = [&](const Direction& direction) {
                const double t =
                    std::clamp(qx * direction[0] + qy * direction[1], 0.0, LengthToMillimetres(dHigh));
                const double ex = qx - t * direction[0];
                const double ey = qy - t * direction[1];
                return std::sqrt(ex * ex + ey * ey);
            };
            return std::min(edge(edgeA), edge(edgeB)) - 1e-6;
        });
    }

    // The same over every trial within limit micrometres of the centre: the point of that disc
    // nearest to where the moved weight would balance the rest.
    double LowestScoreWithin(Length limit) const
    {
        return LowestScoreBy(
            [&](double qx, double qy) { return std::sqrt(qx * qx + qy * qy) - LengthToMillimetres(limit); });
    }

    // The distances along the ray (cosAngle, sinAngle), in micrometres, outside which every
    // trial's LowestScore exceeds bar by more than the slack ChoiceBar keeps for it:
    // trials outside need no exact bound. The window's ends round by the square of the balance
    // point's distance, far out where a light copy balances heavy ones, so its own margin is a
    // millionth of the bar, and never below twice that slack. Rounding of trial positions (under a
    // micrometre) is covered by a hundredth of a millimetre; empty when lo > hi.
    std::pair<double, double> RayWindow(double cosAngle, double sinAngle, double bar, double barSlack) const
    {
        constexpr double kAll = std::numeric_limits<double>::infinity();
        if (!(totalWeight_ > scoring::kLeastCountedWeightKg) || movedWeight_ == 0.0)
            return {-kAll, kAll};
        const double slack = std::max(1e-6 * (1.0 + 2.0 * std::fabs(bar) + 0.2), 2.0 * barSlack);
        const double reach = std::max((bar + slack - fixedPart_) * totalWeight_
                                          / (scoring::kPlanarOffset * std::fabs(movedWeight_)),
                                      0.0)
                             + 0.01;
        const double qx = centroid_.BalanceX();
        const double qy = centroid_.BalanceY();
        const double along = qx * cosAngle + qy * sinAngle;
        const double ex = qx - along * cosAngle;
        const double ey = qy - along * sinAngle;
        const double half2 = reach * reach - (ex * ex + ey * ey);
        if (!(half2 >= 0.0))
            return {kAll, -kAll};
        const double half = std::sqrt(half2);
        return {MillimetresToMicrometres(along - half), MillimetresToMicrometres(along + half)};
    }

    // The trial's own crowding terms, for Score. The terms are non-negative, so each sum found on
    // the way is a floor: false, the terms left unfinished, as soon as outOfReach(LowestScore(trial)
    // + 3.2 x that sum) says the trial cannot be chosen. Once all are summed, that figure is the
    // trial's score summed another way, in `near`. With cells of the list, the copies next to the
    // trial, which hold its largest terms, are summed first: most trials are ruled out by a few.
    // Where every copy within the trial's crowding reach lies within `rings` cells of it in
    // crowdingCells, the copies beyond are not visited: their terms are exactly 0.
    template <class OutOfReach>
    bool PairTerms(const PlacedMold& trial, OutOfReach outOfReach, double& near, const CellIndex* cells,
                   const CellIndex* crowdingCells, Length rings)
    {
        const std::vector<PlacedMold>& list = List();
        const std::size_t n = list.size();
        const double lowest = LowestScore(trial);
        double sum = 0.0;
        const auto add = [&](std::size_t j) {
            const double term = moved_ < j ? CrowdingTerm(trial, list[j]) : CrowdingTerm(list[j], trial);
            newTerms_[j] = term;
            if (term == 0.0)
                return true;
            sum += term;
            return !outOfReach(lowest + scoring::kCrowding * sum);
        };
        bool nearFirst = false;
        onlySummed_ = false;
        if (cells) {
            NextStamp();
            bool open = true;
            const auto visit = [&](std::size_t j) {
                if (open && j != moved_ && summed_[j] != stamp_) {
                    summed_[j] = stamp_;
                    open = add(j);
                }
            };
            nearFirst = cells->ForEachNear(trial.x, trial.y, visit);
            if (!open)
                return false;
            onlySummed_ = nearFirst && crowdingCells && rings > 0
                          && crowdingCells->ForEachInRings(trial.x, trial.y, 0, rings, visit);
            if (!open)
                return false;
        }
        if (!onlySummed_) {
            for (std::size_t j = 0; j < n; ++j) {
                if (j == moved_ || (nearFirst && summed_[j] == stamp_))
                    continue;
                if (!add(j))
                    return false;
            }
        }
        near = lowest + scoring::kCrowding * sum;
        return true;
    }

    // The exact score of the trial whose terms PairTerms worked out last.
    double Score(const PlacedMold& trial)
    {
        const std::vector<PlacedMold>& list = List();
        const std::size_t n = list.size();
        ListRest();

        // Sum in the pair order of the full routine; zero terms leave a sum of non-negative
        // terms unchanged, so they are skipped.
        double crowdingHere = 0.0;
        std::size_t r = 0;
        auto addMovedPair = [&](std::size_t key, std::size_t other) {
            while (r < rest_.size() && rest_[r].key < key)
                crowdingHere += rest_[r++].term;
            if (NewTerm(other) != 0.0)
                crowdingHere += NewTerm(other);
        };
        for (std::size_t a = 0; a < moved_; ++a)
            addMovedPair(a * n + moved_, a);
        for (std::size_t b = moved_ + 1; b < n; ++b)
            addMovedPair(moved_ * n + b, b);
        while (r < rest_.size())
            crowdingHere += rest_[r++].term;

        BalanceMetrics m = start_;
        m.crowding =
            side_ == SpiderSide::Upper ? crowdingHere + lowerCrowding_ : upperCrowding_ + crowdingHere;

        if (totalWeight_ > scoring::kLeastCountedWeightKg) {
            double sx = 0.0;
            double sy = 0.0;
            std::size_t k = 0;
            auto accumulate = [&](const std::vector<PlacedMold>& placements, SpiderSide side) {
                for (std::size_t i = 0; i < placements.size(); ++i, ++k) {
                    const PlacedMold& p = (side == side_ && i == moved_) ? trial : placements[i];
                    sx += (LengthToMillimetres(p.x)) * weights_[k];
                    sy += (LengthToMillimetres(p.y)) * weights_[k];
                }
            };
            accumulate(upper_.placements, SpiderSide::Upper);
            accumulate(lower_.placements, SpiderSide::Lower);
            m.centerOfGravityX = sx / totalWeight_;
            m.centerOfGravityY = sy / totalWeight_;
            m.planarOffset =
                std::sqrt(m.centerOfGravityX * m.centerOfGravityX + m.centerOfGravityY * m.centerOfGravityY);
            m.centerOfGravity3dOffset =
                std::sqrt(m.planarOffset * m.planarOffset + m.axialOffset * m.axialOffset);
        }
        return BalanceScoreOfMetrics(m);
    }

private:
    // The bound with the moved copy placed distanceToBalance(qx, qy) millimetres from the point
    // (qx, qy) where its weight would balance the rest.
    template <class Distance>
    double LowestScoreBy(Distance distanceToBalance) const
    {
        return fixedPart_ + scoring::kPlanarOffset * centroid_.LeastOffset(distanceToBalance);
    }

    struct Term {
        std::size_t key;
        double term;
    };

    // The trial's term with copy j: 0 for a copy PairTerms did not visit, beyond the trial's reach.
    double NewTerm(std::size_t j) const { return onlySummed_ && summed_[j] != stamp_ ? 0.0 : newTerms_[j]; }

    void NextStamp()
    {
        if (++stamp_ == 0) {
            std::fill(summed_.begin(), summed_.end(), 0);
            stamp_ = 1;
        }
    }

    // The non-zero pair terms that do not involve the moved placement, in pair order.
    void ListRest()
    {
        if (restListed_)
            return;
        restListed_ = true;
        const std::size_t n = List().size();
        rest_.clear();
        for (const Term& t : nonZero_) {
            if (t.key / n != moved_ && t.key % n != moved_)
                rest_.push_back(t);
        }
    }

    const std::vector<PlacedMold>& List() const
    {
        return side_ == SpiderSide::Upper ? upper_.placements : lower_.placements;
    }

    std::size_t GlobalIndex() const
    {
        return side_ == SpiderSide::Upper ? moved_ : upper_.placements.size() + moved_;
    }

    const SpiderState& upper_;
    const SpiderState& lower_;
    BalanceMetrics start_;
    std::vector<double> weights_;
    double totalWeight_ = 0.0;
    double sumX_ = 0.0;
    double sumY_ = 0.0;
    double farthestMm_ = 0.0;
    double fixedPart_ = 0.0;
    double movedWeight_ = 0.0;
    double restX_ = 0.0;
    double restY_ = 0.0;
    scoring::MovedCentroid centroid_;
    double upperCrowding_;
    double lowerCrowding_;
    SpiderSide side_ = SpiderSide::Upper;
    std::size_t moved_ = 0;
    std::span<const double> terms_;
    std::vector<double> newTerms_;
    // The copies whose term with the trial is summed already carry the trial's stamp.
    std::vector<std::uint32_t> summed_;
    std::uint32_t stamp_ = 0;
    bool onlySummed_ = false;  // only the copies carrying the stamp were visited
    std::vector<Term> nonZero_;
    std::vector<Term> rest_;
    bool restListed_ = false;
};

// The three base directions around the target direction are the same for every copy of the pair,
// so the largest distance along each of their 33 offset directions is worked out once per
// footprint and radius limit and shared by all copies of that footprint.
class SharedDirections {
public:
    static constexpr std::size_t kCount = 3 * std::size(kAngleOffsets);

    explicit SharedDirections(double thetaStar)
    {
        const double bases[3] = {thetaStar, thetaStar + kPi / 2.0, thetaStar - kPi / 2.0};
        for (std::size_t b = 0; b < 3; ++b) {
            for (std::size_t k = 0; k < std::size(kAngleOffsets); ++k) {
                const std::size_t direction = b * std::size(kAngleOffsets) + k;
                angles_[direction] = bases[b] + kAngleOffsets[k];
                cos_[direction] = std::cos(angles_[direction]);
                sin_[direction] = std::sin(angles_[direction]);
            }
        }
    }

    double Cos(std::size_t direction) const { return cos_[direction]; }
    double Sin(std::size_t direction) const { return sin_[direction]; }

    Length MaxDistance(std::size_t direction, const PlacedMold& shape, Length limit)
    {
        // Found by key: a pair of hundreds of kinds has as many footprints.
        const auto [at, added] =
            footprints_.try_emplace(FootprintKey{shape.width, shape.depth, shape.round, limit});
        if (added)
            at->second.fill(-1);
        Length& d = at->second[direction];
        if (d < 0)
            d = MaxRadialDistanceAlong(cos_[direction], sin_[direction], shape.width, shape.depth, limit,
                                       shape.round);
        return d;
    }

private:
    struct FootprintKey {
        Length width;
        Length depth;
        bool round;
        Length limit;
        auto operator<=>(const FootprintKey&) const = default;
    };
    std::array<double, kCount> angles_{};
    std::array<double, kCount> cos_{};
    std::array<double, kCount> sin_{};
    std::map<FootprintKey, std::array<Length, kCount>> footprints_;
};

struct BestMove {
    double score = 0.0;
    double merit = 0.0;
    SpiderSide side = SpiderSide::Upper;
    std::int32_t index = -1;
    PlacedMold placement;
};

// Brings the spider's memory up to the list: a copy that moved since the last call gets the next
// version, so trial outcomes found before it moved are known to be stale.
void NoteMovedCopies(NudgeMemory::Spider& memory, const std::vector<PlacedMold>& list)
{
    if (memory.seen.size() != list.size()) {
        memory = NudgeMemory::Spider{};
        memory.rays.resize(list.size());
        memory.seen = list;
        memory.movedAt.assign(list.size(), 0);
        return;
    }
    bool anyMoved = false;
    for (std::size_t j = 0; j < list.size(); ++j) {
        if (memory.seen[j] == list[j])
            continue;
        if (!anyMoved) {
            anyMoved = true;
            ++memory.version;
            memory.crowdingKnown = false;
            memory.termsKnown = false;
        }
        memory.seen[j] = list[j];
        memory.movedAt[j] = memory.version;
        memory.lastMove = memory.version;
    }
}

// The spider's crowding sum, worked out once while no copy of it moves.
double CrowdingOf(NudgeMemory::Spider& memory, const std::vector<PlacedMold>& list)
{
    if (!memory.crowdingKnown) {
        memory.crowding = CrowdingSum(list);
        memory.crowdingKnown = true;
    }
    return memory.crowding;
}

void Remember(NudgeMemory::Rays& own, std::size_t slot, std::int32_t outcome, std::int32_t version)
{
    own.outcome[slot] = outcome;
    own.foundAt[slot] = version;
}

// What the memory says of one trial along a copy's own rays: blocked while its blocking copy has
// not moved since; valid while no copy has moved since.
enum class KnownOutcome { Unknown, Valid, Blocked };

KnownOutcome RecalledOutcome(const NudgeMemory::Spider& memory, const NudgeMemory::Rays& own,
                             std::size_t slot)
{
    const std::int32_t outcome = own.outcome[slot];
    if (outcome >= 0 && memory.movedAt[static_cast<std::size_t>(outcome)] <= own.foundAt[slot])
        return KnownOutcome::Blocked;
    if (outcome == NudgeMemory::kValid && memory.lastMove <= own.foundAt[slot])
        return KnownOutcome::Valid;
    return KnownOutcome::Unknown;
}

// The unpinned copies of a spider, those pulling hardest on the balance first: heavy copies near
// the centre and copies on the side the centre of weight leans to.
std::vector<std::int32_t> NudgeOrder(const std::vector<PlacedMold>& list, std::int32_t first,
                                     std::span<const MoldRecord> molds, double cgX, double cgY)
{
    std::vector<std::int32_t> order;
    std::vector<double> keys(list.size(), 0.0);
    for (std::size_t i = static_cast<std::size_t>(first); i < list.size(); ++i) {
        const PlacedMold& p = list[i];
        const double w = PlacementMoldWeightKg(p, molds);
        const double r = CentreDistanceMm(p);
        // cgX x p.x / 1000 in that order, as the key is defined.
        const double towardCentre =
            (ScaledLengthToMillimetres(cgX, p.x) + ScaledLengthToMillimetres(cgY, p.y)) * w;
        keys[i] = 900.0 * w / (r + 80.0) + std::max(0.0, towardCentre);
        order.push_back(static_cast<std::int32_t>(i));
    }
    StableMergeSort(order, [&keys](std::int32_t a, std::int32_t b) {
        return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
    });
    return order;
}

// What the nudges of both spiders share: the pair's figures before any move and the best move.
struct NudgePair {
    std::span<const MoldRecord> molds;
    const ArmModel& arm;
    Length spiderRadius;
    double cgX;
    double cgY;
    double baseScore;
    double slack;  // how far a score summed another way lies from the exact one
    NudgeScorer& scorer;
    SharedDirections& shared;
    BestMove& best;
    ChoiceBar& choice;
};

// The trials of one spider's copies along their rays. Unless the search counts its work, each
// shortcut passes over trials that cannot be chosen before they are tested or scored.
class SpiderNudgeSearch {
public:
    SpiderNudgeSearch(SpiderSide side, const SpiderState& state, NudgePair& pair, NudgeMemory::Spider& memory)
        : side_(side),
          state_(state),
          list_(state.placements),
          pair_(pair),
          memory_(memory),
          counting_(CurrentSolverContext().stats != nullptr),
          clearanceTwice_(2 * CurrentClearanceUm())
    {
        // The list stays as it is while its copies are tried; a long one is tested cell by cell.
        if (list_.size() >= kCellsFrom) {
            cells_ = movedTest_.NearCells(list_);
            // Cells a third of the longest crowding reach and the largest footprint wide: a trial's
            // terms lie within the 7 x 7 around it.
            if (cells_.Usable()) {
                extent_ = LargestExtent(list_);
                Length reach = 0;
                for (const PlacedMold& p : list_)
                    reach = std::max(reach, CrowdingReachOf(p));
                crowdingCells_ = CellIndex(list_, (reach + extent_ + 2) / 3);
            }
        }
    }

    void Run()
    {
        const std::int32_t first = std::max<std::int32_t>(state_.pinnedCount, 0);
        if (static_cast<std::size_t>(first) >= list_.size())
            return;
        const std::vector<std::int32_t> order = NudgeOrder(list_, first, pair_.molds, pair_.cgX, pair_.cgY);
        pair_.scorer.BeginSpider(side_, memory_);
        for (const std::int32_t i : order)
            SearchCopy(i);
    }

private:
    static constexpr std::size_t kOffsets = std::size(kAngleOffsets);
    static constexpr std::size_t kBases = 4;  // three shared around the target, the copy's own
    static constexpr std::size_t kOwnBase = 3;

    // What the trials of one copy carry from one to the next.
    struct Copy {
        std::int32_t index = 0;
        PlacedMold placed;
        Length limit = 0;
        double centreDistance = 0.0;
        Length centreDistanceUm = 0;
        PlacedMold orientations[2];
        int orientationCount = 1;
        NudgeMemory::Rays* own = nullptr;
        // Its nearest neighbour only matters once a trial gains enough to be weighed.
        double nearest = -1.0;
        std::int32_t conflictHint = -1;
        // How many rings of crowding cells around a trial hold every copy within its crowding
        // reach; 0 when the list is swept instead.
        Length crowdingRings = 0;
        // The sure test against the blocking copy, for the orientation it was made for.
        SureConflictTest sureTest;
        std::int32_t sureTestHint = -1;
        int sureTestShape = -1;
    };

    // One ray of a base for one orientation of the footprint.
    struct Ray {
        std::size_t direction = 0;
        double cosAlpha = 0.0;
        double sinAlpha = 0.0;
        int shape = 0;
        Length maxD = 0;
        Length start = 0;  // where the radial shifts start from
        std::pair<double, double> window{0.0, 0.0};
        bool recalled = false;  // trials along the copy's own rays stay where they are from call to call
    };

    // The bound floor() says what it floors cannot be chosen; never asked while the work is counted.
    template <class Floor>
    bool OutOfReach(Floor floor) const
    {
        return !counting_ && pair_.choice.Excludes(floor());
    }

    void SearchCopy(std::int32_t i)
    {
        Copy copy;
        copy.index = i;
        copy.placed = list_[static_cast<std::size_t>(i)];
        copy.limit = RadiusLimitOfPlacement(copy.placed, pair_.molds, pair_.arm, pair_.spiderRadius);
        if (copy.limit <= 0)
            return;
        pair_.scorer.BeginPlacement(static_cast<std::size_t>(i));
        if (CannotComeNearBalance(copy))
            return;
        copy.centreDistance = CentreDistanceMm(copy.placed);
        copy.centreDistanceUm = RoundMillimetres(copy.centreDistance, OutOfRange::Zero);
        ListOrientations(copy);
        copy.crowdingRings = CrowdingRings(copy.placed);
        copy.own = &OwnRays(copy);
        for (std::size_t b = 0; b < kBases; ++b)
            SearchBase(copy, b);
    }

    // Boxes within the reach on an axis have centres within the reach and the largest extent (both
    // half-sides summed), so less than that many cells apart.
    Length CrowdingRings(const PlacedMold& placed) const
    {
        if (!crowdingCells_.Usable())
            return 0;
        const Length cell = crowdingCells_.Cell();
        return (CrowdingReachOf(placed) + extent_ + cell - 1) / cell;
    }

    // A copy that cannot come near the balance point anywhere within its limit is passed over.
    bool CannotComeNearBalance(const Copy& copy)
    {
        if (counting_)
            return false;
        pair_.scorer.BeginBound();
        return pair_.choice.Excludes(pair_.scorer.LowestScoreWithin(copy.limit));
    }

    // A round footprint keeps its diameter: it is never turned.
    static void ListOrientations(Copy& copy)
    {
        const PlacedMold& p = copy.placed;
        copy.orientations[0] = p;
        copy.orientations[1] = p;
        if (p.width != p.depth && !p.round) {
            std::swap(copy.orientations[1].width, copy.orientations[1].depth);
            copy.orientations[1].rotated = !p.rotated;
            copy.orientationCount = 2;
        }
    }

    // The rays around the copy's own angle: the same as last call unless the copy moved.
    NudgeMemory::Rays& OwnRays(const Copy& copy)
    {
        NudgeMemory::Rays& own = memory_.rays[static_cast<std::size_t>(copy.index)];
        if (own.known && own.placement == copy.placed && own.limit == copy.limit)
            return own;
        own.known = true;
        own.placement = copy.placed;
        own.limit = copy.limit;
        own.outcome.fill(NudgeMemory::kUnknown);
        const double phi = PolarAngle(copy.placed.x, copy.placed.y);
        for (std::size_t k = 0; k < kOffsets; ++k) {
            const double alpha = phi + kAngleOffsets[k];
            own.cosSin[2 * k] = std::cos(alpha);
            own.cosSin[2 * k + 1] = std::sin(alpha);
        }
        own.distances.fill(NudgeMemory::kNotYet);
        return own;
    }

    NudgeScorer::Direction RayDirection(const Copy& copy, std::size_t b, std::size_t k) const
    {
        if (b < kOwnBase)
            return {pair_.shared.Cos(b * kOffsets + k), pair_.shared.Sin(b * kOffsets + k)};
        return {copy.own->cosSin[2 * k], copy.own->cosSin[2 * k + 1]};
    }

    void SearchBase(Copy& copy, std::size_t b)
    {
        // A base whose whole fan of rays cannot come near the balance point needs no ray bound.
        if (OutOfReach([&] {
                return pair_.scorer.LowestScoreInFan(
                    RayDirection(copy, b, 0), RayDirection(copy, b, kWidestOffset),
                    RayDirection(copy, b, kWidestOffset + 1), kCosWidestOffset, copy.limit);
            }))
            return;
        for (std::size_t k = 0; k < kOffsets; ++k) {
            Ray ray;
            ray.direction = b * kOffsets + k;
            const NudgeScorer::Direction direction = RayDirection(copy, b, k);
            ray.cosAlpha = direction[0];
            ray.sinAlpha = direction[1];
            // A ray none of whose points up to the radius limit can be chosen needs no reach.
            if (OutOfReach(
                    [&] { return pair_.scorer.LowestScoreOnRay(ray.cosAlpha, ray.sinAlpha, 0, copy.limit); }))
                continue;
            ray.recalled = b == kOwnBase && !counting_;
            for (int o = 0; o < copy.orientationCount; ++o) {
                ray.shape = o;
                ray.maxD = RayReach(copy, b, k, o, ray);
                ray.start = std::min(ray.maxD, copy.centreDistanceUm);
                if (SegmentOutOfReach(ray))
                    continue;
                SearchRay(copy, ray, (2 * k + static_cast<std::size_t>(o)) * std::size(kRadialShifts));
            }
        }
    }

    // How far the footprint reaches along the ray within the copy's radius limit.
    Length RayReach(Copy& copy, std::size_t b, std::size_t k, int o, const Ray& ray)
    {
        const PlacedMold& shape = copy.orientations[o];
        if (b < kOwnBase)
            return pair_.shared.MaxDistance(ray.direction, shape, copy.limit);
        // Worked out when a ray first passes its bound; kept while the copy stays.
        Length& distance = copy.own->distances[2 * k + static_cast<std::size_t>(o)];
        if (distance == NudgeMemory::kNotYet)
            distance = MaxRadialDistanceAlong(ray.cosAlpha, ray.sinAlpha, shape.width, shape.depth,
                                              copy.limit, shape.round);
        return distance;
    }

    // A ray whose shifted trials cannot be chosen is passed over; otherwise the distances outside
    // which no trial along it can be are noted in its window.
    bool SegmentOutOfReach(Ray& ray) const
    {
        if (counting_)
            return false;
        const double floor = pair_.scorer.LowestScoreOnRay(
            ray.cosAlpha, ray.sinAlpha, std::clamp<Length>(ray.start + kLeastShift, 0, ray.maxD),
            std::clamp<Length>(ray.start + kGreatestShift, 0, ray.maxD));
        if (pair_.choice.Excludes(floor))
            return true;
        ray.window = pair_.scorer.RayWindow(
            ray.cosAlpha, ray.sinAlpha, std::min(pair_.baseScore - kNudgeGain, pair_.best.score + kNudgeGain),
            pair_.slack);
        return false;
    }

    void SearchRay(Copy& copy, const Ray& ray, std::size_t slot)
    {
        Length previousD = -1;
        for (const Length shift : kRadialShifts) {
            const std::size_t trial = slot++;
            const Length d = std::clamp<Length>(ray.start + shift, 0, ray.maxD);
            // A clamped shift repeats the trial just made, which can win no more than it did; it
            // is only made again when the search counts its tests.
            if (d == previousD && !counting_)
                continue;
            previousD = d;
            const double dUm = static_cast<double>(d);
            if (!counting_ && (dUm < ray.window.first || dUm > ray.window.second))
                continue;
            TryTrial(copy, ray, d, trial);
        }
    }

    void TryTrial(Copy& copy, const Ray& ray, Length d, std::size_t slot)
    {
        const KnownOutcome known =
            ray.recalled ? RecalledOutcome(memory_, *copy.own, slot) : KnownOutcome::Unknown;
        if (known == KnownOutcome::Blocked)
            return;
        if (known == KnownOutcome::Unknown && SurelyBlockedByLastConflict(copy, ray, d, slot))
            return;
        const PlacedMold t = PlacementAt(copy.orientations[ray.shape], ray.cosAlpha, ray.sinAlpha, d);
        const PlacedMold& p = copy.placed;
        if (t.x == p.x && t.y == p.y && t.width == p.width && t.depth == p.depth && t.rotated == p.rotated)
            return;
        // A trial whose score cannot fall more than 0.2 below the start, nor near the best so far,
        // cannot win; unless counted, it is neither tested nor scored.
        if (OutOfReach([&] { return pair_.scorer.LowestScore(t); }))
            return;
        if (known != KnownOutcome::Valid && !IsValidTrial(copy, ray, t, d, slot))
            return;
        // Its own crowding terms may already put it out of reach.
        double near = 0.0;
        if (!pair_.scorer.PairTerms(
                t, [&](double floor) { return OutOfReach([floor] { return floor; }); }, near,
                cells_.Usable() ? &cells_ : nullptr, &crowdingCells_, copy.crowdingRings))
            return;
        Weigh(copy, t, near);
    }

    // A trial surely blocked by the copy that blocked the last one is invalid before its position
    // and bound are worked out.
    bool SurelyBlockedByLastConflict(Copy& copy, const Ray& ray, Length d, std::size_t slot)
    {
        if (counting_ || copy.conflictHint < 0 || copy.conflictHint == copy.index)
            return false;
        if (copy.sureTestHint != copy.conflictHint || copy.sureTestShape != ray.shape) {
            copy.sureTestHint = copy.conflictHint;
            copy.sureTestShape = ray.shape;
            copy.sureTest = SureConflictTest(list_[static_cast<std::size_t>(copy.conflictHint)],
                                             copy.orientations[ray.shape], clearanceTwice_);
        }
        const double dUm = static_cast<double>(d);
        if (!copy.sureTest.At(ray.cosAlpha * dUm, ray.sinAlpha * dUm))
            return false;
        if (ray.recalled)
            Remember(*copy.own, slot, copy.conflictHint, memory_.version);
        return true;
    }

    bool IsValidTrial(Copy& copy, const Ray& ray, const PlacedMold& t, Length d, std::size_t slot)
    {
        const bool valid = movedTest_.Valid(t, list_, copy.limit, copy.index, &copy.conflictHint, d > 0,
                                            cells_.Usable() ? &cells_ : nullptr);
        // Away from the centre the radius is never what fails a trial along its ray, so an
        // invalid one is blocked by the copy the hint names.
        if (ray.recalled && (valid || d > 0))
            Remember(*copy.own, slot, valid ? NudgeMemory::kValid : copy.conflictHint, memory_.version);
        return valid;
    }

    // A trial that gains enough is kept when it beats the best clearly, or comes close to it with a
    // better merit (roomier, nearer the centre, a shorter move, not turned). The exact score sums
    // every pair term of the spider, so it is worked out only for a trial that its score summed
    // another way (`near`, within the slack) cannot rule out.
    void Weigh(Copy& copy, const PlacedMold& t, double near)
    {
        // A search that counts its work scores every trial in full first, as it always did.
        double s = counting_ ? pair_.scorer.Score(t) : 0.0;
        const double low = counting_ ? s : near - pair_.slack;
        if (!(pair_.baseScore - low > kNudgeGain))
            return;
        const PlacedMold& p = copy.placed;
        if (copy.nearest < 0.0)
            copy.nearest =
                NearestNeighbourDistance(list_, copy.index, p, cells_.Usable() ? &cells_ : nullptr);
        const double nnTrial =
            NearestNeighbourDistance(list_, copy.index, t, cells_.Usable() ? &cells_ : nullptr);
        const double dx = LengthToMillimetres(t.x - p.x);
        const double dy = LengthToMillimetres(t.y - p.y);
        const double moved = std::sqrt(dx * dx + dy * dy);
        const double turnCost = t.rotated != p.rotated ? 2.0 : 0.0;
        const auto meritOf = [&](double gain) {
            return 12.0 * gain + 0.08 * (nnTrial - copy.nearest)
                   - 0.06 * std::max(CentreDistanceMm(t) - copy.centreDistance, 0.0) - 0.01 * moved
                   - turnCost;
        };
        BestMove& best = pair_.best;
        // Each step of the merit rises with the gain, so the largest gain the margin allows bounds it.
        if (!counting_) {
            if (!(low + kNudgeGain < best.score)
                && (low - best.score > kNudgeGain || !(meritOf(pair_.baseScore - low) > best.merit + 0.1)))
                return;
            s = pair_.scorer.Score(t);
        }
        const double gain = pair_.baseScore - s;
        if (!(gain > kNudgeGain))
            return;
        const double merit = meritOf(gain);
        if (s + kNudgeGain < best.score
            || (std::fabs(s - best.score) <= kNudgeGain && merit > best.merit + 0.1)) {
            best.score = s;
            pair_.choice.SetBest(s);
            best.merit = merit;
            best.side = side_;
            best.index = copy.index;
            best.placement = t;
        }
    }

    SpiderSide side_;
    const SpiderState& state_;
    const std::vector<PlacedMold>& list_;
    NudgePair& pair_;
    NudgeMemory::Spider& memory_;
    bool counting_;
    MovedPlacementTest movedTest_;
    Length clearanceTwice_;
    CellIndex cells_;
    CellIndex crowdingCells_;
    Length extent_ = 0;
};

}  // namespace

bool RebalanceNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius, NudgeMemory& memory)
{
    NoteMovedCopies(memory.upper, upper.placements);
    NoteMovedCopies(memory.lower, lower.placements);
    const SpiderCrowding crowding{CrowdingOf(memory.upper, upper.placements),
                                  CrowdingOf(memory.lower, lower.placements)};
    const BalanceMetrics start = ComputeBalanceMetrics(upper, lower, molds, arm, spiderRadius, crowding);
    if (start.planarOffset <= 2.0 && start.crowding <= 6.0)
        return false;

    const double baseScore = BalanceScoreOfMetrics(start);
    const double cgX = start.centerOfGravityX;
    const double cgY = start.centerOfGravityY;
    const double thetaStar =
        PolarAngle(RoundMillimetres(-cgX, OutOfRange::Zero), RoundMillimetres(-cgY, OutOfRange::Zero));

    BestMove best;
    best.score = baseScore;
    NudgeScorer scorer(upper, lower, molds, start, crowding);
    const double slack = scorer.RoundingSlack(baseScore, spiderRadius);
    ChoiceBar choice(baseScore, slack);
    SharedDirections shared(thetaStar);
    NudgePair pair{molds, arm, spiderRadius, cgX, cgY, baseScore, slack, scorer, shared, best, choice};
    SpiderNudgeSearch(SpiderSide::Upper, upper, pair, memory.upper).Run();
    SpiderNudgeSearch(SpiderSide::Lower, lower, pair, memory.lower).Run();

    if (best.index < 0)
        return false;
    SpiderState& target = best.side == SpiderSide::Upper ? upper : lower;
    target.placements[static_cast<std::size_t>(best.index)] = best.placement;
    return true;
}

bool RebalanceNudge(SpiderState& upper, SpiderState& lower, std::span<const MoldRecord> molds,
                    const ArmModel& arm, Length spiderRadius)
{
    NudgeMemory memory;
    return RebalanceNudge(upper, lower, molds, arm, spiderRadius, memory);
}
