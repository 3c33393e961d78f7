#pragma once
// The geometry the passes share: candidate positions tested against the envelope, the rim and
// the placed copies, and how candidates are scored.

#include "model/Length.h"
#include "model/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

struct LayoutResult;

// One proposed position of one copy on one spider.
struct PlacementCandidate {
    Length x = 0;
    Length y = 0;
    Length width = 0;  // extent along x; diameter when round
    Length depth = 0;  // extent along y
    bool rotated = false;
    double score = 0.0;
    bool round = false;

    bool operator==(const PlacementCandidate&) const = default;
};

// Skipped index that skips nothing.
inline constexpr std::int32_t kNoSkippedIndex = -1;

// The placement moved to distance d from the centre along the direction (cosAngle, sinAngle).
inline PlacedMold PlacementAt(const PlacedMold& p, double cosAngle, double sinAngle, Length distance)
{
    PlacedMold t = p;
    const double d = static_cast<double>(distance);
    t.x = RoundMicrometres(cosAngle * d, OutOfRange::Zero);
    t.y = RoundMicrometres(sinAngle * d, OutOfRange::Zero);
    return t;
}

// Per-mold quantities.
double RadiusRequirementMm(Length length, Length width, bool round);
double MoldWeightKg(const MoldRecord& mold);  // as stored; 0 when not finite or past kMaxMoldWeightKg
Length EnvelopeRadiusUm(const ArmModel& arm, Length spiderRadius);
Length CentreDeadHeightUm(const ArmModel& arm);
// Fills the arm's own figures every result carries (spider and envelope radius, dead height,
// riser) and gives back the spider radius.
Length SetResultArmFigures(LayoutResult& result, const ArmModel& arm);
double HeightReachMm(const MoldRecord& mold, const ArmModel& arm, Length spiderRadius);
// Largest distance from the spider centre any point of the footprint may have; -1 when none.
Length MoldRadiusLimitUm(const MoldRecord& mold, const ArmModel& arm, Length spiderRadius);
Length RadiusLimitOfPlacement(const PlacedMold& placement, std::span<const MoldRecord> molds,
                              const ArmModel& arm, Length defaultRadius);
// False for a load or weight that is not finite.
bool FitsArmLoad(const ArmModel& arm, double currentLoadKg, double addedWeightKg);

// FootprintFitsRadius against one radius, its square worked out once: for loops over many
// footprints. Containment allows 1e-6 mm² on the squared radius; a negative radius admits nothing.
class RadiusFit {
public:
    explicit RadiusFit(Length radius)
        : admitsNothing_(radius < 0),
          radiusSquared_((LengthToMillimetres(radius)) * (LengthToMillimetres(radius)) + 1e-6)
    {}

    bool Fits(Length xUm, Length yUm, Length width, Length depth, bool round) const
    {
        if (admitsNothing_)
            return false;
        const double x = LengthToMillimetres(xUm);
        const double y = LengthToMillimetres(yUm);
        double reach2 = 0.0;
        if (round) {
            const double reach = LengthToMillimetres(width) / 2.0 + std::sqrt(x * x + y * y);
            reach2 = reach * reach;
        } else {
            const double fx = LengthToMillimetres(width) / 2.0 + std::fabs(x);
            const double fy = LengthToMillimetres(depth) / 2.0 + std::fabs(y);
            reach2 = fx * fx + fy * fy;
        }
        return reach2 <= radiusSquared_;
    }

private:
    bool admitsNothing_;
    double radiusSquared_;
};

// Footprint tests; the clearance and the counters come from the thread's solver context.
bool FootprintFitsRadius(Length x, Length y, Length width, Length depth, Length radius,
                         bool round);  // false for radius < 0
bool FootprintsConflict(const PlacedMold& a, const PlacedMold& b);
bool FootprintsConflict(const PlacedMold& a, const PlacementCandidate& b);
// Candidate form: counts a quick check, skips nothing.
bool IsCandidateValid(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                      Length radiusLimit);
// Placement form: counts a candidate test, skips the entry at skippedIndex (-1 skips nothing).
bool IsCandidateValid(const PlacedMold& placement, std::span<const PlacedMold> placements, Length radiusLimit,
                      std::int32_t skippedIndex);
