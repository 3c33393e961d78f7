#pragma once
// How many copies of one mold a page may request: its quantity box's range; and what a scheduler
// handoff may ask for, so what a saved layout may hold.

#include <cstdint>

inline constexpr std::int32_t kMaxRequestQuantity = 99;

// The most copies a handoff may ask for, of one mold and of all molds together: the window's
// quantity boxes stop at 99 and an arm holds a few dozen, so more is an error of the scheduler;
// unbounded, the solver's time and memory grow with the count. A layout saved from such a page
// holds up to this many copies of a mold, and opens again.
inline constexpr std::int32_t kMaxHandoffQuantity = 999;
