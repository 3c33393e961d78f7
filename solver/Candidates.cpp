#include "solver/Candidates.h"

#include "model/SolverContext.h"
#include "solver/OrderingVariants.h"
#include "solver/SearchMemo.h"
#include "solver/WorkerPool.h"

#include <algorithm>
#include <limits>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <tuple>
#include <utility>
#include <cmath>
#include <vector>

namespace {

// The step count (t_placementSteps) past which the running search walks no further column of its
// grid, and whether it stopped short of the end: a single grid search on hundreds of crowded copies
// can take hundreds of millions of steps, so the attempt's step budget is checked inside it too.
thread_local std::int64_t t_gridStepsEnd = std::numeric_limits<std::int64_t>::max();
thread_local bool t_gridCut = false;

std::atomic<std::int32_t> g_shareEveryLongLoop{0};  // ShareEveryLongLoopScope

// 0°, ±30°, ±45°, ±60°, ±90°, ±120°, ±135°, ±150°, 180°, as the doubles nearest to the exact angles.
constexpr std::array<double, 16> kDirections = {
    0.0,
    0.52359877559829887307710723054658,
    -0.52359877559829887307710723054658,
    0.78539816339744830961566084581988,
    -0.78539816339744830961566084581988,
    1.0471975511965977461542144610932,
    -1.0471975511965977461542144610932,
    1.5707963267948966192313216916398,
    -1.5707963267948966192313216916398,
    2.0943951023931954923084289221863,
    -2.0943951023931954923084289221863,
    2.3561944901923449288469825374596,
    -2.3561944901923449288469825374596,
    2.6179938779914943653855361527329,
    -2.6179938779914943653855361527329,
    3.1415926535897932384626433832795,
};

constexpr std::array<double, 3> kRingFactors = {0.78, 0.58, 0.38};

// Cosine and sine of each direction, worked out once.
struct DirectionTable {
    std::array<double, kDirections.size()> cos{};
    std::array<double, kDirections.size()> sin{};
};

const DirectionTable kDirectionCosSin = [] {
    DirectionTable table;
    for (std::size_t i = 0; i < kDirections.size(); ++i) {
        table.cos[i] = std::cos(kDirections[i]);
        table.sin[i] = std::sin(kDirections[i]);
    }
    return table;
}();

void Append(CandidateSearchContext& context, Length x, Length y, Length width, Length depth, bool rotated)
{
    PlacementCandidate candidate;
    candidate.x = x;
    candidate.y = y;
    candidate.width = width;
    candidate.depth = depth;
    candidate.rotated = rotated;
    candidate.score = 0.0;
    candidate.round = false;
    context.candidates->push_back(candidate);
}

Length BesideDx(const CandidateSearchContext& context, const PlacedMold& p, Length a)
{
    return (a + p.width + 1) / 2 + context.clearance;
}

Length BesideDy(const CandidateSearchContext& context, const PlacedMold& p, Length b)
{
    return (b + p.depth + 1) / 2 + context.clearance;
}

bool SameCandidatePosition(const PlacementCandidate& a, const PlacementCandidate& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.depth == b.depth && a.rotated == b.rotated;
}

using RimTable = std::array<double, kDirections.size()>;

// The largest distance along each direction at which the footprint stays inside the limit. The
// table depends on the footprint and the limit only, and a solve asks for the same few again and
// again, so the thread keeps the latest ones.
RimTable RimDistances(const CandidateSearchContext& context, Length a, Length b)
{
    struct Known {
        Length a;
        Length b;
        Length limit;
        bool round;
        RimTable g;
    };
    constexpr std::size_t kKept = 32;
    thread_local std::vector<Known> known;
    thread_local std::size_t next = 0;
    for (const Known& k : known) {
        if (k.a == a && k.b == b && k.limit == context.radiusLimit && k.round == context.pendingRound)
            return k.g;
    }
    RimTable g{};
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        g[i] = static_cast<double>(MaxRadialDistanceAlong(kDirectionCosSin.cos[i], kDirectionCosSin.sin[i], a,
                                                          b, context.radiusLimit, context.pendingRound));
    const Known entry{a, b, context.radiusLimit, context.pendingRound, g};
    if (known.size() < kKept) {
        known.push_back(entry);
    } else {
        known[next] = entry;
        next = (next + 1) % kKept;
    }
    return g;
}

void AppendRim(CandidateSearchContext& context, const RimTable& g, Length a, Length b, bool rotated)
{
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        Append(context, RoundMicrometres(kDirectionCosSin.cos[i] * g[i], OutOfRange::Zero),
               RoundMicrometres(kDirectionCosSin.sin[i] * g[i], OutOfRange::Zero), a, b, rotated);
}

void AppendRings(CandidateSearchContext& context, const RimTable& g, Length a, Length b, bool rotated)
{
    for (std::size_t i = 0; i < kDirections.size(); ++i) {
        for (double k : kRingFactors) {
            const double rk = static_cast<double>(RoundMicrometres(g[i] * k, OutOfRange::Zero));
            Append(context, RoundMicrometres(kDirectionCosSin.cos[i] * rk, OutOfRange::Zero),
                   RoundMicrometres(kDirectionCosSin.sin[i] * rk, OutOfRange::Zero), a, b, rotated);
        }
    }
}

// The best candidate offered: the highest score, on a tie the first in CompareCandidates order.
// Duplicates score alike, so the order of the offers never matters.
class BestCandidate {
public:
    void Offer(const PlacementCandidate& candidate)
    {
        if (!found_ || candidate.score > best_.score
            || (candidate.score == best_.score && CompareCandidates(candidate, best_))) {
            best_ = candidate;
            found_ = true;
        }
    }
    bool Found() const { return found_; }
    const PlacementCandidate& Best() const { return best_; }

private:
    PlacementCandidate best_;
    bool found_ = false;
};

// How the candidates of one search are scored.
struct Scoring {
    std::span<const PlacedMold> placements;
    Length radiusLimit = 0;
    CandidateScore type = CandidateScore::Spread;
    const CellIndex* near = nullptr;
};

// The squared centre distance as the nearest-neighbour search works it out.
double SquaredDistanceMm(double px, double py, const PlacedMold& p)
{
    const double dx = px - LengthToMillimetres(p.x);
    const double dy = py - LengthToMillimetres(p.y);
    return dx * dx + dy * dy;
}

// An upper bound on the candidate's score from the copies in the cells around it, worked out
// before the score itself: the nearest copy lies no farther than the nearest of them and the first
// copy, and their contact, summed in any order, is the candidate's within rounding. It does not
// read the search so far.
struct ScoreBound {
    bool bounds = false;  // false: the candidate must be scored
    double value = 0.0;
};

ScoreBound BoundBeforeScoring(const PlacementCandidate& candidate, const Scoring& scoring)
{
    const std::span<const PlacedMold> placements = scoring.placements;
    const double px = LengthToMillimetres(candidate.x);
    const double py = LengthToMillimetres(candidate.y);
    const ContactSides sides(candidate);
    double least = SquaredDistanceMm(px, py, placements.front());
    double contact = 0.0;
    const bool visited = scoring.near->ForEachNear(candidate.x, candidate.y, [&](std::size_t j) {
        least = std::min(least, SquaredDistanceMm(px, py, placements[j]));
        sides.Add(contact, placements[j]);
    });
    // A sum of a few non-negative terms differs from the same terms in another order by far
    // less than this share of itself.
    constexpr double kOrderSlack = 1e-9;
    const bool contactBound = visited && ContactWithinCells(candidate, *scoring.near);
    if (!contactBound && scoring.type != CandidateScore::Spread)
        return {};
    const ScoreBeforeNearest bound(candidate, scoring.radiusLimit, scoring.type,
                                   contact * (1.0 + kOrderSlack));
    return {true, bound.With(std::sqrt(least))};
}

// Whether a search with a best candidate works out the bound before the score.
bool BoundsFirst(const Scoring& scoring)
{
    return scoring.near && !scoring.placements.empty();
}

void ScoreAndOffer(BestCandidate& best, PlacementCandidate& candidate, const Scoring& scoring)
{
    const ScoreBeforeNearest score(candidate, scoring.placements, scoring.radiusLimit, scoring.type,
                                   scoring.near);
    candidate.score = score.With(NearestNeighbourDistance(scoring.placements, candidate, scoring.near));
    if (std::isfinite(candidate.score))
        best.Offer(candidate);
}

// Scores the candidate and offers it, unless its bound (BoundBeforeScoring) cannot reach the best
// score.
void OfferScored(BestCandidate& best, PlacementCandidate& candidate, const Scoring& scoring)
{
    CountPlacementSteps(1);
    if (best.Found() && BoundsFirst(scoring)) {
        const ScoreBound bound = BoundBeforeScoring(candidate, scoring);
        if (bound.bounds && bound.value < best.Best().score)
            return;
    }
    ScoreAndOffer(best, candidate, scoring);
}

// OfferScored with the bound worked out before, perhaps on another thread, in `boundSteps` steps:
// the same steps are counted and the same candidates scored.
void OfferScoredWithBound(BestCandidate& best, PlacementCandidate& candidate, const Scoring& scoring,
                          const ScoreBound& bound, std::int64_t boundSteps)
{
    CountPlacementSteps(1);
    if (best.Found() && BoundsFirst(scoring)) {
        CountPlacementSteps(boundSteps);
        if (bound.bounds && bound.value < best.Best().score)
            return;
    }
    ScoreAndOffer(best, candidate, scoring);
}

// One way round of the entry's footprint.
struct Orientation {
    Length a = 0;  // along x
    Length b = 0;  // along y
    bool rotated = false;
};

// A run [begin, end) of positions along a grid column.
struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Sorts the runs and joins those that overlap or meet.
void MergeRuns(std::vector<Run>& runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& l, const Run& r) { return l.begin < r.begin; });
    std::size_t kept = 0;
    for (const Run& run : runs) {
        if (kept > 0 && run.begin <= runs[kept - 1].end)
            runs[kept - 1].end = std::max(runs[kept - 1].end, run.end);
        else
            runs[kept++] = run;
    }
    runs.resize(kept);
}

