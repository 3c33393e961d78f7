#pragma once

#include "model/Length.h"

#include <QString>

#include <concepts>
#include <cstddef>
#include <cstdint>

struct MasterdataCatalog;

inline constexpr std::int32_t kSearchModeFast = 0;
inline constexpr std::int32_t kSearchModeBalanced = 1;
inline constexpr std::int32_t kSearchModeDeep = 2;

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
    std::int32_t searchMode = kSearchModeFast;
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
    std::uint8_t qCn = 1;  // the stored language flag: UiLanguageFromFlag (model/DisplayText.h) reads it
    const MasterdataCatalog* catalog = nullptr;  // borrowed, read by the request interface only

    bool operator==(const SolveOptions&) const = default;
};

SolveOptions MakeDefaultSolveOptions(const MasterdataCatalog* catalog = nullptr);
SolveOptions CopySolveOptions(const SolveOptions& source);  // no catalog
SolveOptions CopyNormalizedSearchOptions(const SolveOptions& source);  // no catalog, floors applied

void ApplySearchModeFloors(SolveOptions& options);

// "balanced"/"Balanced"/"pro"/"Pro" 1, "deep"/"Deep"/"engineering"/"Engineering" 2, else 0.
std::int32_t ParseSearchMode(const QString& text);
QString SearchModeName(std::int32_t searchMode);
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
