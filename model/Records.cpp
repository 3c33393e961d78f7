#include "model/Records.h"

#include <algorithm>

MoldSpecSizes MoldSpecView(const MoldRecord& mold)
{
    const auto atLeastZero = [](Length v) { return std::max(v, Length{0}); };
    const std::vector<Length>& sizes = mold.sizeValues;
    if (mold.round) {
        // Three size values are length, width and height as a page or a layout workbook holds
        // them; two are the size text's diameter and height, which the fields already hold.
        const bool full = sizes.size() >= 3;
        const Length diameter =
            atLeastZero(full ? std::max(sizes[0], sizes[1]) : std::max(mold.length, mold.width));
        return {diameter, diameter, atLeastZero(full ? sizes[2] : mold.height)};
    }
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
