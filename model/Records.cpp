#include "model/Records.h"

#include <algorithm>

MoldSpecSizes MoldSpecView(const MoldRecord& mold)
{
    const auto atLeastZero = [](Length v) { return std::max(v, Length{0}); };
    if (mold.round) {
        const Length diameter = atLeastZero(std::max(mold.length, mold.width));
        return {diameter, diameter, atLeastZero(mold.height)};
    }
    const std::vector<Length>& sizes = mold.sizeValues;
    return {atLeastZero(sizes.size() >= 1 ? sizes[0] : mold.length),
            atLeastZero(sizes.size() >= 2 ? sizes[1] : mold.width),
            atLeastZero(sizes.size() >= 3 ? sizes[2] : mold.height)};
}

void CopyAssignMoldRecord(MoldRecord& target, const MoldRecord& source)
{
    target = source;
}

void CopyAssignArmModel(ArmModel& target, const ArmModel& source)
{
    target = source;
}
