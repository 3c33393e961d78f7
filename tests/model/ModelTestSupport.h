#pragma once
// Placed copies for the tests of every level above the model: one builder of a footprint.

#include "model/Length.h"
#include "model/Records.h"

#include <cstdint>

namespace modeltest {

// A copy of mold `mold` centred at (x, y) with a w x d footprint, in micrometres.
inline PlacedMold Rect(std::int32_t mold, Length x, Length y, Length w, Length d)
{
    PlacedMold p;
    p.moldIndex = mold;
    p.x = x;
    p.y = y;
    p.width = w;
    p.depth = d;
    return p;
}

// A round copy: width and depth are the diameter.
inline PlacedMold Circle(std::int32_t mold, Length x, Length y, Length diameter)
{
    PlacedMold p = Rect(mold, x, y, diameter, diameter);
    p.round = true;
    return p;
}

}  // namespace modeltest
