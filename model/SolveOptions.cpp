/*
 * Derives from a solve's raw options the values a search works with: an ordered clearance pair,
 * raised search settings, and iteration and round counts. ApplySearchModeFloors belongs before the
 * derived questions, because it changes the time budget and flags that IsImprovementEnabled and
 * the two count functions read. Nothing is kept between calls; all state is in the options passed
 * in.
 */
#include "model/SolveOptions.h"

#include <algorithm>

EffectiveClearance EffectiveClearances(Length minimum, Length target)
{
    // The floor is settled first because the target is raised to it: (5000, 3000) gives (5000,
    // 5000), and (-1, -5) gives (0, 0).
    const Length floor = std::max<Length>(minimum, 0);
    return EffectiveClearance{floor, std::max(target, floor)};
}

EffectiveClearance EffectiveClearances(const SolveOptions& options)
{
    return EffectiveClearances(options.clearanceMin, options.clearanceTarget);
}

void SetEffectiveClearances(SolveOptions& options, Length minimum, Length target)
{
    const EffectiveClearance c = EffectiveClearances(minimum, target);
    options.clearanceMin = c.minimum;
    options.clearanceTarget = c.target;
}

SolveOptions MakeDefaultSolveOptions(const MasterdataCatalog* catalog)
{
    SolveOptions options;
    options.catalog = catalog;
    return options;
}

SolveOptions CopySolveOptions(const SolveOptions& source)
{
    SolveOptions copy = source;
    // The catalog is borrowed, so a copy that outlived it would otherwise hold a dangling pointer.
    copy.catalog = nullptr;
    return copy;
}

SolveOptions CopyNormalizedSearchOptions(const SolveOptions& source)
{
    SolveOptions copy = CopySolveOptions(source);
    ApplySearchModeFloors(copy);
    return copy;
}

void ApplySearchModeFloors(SolveOptions& options)
{
    // Floors only raise values and only set flags.
    if (options.searchMode == SearchMode::Balanced) {
        // A fixed time budget stays as given, while the variant floor and the flags below still
        // apply.
        if (!options.timeBudgetFixed)
            options.timeBudgetMs = std::max(options.timeBudgetMs, 60);
        options.maxSequenceVariants = std::max(options.maxSequenceVariants, 11);
        options.qUseSequenceVns = true;
    } else if (options.searchMode == SearchMode::Deep) {
        if (!options.timeBudgetFixed)
            options.timeBudgetMs = std::max(options.timeBudgetMs, 250);
        options.maxSequenceVariants = std::max(options.maxSequenceVariants, 16);
        options.qUseSequenceVns = true;
        options.qUseEvolutionaryDecoder = true;
    } else {
        // Values outside the enum land here too; flags already set stay set.
        options.maxSequenceVariants = std::max(options.maxSequenceVariants, 4);
    }
}

SearchMode ParseSearchMode(const QString& text)
{
    if (text == u"balanced" || text == u"Balanced" || text == u"pro" || text == u"Pro")
        return SearchMode::Balanced;
    if (text == u"deep" || text == u"Deep" || text == u"engineering" || text == u"Engineering")
        return SearchMode::Deep;
    return SearchMode::Fast;
}

QString SearchModeName(SearchMode mode)
{
    switch (mode) {
    case SearchMode::Balanced: return QStringLiteral("balanced");
    case SearchMode::Deep: return QStringLiteral("deep");
    case SearchMode::Fast: break;
    }
    return QStringLiteral("fast");
}

QString SearchModeName(const SolveOptions& options)
{
    return SearchModeName(options.searchMode);
}

bool IsImprovementEnabled(const SolveOptions& options)
{
    return options.searchMode == SearchMode::Balanced || options.searchMode == SearchMode::Deep
           || options.qUseSequenceVns || options.qUseEvolutionaryDecoder;
}

bool ShouldRunPostPasses(const SolveOptions& options, std::size_t remainingCount)
{
    // False only for a feasibility-only solve that has placed everything.
    return remainingCount != 0 || !options.feasibilityOnly;
}

namespace {

bool UsesDeepRounds(const SolveOptions& options)
{
    return options.searchMode == SearchMode::Deep || options.qUseEvolutionaryDecoder;
}

}  // namespace

std::int32_t ImprovementIterationCount(const SolveOptions& options)
{
    const std::int32_t budget = options.timeBudgetMs;
    // The two branches meet without a jump: 127 and 128 both give 64, 250 gives 125, and the cap
    // of 160 holds from 320 up.
    if (UsesDeepRounds(options))
        return budget < 128 ? 64 : std::min(budget / 2, 160);
    // Here 59 and 60 both give 20, and the cap of 56 holds from 168 up; a zero or negative budget
    // still gives 20.
    return budget < 60 ? 20 : std::min(budget / 3, 56);
}

std::int32_t ImprovementRoundCount(const SolveOptions& options)
{
    return UsesDeepRounds(options) ? 6 : 3;
}