// What a walk of the grid family reads besides the orientation.
struct GridWalk {
    const CandidateSearchContext& context;
    bool round = false;
    Length clearance = 0;  // the running one
    Length clearanceTwice = 0;
    const RadiusFit& fit;
    std::span<const std::size_t> byX;  // the placements' indices by their centre's x
    Length widest = 0;  // the widest placement along x
    Scoring scoring;
};

// Beyond this much more than the clearance between their grown footprints, on either axis, a copy
// touches a candidate nowhere (contact is counted within half a millimetre).
constexpr Length kTouchMargin = 2000;

// An upper bound on the score of every position of the segment from (x, yLow) to (x, yHigh) that no
// copy touches, their contact being nought: the centre distance lies between the segment's least
// and greatest, and the nearest copy lies no farther than the farther end from any one copy. A
// little slack covers the rounding of the scores themselves.
double UntouchedSegmentBound(const Scoring& scoring, const PlacementCandidate& shape, Length x, Length yLow,
                             Length yHigh, std::span<const std::size_t> copies)
{
    const double xm = LengthToMillimetres(x);
    const double y0 = LengthToMillimetres(yLow);
    const double y1 = LengthToMillimetres(yHigh);
    const double r0 = std::sqrt(xm * xm + y0 * y0);
    const double r1 = std::sqrt(xm * xm + y1 * y1);
    constexpr double kRelative = 1e-9;
    constexpr double kAbsolute = 1e-6;
    const double rLeast = ((y0 <= 0.0 && y1 >= 0.0) ? std::fabs(xm) : std::min(r0, r1)) * (1.0 - kRelative);
    const double rMost = std::max(r0, r1) * (1.0 + kRelative);
    const auto farther = [&](const PlacedMold& p) {
        return std::max(SquaredDistanceMm(xm, y0, p), SquaredDistanceMm(xm, y1, p));
    };
    double g2 = farther(scoring.placements.front());
    for (const std::size_t j : copies)
        g2 = std::min(g2, farther(scoring.placements[j]));
    const double g = std::sqrt(g2) * (1.0 + kRelative) + kAbsolute;
    switch (scoring.type) {
    case CandidateScore::Compact: return -rLeast + 0.08 * g + kAbsolute;
    case CandidateScore::Contact: {
        const double hw = LengthToMillimetres(shape.width) / 2.0;
        const double hd = LengthToMillimetres(shape.depth) / 2.0;
        const double rho = rMost + std::sqrt(hw * hw + hd * hd) * (1.0 + kRelative);
        const double rim =
            std::clamp(rho - LengthToMillimetres(scoring.radiusLimit) + 90.0 + kAbsolute, 0.0, 90.0);
        return 0.75 * rim + 0.18 * rMost + 0.05 * g + kAbsolute;
    }
    case CandidateScore::Spread: break;
    }
    return 0.9 * rMost + 0.6 * g + kAbsolute;
}

// One offer of a grid column, bounded before the walk reaches it: a position some copy may touch,
// scored on its own, or a segment of untouched positions [from, until), scored once the bound of the
// whole segment may still win. Neither bound reads the walk so far.
struct ColumnOffer {
    std::size_t from = 0;
    std::size_t until = 0;
    bool segment = false;
    ScoreBound bound;  // a segment's always bounds
    std::int64_t boundSteps = 0;  // of working out a position's bound
};

// One column of the grid walk: the copies near it, sorted into the runs of its positions that they
// surely block, may block and may touch, and which of those they may block they do block. None of
// it reads the walk so far, so any thread may work it out ahead of the column's turn (see
// PrepareColumn). Kept, so the walk reuses their capacity.
struct GridColumn {
    Length x = 0;
    bool fits = false;  // the column has positions inside the limit
    std::int64_t steps = 0;  // of working it out, counted when the column's turn comes
    std::size_t f0 = 0;  // [f0, f1): the column's positions inside the limit
    std::size_t f1 = 0;
    std::vector<Run> sure;  // positions a copy surely blocks
    std::vector<Run> boxes;  // positions a copy may block, to be tested pair by pair
    std::vector<std::size_t> columnCopies;  // the copies that may block, with their runs
    std::vector<Run> columnBoxes;
    std::vector<Run> touched;  // positions a copy may touch
    std::vector<std::size_t> touching;  // the copies that may touch a position of the column
    std::vector<std::uint8_t> blocked;  // by position from f0: 1 where a copy that may block it does
    std::vector<ColumnOffer> offers;  // what the column offers, in the order it offers it
};

// What one orientation's walk reads for every column: the grid's rows and the footprint tried.
struct GridShape {
    std::span<const Length> ys;
    PlacedMold shape;  // the footprint at the running orientation
    Length trialDepth = 0;  // its extent along y, a round one's its width
    Length touchDepth = 0;
    Length window = 0;  // beyond this distance along x no copy comes near a column
};

std::size_t RowAt(std::span<const Length> ys, std::span<const Length>::iterator it)
{
    return static_cast<std::size_t>(it - ys.begin());
}

// The column's run of positions inside the limit, around y = 0 (the fit only grows tighter
// outwards); false when it has none.
bool FindFitRun(GridColumn& column, const GridWalk& walk, const Orientation& o, std::span<const Length> ys)
{
    const auto fits = [&](Length y) { return walk.fit.Fits(column.x, y, o.a, o.b, walk.round); };
    const auto zero = std::lower_bound(ys.begin(), ys.end(), Length{0});
    column.f0 = RowAt(ys, std::partition_point(ys.begin(), zero, [&](Length y) { return !fits(y); }));
    column.f1 = RowAt(ys, std::partition_point(zero, ys.end(), fits));
    return column.f0 < column.f1;
}

