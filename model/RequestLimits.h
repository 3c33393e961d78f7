#pragma once
// How many copies of one mold a page may request: its quantity box's range, and what a saved
// layout may hold.

#include <cstdint>

inline constexpr std::int32_t kMaxRequestQuantity = 99;
