#include "solver/SearchDriver.h"

#include "model/ArmGeometry.h"
#include "model/SolverContext.h"
#include "solver/Candidates.h"
#include "solver/SearchMemo.h"
#include "solver/SolveAttempt.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

// -1 when a is better on this key, 1 when b is, 0 when equal within the tolerance.
int CompareSmaller(double a, double b, double tolerance)
{
    if (std::fabs(a - b) <= tolerance)
        return 0;
    return a < b ? -1 : 1;
}

// For each variant, the first variant of the list whose attempts on this arm run alike: the
// same candidate search and the same order of every pending list.
std::vector<std::size_t> AlikeVariantLeaders(std::span<const SequenceVariant> variants,
                                             std::span<const MoldRecord> molds,
                                             std::span<const std::int32_t> quantities, const ArmModel& arm)
{
    const std::vector<PendingMold> kinds = DistinctOrderKeys(AttemptMoldEntries(molds, quantities, arm));
    std::vector<std::size_t> leaders(variants.size());
    for (std::size_t v = 0; v < variants.size(); ++v) {
        leaders[v] = v;
        for (std::size_t u = 0; u < v; ++u) {
            if (leaders[u] == u && SameCandidateSearch(variants[u], variants[v])
                && SequenceVariantsOrderAlike(variants[u], variants[v], kinds)) {
                leaders[v] = u;
                break;
            }
        }
    }
    return leaders;
}

bool LeadsOthers(std::span<const std::size_t> leaders, std::size_t v)
{
    return std::any_of(leaders.begin() + static_cast<std::ptrdiff_t>(v) + 1, leaders.end(),
                       [v](std::size_t leader) { return leader == v; });
}

}  // namespace

std::vector<Length> ListRiserHeights(const ArmModel& arm, const SolveOptions& options)
{
    std::vector<Length> heights{0};
    if (IsOffsetArm(arm) && options.qUseOffsetArmRiser) {
        for (const Length h : arm.offsetRiserHeights) {
            if (h > 0)
                heights.push_back(h);
        }
    }
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    return heights;
}

std::vector<SequenceVariant> BuildVariantList(const SolveOptions& options)
{
    using enum SequenceVariant;
    std::vector<SequenceVariant> variants{Tightness, Area, Balance, LongSide};
    if (options.searchMode == SearchMode::Balanced || options.searchMode == SearchMode::Deep
        || options.qUseSequenceVns)
        variants.insert(variants.end(), {SmallArea, Loose, AlternatingArea, VnsTightSwap, CompactTightness,
                                         GridContact, EdgeSeed, VnsWindow3});
    if (options.searchMode == SearchMode::Deep || options.qUseEvolutionaryDecoder)
        variants.insert(variants.end(), {Light, EvoSmallBias, VnsWindow5, VnsWindow7});
    if (options.maxSequenceVariants > 0
        && static_cast<std::size_t>(options.maxSequenceVariants) < variants.size())
        variants.resize(static_cast<std::size_t>(options.maxSequenceVariants));
    return variants;
}

std::vector<bool> BuildPolarRingFlags(const SolveOptions& options)
{
    if (options.qUsePolarRings)
        return {false, true};
    return {false};
}

bool IsBetterLayoutResult(const LayoutResult& a, const LayoutResult& b)
{
    if (a.placedCount != b.placedCount)
        return a.placedCount > b.placedCount;
    if (a.feasible != b.feasible)
        return a.feasible;
    if (const int c = CompareSmaller(a.centerOfGravity3dOffset, b.centerOfGravity3dOffset, 1e-4))
        return c < 0;
    if (const int c = CompareSmaller(a.planarOffset, b.planarOffset, 1e-4))
        return c < 0;
    if (const int c = CompareSmaller(a.spiderUtilization, b.spiderUtilization, 1e-7))
        return c > 0;
    if (const int c = CompareSmaller(a.usedArea, b.usedArea, 1e-4))
        return c > 0;
    if (const int c = CompareSmaller(a.secondMoment, b.secondMoment, 1e-4))
        return c < 0;
    if (a.offsetArmRiserHeight != b.offsetArmRiserHeight)
        return a.offsetArmRiserHeight < b.offsetArmRiserHeight;
    return false;
}