// Sorts the copies near the column into its runs: those it may touch, those that may block it
// and, of them, the run each surely blocks (the sure test only grows weaker away from the copy
// along y). The runs come out sorted and joined.
void GatherColumnCopies(GridColumn& column, const GridWalk& walk, const GridShape& g)
{
    const std::span<const PlacedMold> placements = walk.context.placements;
    const std::span<const Length> ys = g.ys;
    const Length x = column.x;
    const Length c2 = walk.clearanceTwice;
    column.sure.clear();
    column.boxes.clear();
    column.columnCopies.clear();
    column.columnBoxes.clear();
    column.touched.clear();
    column.touching.clear();
    const auto rowsWithin = [&](Length low, Length high) {
        return Run{std::max(RowAt(ys, std::lower_bound(ys.begin(), ys.end(), low)), column.f0),
                   std::min(RowAt(ys, std::upper_bound(ys.begin(), ys.end(), high)), column.f1)};
    };
    const auto first = std::partition_point(walk.byX.begin(), walk.byX.end(),
                                            [&](std::size_t j) { return placements[j].x < x - g.window; });
    for (auto it = first; it != walk.byX.end() && placements[*it].x <= x + g.window; ++it) {
        CountPlacementSteps(1);
        const PlacedMold& p = placements[*it];
        const Length dx = p.x > x ? p.x - x : x - p.x;
        const Length extent = std::max(p.width, p.depth);
        if (2 * dx > g.shape.width + extent + c2 + kTouchMargin)
            continue;
        const Length touchReach = (g.touchDepth + extent + c2 + kTouchMargin + 1) / 2;
        const Run touch = rowsWithin(p.y - touchReach, p.y + touchReach);
        column.touching.push_back(*it);
        if (touch.begin < touch.end)
            column.touched.push_back(touch);
        if (2 * dx >= g.shape.width + p.width + c2 + 2)
            continue;  // FootprintsConflictQuick clears it on x
        // Nor can it block where it is this far away on y.
        const Length reach = (g.trialDepth + (p.round ? p.width : p.depth) + c2 + 1) / 2;
        const Run box = rowsWithin(p.y - reach, p.y + reach);
        if (box.begin >= box.end)
            continue;
        column.columnCopies.push_back(*it);
        column.columnBoxes.push_back(box);
        column.boxes.push_back(box);
        const SureConflictTest test(p, g.shape, c2);
        const double fx = static_cast<double>(x);
        const auto surely = [&](Length y) { return test.At(fx, static_cast<double>(y)); };
        const std::size_t mid =
            std::clamp(RowAt(ys, std::lower_bound(ys.begin(), ys.end(), p.y)), box.begin, box.end);
        const auto from = ys.begin();
        const std::size_t s0 = RowAt(ys, std::partition_point(from + static_cast<std::ptrdiff_t>(box.begin),
                                                              from + static_cast<std::ptrdiff_t>(mid),
                                                              [&](Length y) { return !surely(y); }));
        const std::size_t s1 =
            RowAt(ys, std::partition_point(from + static_cast<std::ptrdiff_t>(mid),
                                           from + static_cast<std::ptrdiff_t>(box.end), surely));
        if (s0 < s1)
            column.sure.push_back({s0, s1});
    }
    MergeRuns(column.sure);
    MergeRuns(column.boxes);
    MergeRuns(column.touched);
}

// Walks the column's positions in order past the runs a copy surely blocks: `sureRun()` as the walk
// reaches each of those runs, `stretch(count)` before each stretch of positions between them, and
// `position(i, mayBlock, touched)` for each position of a stretch.
template <class SureRun, class Stretch, class Position>
void WalkColumn(const GridColumn& column, SureRun sureRun, Stretch stretch, Position position)
{
    const std::vector<Run>& sure = column.sure;
    const std::vector<Run>& boxes = column.boxes;
    const std::vector<Run>& touched = column.touched;
    std::size_t s = 0;
    std::size_t b = 0;
    std::size_t t = 0;
    for (std::size_t i = column.f0; i < column.f1;) {
        while (s < sure.size() && sure[s].end <= i)
            ++s;
        if (s < sure.size() && sure[s].begin <= i) {
            sureRun();
            i = sure[s].end;
            continue;
        }
        const std::size_t stop = s < sure.size() ? std::min(column.f1, sure[s].begin) : column.f1;
        stretch(stop - i);
        for (; i < stop; ++i) {
            while (b < boxes.size() && boxes[b].end <= i)
                ++b;
            while (t < touched.size() && touched[t].end <= i)
                ++t;
            position(i, b < boxes.size() && boxes[b].begin <= i, t < touched.size() && touched[t].begin <= i);
        }
    }
}

// Tests each position a copy may block pair by pair with those copies.
void MarkBlocked(GridColumn& column, const GridWalk& walk, std::span<const Length> ys,
                 PlacementCandidate candidate)
{
    const std::span<const PlacedMold> placements = walk.context.placements;
    column.blocked.assign(column.f1 - column.f0, 0);
    WalkColumn(
        column, [] {}, [](std::size_t count) { CountPlacementSteps(static_cast<std::int64_t>(count)); },
        [&](std::size_t i, bool mayBlock, bool) {
            if (!mayBlock)
                return;
            candidate.y = ys[i];
            CountPlacementSteps(static_cast<std::int64_t>(column.columnCopies.size()));
            for (std::size_t k = 0; k < column.columnCopies.size(); ++k) {
                if (column.columnBoxes[k].begin <= i && i < column.columnBoxes[k].end
                    && FootprintsConflictQuick(placements[column.columnCopies[k]], candidate,
                                               walk.clearanceTwice)) {
                    column.blocked[i - column.f0] = 1;
                    return;
                }
            }
        });
}

// Lists what the column offers, in the order the walk offers it, with each bound worked out: a
// touched position as the walk reaches it, and the untouched ones in segments of at most 16, which a
// touched or blocked position, a surely blocked run or the column's end closes. A position's bound
// counts its steps only when the walk's turn takes it up (OfferScoredWithBound), so they are taken
// back here.
void ListColumnOffers(GridColumn& column, const GridWalk& walk, std::span<const Length> ys,
                      PlacementCandidate candidate)
{
    constexpr std::size_t kSegment = 16;
    const bool boundsFirst = BoundsFirst(walk.scoring);
    const bool segmentBounds = !walk.context.placements.empty();
    column.offers.clear();
    ColumnOffer pending;
    pending.segment = true;
    const auto closePending = [&] {
        if (pending.until == pending.from)
            return;
        if (segmentBounds)
            pending.bound = {true, UntouchedSegmentBound(walk.scoring, candidate, column.x, ys[pending.from],
                                                         ys[pending.until - 1], column.touching)};
        column.offers.push_back(pending);
        pending.from = pending.until;
    };
    WalkColumn(
        column, closePending, [](std::size_t) {},
        [&](std::size_t i, bool mayBlock, bool touched) {
            if (mayBlock && column.blocked[i - column.f0] != 0)
                return;
            if (touched) {
                ColumnOffer offer;
                offer.from = i;
                offer.until = i + 1;
                if (boundsFirst) {
                    candidate.y = ys[i];
                    const std::int64_t before = t_placementSteps;
                    offer.bound = BoundBeforeScoring(candidate, walk.scoring);
                    offer.boundSteps = t_placementSteps - before;
                    t_placementSteps = before;
                }
                column.offers.push_back(offer);
                return;
            }
            if (pending.until > pending.from
                && (pending.until != i || pending.until - pending.from == kSegment))
                closePending();
            if (pending.until == pending.from)
                pending.from = pending.until = i;
            ++pending.until;
        });
    closePending();
}

// While one lives, the calling thread works out a piece of a search that may be another thread's:
// at that search's clearance whatever its own (the exact pair test reads the running one), and
// with the steps it counts meanwhile taken back at the end, for the search's own thread to count.
// Both are put back also when the work throws, as a spare hand goes on with its own attempt.
class WorkForSearch {
public:
    explicit WorkForSearch(Length clearance)
        : context_(CurrentSolverContext()), ownClearance_(context_.clearanceUm), savedSteps_(t_placementSteps)
    {
        context_.clearanceUm = clearance;
    }
    ~WorkForSearch()
    {
        t_placementSteps = savedSteps_;
        context_.clearanceUm = ownClearance_;
    }
    WorkForSearch(const WorkForSearch&) = delete;
    WorkForSearch& operator=(const WorkForSearch&) = delete;

    // The steps counted since it began.
    std::int64_t Steps() const { return t_placementSteps - savedSteps_; }

private:
    SolverThreadContext& context_;
    Length ownClearance_;
    std::int64_t savedSteps_;
};

// Works out the column at x apart from the walk so far, on any thread (see WorkForSearch).
void PrepareColumn(GridColumn& column, const GridWalk& walk, const Orientation& o, const GridShape& g,
                   PlacementCandidate candidate, Length x)
{
    const WorkForSearch work(walk.clearance);
    column.x = x;
    column.fits = FindFitRun(column, walk, o, g.ys);
    if (column.fits) {
        GatherColumnCopies(column, walk, g);
        candidate.x = x;
        MarkBlocked(column, walk, g.ys, candidate);
        ListColumnOffers(column, walk, g.ys, candidate);
    }
    column.steps = work.Steps();
}

// Offers the column's positions that no copy blocks, as ListColumnOffers listed them: a segment's
// positions only once its bound may still win.
void OfferColumn(BestCandidate& best, const GridWalk& walk, const GridColumn& column,
                 std::span<const Length> ys, PlacementCandidate& candidate)
{
    for (const ColumnOffer& offer : column.offers) {
        if (!offer.segment) {
            candidate.y = ys[offer.from];
            OfferScoredWithBound(best, candidate, walk.scoring, offer.bound, offer.boundSteps);
            continue;
        }
        if (best.Found() && offer.bound.bounds && offer.bound.value < best.Best().score)
            continue;
        for (std::size_t j = offer.from; j < offer.until; ++j) {
            candidate.y = ys[j];
            OfferScored(best, candidate, walk.scoring);
        }
    }
}

