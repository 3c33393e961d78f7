/*
 * Answers where one pending copy would go if a given copy were taken off a list, for many choices
 * of that copy, without building and testing the candidates again each time. The first Find to use
 * the shortcut runs Prepare, which sorts the candidates of the whole list by what blocks them;
 * each Find then scores the free ones and those that only the removed copy blocked. Walking
 * variants add grid positions from the shorter list. The best candidate so far lives in members
 * that each Find resets, so one object serves one search at a time.
 */
#include "solver/SearchWithoutOne.h"

#include "model/SolverContext.h"
#include "solver/Candidates.h"

#include <cmath>
#include <cstddef>

SearchesWithoutOne::SearchesWithoutOne(const PendingMold& entry, std::span<const PlacedMold> list,
                                       Length radiusLimit, SequenceVariant variant)
    : entry_(entry),
      list_(list),
      radiusLimit_(radiusLimit),
      variant_(variant),
      shortcut_(CurrentSolverContext().stats == nullptr && list.size() >= 2)
{}

// The context keeps a pointer to out, so the vector has to live as long as the context is used.
CandidateSearchContext SearchesWithoutOne::Context(std::span<const PlacedMold> placements,
                                                   std::vector<PlacementCandidate>& out) const
{
    CandidateSearchContext context;
    context.placements = placements;
    context.radiusLimit = radiusLimit_;
    context.pendingRound = entry_.round;
    context.variant = variant_;
    context.edgeSeed = variant_ == SequenceVariant::EdgeSeed;
    context.candidates = &out;
    context.clearance = CurrentClearanceUm();
    return context;
}

// The candidates FindBestPlacement generates on the whole list, in families: the rim and rings
// stay whatever copy is taken off, a copy's own neighbours leave with it. The grid of the variants
// that add one is built from the shorter list at each search.
void SearchesWithoutOne::Prepare()
{
    prepared_ = true;
    blockedBy_.assign(list_.size(), {});
    const Length clearanceTwice = 2 * CurrentClearanceUm();
    const RadiusFit fit(radiusLimit_);
    std::vector<PlacementCandidate> generated;
    CandidateSearchContext context = Context(list_, generated);

    // Sorts what has been generated since the last call and empties the vector, so each family
    // keeps its own origin. With five copies, a candidate hitting only copy 3 goes to
    // blockedBy_[3], while one hitting copies 1 and 3 is dropped, since taking off one copy cannot
    // clear it.
    const auto sort = [&](std::int32_t origin) {
        for (PlacementCandidate& candidate : generated) {
            candidate.round = entry_.round;
            if (!fit.Fits(candidate.x, candidate.y, candidate.width, candidate.depth, candidate.round))
                continue;
            // The list size stands for no blocker found yet.
            std::size_t blocker = list_.size();
            bool second = false;
            for (std::size_t j = 0; j < list_.size() && !second; ++j) {
                if (!FootprintsConflictQuick(list_[j], candidate, clearanceTwice))
                    continue;
                if (blocker < list_.size())
                    second = true;
                else
                    blocker = j;
            }
            if (second)
                continue;
            if (blocker < list_.size())
                blockedBy_[blocker].push_back({candidate, origin});
            else
                free_.push_back({candidate, origin});
        }
        generated.clear();
    };
    const bool square = entry_.length == entry_.width;
    for (const bool rotated : {false, true}) {
        if (rotated && square)
            continue;
        const Length a = rotated ? entry_.width : entry_.length;
        const Length b = rotated ? entry_.length : entry_.width;
        AddRimCandidates(context, a, b, rotated);
        AddRingCandidates(context, a, b, rotated);
        // No removed index equals -1, because Find lets only indices from 0 up reach the sorted
        // candidates.
        sort(-1);
        for (std::size_t k = 0; k < list_.size(); ++k) {
            const PlacedMold& p = list_[k];
            AddBesideCandidates(context, p, a, b, rotated);
            AddDiagonalCandidates(context, p, a, b, rotated);
            if (entry_.round && p.round)
                AddTangentCandidates(context, p, a);
            sort(static_cast<std::int32_t>(k));
        }
    }
}

void SearchesWithoutOne::Consider(PlacementCandidate candidate, std::span<const PlacedMold> without)
{
    // Scored at each Find, since the score reads the shorter list.
    candidate.score = ScoreCandidate(candidate, without, radiusLimit_, CandidateScoreType(variant_));
    // A NaN chosen first would lose no later comparison and so would stay chosen.
    if (!std::isfinite(candidate.score))
        return;
    // The highest score, on a tie the first in CompareCandidates order: the order of the
    // candidates does not matter, since candidates equal in that order are the same.
    if (!haveChosen_ || candidate.score > chosen_.score
        || (candidate.score == chosen_.score && CompareCandidates(candidate, chosen_))) {
        chosen_ = candidate;
        haveChosen_ = true;
    }
}

bool SearchesWithoutOne::Find(PlacementCandidate& result, std::int32_t removed,
                              std::span<const PlacedMold> without)
{
    if (!shortcut_ || removed < 0 || static_cast<std::size_t>(removed) >= list_.size()
        || SearchStopRequested())
        return FindBestPlacement(result, entry_, without, radiusLimit_, variant_);
    // Counted as FindBestPlacement counts it, so the work does not depend on which one answered.
    CountSearchWork(static_cast<std::int64_t>(without.size()) + 1);
    if (!prepared_)
        Prepare();
    haveChosen_ = false;
    for (const Candidate& c : free_) {
        // A candidate made beside the removed copy would not arise on the shorter list, so it is
        // passed over even when it is free.
        if (c.origin != removed)
            Consider(c.position, without);
    }
    for (const Candidate& c : blockedBy_[static_cast<std::size_t>(removed)]) {
        if (c.origin != removed)
            Consider(c.position, without);
    }
    // The grid competes with the candidate already chosen, so it comes after both lists.
    if (WalksGrid(variant_)) {
        CountGridPositions(GridSearchPositions(entry_, without.size()));
        std::vector<PlacementCandidate> unlisted;  // the walk lists nothing
        const CandidateSearchContext context = Context(without, unlisted);
        OfferWalkedGrid(chosen_, haveChosen_, context, entry_.length, entry_.width);
    }
    // Without a choice, result is left as the caller passed it.
    if (!haveChosen_)
        return false;
    result = chosen_;
    return true;
}
