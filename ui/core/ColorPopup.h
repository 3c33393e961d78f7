#pragma once
// The mold colour popup as plain values: 64 palette swatches for one mold of one page, with the
// colours other molds of the page hold greyed out, its title and its place in the page root.

#include "model/DisplayText.h"
#include "model/Records.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::int32_t kColorPopupWidth = 226;
inline constexpr std::int32_t kColorPopupHeight = 254;
inline constexpr std::int32_t kColorSwatchPitch = 26;
inline constexpr std::int32_t kColorSwatchSize = 22;
inline constexpr std::int32_t kColorSwatchesPerRow = 8;

struct ColorSwatchView {
    std::uint32_t fill = kNoMoldColour;  // 0xAARRGGBB
    std::uint32_t stroke = 0xFF6B7280;
    double strokeWidth = 1;
    bool enabled = true;  // a colour another mold of the page holds is not

    bool operator==(const ColorSwatchView&) const = default;
};

struct ColorPopupView {
    std::int32_t layoutId = 0;
    std::int32_t moldIndex = -1;
    QString title;
    QPoint position;  // in the page root
    std::vector<ColorSwatchView> swatches;  // one per palette colour

    bool operator==(const ColorPopupView&) const = default;
};

// Title and swatches for mold `moldIndex` of `molds` (the page's molds).
ColorPopupView BuildColorPopupView(std::span<const MoldRecord> molds, std::int32_t moldIndex,
                                   UiLanguage language);

// The popup's top left: 3 pixels below the anchor and 6 to its left, kept 8 pixels inside the root.
QPoint PlaceColorPopup(const QRect& anchor, const QSize& root);