// Takes the column's turn in the walk: counts the steps of working it out, then offers it.
void TakeColumn(BestCandidate& best, const GridWalk& walk, const GridColumn& column,
                std::span<const Length> ys, PlacementCandidate& candidate)
{
    CountPlacementSteps(column.steps);
    if (!column.fits)
        return;
    candidate.x = column.x;
    OfferColumn(best, walk, column, ys, candidate);
}

// Every so many loops worth sharing one runs alone, so the pace follows the loop as it grows.
constexpr std::uint32_t kSharePaceEvery = 64;

// How long this thread's loop of one kind (a candidate list, a grid walk) took per item when it last
// ran alone. Only decides whether a loop is shared with the spare hands, never what is chosen.
class LoopPace {
public:
    // Whether a loop of that many items is worth sharing with the hands now, it alone taking at
    // least `worth`.
    bool WorthSharing(std::size_t items, std::chrono::nanoseconds worth)
    {
        if (g_shareEveryLongLoop.load(std::memory_order_relaxed) > 0)
            return true;
        if (nsPerItem_ <= 0.0 || ++sinceAlone_ % kSharePaceEvery == 0)
            return false;
        return nsPerItem_ * static_cast<double>(items) >= static_cast<double>(worth.count());
    }
    void RanAlone(std::size_t items, std::chrono::nanoseconds took)
    {
        const double pace = static_cast<double>(took.count()) / static_cast<double>(items);
        nsPerItem_ = nsPerItem_ <= 0.0 ? pace : 0.75 * nsPerItem_ + 0.25 * pace;
    }

private:
    double nsPerItem_ = 0.0;
    std::uint32_t sinceAlone_ = 0;
};

thread_local LoopPace t_loopPace;  // candidate lists, per candidate
thread_local LoopPace t_walkPace;  // grid walks, per grid position

// The columns a thread takes to work out at once when the walk is shared: a column takes a few
// microseconds, so one at a time the threads would spend more on handing them over.
constexpr std::size_t kColumnPiece = 16;
// The pieces a shared walk works out ahead of its turn, at most (their columns are kept meanwhile).
constexpr std::size_t kPiecesAhead = 32;
// From this many columns a walk is shared with the spare hands when one waits, and only when it
// alone would take this long: waking the hands for a shorter one costs more than it saves.
constexpr std::size_t kShareColumnsFrom = 4 * kColumnPiece;
constexpr std::chrono::nanoseconds kShareWalkWorth = std::chrono::microseconds(300);

std::atomic<std::int64_t> g_gridWalksShared{0};

struct AheadPiece {
    std::array<GridColumn, kColumnPiece> columns;
    std::atomic<std::size_t> ready{std::numeric_limits<std::size_t>::max()};  // the piece it holds
    bool failed = false;  // a hand could not work it out (read once ready)
};

// What a column's turn reads of it (TakeColumn), copied into the slot the turn takes it from.
void HandOverColumn(const GridColumn& from, GridColumn& to)
{
    to.x = from.x;
    to.fits = from.fits;
    to.steps = from.steps;
    to.offers.assign(from.offers.begin(), from.offers.end());
}

// The walk over the columns at xs with pieces of them worked out ahead on the spare hands
// meanwhile: the calling thread takes each column's turn in order, as the walk alone would, so the
// columns it offers, the steps it counts and where it stops are the same on any thread count.
void TakeColumnsShared(BestCandidate& best, const GridWalk& walk, const Orientation& o, const GridShape& g,
                       std::span<const Length> xs, PlacementCandidate& candidate, SpareHands& hands)
{
    thread_local std::array<AheadPiece, kPiecesAhead> buffer;
    // The calling thread's pieces: a helper naming them would reach its own.
    std::array<AheadPiece, kPiecesAhead>& ahead = buffer;
    for (AheadPiece& piece : ahead)
        piece.ready.store(std::numeric_limits<std::size_t>::max(), std::memory_order_relaxed);
    const std::size_t pieces = (xs.size() + kColumnPiece - 1) / kColumnPiece;
    std::atomic<std::size_t> next{0};  // the first piece no thread has taken to work out
    std::atomic<std::size_t> passed{0};  // the pieces whose turn has passed: their room is free
    std::atomic<bool> over{false};
    const PlacementCandidate shape = candidate;
    // Each thread works a column out in a column of its own and hands over what the column's turn
    // reads: filled in the shared slots, the working vectors' lines went from core to core with
    // the slots, and a column took a tenth longer.
    const auto work = [&](AheadPiece& piece, std::size_t p) {
        thread_local GridColumn worked;
        const std::size_t from = p * kColumnPiece;
        for (std::size_t c = from; c < std::min(from + kColumnPiece, xs.size()); ++c) {
            PrepareColumn(worked, walk, o, g, shape, xs[c]);
            HandOverColumn(worked, piece.columns[c - from]);
        }
    };
    // A hand that runs out of memory leaves the piece to the calling thread, which then fails as
    // the walk alone would.
    const auto prepare = [&](std::size_t p) {
        AheadPiece& piece = ahead[p % kPiecesAhead];
        try {
            piece.failed = false;
            work(piece, p);
        } catch (...) {
            piece.failed = true;
        }
        piece.ready.store(p, std::memory_order_release);
        piece.ready.notify_all();
    };
    const std::function<void()> help = [&] {
        for (;;) {
            const std::size_t p = next.fetch_add(1);
            if (p >= pieces)
                return;
            for (;;) {  // until the piece has room
                const std::size_t seen = passed.load(std::memory_order_acquire);
                if (over.load())
                    return;
                if (p < seen + kPiecesAhead)
                    break;
                AwaitChange(passed, seen);
            }
            prepare(p);
        }
    };
    const std::function<void()> own = [&] {
        // Lets every hand go at the end, those waiting for room too, also when a column throws.
        struct LetGo {
            std::atomic<std::size_t>& next;
            std::atomic<std::size_t>& passed;
            std::atomic<bool>& over;
            std::size_t pieces;
            ~LetGo()
            {
                over.store(true);
                next.store(pieces);
                passed.store(pieces + kPiecesAhead, std::memory_order_release);
                passed.notify_all();
            }
        } letGo{next, passed, over, pieces};
        for (std::size_t p = 0; p < pieces; ++p) {
            AheadPiece& piece = ahead[p % kPiecesAhead];
            for (;;) {
                const std::size_t held = piece.ready.load(std::memory_order_acquire);
                if (held == p)
                    break;
                // Works out the next piece itself while it has room, else waits for this one.
                std::size_t v = next.load();
                if (v < p + kPiecesAhead && v < pieces && next.compare_exchange_strong(v, v + 1))
                    prepare(v);
                else if (v > p)
                    AwaitChange(piece.ready, held);
            }
            if (piece.failed)
                work(piece, p);
            const std::size_t from = p * kColumnPiece;
            bool cut = false;
            for (std::size_t c = from; c < std::min(from + kColumnPiece, xs.size()) && !cut; ++c) {
                cut = t_placementSteps >= t_gridStepsEnd;
                if (!cut)
                    TakeColumn(best, walk, piece.columns[c - from], g.ys, candidate);
            }
            if (cut) {
                t_gridCut = true;
                break;
            }
            passed.store(p + 1, std::memory_order_release);
            passed.notify_all();
        }
    };
    hands.Share(help, own, pieces);
}

// Offers every grid position of one orientation that a listed grid would have chosen among: those
// inside the limit and clear of every copy, scored alike. The grid is walked column by column: a
// column's positions inside the limit are one run around y = 0, a copy surely blocks one run of
// them and can block only a slightly longer one, and only the positions in between are tested
// pair by pair. A long walk shares the columns with the spare hands while one waits.
void OfferGridPositions(BestCandidate& best, const GridWalk& walk, const Orientation& o)
{
    thread_local std::vector<Length> xs;
    thread_local std::vector<Length> ys;
    thread_local GridColumn column;
    GridAxes(walk.context, o.a, o.b, xs, ys);
    GridShape g;
    g.ys = ys;
    g.shape.width = o.a;
    g.shape.depth = o.b;
    g.shape.round = walk.round;
    g.trialDepth = walk.round ? o.a : o.b;
    g.touchDepth = std::max(g.trialDepth, o.b);
    g.window = (o.a + walk.widest + walk.clearanceTwice + kTouchMargin + 1) / 2;
    PlacementCandidate candidate;
    candidate.width = o.a;
    candidate.depth = o.b;
    candidate.rotated = o.rotated;
    candidate.round = walk.round;
    SpareHands* hands = CurrentSpareHands();
    const std::size_t shareFrom =
        g_shareEveryLongLoop.load(std::memory_order_relaxed) > 0 ? kColumnPiece + 1 : kShareColumnsFrom;
    const std::size_t positions = xs.size() * std::max<std::size_t>(ys.size(), 1);
    if (hands && xs.size() >= shareFrom && hands->AnyWaiting()
        && t_walkPace.WorthSharing(positions, kShareWalkWorth)) {
        g_gridWalksShared.fetch_add(1, std::memory_order_relaxed);
        TakeColumnsShared(best, walk, o, g, xs, candidate, *hands);
        return;
    }
    // Only a walk that could have been shared is timed: the pace decides nothing else.
    const bool timed = hands && xs.size() >= shareFrom;
    const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    for (const Length x : xs) {
        if (t_placementSteps >= t_gridStepsEnd) {
            t_gridCut = true;
            return;
        }
        PrepareColumn(column, walk, o, g, candidate, x);
        TakeColumn(best, walk, column, ys, candidate);
    }
    if (timed)  // a walk cut short would understate the pace
        t_walkPace.RanAlone(positions, std::chrono::steady_clock::now() - start);
}

