#pragma once
// The fixed palette of 64 muted mold colours, shared by the masterdata import and the painters.

#include <cstdint>

int MoldPaletteSize();  // 64
// 0xRRGGBB of the palette entry, -1 outside 0..63.
std::int32_t MoldPaletteColour(int index);
