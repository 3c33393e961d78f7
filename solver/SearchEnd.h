#pragma once
// When a layout search ends: after every attempt, with the best layout, or at the first attempt that
// places every copy, for a caller that asks only whether every copy can be placed.

#include <cstdint>

// The first attempt placing every copy may not give the best layout, but the best places every copy
// too, so the two agree on whether every copy is placed; a search whose attempts all leave a copy
// over runs every attempt either way and gives the same result. A search spread over threads runs
// them all.
enum class SearchEnd : std::uint8_t {
    BestLayout,
    FirstPlacingAll,
};