// Whether a copy other than the blocker blocks the candidate; the first found becomes the blocker.
// Which one is found first only decides which pair is tested first next time, and when the blocker
// itself does not block the candidate, it is the first blocking one in the order copies are visited.
bool BlockedByOthers(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                     const CellIndex* near, Length clearanceTwice, std::size_t& blocker)
{
    bool blocked = false;
    if (near && near->ForEachNearUntil(candidate.x, candidate.y, [&](std::size_t j) {
            if (j == blocker || !FootprintsConflictQuick(placements[j], candidate, clearanceTwice))
                return false;
            blocker = j;
            blocked = true;
            return true;
        }))
        return blocked;
    CountPlacementSteps(static_cast<std::int64_t>(placements.size()));
    for (std::size_t j = 0; j < placements.size(); ++j) {
        if (j != blocker && FootprintsConflictQuick(placements[j], candidate, clearanceTwice)) {
            blocker = j;
            return true;
        }
    }
    return false;
}

// What the candidate list's loop reads besides the candidates.
struct ListScan {
    std::span<const PlacedMold> placements;
    bool round = false;
    Length clearance = 0;  // the running one
    Length clearanceTwice = 0;
    const RadiusFit& fit;
    const Scoring& scoring;
};

// What screening found of one candidate before the loop reaches it (see ScreenCandidates).
enum class Screen : std::uint8_t { Unscreened, OutsideLimit, Blocked, Clear };

struct Screened {
    Screen screen = Screen::Unscreened;
    std::size_t blocker = 0;  // Blocked: the first copy found blocking it
    std::int64_t scanSteps = 0;  // Blocked or Clear: the steps of its test against the copies
    std::int64_t boundSteps = 0;  // Clear: the steps of its bound, when the loop works it out
    ScoreBound bound;
};

// Screens candidates ahead of the loop, on any thread: whether each lies inside the limit, which
// copy blocks it and the bound on its score, with the steps each took, none of which depends on
// the loop so far. A candidate its own running blocker settles is left unscreened: the loop's
// blocker mostly settles it too. Counts nothing on the calling thread (see WorkForSearch).
void ScreenCandidates(std::span<PlacementCandidate> candidates, std::span<Screened> screened,
                      const ListScan& scan)
{
    const WorkForSearch work(scan.clearance);
    std::size_t blocker = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        PlacementCandidate& candidate = candidates[i];
        Screened& s = screened[i];
        s = Screened();
        candidate.round = scan.round;
        if (blocker < scan.placements.size()
            && FootprintsConflictQuick(scan.placements[blocker], candidate, scan.clearanceTwice))
            continue;
        if (!scan.fit.Fits(candidate.x, candidate.y, candidate.width, candidate.depth, scan.round)) {
            s.screen = Screen::OutsideLimit;
            continue;
        }
        const std::int64_t before = t_placementSteps;
        const bool blocked =
            BlockedByOthers(candidate, scan.placements, scan.scoring.near, scan.clearanceTwice, blocker);
        s.scanSteps = t_placementSteps - before;
        if (blocked) {
            s.screen = Screen::Blocked;
            s.blocker = blocker;
            continue;
        }
        s.screen = Screen::Clear;
        if (BoundsFirst(scan.scoring)) {
            const std::int64_t bounding = t_placementSteps;
            s.bound = BoundBeforeScoring(candidate, scan.scoring);
            s.boundSteps = t_placementSteps - bounding;
        }
    }
}

// The candidates of one screening piece: enough that taking a piece costs little beside it.
constexpr std::size_t kScreenPiece = 256;
// From this many candidates a list is screened by the spare hands (see SpareHands) when one waits:
// on shorter ones waking the hands and their duplicated blocker tests cost more processor time
// than the loop they shorten.
constexpr std::size_t kScreenFrom = 4096;
// Nor is a list whose loop, at the pace of this thread's last loops alone, would end sooner than
// this: sparse copies settle a candidate in about 0.1 us, crowded ones take four times that.
constexpr std::chrono::nanoseconds kScreenWorth = std::chrono::microseconds(1000);
// While this many hands wait (the last attempts of a search on many cores, each running alone),
// shorter lists are screened too: there the hands have nothing else to do, and the loops of a
// crowded arm's attempt are mostly under a few milliseconds each. Not below 600 us: waking the
// hands takes about as long on each list, and a list of 250-600 us screened by three or more of
// them took 1.5-2 times its loop's processor time to end only a third sooner.
constexpr std::int32_t kManyHands = 3;
constexpr std::size_t kScreenFromManyHands = 1024;
constexpr std::chrono::nanoseconds kScreenWorthManyHands = std::chrono::microseconds(600);
// A list wakes one waiting hand for so many of its pieces: a piece takes tens of microseconds, about
// what waking a hand takes, and every hand woken costs its wake-up whether it finds a piece or not.
constexpr std::size_t kPiecesPerHand = 4;

// Offers a candidate the blocker does not block once it lies inside the limit and no other copy
// blocks it.
void OfferUnblocked(BestCandidate& best, PlacementCandidate& candidate, const ListScan& scan,
                    std::size_t& blocker)
{
    if (!scan.fit.Fits(candidate.x, candidate.y, candidate.width, candidate.depth, scan.round))
        return;
    if (BlockedByOthers(candidate, scan.placements, scan.scoring.near, scan.clearanceTwice, blocker))
        return;
    OfferScored(best, candidate, scan.scoring);
}

// The loop over the list, one candidate after another: the blocker first, as it settles most
// candidates at the cost of one pair.
void OfferInTurn(BestCandidate& best, std::span<PlacementCandidate> candidates, const ListScan& scan)
{
    std::size_t blocker = 0;
    for (PlacementCandidate& candidate : candidates) {
        candidate.round = scan.round;
        if (blocker < scan.placements.size()
            && FootprintsConflictQuick(scan.placements[blocker], candidate, scan.clearanceTwice))
            continue;
        OfferUnblocked(best, candidate, scan, blocker);
    }
}

// Takes up the screened candidates in list order, as OfferInTurn would have worked them out.
class ScreenReplay {
public:
    ScreenReplay(BestCandidate& best, const ListScan& scan) : best_(best), scan_(scan) {}

    void Offer(std::span<PlacementCandidate> candidates, std::span<const Screened> screened)
    {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            PlacementCandidate& candidate = candidates[i];
            if (blocker_ < scan_.placements.size()
                && FootprintsConflictQuick(scan_.placements[blocker_], candidate, scan_.clearanceTwice))
                continue;
            const Screened& s = screened[i];
            switch (s.screen) {
            case Screen::Unscreened: OfferUnblocked(best_, candidate, scan_, blocker_); break;
            case Screen::OutsideLimit: break;
            case Screen::Blocked:
                CountPlacementSteps(s.scanSteps);
                blocker_ = s.blocker;
                break;
            case Screen::Clear:
                CountPlacementSteps(s.scanSteps);
                OfferScoredWithBound(best_, candidate, scan_.scoring, s.bound, s.boundSteps);
                break;
            }
        }
    }

private:
    BestCandidate& best_;
    const ListScan& scan_;
    std::size_t blocker_ = 0;
};

