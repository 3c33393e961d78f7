#pragma once
// The copies an attempt still has to place, and why a copy was left unplaced.

#include "model/Length.h"
#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <optional>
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
enum class UnplacedReasonCode : std::int32_t {
    Envelope = 0,
    Space = 1,
    Load = 2,
};

// "envelope", "space", "load"; "unknown" for a value outside the enum.
QString UnplacedReasonCodeName(UnplacedReasonCode reason);
// The reason of one of those names (exact case); none for any other text.
std::optional<UnplacedReasonCode> UnplacedReasonCodeFromName(const QString& name);

// One entry per requested copy, in base order (larger footprints first).
std::vector<PendingMold> BuildPendingMolds(std::span<const MoldRecord> molds,
                                           std::span<const std::int32_t> quantities);
bool ComparePendingMolds(const PendingMold& a, const PendingMold& b);

// The copy cannot sit anywhere on the spider, not even centred.
bool IsEnvelopeBlocked(const PendingMold& entry);
// Envelope when the copy is envelope-blocked, else Load when it is load-blocked, else Space.
UnplacedReasonCode UnplacedReason(const PendingMold& entry);
