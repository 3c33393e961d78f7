#pragma once

// Placement searches of one pending copy on a list with one of its copies taken off, for passes
// that ask this for many of the copies in turn (ejection, exchanges between spiders).

#include "model/Length.h"
#include "model/Records.h"
#include "solver/Candidates.h"
#include "solver/OrderingVariants.h"
#include "solver/PendingMolds.h"
#include "solver/SolverGeometry.h"

#include <cstdint>
#include <span>
#include <vector>

// The searches share one pass over the candidates of the whole list: each candidate is tested
// against every copy once, so a search without copy j only scores the candidates that were free or
// blocked by j alone. Purely a saving: every answer is that of FindBestPlacement, which also answers
// while the running search counts its work (every search is then made, as counted) and for a list
// of fewer than two copies. The list and the entry must outlive the object.
class SearchesWithoutOne {
public:
    SearchesWithoutOne(const PendingMold& entry, std::span<const PlacedMold> list, Length radiusLimit,
                       SequenceVariant variant);

    // FindBestPlacement(result, entry, without, radiusLimit, variant) where without is the list
    // with its copy at index removed, as RemovePlacement leaves it.
    bool Find(PlacementCandidate& result, std::int32_t removed, std::span<const PlacedMold> without);

private:
    struct Candidate {
        PlacementCandidate position;
        std::int32_t origin;  // the copy whose neighbourhood gave it; -1 for the rim and rings
    };

    // A candidate search on placements for this entry, appending to out.
    CandidateSearchContext Context(std::span<const PlacedMold> placements,
                                   std::vector<PlacementCandidate>& out) const;
    void Prepare();
    // Scores a candidate clear of every copy of without and keeps it when it beats the chosen one.
    void Consider(PlacementCandidate candidate, std::span<const PlacedMold> without);

    const PendingMold& entry_;
    std::span<const PlacedMold> list_;
    Length radiusLimit_;
    SequenceVariant variant_;
    bool shortcut_;
    bool prepared_ = false;
    std::vector<Candidate> free_;  // fit and clear of every copy
    std::vector<std::vector<Candidate>> blockedBy_;  // fit, and blocked by that copy alone
    PlacementCandidate chosen_;
    bool haveChosen_ = false;
};