// OfferInTurn with the list screened on the spare hands meanwhile: the calling thread takes up
// each piece once it and those before it are screened, from the screen what it would have worked
// out, and counts the same steps and keeps the same blocker, so it offers the same candidates in
// the same order and chooses the same one on any thread count.
void OfferScreened(BestCandidate& best, std::span<PlacementCandidate> candidates, const ListScan& scan,
                   SpareHands& hands)
{
    thread_local std::vector<Screened> buffer;
    thread_local std::vector<std::uint8_t> doneBuffer;
    const std::size_t pieces = (candidates.size() + kScreenPiece - 1) / kScreenPiece;
    buffer.resize(candidates.size());
    doneBuffer.assign(pieces, 0);
    // The calling thread's buffers: a helper naming them would reach its own.
    const std::span<Screened> screened(buffer);
    const std::span<std::uint8_t> done(doneBuffer);
    const auto piece = [&](std::size_t p) {
        const std::size_t from = p * kScreenPiece;
        return std::pair(from, std::min(kScreenPiece, candidates.size() - from));
    };
    std::atomic<std::size_t> next{0};
    const auto screenNext = [&] {
        const std::size_t p = next.fetch_add(1);
        if (p >= pieces)
            return false;
        const auto [from, count] = piece(p);
        ScreenCandidates(candidates.subspan(from, count), screened.subspan(from, count), scan);
        std::atomic_ref flag(done[p]);
        flag.store(1, std::memory_order_release);
        flag.notify_all();
        return true;
    };
    const std::function<void()> help = [&] {
        while (screenNext()) {}
    };
    ScreenReplay replay(best, scan);
    const std::function<void()> own = [&] {
        for (std::size_t taken = 0; taken < pieces;) {
            if (std::atomic_ref(done[taken]).load(std::memory_order_acquire) != 0) {
                const auto [from, count] = piece(taken++);
                replay.Offer(candidates.subspan(from, count), screened.subspan(from, count));
            } else if (!screenNext()) {
                AwaitChange(std::atomic_ref(done[taken]), std::uint8_t{0});  // a hand screens it
            }
        }
    };
    hands.Share(help, own, (pieces + kPiecesPerHand - 1) / kPiecesPerHand);
}

// What one search of a list reads at the running clearance. A long list is searched cell by cell:
// only the copies near a candidate can block or touch it. Every candidate has the entry's
// footprint, one way or the other, of at most `extent` either side.
class ListSearch {
public:
    ListSearch(const CandidateSearchContext& context, Length extent, CandidateScore type)
        : cells_(context.placements.size() >= kCellsFrom ? ContactCells(context.placements, extent)
                                                         : CellIndex()),
          fit_(context.radiusLimit),
          scoring_{context.placements, context.radiusLimit, type, cells_.Usable() ? &cells_ : nullptr},
          scan_{context.placements,
                context.pendingRound,
                CurrentClearanceUm(),
                2 * CurrentClearanceUm(),
                fit_,
                scoring_}
    {}
    ListSearch(const ListSearch&) = delete;
    ListSearch& operator=(const ListSearch&) = delete;

    const ListScan& Scan() const { return scan_; }

private:
    CellIndex cells_;
    RadiusFit fit_;
    Scoring scoring_;
    ListScan scan_;
};

// Offers the grid family of each orientation, walked rather than listed.
void OfferGridFamily(BestCandidate& best, const CandidateSearchContext& context, const ListScan& scan,
                     std::span<const Orientation> orientations)
{
    if (orientations.empty())
        return;
    const std::span<const PlacedMold> placements = context.placements;
    thread_local std::vector<std::size_t> byX;
    byX.resize(placements.size());
    Length widest = 0;
    for (std::size_t j = 0; j < placements.size(); ++j) {
        byX[j] = j;
        widest = std::max({widest, placements[j].width, placements[j].depth});
    }
    std::sort(byX.begin(), byX.end(),
              [&](std::size_t l, std::size_t r) { return placements[l].x < placements[r].x; });
    const GridWalk walk{context,  scan.round, scan.clearance, scan.clearanceTwice,
                        scan.fit, byX,        widest,         scan.scoring};
    for (const Orientation& o : orientations)
        OfferGridPositions(best, walk, o);
}

// The choice of FindBestPlacement when nothing is counted: the candidate of highest score, on a
// tie the first in CompareCandidates order, among the listed candidates and, when the variant
// adds it, the grid family of each orientation, which is walked instead of listed. A copy that
// blocked the previous candidate is tested first, and pairs are settled in whole micrometres
// where they can be.
bool ChooseUncounted(PlacementCandidate& result, std::span<PlacementCandidate> candidates,
                     const CandidateSearchContext& context, std::span<const Orientation> gridOrientations,
                     Length extent, CandidateScore scoreType)
{
    BestCandidate best;
    const ListSearch search(context, extent, scoreType);
    const ListScan& scan = search.Scan();
    CountPlacementSteps(static_cast<std::int64_t>(candidates.size()));
    SpareHands* hands = CurrentSpareHands();
    // Read only for a list long enough to share: the count sits on a line the waiting threads write.
    const std::int32_t waiting = hands && candidates.size() >= kScreenFromManyHands ? hands->Waiting() : 0;
    const bool manyHands = waiting >= kManyHands;
    const std::size_t shareFrom = manyHands ? kScreenFromManyHands : kScreenFrom;
    if (waiting > 0 && candidates.size() >= shareFrom
        && t_loopPace.WorthSharing(candidates.size(), manyHands ? kScreenWorthManyHands : kScreenWorth)) {
        OfferScreened(best, candidates, scan, *hands);
    } else if (candidates.size() >= kScreenFromManyHands) {
        const auto start = std::chrono::steady_clock::now();
        OfferInTurn(best, candidates, scan);
        t_loopPace.RanAlone(candidates.size(), std::chrono::steady_clock::now() - start);
    } else {
        OfferInTurn(best, candidates, scan);
    }
    OfferGridFamily(best, context, scan, gridOrientations);
    if (!best.Found())
        return false;
    result = best.Best();
    return true;
}

}  // namespace

std::int64_t GridWalksShared()
{
    return g_gridWalksShared.load(std::memory_order_relaxed);
}

ShareEveryLongLoopScope::ShareEveryLongLoopScope()
{
    g_shareEveryLongLoop.fetch_add(1);
}

ShareEveryLongLoopScope::~ShareEveryLongLoopScope()
{
    g_shareEveryLongLoop.fetch_sub(1);
}

void OfferWalkedGrid(PlacementCandidate& chosen, bool& haveChosen, const CandidateSearchContext& context,
                     Length length, Length width)
{
    BestCandidate best;
    if (haveChosen)
        best.Offer(chosen);
    const ListSearch search(context, std::max(length, width), CandidateScoreType(context.variant));
    const std::array<Orientation, 2> orientations{Orientation{length, width, false},
                                                  Orientation{width, length, true}};
    // The walk counts its steps and stops at the grid's end of them; here it does neither.
    const std::int64_t savedSteps = t_placementSteps;
    const std::int64_t savedEnd = t_gridStepsEnd;
    const bool savedCut = t_gridCut;
    t_gridStepsEnd = std::numeric_limits<std::int64_t>::max();
    OfferGridFamily(best, context, search.Scan(), std::span(orientations).first(length == width ? 1 : 2));
    t_placementSteps = savedSteps;
    t_gridStepsEnd = savedEnd;
    t_gridCut = savedCut;
    if (best.Found()) {
        chosen = best.Best();
        haveChosen = true;
    }
}

void AddRimCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated)
{
    AppendRim(context, RimDistances(context, a, b), a, b, rotated);
}

void AddRingCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated)
{
    AppendRings(context, RimDistances(context, a, b), a, b, rotated);
}

void AddBesideCandidates(CandidateSearchContext& context, const PlacedMold& p, Length a, Length b,
                         bool rotated)
{
    const Length dx = BesideDx(context, p, a);
    const Length dy = BesideDy(context, p, b);
    Append(context, p.x - dx, p.y, a, b, rotated);
    Append(context, p.x + dx, p.y, a, b, rotated);
    Append(context, p.x, p.y - dy, a, b, rotated);
    Append(context, p.x, p.y + dy, a, b, rotated);
}

void AddDiagonalCandidates(CandidateSearchContext& context, const PlacedMold& p, Length a, Length b,
                           bool rotated)
{
    const Length dx = BesideDx(context, p, a);
    const Length dy = BesideDy(context, p, b);
    Append(context, p.x - dx, p.y - dy, a, b, rotated);
    Append(context, p.x - dx, p.y + dy, a, b, rotated);
    Append(context, p.x + dx, p.y - dy, a, b, rotated);
    Append(context, p.x + dx, p.y + dy, a, b, rotated);
}

void AddTangentCandidates(CandidateSearchContext& context, const PlacedMold& p, Length a)
{
    const double rt = static_cast<double>((a + p.width + 1) / 2 + context.clearance);
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        Append(context, p.x + RoundMicrometres(kDirectionCosSin.cos[i] * rt, OutOfRange::Zero),
               p.y + RoundMicrometres(kDirectionCosSin.sin[i] * rt, OutOfRange::Zero), a, a, false);
}

