#pragma once
// What a solve is told besides its molds, quantities, arm and manual moves: the options record,
// the search modes and the rules derived from them.

#include "model/Length.h"
#include "model/UiLanguage.h"

#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdint>

struct MasterdataCatalog;

// How hard the search tries. Files and logs store its name; a value outside the three (only
// ever set in memory) behaves as Fast.
enum class SearchMode : std::int32_t {
    Fast = 0,
    Balanced = 1,
    Deep = 2,
};

// "balanced"/"Balanced"/"pro"/"Pro" Balanced, "deep"/"Deep"/"engineering"/"Engineering" Deep,
// anything else Fast.
SearchMode ParseSearchMode(const QString& text);
// "fast", "balanced" or "deep".
QString SearchModeName(SearchMode mode);

// Everything a solve is told besides its molds, quantities, arm and manual moves.
struct SolveOptions {
    QString ruleProfileId = QStringLiteral("default_layout_v1");
    bool qRequireEnvelope = true;
    bool qUseCenterDeadHeight = true;
    bool qAllowOverhangWithinEnvelope = true;
    bool qRespectPlacementConstraints = true;
    bool qUseOffsetArmRiser = true;
    bool qAllowInstalledMove = false;
    std::int32_t placedCountWeight = 1000000;
    std::int32_t spiderUtilizationWeight = 1000;
    std::int32_t axisBalanceObjectiveWeight = 100;
    std::int32_t balanceWeightPenaltyWeight = 20;
    std::int32_t spacingWeight = 0;
    Length clearanceMin = 0;
    Length clearanceTarget = 0;
    SearchMode searchMode = SearchMode::Fast;
    std::int32_t timeBudgetMs = 25;
    bool timeBudgetFixed = false;
    std::int32_t maxSequenceVariants = 4;
    std::int32_t randomSeed = 1;
    bool qDeterministic = true;
    bool collectStats = false;
    bool feasibilityOnly = false;
    bool qUseGreedy = true;
    bool qUseSequenceVns = false;
    bool qUseEvolutionaryDecoder = false;
    bool qUsePolarRings = false;
    UiLanguage qCn = UiLanguage::Chinese;  // the language of the solver's texts
    const MasterdataCatalog* catalog = nullptr;  // borrowed, read by the request interface only

    bool operator==(const SolveOptions&) const = default;
};

// The clearances a layout is held to, whatever a file or a box held: the minimum at least 0, the
// target at least the minimum. Every file writes and every solve uses these, never the raw pair.
struct EffectiveClearance {
    Length minimum = 0;
    Length target = 0;

    bool operator==(const EffectiveClearance&) const = default;
};
EffectiveClearance EffectiveClearances(Length minimum, Length target);
EffectiveClearance EffectiveClearances(const SolveOptions& options);
// Stores the effective pair of minimum and target in the options.
void SetEffectiveClearances(SolveOptions& options, Length minimum, Length target);

SolveOptions MakeDefaultSolveOptions(const MasterdataCatalog* catalog = nullptr);
SolveOptions CopySolveOptions(const SolveOptions& source);  // no catalog
SolveOptions CopyNormalizedSearchOptions(const SolveOptions& source);  // no catalog, floors applied

void ApplySearchModeFloors(SolveOptions& options);

QString SearchModeName(const SolveOptions& options);

bool IsImprovementEnabled(const SolveOptions& options);
bool ShouldRunPostPasses(const SolveOptions& options, std::size_t remainingCount);
template <class List>
requires requires(const List& list)
{
    {
        list.size()
        } -> std::convertible_to<std::size_t>;
}
bool ShouldRunPostPasses(const SolveOptions& options, const List& remaining)
{
    return ShouldRunPostPasses(options, static_cast<std::size_t>(remaining.size()));
}
std::int32_t ImprovementIterationCount(const SolveOptions& options);
std::int32_t ImprovementRoundCount(const SolveOptions& options);