bool IsConflictFree(const PlacementCandidate& candidate, std::span<const PlacedMold> placements);
double HalfExtentWithClearanceMm(Length size);
Length MaxRadialDistance(double angle, Length width, Length depth, Length radius, bool round);
// MaxRadialDistance along the direction whose cosine and sine are given (of the same angle),
// found from the footprint's geometry and confirmed in whole micrometres with the same fit test:
// the fit only grows tighter outwards along a ray, so the answer is the same.
Length MaxRadialDistanceAlong(double cosAngle, double sinAngle, Length width, Length depth, Length radius,
                              bool round);

// FootprintsConflict of p and the trial footprint when their centres are less than a micrometre
// beyond the clearance apart on each axis (dx, dy: absolute centre distances); the tail of
// FootprintsConflictQuick.
bool FootprintsConflictNear(const PlacedMold& p, Length x, Length y, Length width, Length depth, bool round,
                            Length clearanceTwice, Length dx, Length dy);

// FootprintsConflict(p, trial) at the running clearance, given as clearanceTwice = 2 x
// CurrentClearanceUm(). Pairs more than a micrometre from the clearance either way are settled in
// whole (doubled) micrometres; only the pairs in between go to the exact test. Counts nothing.
template <class Position>
inline bool FootprintsConflictQuick(const PlacedMold& p, const Position& trial, Length clearanceTwice)
{
    const Length dx = p.x > trial.x ? p.x - trial.x : trial.x - p.x;
    const Length reachX = trial.width + p.width + clearanceTwice;
    if (2 * dx >= reachX + 2)
        return false;
    const Length dy = p.y > trial.y ? p.y - trial.y : trial.y - p.y;
    const Length reachY =
        (trial.round ? trial.width : trial.depth) + (p.round ? p.width : p.depth) + clearanceTwice;
    if (2 * dy >= reachY + 2)
        return false;
    // Two boxes overlapping well inside the clearance on both axes: the first answer of the near test.
    if (!trial.round && !p.round && 2 * dx <= reachX - 2 && 2 * dy <= reachY - 2)
        return true;
    return FootprintsConflictNear(p, trial.x, trial.y, trial.width, trial.depth, trial.round, clearanceTwice,
                                  dx, dy);
}

// True only when FootprintsConflictQuick(p, trial, clearanceTwice) is sure to be true for a trial
// of shape's footprint whose centre is (fx, fy) micrometres rounded to whole micrometres, as
// PlacementAt rounds it: rounding moves the centre by at most half a micrometre on each axis, and
// the margins cover that and the rounding of these sums. False tells nothing. The sizes of one
// pair are worked out once, for callers that test many centres against the same copy.
class SureConflictTest {
public:
    SureConflictTest() = default;
    SureConflictTest(const PlacedMold& p, const PlacedMold& shape, Length clearanceTwice)
        : px_(static_cast<double>(p.x)), py_(static_cast<double>(p.y)), boxes_(!shape.round && !p.round)
    {
        constexpr double kMargin = 0.01;
        if (boxes_) {
            limitX_ = static_cast<double>(shape.width + p.width + clearanceTwice - 2) - kMargin;
            limitY_ = static_cast<double>(shape.depth + p.depth + clearanceTwice - 2) - kMargin;
            if (!WithinNumbers(limitX_, limitY_))
                limitX_ = limitY_ = -1.0;
            return;
        }
        Length reach = shape.width + p.width + clearanceTwice;
        if (!(shape.round && p.round)) {
            const PlacedMold& box = shape.round ? p : shape;
            boxWidth_ = static_cast<double>(box.width);
            boxDepth_ = static_cast<double>(box.depth);
            reach = (shape.round ? shape.width : p.width) + clearanceTwice;
        }
        const double within = static_cast<double>(reach - 2) - kMargin;
        withinSquared_ = within > 0.0 ? within * within : -1.0;
        if (!WithinNumbers(boxWidth_ + std::max(within, 0.0), boxDepth_ + std::max(within, 0.0)))
            withinSquared_ = -1.0;
    }

    // Centres farther than 1e12 micrometres out on an axis are never sure (nor is not a number);
    // the test admits nothing so far out, which the constructor settles once for the pair.
    bool At(double fx, double fy) const
    {
        // At least twice the centre distance on each axis after rounding.
        const double ax = 2.0 * std::fabs(fx - px_) + 1.0;
        const double ay = 2.0 * std::fabs(fy - py_) + 1.0;
        if (boxes_)
            return ax <= limitX_ && ay <= limitY_;
        // Two circles keep no box: ax - 0 is ax, never below 1.
        const double ex = std::max(ax - boxWidth_, 0.0);
        const double ey = std::max(ay - boxDepth_, 0.0);
        return ex * ex + ey * ey <= withinSquared_;
    }

private:
    // True when every centre whose doubled axis distances from p (plus one) stay within spanX and
    // spanY lies under 1e12 micrometres out on each axis.
    bool WithinNumbers(double spanX, double spanY) const
    {
        return std::fabs(px_) + (spanX + 1.0) / 2.0 < 1e12 && std::fabs(py_) + (spanY + 1.0) / 2.0 < 1e12;
    }