void GridAxes(const CandidateSearchContext& context, Length a, Length b, std::vector<Length>& xs,
              std::vector<Length>& ys)
{
    xs.clear();
    ys.clear();
    xs.reserve(2 * context.placements.size() + 1);
    ys.reserve(2 * context.placements.size() + 1);
    xs.push_back(0);
    ys.push_back(0);
    for (const PlacedMold& p : context.placements) {
        const Length dx = BesideDx(context, p, a);
        const Length dy = BesideDy(context, p, b);
        xs.push_back(p.x - dx);
        xs.push_back(p.x + dx);
        ys.push_back(p.y - dy);
        ys.push_back(p.y + dy);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
}

void AddGridCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated)
{
    thread_local std::vector<Length> xs;
    thread_local std::vector<Length> ys;
    GridAxes(context, a, b, xs, ys);
    context.candidates->reserve(context.candidates->size() + xs.size() * ys.size());
    for (Length x : xs) {
        for (Length y : ys)
            Append(context, x, y, a, b, rotated);
    }
}

bool AddsGridCandidates(SequenceVariant variant)
{
    return variant == SequenceVariant::CompactTightness || variant == SequenceVariant::GridContact
           || variant == SequenceVariant::EdgeSeed;
}

bool WalksGrid(SequenceVariant variant)
{
    return AddsGridCandidates(variant) && !AttemptGridSpent();
}

std::int64_t GridSearchPositions(const PendingMold& entry, std::size_t listed)
{
    const auto axis = 2 * static_cast<std::int64_t>(listed) + 1;
    return (entry.length == entry.width ? 1 : 2) * axis * axis;
}

void GenerateCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated)
{
    if (!context.candidates)
        return;
    const SequenceVariant variant = context.variant;
    const bool edgeSeed = context.edgeSeed || variant == SequenceVariant::EdgeSeed;
    if (!context.placements.empty() || edgeSeed) {
        // Rim and rings share their distances; each is worked out once.
        const RimTable g = RimDistances(context, a, b);
        AppendRim(context, g, a, b, rotated);
        AppendRings(context, g, a, b, rotated);
    }
    for (const PlacedMold& p : context.placements) {
        AddBesideCandidates(context, p, a, b, rotated);
        AddDiagonalCandidates(context, p, a, b, rotated);
        if (context.pendingRound && p.round)
            AddTangentCandidates(context, p, a);
    }
    if (context.listGrid && !context.gridLeftOut && AddsGridCandidates(variant))
        AddGridCandidates(context, a, b, rotated);
}

CandidateScore CandidateScoreType(SequenceVariant variant)
{
    switch (variant) {
    case SequenceVariant::CompactTightness: return CandidateScore::Compact;
    case SequenceVariant::GridContact:
    case SequenceVariant::EdgeSeed: return CandidateScore::Contact;
    default: return CandidateScore::Spread;
    }
}

std::int32_t CandidateSearchClass(SequenceVariant variant)
{
    // Only these three add their own families or score their own way.
    const bool own = variant == SequenceVariant::CompactTightness || variant == SequenceVariant::GridContact
                     || variant == SequenceVariant::EdgeSeed;
    return own ? 1 + SequenceVariantId(variant) : 0;
}

bool SameCandidateSearch(SequenceVariant a, SequenceVariant b)
{
    return CandidateSearchClass(a) == CandidateSearchClass(b);
}

bool CompareCandidates(const PlacementCandidate& a, const PlacementCandidate& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    if (a.y != b.y)
        return a.y < b.y;
    if (a.width != b.width)
        return a.width < b.width;
    if (a.depth != b.depth)
        return a.depth < b.depth;
    return !a.rotated && b.rotated;
}

namespace {

// Half a millimetre of play either way, and the cells' slack for rounding.
constexpr Length kContactReach = 1000;

}  // namespace

CellIndex ContactCells(std::span<const PlacedMold> placements, Length extent)
{
    const Length clearance = CurrentClearanceUm();
    if (clearance < 0)
        return {};
    for (const PlacedMold& p : placements)
        extent = std::max({extent, p.width, p.depth});
    return CellIndex(placements, extent + clearance + kContactReach);
}

ContactSides::ContactSides(const PlacementCandidate& candidate)
    : halfClearance_(LengthToMillimetres(CurrentClearanceUm()) * 0.5)
{
    const double cx = LengthToMillimetres(candidate.x);
    const double cy = LengthToMillimetres(candidate.y);
    const double chw = LengthToMillimetres(candidate.width) * 0.5 + halfClearance_;
    const double chd = LengthToMillimetres(candidate.depth) * 0.5 + halfClearance_;
    left_ = cx - chw;
    right_ = cx + chw;
    bottom_ = cy - chd;
    top_ = cy + chd;
}

void ContactSides::Add(double& sum, const PlacedMold& p) const
{
    const double px = LengthToMillimetres(p.x);
    const double py = LengthToMillimetres(p.y);
    // As HalfExtentWithClearanceMm works it out, to the last bit.
    const double phw = LengthToMillimetres(p.width) * 0.5 + halfClearance_;
    const double phd = LengthToMillimetres(p.depth) * 0.5 + halfClearance_;
    const double pLeft = px - phw, pRight = px + phw, pBottom = py - phd, pTop = py + phd;
    const double ox = std::max(std::min(right_, pRight) - std::max(left_, pLeft), 0.0);
    const double oy = std::max(std::min(top_, pTop) - std::max(bottom_, pBottom), 0.0);
    if (std::fabs(left_ - pRight) <= 0.5 || std::fabs(right_ - pLeft) <= 0.5)
        sum += oy;
    if (std::fabs(bottom_ - pTop) <= 0.5 || std::fabs(top_ - pBottom) <= 0.5)
        sum += ox;
}

bool ContactWithinCells(const PlacementCandidate& candidate, const CellIndex& cells)
{
    const Length extent = std::max(candidate.width, candidate.depth);
    return extent + CurrentClearanceUm() + kContactReach <= cells.Cell();
}

double ContactLength(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                     const CellIndex* cells)
{
    const ContactSides sides(candidate);
    // A copy beyond the cells around the candidate touches it nowhere and adds exactly +0.0,
    // which leaves the sum as it is; the others are summed in list order, as the sweep does.
    thread_local std::vector<std::size_t> near;
    near.clear();
    if (cells && ContactWithinCells(candidate, *cells)
        && cells->ForEachNear(candidate.x, candidate.y, [](std::size_t j) { near.push_back(j); })) {
        std::sort(near.begin(), near.end());
        double sum = 0.0;
        for (const std::size_t j : near)
            sides.Add(sum, placements[j]);
        return sum;
    }
    double sum = 0.0;
    CountPlacementSteps(static_cast<std::int64_t>(placements.size()));
    for (const PlacedMold& p : placements)
        sides.Add(sum, p);
    return sum;
}

ScoreBeforeNearest::ScoreBeforeNearest(const PlacementCandidate& candidate,
                                       std::span<const PlacedMold> placements, Length radiusLimit,
                                       CandidateScore scoreType, const CellIndex* cells)
    : ScoreBeforeNearest(
        candidate, radiusLimit, scoreType,
        scoreType == CandidateScore::Spread ? 0.0 : ContactLength(candidate, placements, cells))
{}

ScoreBeforeNearest::ScoreBeforeNearest(const PlacementCandidate& candidate, Length radiusLimit,
                                       CandidateScore scoreType, double contact)
    : type_(scoreType), contact_(contact)
{
    const double x = LengthToMillimetres(candidate.x);
    const double y = LengthToMillimetres(candidate.y);
    r_ = std::sqrt(x * x + y * y);
    if (scoreType == CandidateScore::Contact) {
        const double hw = LengthToMillimetres(candidate.width) / 2.0;
        const double hd = LengthToMillimetres(candidate.depth) / 2.0;
        double rho = 0.0;
        for (double sx : {-1.0, 1.0}) {
            for (double sy : {-1.0, 1.0}) {
                const double cx = x + sx * hw;
                const double cy = y + sy * hd;
                rho = std::max(rho, std::sqrt(cx * cx + cy * cy));
            }
        }
        const double limit = LengthToMillimetres(radiusLimit);
        rim_ = std::clamp(rho - limit + 90.0, 0.0, 90.0);
    }
}

double ScoreBeforeNearest::With(double g) const
{
    switch (type_) {
    case CandidateScore::Compact: return 0.55 * contact_ - r_ + 0.08 * g;
    case CandidateScore::Contact: return 1.55 * contact_ + 0.75 * rim_ + 0.18 * r_ + 0.05 * g;
    case CandidateScore::Spread: break;
    }
    return 0.9 * r_ + 0.6 * g;
}

