#pragma once

#include "solver/PendingMolds.h"

#include <cstdint>
#include <vector>

inline constexpr std::int32_t kSequenceVariantCount = 16;

// Ids outside 0..15 behave as 0.
std::int32_t NormalizeSequenceVariant(std::int32_t variant);

// Puts the pending list into the variant's order.
void ApplySequenceVariant(std::vector<PendingMold>& pending, std::int32_t variant);
// True when a goes before b under the variant's key chain (double keys equal within 1e-4).
bool CompareBySequenceVariant(std::int32_t variant, const PendingMold& a, const PendingMold& b);

void InterleaveFromBothEnds(std::vector<PendingMold>& pending);
void SwapAlternatePairs(std::vector<PendingMold>& pending);
void MergeThreeSmallOneLarge(std::vector<PendingMold>& pending);
void ShuffleWindows(std::vector<PendingMold>& pending, std::int32_t windowSize, std::int32_t seed);
std::uint32_t WindowShuffleKey(const PendingMold& entry, std::int32_t seed);