    double px_ = 0.0;
    double py_ = 0.0;
    bool boxes_ = true;
    double limitX_ = -1.0;
    double limitY_ = -1.0;
    double boxWidth_ = 0.0;
    double boxDepth_ = 0.0;
    double withinSquared_ = -1.0;
};

inline bool SurelyConflictsAt(const PlacedMold& p, const PlacedMold& shape, double fx, double fy,
                              Length clearanceTwice)
{
    return SureConflictTest(p, shape, clearanceTwice).At(fx, fy);
}

// Spatial measures.
double PolarAngle(Length x, Length y);
double CentreDistanceMm(const PlacedMold& placement);
double PlacementMoldWeightKg(const PlacedMold& placement, std::span<const MoldRecord> molds);
double WeightedCentroid(std::span<const PlacedMold> placements, std::span<const MoldRecord> molds, double& cx,
                        double& cy);
// The crowding term of one pair (never negative) and the sum of the terms of every pair, in
// list order.
double CrowdingTerm(const PlacedMold& a, const PlacedMold& b);
// A distance in micrometres such that p's crowding term with any copy is exactly 0 when their
// boxes lie that far apart on an axis (ApartOnAnAxis).
Length CrowdingReachOf(const PlacedMold& p);
double CrowdingSum(std::span<const PlacedMold> placements);

// The steps the calling thread's placement searches took: the copies they visited, in cells or in a
// sweep, and the positions they tried. What a search visits depends on what it reads alone, so its
// steps count alike on any thread; they track its time far closer than the copies it searched.
inline thread_local std::int64_t t_placementSteps = 0;
inline void CountPlacementSteps(std::int64_t steps)
{
    t_placementSteps += steps;
}

// From this many copies a list is sorted into cells (CellIndex) and searched cell by cell: below it
// a sweep of the list costs less than sorting it. Every search of a list, the crowding sums and
// the swap pass's bound of a trial's crowding go by this one count.
inline constexpr std::size_t kCellsFrom = 64;

// The copies of a list sorted into square cells, so that the copies whose centres lie less than a
// cell from a point on each axis are listed without a sweep of the whole list. Not usable when
// the list's cells would be too many or its figures near overflow: callers then sweep.
class CellIndex {
public:
    CellIndex() = default;
    CellIndex(std::span<const PlacedMold> placements, Length cell);

    bool Usable() const { return usable_; }
    Length Cell() const { return cell_; }

    // The least squared centre distance in square millimetres from (x, y) to a copy other than
    // skipped, found ring by ring outwards; the same to the last bit as a sweep of the list. False
    // when the index is not usable or the point lies too far out; any is false for no other copy.
    bool NearestSquaredMm(std::span<const PlacedMold> placements, std::size_t skipped, Length x, Length y,
                          bool& any, double& best) const;

    // Calls visit(index) for every copy in the cells around (x, y), and perhaps a few more; false,
    // visiting nothing, when the index is not usable or the point lies too far out.
    template <class Visit>
    bool ForEachNear(Length x, Length y, Visit visit) const
    {
        return VisitRings(x, y, 0, 1, [&](std::size_t j) {
            visit(j);
            return false;
        });
    }

    // The same, in the same order, until visit(index) returns true. The steps counted are those
    // of the whole visit.
    template <class Visit>
    bool ForEachNearUntil(Length x, Length y, Visit visit) const
    {
        return VisitRings(x, y, 0, 1, visit);
    }

    // Calls visit(index) for every copy in the cells fromRing to toRing cells around (x, y) on
    // the farther axis, ring 0 being the point's own cell; false, visiting nothing, as ForEachNear.
    // A copy whose centre lies less than k cells from the point on both axes is in rings 0 to k.
    template <class Visit>
    bool ForEachInRings(Length x, Length y, Length fromRing, Length toRing, Visit visit) const
    {
        return VisitRings(x, y, fromRing, toRing, [&](std::size_t j) {
            visit(j);
            return false;
        });
    }

private:
    static constexpr Length kFar = 1'000'000'000'000'000;  // 1e12 mm: no cell arithmetic near overflow

