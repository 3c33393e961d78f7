/*
 * Expands mold records and their quantities into one entry per requested copy, sorted for placing,
 * and later names the reason why a copy was left over. BuildPendingMolds leaves radiusLimit at 0,
 * so until an attempt fills it in, UnplacedReason gives Envelope for every entry. One table serves
 * both directions between reasons and their texts.
 */
#include "solver/PendingMolds.h"

#include "model/NameTable.h"
#include "model/StableSort.h"
#include "solver/SolverGeometry.h"

#include <algorithm>

namespace {

constexpr EnumNameTable<UnplacedReasonCode, 3> kReasonNames{{
    {UnplacedReasonCode::Envelope, "envelope"},
    {UnplacedReasonCode::Space, "space"},
    {UnplacedReasonCode::Load, "load"},
}};

}  // namespace

QString UnplacedReasonCodeName(UnplacedReasonCode reason)
{
    return NameInTable(kReasonNames, reason, "unknown");
}

std::optional<UnplacedReasonCode> UnplacedReasonCodeFromName(const QString& name)
{
    return ValueInTable(kReasonNames, name);
}

std::vector<PendingMold> BuildPendingMolds(std::span<const MoldRecord> molds,
                                           std::span<const std::int32_t> quantities)
{
    std::vector<PendingMold> pending;
    // A mold without a quantity, or a quantity without a mold, is ignored.
    const std::size_t count = std::min(molds.size(), quantities.size());
    std::size_t total = 0;
    // A negative quantity counts as 0; cast directly, it would ask for an enormous reserve.
    for (std::size_t i = 0; i < count; ++i)
        total += quantities[i] > 0 ? static_cast<std::size_t>(quantities[i]) : 0;
    pending.reserve(total);

    std::int32_t copySeq = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const MoldRecord& mold = molds[i];
        for (std::int32_t k = 0; k < quantities[i]; ++k) {
            PendingMold entry;
            entry.moldIndex = static_cast<std::int32_t>(i);
            // Numbered across all molds before sorting: quantities 2, 0, 3 give mold 0 the numbers
            // 0 and 1, and mold 2 the numbers 2 to 4. Being unique, they settle any remaining tie
            // in the sort.
            entry.copySeq = copySeq++;
            entry.length = mold.length;
            entry.width = mold.width;
            entry.height = mold.height;
            entry.radiusLimit = 0;
            // Length times width for round molds too, not the area of the circle.
            entry.area = (LengthToMillimetres(mold.length)) * (LengthToMillimetres(mold.width));
            entry.radiusRequirement = RadiusRequirementMm(mold.length, mold.width, mold.round);
            entry.weightKg = MoldWeightKg(mold);
            entry.heightReach = 0.0;
            entry.round = mold.round;
            entry.loadBlocked = false;
            pending.push_back(entry);
        }
    }
    StableMergeSort(pending, ComparePendingMolds);
    return pending;
}

bool ComparePendingMolds(const PendingMold& a, const PendingMold& b)
{
    // Compared exactly, unlike the variants' keys. At equal area the longer side goes first: 100 x
    // 600 mm comes before 200 x 300 mm.
    if (a.area != b.area)
        return a.area > b.area;
    const Length longA = std::max(a.length, a.width);
    const Length longB = std::max(b.length, b.width);
    if (longA != longB)
        return longA > longB;
    if (a.radiusRequirement != b.radiusRequirement)
        return a.radiusRequirement > b.radiusRequirement;
    return a.copySeq < b.copySeq;
}

bool IsEnvelopeBlocked(const PendingMold& entry)
{
    if (entry.radiusLimit <= 0)
        return true;
    // Written so that a requirement that is not a number also blocks.
    return !(entry.radiusRequirement <= LengthToMillimetres(entry.radiusLimit) + 1e-9);
}

UnplacedReasonCode UnplacedReason(const PendingMold& entry)
{
    if (IsEnvelopeBlocked(entry))
        return UnplacedReasonCode::Envelope;
    return entry.loadBlocked ? UnplacedReasonCode::Load : UnplacedReasonCode::Space;
}