LayoutResult RunLayoutSearch(std::span<const MoldRecord> molds, std::span<const std::int32_t> quantities,
                             const ArmModel& arm, std::span<const ManualMove> manualMoves,
                             const SolveOptions& options)
{
    try {
        const SolveOptions opts = CopyNormalizedSearchOptions(options);
        const SearchDeadline deadline = MakeSearchDeadline(opts);
        SearchStats stats;
        stats.enabled = opts.collectStats;
        stats.timeBudgetMs = opts.timeBudgetMs;
        const std::int64_t startNs = SteadyClockNs();
        // Restores the caller's context on every way out, unwinding included.
        SolverContextScope scope(opts.collectStats ? &stats : nullptr, EffectiveClearances(opts).target);

        const std::vector<SequenceVariant> variants = BuildVariantList(opts);
        const std::vector<bool> polarFlags = BuildPolarRingFlags(opts);
        LayoutResult best;
        bool haveResult = false;
        for (const Length riser : ListRiserHeights(arm, opts)) {
            if (haveResult && IsDeadlinePassed(deadline)) {
                if (opts.collectStats)
                    AddSearchCount(stats.timedOutBreaks);
                break;
            }
            const ArmModel armCopy = CopyArmWithRiser(arm, riser);
            SearchMemo memo;
            SearchMemoScope memoScope(&memo);
            // Counted work is done as counted, so only an uncounted search takes results over.
            const std::vector<std::size_t> leaders =
                opts.collectStats ? std::vector<std::size_t>()
                                  : AlikeVariantLeaders(variants, molds, quantities, armCopy);
            std::vector<std::optional<LayoutResult>> kept(
                leaders.empty() ? 0 : variants.size() * polarFlags.size());
            for (std::size_t v = 0; v < variants.size(); ++v) {
                const SequenceVariant variant = variants[v];
                for (std::size_t f = 0; f < polarFlags.size(); ++f) {
                    if (haveResult && IsDeadlinePassed(deadline)) {
                        if (opts.collectStats)
                            AddSearchCount(stats.timedOutBreaks);
                        break;
                    }
                    if (opts.collectStats)
                        AddSearchCount(stats.attempts);
                    SolveOptions attemptOptions = CopySolveOptions(opts);
                    attemptOptions.qUsePolarRings = polarFlags[f];
                    try {
                        const std::size_t leader = leaders.empty() ? v : leaders[v];
                        const std::optional<LayoutResult>* leaderResult =
                            leader != v ? &kept[leader * polarFlags.size() + f] : nullptr;
                        LayoutResult result;
                        if (leaderResult && leaderResult->has_value()) {
                            // An alike attempt runs step for step as its leader did; only the name differs.
                            result = **leaderResult;
                            result.strategy =
                                AttemptStrategy(armCopy, !manualMoves.empty(), variant, attemptOptions);
                        } else {
                            result = SolveLayoutAttempt(molds, quantities, armCopy, manualMoves, variant,
                                                        attemptOptions, &deadline);
                            if (!leaders.empty() && LeadsOthers(leaders, v))
                                kept[v * polarFlags.size() + f] = result;
                        }
                        if (!haveResult || IsBetterLayoutResult(result, best)) {
                            best = std::move(result);
                            haveResult = true;
                        }
                    } catch (const std::bad_alloc&) {
                        // This attempt is lost; the others may still fit in memory.
                    } catch (const std::length_error&) {}
                }
            }
        }
        if (!haveResult)
            return MakeOutOfMemoryResult(opts);
        if (opts.collectStats) {
            stats.elapsedMs = static_cast<double>(SteadyClockNs() - startNs) / 1000000.0;
            best.searchStats = stats;
        }
        return best;
    } catch (const std::bad_alloc&) {
        return MakeOutOfMemoryResult(options);
    } catch (const std::length_error&) {
        return MakeOutOfMemoryResult(options);
    }
}

LayoutResult RunLayoutSearchUnconstrained(std::span<const MoldRecord> molds,
                                          std::span<const std::int32_t> quantities, const ArmModel& arm,
                                          const SolveOptions& options)
{
    return RunLayoutSearch(molds, quantities, arm, {}, options);
}