double ScoreCandidate(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                      Length radiusLimit, CandidateScore scoreType, const CellIndex* cells)
{
    const ScoreBeforeNearest score(candidate, placements, radiusLimit, scoreType, cells);
    return score.With(NearestNeighbourDistance(placements, candidate, cells));
}

namespace {

bool SearchBestPlacement(PlacementCandidate& result, const PendingMold& entry,
                         std::span<const PlacedMold> placements, Length radiusLimit, SequenceVariant variant,
                         bool grid)
{
    const bool edgeSeed = variant == SequenceVariant::EdgeSeed;
    const bool square = entry.length == entry.width;

    // An empty spider takes the copy at its centre when it fits there.
    if (placements.empty() && !edgeSeed) {
        PlacementCandidate centre;
        centre.width = entry.length;
        centre.depth = entry.width;
        centre.round = entry.round;
        if (IsCandidateValid(centre, placements, radiusLimit)) {
            result = centre;
            return true;
        }
        if (!square) {
            centre.width = entry.width;
            centre.depth = entry.length;
            centre.rotated = true;
            if (IsCandidateValid(centre, placements, radiusLimit)) {
                result = centre;
                return true;
            }
        }
    }

    // One search runs at a time on a thread; the buffer keeps its capacity between calls.
    thread_local std::vector<PlacementCandidate> candidates;
    candidates.clear();
    CandidateSearchContext context;
    context.placements = placements;
    context.radiusLimit = radiusLimit;
    context.pendingRound = entry.round;
    context.variant = variant;
    context.edgeSeed = edgeSeed;
    context.candidates = &candidates;
    context.clearance = CurrentClearanceUm();
    // Uncounted, the grid is walked rather than listed.
    context.listGrid = CurrentSolverContext().stats != nullptr;
    context.gridLeftOut = !grid;

    GenerateCandidates(context, entry.length, entry.width, false);
    if (!square)
        GenerateCandidates(context, entry.width, entry.length, true);
    if (placements.empty() && edgeSeed) {
        PlacementCandidate centre;
        centre.width = entry.length;
        centre.depth = entry.width;
        candidates.push_back(centre);
        if (!square) {
            centre.width = entry.width;
            centre.depth = entry.length;
            centre.rotated = true;
            candidates.push_back(centre);
        }
    }

    if (!context.listGrid) {
        std::array<Orientation, 2> orientations{Orientation{entry.length, entry.width, false},
                                                Orientation{entry.width, entry.length, true}};
        const std::size_t gridCount = grid ? (square ? 1 : 2) : 0;
        return ChooseUncounted(result, candidates, context, std::span(orientations).first(gridCount),
                               std::max(entry.length, entry.width), CandidateScoreType(variant));
    }

    std::size_t kept = 0;
    for (PlacementCandidate& candidate : candidates) {
        candidate.round = entry.round;
        if (FootprintFitsRadius(candidate.x, candidate.y, candidate.width, candidate.depth, radiusLimit,
                                candidate.round))
            candidates[kept++] = candidate;
        else
            CountSearchStat(&SearchStats::envelopeRejects);
    }
    candidates.resize(kept);

    std::sort(candidates.begin(), candidates.end(), CompareCandidates);
    candidates.erase(std::unique(candidates.begin(), candidates.end(), SameCandidatePosition),
                     candidates.end());
    CountSearchStat(&SearchStats::candidatesGenerated, static_cast<std::int64_t>(candidates.size()));
    CountPlacementSteps(static_cast<std::int64_t>(candidates.size())
                        * static_cast<std::int64_t>(placements.size() + 1));

    const CandidateScore scoreType = CandidateScoreType(variant);
    const PlacementCandidate* chosen = nullptr;
    for (PlacementCandidate& candidate : candidates) {
        if (!IsConflictFree(candidate, placements))
            continue;
        CountSearchStat(&SearchStats::candidatesScored);
        candidate.score = ScoreCandidate(candidate, placements, radiusLimit, scoreType);
        // A score that is not a number never wins.
        if (!std::isfinite(candidate.score))
            continue;
        if (!chosen || candidate.score > chosen->score)
            chosen = &candidate;
    }
    if (!chosen)
        return false;
    result = *chosen;
    return true;
}

}  // namespace

bool FindBestPlacement(PlacementCandidate& result, const PendingMold& entry,
                       std::span<const PlacedMold> placements, Length radiusLimit, SequenceVariant variant)
{
    CountSearchStat(&SearchStats::placementSearches);
    CountSearchWork(static_cast<std::int64_t>(placements.size()) + 1);
    // Decided before this search counts its own positions, and counted whether or not a memo
    // answers, so the count does not depend on what other attempts did.
    const bool grid = WalksGrid(variant);
    if (grid)
        CountGridPositions(GridSearchPositions(entry, placements.size()));
    if (SearchStopRequested() || AttemptDropped() || AttemptStepCeilingReached())
        return false;  // the passes then run out at once: what is placed stays
    // The steps left of the attempt's budget: its grid walk stops once it has taken them, so the
    // outcome depends on them alone. One that stopped short is not remembered, and a remembered
    // one is taken over only when it took fewer, as it then never stopped short here either.
    const SolverThreadContext& context = CurrentSolverContext();
    const std::int64_t left = context.stepBudget > 0
                                  ? std::max<std::int64_t>(context.stepBudget - context.steps, 0)
                                  : std::numeric_limits<std::int64_t>::max();
    bool cut = false;
    // The search's own steps, counted alike whether it runs or a memo answers for it.
    const auto search = [&](PlacementCandidate& position) {
        const std::int64_t before = t_placementSteps;
        const std::int64_t savedEnd = t_gridStepsEnd;
        t_gridStepsEnd = left > std::numeric_limits<std::int64_t>::max() - before
                             ? std::numeric_limits<std::int64_t>::max()
                             : before + left;
        t_gridCut = false;
        const bool found = SearchBestPlacement(position, entry, placements, radiusLimit, variant, grid);
        cut = t_gridCut;
        t_gridStepsEnd = savedEnd;
        t_gridCut = false;
        return std::pair(found, t_placementSteps - before);
    };
    SearchMemo* memo = CurrentSearchMemo();
    if (!memo) {
        const auto [found, steps] = search(result);
        CountSearchSteps(steps);
        return found;
    }
    // A search that leaves its grid out answers apart from one that walks it (the other variants'
    // class is 0 either way).
    const std::int32_t searchClass = CandidateSearchClass(variant);
    const PlacementSearchFigures figures{entry.length, entry.width, entry.round, radiusLimit,
                                         grid ? searchClass : -searchClass};
    PlacementSearchOutcome known;
    const std::uint64_t hash = memo->placements.HashOf(figures, placements);
    bool remembered = memo->FindPlacementSearch(hash, figures, placements, known);
    // Another attempt running the same search on another thread works it out once for both; the
    // claim is let go before the steps are counted, as counting may hold this attempt back (see
    // SolverThreadContext::watch).
    const bool claimed = !remembered && memo->sharedByThreads
                         && memo->placements.FindOrClaim(hash, figures, placements, known);
    remembered = remembered || (memo->sharedByThreads && !claimed);
    if (remembered && known.steps < left) {
        CountSearchSteps(known.steps);
        if (known.found)
            result = known.position;
        return known.found;
    }
    PlacementSearchOutcome outcome;
    try {
        std::tie(outcome.found, outcome.steps) = search(outcome.position);
    } catch (...) {
        if (claimed)
            memo->placements.Settle(hash, figures, placements, nullptr);
        throw;
    }
    const bool keep = !cut && !remembered;
    if (claimed)
        memo->placements.Settle(hash, figures, placements, keep ? &outcome : nullptr);
    else if (keep)
        memo->placements.Add(hash, figures, placements, outcome);
    CountSearchSteps(outcome.steps);
    if (outcome.found)
        result = outcome.position;
    return outcome.found;
}

bool SearchesAlike(const PendingMold& a, const PendingMold& b)
{
    return a.length == b.length && a.width == b.width && a.round == b.round && a.radiusLimit == b.radiusLimit;
}

FailedSearchMemo::FailedSearchMemo() : enabled_(CurrentSolverContext().stats == nullptr) {}

bool FailedSearchMemo::Known(const PendingMold& entry) const
{
    for (const Shape& shape : failed_) {
        if (shape.length == entry.length && shape.width == entry.width && shape.round == entry.round
            && shape.radiusLimit == entry.radiusLimit)
            return true;
    }
    return false;
}

void FailedSearchMemo::Add(const PendingMold& entry)
{
    if (enabled_ && !Known(entry))
        failed_.push_back({entry.length, entry.width, entry.round, entry.radiusLimit});
}
