#pragma once
// The window's named colours, 0xAARRGGBB. Every widget that paints one of these takes it from here,
// so one change recolours the whole window alike.

#include <cstdint>

// Headings, tab captions and whatever stands selected.
inline constexpr std::uint32_t kHeadingColour = 0xFF1D4E6B;
// Ordinary text on a light ground: status lines, toolbar captions, button captions.
inline constexpr std::uint32_t kSlateColour = 0xFF365B73;
// Card frames, button outlines, the focus frame and toolbar separators.
inline constexpr std::uint32_t kAccentColour = 0xFF4F7893;
// The darkest text, on the amber primary button and in the pressed shade.
inline constexpr std::uint32_t kInkColour = 0xFF17212A;
// Behind the cards of a tab.
inline constexpr std::uint32_t kTabBackgroundColour = 0xFFF4F7F8;
// A card's or a quiet button's light fill, and a light button's hover.
inline constexpr std::uint32_t kPaleFillColour = 0xFFEEF4F8;
// The thin frame of a badge or an information panel.
inline constexpr std::uint32_t kSoftBorderColour = 0xFFD5DDE6;
// The thin frame of a quiet button or a switch.
inline constexpr std::uint32_t kQuietBorderColour = 0xFFC9D5DE;
// Text that says less: hints and empty-state notes.
inline constexpr std::uint32_t kMutedColour = 0xFF696969;
inline constexpr std::uint32_t kWhiteColour = 0xFFFFFFFF;
