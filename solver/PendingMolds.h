#pragma once

#include "model/Length.h"
#include "model/Records.h"

#include <cstdint>
#include <span>
#include <vector>

// One requested copy still to place.
struct PendingMold {
    std::int32_t moldIndex = 0;
    std::int32_t copySeq = 0;
    Length length = 0;
    Length width = 0;
    Length height = 0;
    Length radiusLimit = 0;  // filled in by the solve attempt
    double area = 0.0;  // mm²
    double radiusRequirement = 0.0;  // mm
    double weightKg = 0.0;
    double heightReach = 0.0;  // mm, filled in by the solve attempt
    bool round = false;
    bool loadBlocked = false;

    bool operator==(const PendingMold&) const = default;
};

// Why a copy was left unplaced.
inline constexpr std::int32_t kUnplacedEnvelope = 0;
inline constexpr std::int32_t kUnplacedSpace = 1;
inline constexpr std::int32_t kUnplacedLoad = 2;

// One entry per requested copy, in base order (larger footprints first).
std::vector<PendingMold> BuildPendingMolds(std::span<const MoldRecord> molds,
                                           std::span<const std::int32_t> quantities);
bool ComparePendingMolds(const PendingMold& a, const PendingMold& b);

// The copy cannot sit anywhere on the spider, not even centred.
bool IsEnvelopeBlocked(const PendingMold& entry);
// kUnplacedEnvelope, kUnplacedLoad or kUnplacedSpace.
std::int32_t UnplacedReason(const PendingMold& entry);
