#pragma once
// The sixteen orders an attempt may place its pending copies in, and how each sorts the list.

#include "solver/PendingMolds.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The orders in which an attempt places the pending copies, by their fixed ids; each name goes
// into the strategy text of the results the variant gives.
enum class SequenceVariant : std::int32_t {
    Tightness = 0,
    Area = 1,
    Balance = 2,
    LongSide = 3,
    SmallArea = 4,
    Loose = 5,
    Light = 6,
    AlternatingArea = 7,
    VnsTightSwap = 8,
    EvoSmallBias = 9,
    CompactTightness = 10,
    GridContact = 11,
    EdgeSeed = 12,
    VnsWindow3 = 13,
    VnsWindow5 = 14,
    VnsWindow7 = 15,
};

inline constexpr std::int32_t kSequenceVariantCount =
    static_cast<std::int32_t>(SequenceVariant::VnsWindow7) + 1;

inline constexpr std::array<const char*, kSequenceVariantCount> kSequenceVariantNames = {
    "Tightness",
    "Area",
    "Balance",
    "LongSide",
    "SmallArea",
    "Loose",
    "Light",
    "AlternatingArea",
    "VnsTightSwap",
    "EvoSmallBias",
    "CompactTightness",
    "GridContact",
    "EdgeSeed",
    "VnsWindow3",
    "VnsWindow5",
    "VnsWindow7",
};

// The variant of an id; ids outside the table give Tightness.
constexpr SequenceVariant SequenceVariantFromId(std::int32_t id)
{
    return (id >= 0 && id < kSequenceVariantCount) ? static_cast<SequenceVariant>(id)
                                                   : SequenceVariant::Tightness;
}

constexpr std::int32_t SequenceVariantId(SequenceVariant variant)
{
    return static_cast<std::int32_t>(variant);
}

QString SequenceVariantName(SequenceVariant variant);

// Puts the pending list into the variant's order.
void ApplySequenceVariant(std::vector<PendingMold>& pending, SequenceVariant variant);
// True when a goes before b under the variant's key chain (double keys equal within 1e-4).
bool CompareBySequenceVariant(SequenceVariant variant, const PendingMold& a, const PendingMold& b);

// True when the variant's order is its key chain alone, with no reshuffle after the sort.
bool IsPlainSortVariant(SequenceVariant variant);
// One entry per distinct set of the figures the key chains read, copy number and mold index 0.
std::vector<PendingMold> DistinctOrderKeys(std::span<const PendingMold> entries);
// True when both variants put every list of copies of these kinds (from DistinctOrderKeys of
// the entries an attempt fills in) into the same order: both are plain sorts and their key
// chains decide every pair of kinds alike, so the stable sort makes the same moves for both.
bool SequenceVariantsOrderAlike(SequenceVariant a, SequenceVariant b, std::span<const PendingMold> kinds);

void InterleaveFromBothEnds(std::vector<PendingMold>& pending);
void SwapAlternatePairs(std::vector<PendingMold>& pending);
void MergeThreeSmallOneLarge(std::vector<PendingMold>& pending);
void ShuffleWindows(std::vector<PendingMold>& pending, std::int32_t windowSize, std::int32_t seed);
std::uint32_t WindowShuffleKey(const PendingMold& entry, std::int32_t seed);
