#pragma once
// The multi-start layout search over risers, ordering variants and the polar-ring flag.

#include "model/LayoutResult.h"
#include "model/PlacementRules.h"
#include "model/Records.h"
#include "model/SolveOptions.h"
#include "solver/OrderingVariants.h"
#include "solver/SearchEnd.h"
#include "solver/SearchMemo.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The multi-start search: one attempt per riser height, ordering variant and polar-ring flag,
// keeping the best result by IsBetterLayoutResult, compared in that order (the earlier one on a
// tie). The attempts start riser by riser, each riser's plain attempts of every variant before its
// polar-ring ones, and those in the order the plain ones ranked (see AttemptPlan): a search its
// budgets end (see kSearchStepBudget) has tried every variant first, and then rings on the variants
// that did best plain. What ran is compared in the order above, so a search that runs every attempt
// gives the same result as in any other order of running them.
// An attempt whose variant runs alike with an earlier one of the same riser and flag (the same
// candidate search, the same order of every pending list) takes that result under its own
// strategy name instead of running again, unless the search counts its work.
// With sharing, the search also reads a finished search's work, and may leave its own for later
// ones; the result is the same as without.
// Never throws: running out of memory gives MakeOutOfMemoryResult.
LayoutResult RunLayoutSearch(std::span<const MoldRecord> molds, std::span<const std::int32_t> quantities,
                             const ArmModel& arm, std::span<const ManualMove> manualMoves,
                             const SolveOptions& options, const SearchSharing& sharing = {},
                             SearchEnd end = SearchEnd::BestLayout);
LayoutResult RunLayoutSearchUnconstrained(std::span<const MoldRecord> molds,
                                          std::span<const std::int32_t> quantities, const ArmModel& arm,
                                          const SolveOptions& options, const SearchSharing& sharing = {});

// Lets the searches of the calling thread spread their attempts over up to `threads` threads
// (clamped to 1..the machine's cores) until the scope ends; the default is 1. The result is the
// same for any count. A search runs its attempts one after another until spreadAfterNs have
// passed, then spreads the rest; searches with an active deadline or counting their work never
// spread.
inline constexpr std::int64_t kDefaultSpreadAfterNs = 2'000'000;

class AttemptThreadsScope {
public:
    explicit AttemptThreadsScope(std::int32_t threads, std::int64_t spreadAfterNs = kDefaultSpreadAfterNs);
    ~AttemptThreadsScope();
    AttemptThreadsScope(const AttemptThreadsScope&) = delete;
    AttemptThreadsScope& operator=(const AttemptThreadsScope&) = delete;

private:
    std::int32_t previousThreads_;
    std::int64_t previousSpreadAfterNs_;
};

// The calling thread's attempt thread count (see AttemptThreadsScope).
std::int32_t CurrentAttemptThreads();

// How many attempts this process's spread searches have started that their counts alone would have
// held back, on the projections of the attempts running (for tests: whether a search's starts went
// by the projections at all).
std::int64_t AttemptsStartedOnProjection();

// How many attempts this process's spread searches have dropped before their end, those before them
// having spent the budget (for tests: work run ahead and then lost).
std::int64_t AttemptsDropped();

// One attempt of a search: indices into its risers, variants and polar-ring flags.
struct PlannedAttempt {
    std::size_t riser = 0;
    std::size_t variant = 0;
    std::size_t flag = 0;

    bool operator==(const PlannedAttempt&) const = default;
};

// The attempts of a search: the order they start and spend its budget in, and the order their
// results are compared in (riser, variant, flag: the earlier one wins a tie). A search run one
// attempt after another and one spread over threads both read it, so both start the same attempts.
struct AttemptPlan {
    std::size_t variants = 0;
    std::size_t flags = 0;
    std::vector<PlannedAttempt> compareOrder;

    // Where an attempt's result sits among its riser's: variant by variant, flag by flag.
    std::size_t Slot(const PlannedAttempt& a) const { return a.variant * flags + a.flag; }

    // One riser's attempts in the order they start: its plain ones (flag 0) variant by variant, then
    // those of each further flag with the variants in `ranked` order (see RankPlainAttempts; in
    // variant order while it is empty). The riser's plain attempts have all ended before its
    // polar-ring ones start, on any thread count.
    std::vector<PlannedAttempt> StartOrder(std::size_t riser, std::span<const std::size_t> ranked) const;
};
AttemptPlan PlanAttempts(std::size_t risers, std::size_t variants, std::size_t flags);

// A riser's variants, best first, by the results of their plain attempts (plain[v], each as the
// variant's alike leader gave it; none when it ran out of memory): by IsBetterLayoutResult, the
// earlier variant on a tie, those without a result last. A cut search then spends what is left of
// its budget on rings where a plain attempt did best, whichever variant that is.
std::vector<std::size_t> RankPlainAttempts(std::span<const LayoutResult* const> plain);

// 0 first, then the offset arm's positive riser heights when qUseOffsetArmRiser; ascending, unique.
std::vector<Length> ListRiserHeights(const ArmModel& arm, const SolveOptions& options);

// The ordering variants of a search, from options that already carry the mode floors.
std::vector<SequenceVariant> BuildVariantList(const SolveOptions& options);

// [false] or, with qUsePolarRings, [false, true].
std::vector<bool> BuildPolarRingFlags(const SolveOptions& options);

// True when a is strictly better than b: placed count, feasible, 3D and planar centre-of-gravity
// offsets, utilisation, used area, second moment, riser height.
bool IsBetterLayoutResult(const LayoutResult& a, const LayoutResult& b);
