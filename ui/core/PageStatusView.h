#pragma once
// What the request card's header and the two note bars of a page show: the status word with its
// colours, the status line, the spec-override note and the riser note of an offset arm.

#include <QString>

#include <cstdint>

struct PageStatusView {
    QString badgeText;
    std::uint32_t badgeFill = 0xFFF0F4F8;  // 0xAARRGGBB
    std::uint32_t badgeStroke = 0xFFD5DDE6;
    std::uint32_t badgeTextColour = 0xFF475569;
    QString statusLine;
    std::uint32_t statusLineColour = 0xFF1F2937;
    // The status line as it would read uncut: its tooltip.
    QString statusTip;
    bool specNoteVisible = false;
    QString specNote;
    bool riserNoteVisible = false;
    QString riserNote;

    bool operator==(const PageStatusView&) const = default;
};

inline constexpr std::uint32_t kStatusLineColour = 0xFF1F2937;
// A refused drag, move or turn leads the status line in this colour until the next edit.
inline constexpr std::uint32_t kBlockedLineColour = 0xFF92400E;
inline constexpr std::uint32_t kSpecNoteColour = 0xFF7C4A03;
inline constexpr std::uint32_t kRiserNoteColour = 0xFF1D4E89;

// A solver message in the status line is cut to this many characters and "...".
inline constexpr int kStatusMessageLimit = 72;

// Why the page's molds differ from the masterdata's, as its spec note tells.
enum class SpecNote : std::uint8_t {
    None,
    WhatIfEdits,  // values edited on the page: Save Master can write them
    OlderCopy,  // only values the page kept while the masterdata moved on (a declined sync)
    OwnMolds,  // a page with molds of its own (a scheduler handoff's), none edited on it
};
