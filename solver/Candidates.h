#pragma once
// Where a pending copy may go on a spider: the candidate positions of each family (rim, rings,
// beside and diagonal to placed copies, tangents, grid) and how a candidate is scored.

#include "model/Length.h"
#include "model/Records.h"
#include "solver/OrderingVariants.h"
#include "solver/PendingMolds.h"
#include "solver/SolverGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

// What the candidate families read and append to during one search.
struct CandidateSearchContext {
    std::span<const PlacedMold> placements;
    Length radiusLimit = 0;
    bool pendingRound = false;
    SequenceVariant variant = SequenceVariant::Tightness;
    bool edgeSeed = false;  // as under EdgeSeed
    std::vector<PlacementCandidate>* candidates = nullptr;
    Length clearance = 0;  // CurrentClearanceUm at the start of the search
    // False when the caller walks the grid family itself instead of listing it (see GridAxes).
    bool listGrid = true;
    // True once the attempt's grid budget is spent (see WalksGrid): the variant's grid is left out.
    bool gridLeftOut = false;
};

// Candidate generation: appends, never tests or scores.
void GenerateCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated);
void AddRimCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated);
void AddRingCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated);
void AddBesideCandidates(CandidateSearchContext& context, const PlacedMold& p, Length a, Length b,
                         bool rotated);
void AddDiagonalCandidates(CandidateSearchContext& context, const PlacedMold& p, Length a, Length b,
                           bool rotated);
void AddTangentCandidates(CandidateSearchContext& context, const PlacedMold& p, Length a);
void AddGridCandidates(CandidateSearchContext& context, Length a, Length b, bool rotated);
// The grid family's positions on each axis, sorted and without repeats: the grid is every pair of
// them. Hundreds of copies make it hundreds of thousands of positions, so a search walks it
// column by column instead of listing it.
void GridAxes(const CandidateSearchContext& context, Length a, Length b, std::vector<Length>& xs,
              std::vector<Length>& ys);
// Offers the grid family of an entry of that footprint on context.placements (both ways round
// unless square) against `chosen`, and keeps the better: the highest score, on a tie the first in
// CompareCandidates order, as a search scores them. The grid is walked to its end and nothing is
// counted.
void OfferWalkedGrid(PlacementCandidate& chosen, bool& haveChosen, const CandidateSearchContext& context,
                     Length length, Length width);
// For tests: while one lives, every long candidate list and every grid walk of more than one piece
// of columns is shared with the waiting hands of a spread search, however quickly this machine
// would work it out alone.
class ShareEveryLongLoopScope {
public:
    ShareEveryLongLoopScope();
    ~ShareEveryLongLoopScope();
    ShareEveryLongLoopScope(const ShareEveryLongLoopScope&) = delete;
    ShareEveryLongLoopScope& operator=(const ShareEveryLongLoopScope&) = delete;
};
// How many grid walks this process has shared with the spare hands of a spread search (for tests:
// whether a search's walks were shared at all).
std::int64_t GridWalksShared();
// Whether the variant adds the grid family.
bool AddsGridCandidates(SequenceVariant variant);
// Whether a placement search starting now walks the variant's grid: it adds one and the running
// attempt has not spent its grid budget.
bool WalksGrid(SequenceVariant variant);
// The grid positions counted for one search of the entry on a list of that many copies.
std::int64_t GridSearchPositions(const PendingMold& entry, std::size_t listed);

// How a candidate is scored: spread out from the centre and the neighbours, pulled in against
// the neighbours, or against the neighbours and the rim.
enum class CandidateScore : std::uint8_t { Spread, Compact, Contact };

// Compact for CompactTightness, Contact for GridContact and EdgeSeed, else Spread.
CandidateScore CandidateScoreType(SequenceVariant variant);
// Variants of one class generate, score and choose candidates alike: 0 for every variant but
// CompactTightness, GridContact and EdgeSeed, which have a class each.
std::int32_t CandidateSearchClass(SequenceVariant variant);
bool SameCandidateSearch(SequenceVariant a, SequenceVariant b);
// Inside a search memo (SearchMemo.h) a search made before on the same list takes its answer.
bool FindBestPlacement(PlacementCandidate& result, const PendingMold& entry,
                       std::span<const PlacedMold> placements, Length radiusLimit, SequenceVariant variant);
// With cells (ContactCells of the same list and the candidate's footprint), only the copies near
// the candidate are summed, in list order: the same score to the last bit.
double ScoreCandidate(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                      Length radiusLimit, CandidateScore scoreType, const CellIndex* cells = nullptr);
// ScoreCandidate with the nearest neighbour's distance g left open: With(g) is the score for that
// distance, to the last bit, and never falls as g grows, so a distance at least the nearest one
// bounds the score from above.
class ScoreBeforeNearest {
public:
    ScoreBeforeNearest(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                       Length radiusLimit, CandidateScore scoreType, const CellIndex* cells = nullptr);
    // The same with the contact length given.
    ScoreBeforeNearest(const PlacementCandidate& candidate, Length radiusLimit, CandidateScore scoreType,
                       double contact);
    double With(double g) const;

private:
    CandidateScore type_;
    double contact_ = 0.0;
    double r_ = 0.0;
    double rim_ = 0.0;
};
// The sides of a candidate's footprint grown by half the clearance, and the length along which a
// copy touches them (within half a millimetre), added to a sum one side after the other.
class ContactSides {
public:
    explicit ContactSides(const PlacementCandidate& candidate);
    void Add(double& sum, const PlacedMold& p) const;

private:
    double left_ = 0.0;
    double right_ = 0.0;
    double bottom_ = 0.0;
    double top_ = 0.0;
    double halfClearance_ = 0.0;  // mm, read once: Add runs for every copy near every candidate
};
// Whether every copy touching the candidate lies in the cells around it.
bool ContactWithinCells(const PlacementCandidate& candidate, const CellIndex& cells);
double ContactLength(const PlacementCandidate& candidate, std::span<const PlacedMold> placements,
                     const CellIndex* cells = nullptr);
// Cells within which every copy of the list that touches or blocks a footprint of up to extent
// (either side) lies near it, at the running clearance.
CellIndex ContactCells(std::span<const PlacedMold> placements, Length extent);
bool CompareCandidates(const PlacementCandidate& a, const PlacementCandidate& b);

// Whether FindBestPlacement answers alike for the two entries on any list: it reads an entry's
// footprint and radius limit alone, never which mold it is.
bool SearchesAlike(const PendingMold& a, const PendingMold& b);

// Entries whose placement search failed while the placement lists stayed unchanged. The search
// reads only an entry's footprint and its radius limit, so an entry of the same footprint and
// limit fails alike and need not search again. Purely a saving: it stays empty while the running
// search counts its work, where every search is made as counted.
class FailedSearchMemo {
public:
    FailedSearchMemo();
    bool Known(const PendingMold& entry) const;
    void Add(const PendingMold& entry);
    void Clear() { failed_.clear(); }

private:
    struct Shape {
        Length length;
        Length width;
        bool round;
        Length radiusLimit;
    };
    bool enabled_;
    std::vector<Shape> failed_;
};