    Length FloorDiv(Length v) const { return v >= 0 ? v / cell_ : -((-v + cell_ - 1) / cell_); }

    // The cells of rings fromRing to toRing row by row, each cell's copies in list order, until
    // visit(index) returns true; the steps counted are every copy of those cells and one.
    template <class Visit>
    bool VisitRings(Length x, Length y, Length fromRing, Length toRing, Visit visit) const
    {
        if (!usable_ || x > kFar || x < -kFar || y > kFar || y < -kFar)
            return false;
        const Length cx = FloorDiv(x) - minX_;
        const Length cy = FloorDiv(y) - minY_;
        std::int64_t visited = 1;
        bool stopped = false;
        for (Length row = std::max<Length>(cy - toRing, 0); row <= std::min(cy + toRing, rows_ - 1); ++row) {
            const bool innerRow = (row > cy ? row - cy : cy - row) < fromRing;
            for (Length column = std::max<Length>(cx - toRing, 0);
                 column <= std::min(cx + toRing, columns_ - 1); ++column) {
                if (innerRow && (column > cx ? column - cx : cx - column) < fromRing) {
                    column = cx + fromRing - 1;  // past the inner rings
                    continue;
                }
                const auto c = static_cast<std::size_t>(row * columns_ + column);
                visited += start_[c + 1] - start_[c];
                for (std::uint32_t k = start_[c]; !stopped && k < start_[c + 1]; ++k)
                    stopped = visit(static_cast<std::size_t>(bucketed_[k]));
            }
        }
        CountPlacementSteps(visited);
        return true;
    }

    bool usable_ = false;
    Length cell_ = 1;
    Length minX_ = 0;
    Length minY_ = 0;
    Length columns_ = 0;
    Length rows_ = 0;
    std::vector<std::uint32_t> start_;  // per cell, where its copies begin in bucketed_
    std::vector<std::uint32_t> bucketed_;  // copy indices by cell, each cell in list order
};

// The larger side of the list's largest footprint (a round one's diameter).
Length LargestExtent(std::span<const PlacedMold> placements);
// The largest crowding target (mm): footprints farther apart than this add no crowding.
inline constexpr double kCrowdingReachMm = 140.0;
// The reach in whole micrometres with one to spare, so a test in integers never leaves out a pair
// within it.
inline constexpr Length kCrowdingReachUm =
    static_cast<Length>(MillimetresToMicrometres(kCrowdingReachMm)) + 1;
static_assert(kCrowdingReachUm == 140001);

// True when the footprints' bounding boxes are at least reach micrometres apart on one axis (exact
// integer test): the free distance between the footprints is then at least that.
inline bool ApartOnAnAxis(const PlacedMold& a, const PlacedMold& b, Length reach)
{
    const Length reachTwice = 2 * reach;  // doubled to stay in whole micrometres
    const Length adepth = a.round ? a.width : a.depth;
    const Length bdepth = b.round ? b.width : b.depth;
    const Length dx = a.x > b.x ? a.x - b.x : b.x - a.x;
    const Length dy = a.y > b.y ? a.y - b.y : b.y - a.y;
    return 2 * dx - (a.width + b.width) >= reachTwice || 2 * dy - (adepth + bdepth) >= reachTwice;
}

// True when the footprints are the crowding reach apart on one axis. The free distance between
// them is then above the largest crowding target, so the pair's crowding term is exactly 0 and
// need not be computed.
inline bool BeyondCrowdingReach(const PlacedMold& a, const PlacedMold& b)
{
    return ApartOnAnAxis(a, b, kCrowdingReachUm);
}
// With cells (of the same list, but for the skipped copy), only the rings of cells near the
// position are measured; the distance is the same as the sweep's.
double NearestNeighbourDistance(std::span<const PlacedMold> placements, const PlacementCandidate& position,
                                const CellIndex* cells = nullptr);
double NearestNeighbourDistance(std::span<const PlacedMold> placements, std::int32_t skippedIndex,
                                const PlacedMold& position, const CellIndex* cells = nullptr);
// r + 0.45 x nearest centre distance - 160 x AngleGap to the target angle.
double SpreadScore(std::span<const PlacedMold> placements, std::int32_t skippedIndex,
                   const PlacedMold& placement, double targetAngle, const CellIndex* cells = nullptr);
// How far angle lies from targetAngle around the circle, in radians (0..pi).
double AngleGap(double angle, double targetAngle);
