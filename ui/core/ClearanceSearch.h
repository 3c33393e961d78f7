#pragma once
// The solves behind one request of a page: the target clearance and, when the rules allow a lower
// floor, the relaxed-clearance search between the two. The page's own solve and every row's
// one-more-copy probe go through it, so a probe asks exactly what typing that quantity asks.

#include "ui/core/LayoutPage.h"
#include "ui/core/SolveMemo.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What a search is run for: the page's alternatives, or only the first one (a row probe asks
// whether one more copy would be placed as the page would show it), or only whether the first one
// places every copy: its target solve then stops at the first attempt that does, so the layout of
// such a first alternative is not the page's, only its feasible flag is.
enum class SearchGoal : std::uint8_t {
    Alternatives,
    FirstAlternative,
    FirstAlternativeFits,
};

// When a page's search asks its floor solve. Solved together, the window waits for the slower of
// the two. A run that only saves the page asks none: its workbook holds the one layout at the
// target clearance, and no one is there to choose a relaxed alternative, whose search would cost
// several solves more.
enum class FloorSolve : std::uint8_t {
    WithTarget,
    Never,
};

// What the page placed before one of its rows was raised, at one clearance. A raised request never
// places fewer copies in total than that, nor fewer of the raised row. The target guard holds the
// page's layout at the target clearance: when the first alternative leaves copies over, the search
// also solves `keep` (the copies placed before fixed where they stand, the rest tried in their free
// space) and takes it in its place when the first alternative places fewer than before, or fewer
// than the kept layout does. A raise of a page saved as one layout (FloorSolve::Never) starts from
// that layout: `keep` is asked first, and where it places every copy no layout could place more, so
// it is the first alternative and nothing is solved from nothing. Where the page already left copies
// over, the same holds wherever `keep` places no fewer than before: a solve from nothing would cost
// the page's own solve again, and on such pages it seldom places more (one copy in one of the seeded
// raises measured). Where the page placed every copy, a `keep` that leaves the new copy over is
// solved from nothing as well, as the row probes ask: a green mark must hold when typed. The shown
// guard holds a relaxed layout the page showed: the search then offers and shows an alternative at
// that clearance or above which places no fewer, asking `keep` at that clearance when none of the
// others does.
struct PlacedBefore {
    PageSolveCall keep;  // the manual-move form at `clearance`
    Length clearance = 0;
    std::int32_t placed = 0;
    std::int32_t placedOfRow = 0;
    std::int32_t row = 0;
    QString note;  // leads the kept layout's notes and reason
    QString partialNote;  // the same where the kept layout is taken without a new one
    // The layout itself: where the raised request cannot be planned at all (a mold without a valid
    // size or weight), the search keeps it as it stands with the new copies unplaced.
    std::shared_ptr<const LayoutResult> layout;
    QString blockedNote;  // leads such a kept layout's notes; %1 names the mold that blocks
    QString lostNote;  // said when no layout places as many as the shown one did
};

// Whether the solver refused the request as a whole (a mold or the arm it cannot plan), rather than
// placing what it could.
bool IsRefusedRequest(SolveStatus status);

class ClearanceSearch {
public:
    // `request` holds the molds, quantities, arm and the page's rules; `stillMeetsTarget` is the
    // note a relaxed solve gets when it meets the target after all.
    ClearanceSearch(PageSolveCall request, QString stillMeetsTarget,
                    SearchGoal goal = SearchGoal::Alternatives,
                    std::optional<PlacedBefore> before = std::nullopt,
                    FloorSolve floor = FloorSolve::WithTarget,
                    std::optional<PlacedBefore> shown = std::nullopt);

    // A search answered without a solve: `answer` is its first alternative, at the target.
    static ClearanceSearch Known(LayoutResult answer);

    // The solves the search needs next; they do not depend on each other. Empty once it is done.
    const std::vector<PageSolveCall>& Pending() const { return pending_; }
    // The answers to Pending, in its order.
    void Answer(const std::vector<LayoutResult>& answers);
    bool Done() const { return phase_ == Phase::Done; }
    // The target first; relaxed alternatives after it, highest clearance first, each placing more
    // than those before it (a kept layout at the shown clearance may place only as many).
    const std::vector<ClearanceAlternative>& Alternatives() const { return alternatives_; }
    // The alternative the page shows: the first, or under a shown guard the one that keeps it.
    std::size_t Chosen() const { return chosen_; }
    const ClearanceAlternative& Shown() const { return alternatives_[chosen_]; }

private:
    ClearanceSearch() = default;

    enum class Phase : std::uint8_t { KeepFirst, Target, Floor, First, Bisect, Keep, KeepShown, Done };

    PageSolveCall CallAt(Length clearance) const;
    LayoutResult Finish(LayoutResult result, Length clearance) const;
    // The kept layout asked before anything else: the first alternative when it places every copy,
    // else the search goes on from its start and the answer waits for the guard.
    void TakeKeptFirst(const LayoutResult& answer);
    void TakeTarget(const LayoutResult& answer);
    void TakeFirst(const std::vector<LayoutResult>& answers);
    void TakeProbe(const LayoutResult& answer);
    void AskProbe();
    void KeepTarget(LayoutResult relaxed, Length solvedAt);
    void OfferRelaxed();
    // Once the alternatives are known: asks the kept layout when the first leaves copies over.
    void AskKept();
    void TakeKept(const LayoutResult& answer);
    // Once the first alternative is final: picks the alternative to show under the shown guard, or
    // asks its kept layout.
    void AskShown();
    void TakeShownKept(const LayoutResult& answer);
    // A request refused whole: `before`'s own layout, with the requested copies it does not hold
    // unplaced and the blocking mold named.
    LayoutResult KeptAsItStands(const PlacedBefore& before, const LayoutResult& refused) const;

    PageSolveCall request_;
    QString stillMeetsTarget_;
    ClearancePair clearances_;
    Phase phase_ = Phase::First;
    std::vector<PageSolveCall> pending_;
    // The search's own start, asked once the kept layout asked first leaves copies over.
    std::vector<PageSolveCall> start_;
    Phase startPhase_ = Phase::First;
    std::optional<LayoutResult> keptFirst_;
    std::vector<ClearanceAlternative> alternatives_;
    LayoutResult target_;
    LayoutResult unfinishedTarget_;  // the target solve's answer while the floor's is awaited
    LayoutResult best_;
    Length hi_ = 0;
    Length lo_ = 0;
    Length probeAt_ = 0;
    int probes_ = 0;
    std::optional<PlacedBefore> before_;
    std::optional<PlacedBefore> shown_;
    std::size_t chosen_ = 0;
};

// Runs every search to its end, batching the searches' pending solves round by round (with
// `extra` in the first batch) through the memo.
void RunClearanceSearches(std::vector<ClearanceSearch>& searches, const std::vector<PageSolveCall>& extra,
                          SolveMemo& memo, const IPageSolver& solver, ProbeRunMode mode);
