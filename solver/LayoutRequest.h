#pragma once
// The solver's request interface: a solve against a catalog, with a begin state and a load change.

#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "solver/SearchEnd.h"
#include "solver/SearchMemo.h"

#include <cstdint>
#include <span>
#include <vector>

// A solve request against the catalog of its options: a machine, one of its arm slots, the
// molds on the arm before the change and the change itself, molds named by catalog id.
struct LayoutRequest {
    std::int32_t machineId = 0;
    std::int32_t armIndex = 0;
    std::vector<RequestPlacement> begin;
    std::vector<std::int32_t> add;
    std::vector<std::int32_t> remove;

    bool operator==(const LayoutRequest&) const = default;
};

// Request form. The catalog is options.catalog (a missing catalog fails like an unknown arm);
// the search runs with a copy of searchOptions, or of options when it is null. The moldIndex of
// each manual move is a position in the target list. The search shares work as RunLayoutSearch
// does, and ends as `end` says. Never throws.
LayoutResult SolveLayoutRequest(const SolveOptions& options, const LayoutRequest& request,
                                std::span<const ManualMove> manualMoves,
                                const SolveOptions* searchOptions = nullptr,
                                const SearchSharing& sharing = {}, SearchEnd end = SearchEnd::BestLayout);
LayoutResult SolveLayoutRequestUnconstrained(const SolveOptions& options, const LayoutRequest& request,
                                             const SolveOptions* searchOptions = nullptr,
                                             const SearchSharing& sharing = {},
                                             SearchEnd end = SearchEnd::BestLayout);
// Whether an add-only load fits an empty arm; the full result goes to resultOut when given.
bool CheckEmptyArmLoadFeasibility(const SolveOptions& options, const LayoutRequest& request,
                                  LayoutResult* resultOut = nullptr,
                                  const SolveOptions* searchOptions = nullptr);
// The same against the process-wide catalog.
LayoutResult SolveLayoutRequestDefault(const LayoutRequest& request);
bool CheckEmptyArmLoadFeasibilityDefault(const LayoutRequest& request, LayoutResult* resultOut = nullptr,
                                         const SolveOptions* searchOptions = nullptr);

// A round mold is a circle: its length and width both become the larger of the two. Both forms
// (and the handoff reader) solve round molds in this form, so every caller gets one footprint.
void NormalizeRoundFootprint(MoldRecord& mold);

// A list of copies as the search takes it: alike copies next to each other (alike as the search
// reads them, all but the instance name) joined into one mold with their count. The search then
// shares the steps of alike copies, where one mold per copy cost it up to three times the work for
// the same layout.
struct CopyRuns {
    std::vector<MoldRecord> molds;  // round footprints normalized
    std::vector<std::int32_t> quantities;
    std::vector<std::int32_t> first;  // each run's first copy, counted over the whole list

    // Adds `copies` copies of `mold`; with `join` false they start a run of their own.
    void Add(MoldRecord mold, std::int32_t copies, bool join = true);
};

// Whether no solve can place every copy once one more of `mold` joins copies weighing
// `otherLoadKg` in all: the copy has no valid weight, the load goes over the arm's limit, or the
// rotation envelope of a straight arm holds its footprint nowhere at its height. Every pass leaves
// such a copy unplaced, so a caller may skip the solve; false leaves the answer to the solve.
bool OneMoreNeverPlaced(const MoldRecord& mold, const ArmModel& arm, double otherLoadKg);

// Direct form: the search, then the clearance statistics at the options' clearances.
LayoutResult RunLayoutSearchWithClearance(std::span<const MoldRecord> molds,
                                          std::span<const std::int32_t> quantities, const ArmModel& arm,
                                          std::span<const ManualMove> manualMoves,
                                          const SolveOptions& options, const SearchSharing& sharing = {});
LayoutResult RunLayoutSearchUnconstrainedWithClearance(std::span<const MoldRecord> molds,
                                                       std::span<const std::int32_t> quantities,
                                                       const ArmModel& arm, const SolveOptions& options,
                                                       const SearchSharing& sharing = {});
