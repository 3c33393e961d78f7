#include "solver/Candidates.h"

#include "model/SolverContext.h"
#include "solver/OrderingVariants.h"
#include "solver/SearchMemo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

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

// Below this many copies a sweep of the list is cheaper than sorting them into cells.
constexpr std::size_t kCellsFrom = 64;

// The choice of FindBestPlacement when nothing is counted. The chosen candidate is the one of
// highest score, on a tie the first in CompareCandidates order; duplicates score alike, so the
// list needs neither sorting nor deduplication. A copy that blocked the previous candidate is
// tested first, and pairs are settled in whole micrometres where they can be.
bool ChooseUncounted(PlacementCandidate& result, std::span<PlacementCandidate> candidates, bool round,
                     std::span<const PlacedMold> placements, Length radiusLimit, CandidateScore scoreType)
{
    const Length clearanceTwice = 2 * CurrentClearanceUm();
    const RadiusFit fit(radiusLimit);
    std::size_t blocker = 0;
    const PlacementCandidate* chosen = nullptr;
    // A long list is searched cell by cell: only the copies near a candidate can block or touch it.
    // Every candidate has the entry's footprint, one way or the other.
    CellIndex cells;
    if (placements.size() >= kCellsFrom && !candidates.empty())
        cells = ContactCells(placements, std::max(candidates.front().width, candidates.front().depth));
    const CellIndex* near = cells.Usable() ? &cells : nullptr;
    const auto conflictsWithOthers = [&](const PlacementCandidate& candidate) {
        // Which blocker is found first only decides which pair is tested first next time.
        bool blocked = false;
        if (near && near->ForEachNear(candidate.x, candidate.y, [&](std::size_t j) {
                if (!blocked && j != blocker
                    && FootprintsConflictQuick(placements[j], candidate, clearanceTwice)) {
                    blocker = j;
                    blocked = true;
                }
            }))
            return blocked;
        for (std::size_t j = 0; j < placements.size(); ++j) {
            if (j != blocker && FootprintsConflictQuick(placements[j], candidate, clearanceTwice)) {
                blocker = j;
                return true;
            }
        }
        return false;
    };
    for (PlacementCandidate& candidate : candidates) {
        candidate.round = round;
        // The blocker first: it settles most candidates at the cost of one pair.
        if (blocker < placements.size()
            && FootprintsConflictQuick(placements[blocker], candidate, clearanceTwice))
            continue;
        if (!fit.Fits(candidate.x, candidate.y, candidate.width, candidate.depth, round))
            continue;
        if (conflictsWithOthers(candidate))
            continue;
        candidate.score = ScoreCandidate(candidate, placements, radiusLimit, scoreType, near);
        if (!std::isfinite(candidate.score))
            continue;
        if (!chosen || candidate.score > chosen->score
            || (candidate.score == chosen->score && CompareCandidates(candidate, *chosen)))
            chosen = &candidate;
    }
    if (!chosen)
        return false;
    result = *chosen;
    return true;
}

}  // namespace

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

void AddGridCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated)
{
    thread_local std::vector<Length> xs;
    thread_local std::vector<Length> ys;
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
    context.candidates->reserve(context.candidates->size() + xs.size() * ys.size());
    for (Length x : xs) {
        for (Length y : ys)
            Append(context, x, y, a, b, rotated);
    }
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
    if (variant == SequenceVariant::CompactTightness || variant == SequenceVariant::GridContact
        || variant == SequenceVariant::EdgeSeed)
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

double ContactLength(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                     const CellIndex* cells)
{
    const double cx = LengthToMillimetres(candidate.x);
    const double cy = LengthToMillimetres(candidate.y);
    const double chw = HalfExtentWithClearanceMm(candidate.width);
    const double chd = HalfExtentWithClearanceMm(candidate.depth);
    const double cLeft = cx - chw, cRight = cx + chw, cBottom = cy - chd, cTop = cy + chd;
    // Adds the pair's contact to sum, one side after the other.
    const auto addContact = [&](double& sum, const PlacedMold& p) {
        const double px = LengthToMillimetres(p.x);
        const double py = LengthToMillimetres(p.y);
        const double phw = HalfExtentWithClearanceMm(p.width);
        const double phd = HalfExtentWithClearanceMm(p.depth);
        const double pLeft = px - phw, pRight = px + phw, pBottom = py - phd, pTop = py + phd;
        const double ox = std::max(std::min(cRight, pRight) - std::max(cLeft, pLeft), 0.0);
        const double oy = std::max(std::min(cTop, pTop) - std::max(cBottom, pBottom), 0.0);
        if (std::fabs(cLeft - pRight) <= 0.5 || std::fabs(cRight - pLeft) <= 0.5)
            sum += oy;
        if (std::fabs(cBottom - pTop) <= 0.5 || std::fabs(cTop - pBottom) <= 0.5)
            sum += ox;
    };
    // A copy beyond the cells around the candidate touches it nowhere and adds exactly +0.0,
    // which leaves the sum as it is; the others are summed in list order, as the sweep does.
    thread_local std::vector<std::size_t> near;
    near.clear();
    const Length extent = std::max(candidate.width, candidate.depth);
    if (cells && extent + CurrentClearanceUm() + kContactReach <= cells->Cell()
        && cells->ForEachNear(candidate.x, candidate.y, [](std::size_t j) { near.push_back(j); })) {
        std::sort(near.begin(), near.end());
        double sum = 0.0;
        for (const std::size_t j : near)
            addContact(sum, placements[j]);
        return sum;
    }
    double sum = 0.0;
    for (const PlacedMold& p : placements)
        addContact(sum, p);
    return sum;
}

double ScoreCandidate(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                      Length radiusLimit, CandidateScore scoreType, const CellIndex* cells)
{
    const double x = LengthToMillimetres(candidate.x);
    const double y = LengthToMillimetres(candidate.y);
    const double r = std::sqrt(x * x + y * y);
    const double g = NearestNeighbourDistance(placements, candidate, cells);
    if (scoreType == CandidateScore::Compact) {
        const double contact = ContactLength(candidate, placements, cells);
        return 0.55 * contact - r + 0.08 * g;
    }
    if (scoreType == CandidateScore::Contact) {
        const double contact = ContactLength(candidate, placements, cells);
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
        const double t = std::clamp(rho - limit + 90.0, 0.0, 90.0);
        return 1.55 * contact + 0.75 * t + 0.18 * r + 0.05 * g;
    }
    return 0.9 * r + 0.6 * g;
}

namespace {

bool SearchBestPlacement(PlacementCandidate& result, const PendingMold& entry,
                         std::span<const PlacedMold> placements, Length radiusLimit, SequenceVariant variant)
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

    if (CurrentSolverContext().stats == nullptr)
        return ChooseUncounted(result, candidates, entry.round, placements, radiusLimit,
                               CandidateScoreType(variant));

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
    if (SearchStopRequested())
        return false;  // the passes then run out at once: what is placed stays
    SearchMemo* memo = CurrentSearchMemo();
    if (!memo)
        return SearchBestPlacement(result, entry, placements, radiusLimit, variant);
    const PlacementSearchFigures figures{entry.length, entry.width, entry.round, radiusLimit,
                                         CandidateSearchClass(variant)};
    if (PlacementSearchOutcome known; memo->FindPlacementSearch(figures, placements, known)) {
        if (known.found)
            result = known.position;
        return known.found;
    }
    PlacementSearchOutcome outcome;
    outcome.found = SearchBestPlacement(outcome.position, entry, placements, radiusLimit, variant);
    if (outcome.found)
        result = outcome.position;
    memo->placements.Add(figures, placements, outcome);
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
