/*
 * Turns a page's molds into plain swatch data and finds where the popup goes in its root.
 * BuildColorPopupView maps mold colours to palette indices, marks those that other molds hold,
 * then adds one swatch per palette colour in palette order, so a swatch's position in the list is
 * its palette index. PlaceColorPopup works on rectangles alone. Neither function keeps state
 * between calls.
 */
#include "ui/core/ColorPopup.h"

#include "model/MoldPalette.h"
#include "ui/core/PageEditTexts.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kTakenFill = 0xFFD7DCE2;
constexpr std::uint32_t kTakenStroke = 0xFF9CA3AF;
constexpr std::uint32_t kCurrentStroke = 0xFF0A73D9;
constexpr std::int32_t kEdge = 8;

std::uint32_t Opaque(std::int32_t rgb)
{
    // A colour from 0 up gets full alpha: 0x123456 becomes 0xFF123456.
    return rgb < 0 ? kNoMoldColour : 0xFF000000u | static_cast<std::uint32_t>(rgb);
}

// Gives -1 both for a mold without a colour and for a colour that is not in the palette; such a
// mold blocks no swatch.
std::int32_t PaletteIndexOf(std::int32_t colour)
{
    if (colour < 0)
        return -1;
    for (int i = 0; i < MoldPaletteSize(); ++i)
        if (MoldPaletteColour(i) == colour)
            return i;
    return -1;
}

}  // namespace

ColorPopupView BuildColorPopupView(std::span<const MoldRecord> molds, std::int32_t moldIndex,
                                   UiLanguage language)
{
    ColorPopupView view;
    view.moldIndex = moldIndex;
    // A bad index yields a view without swatches, so a caller must check the list's size before it
    // looks one up.
    if (moldIndex < 0 || static_cast<std::size_t>(moldIndex) >= molds.size())
        return view;
    const MoldRecord& target = molds[static_cast<std::size_t>(moldIndex)];
    const std::int32_t current = PaletteIndexOf(target.colorRgb);
    std::vector<bool> taken(static_cast<std::size_t>(std::max(MoldPaletteSize(), 0)), false);
    for (std::size_t i = 0; i < molds.size(); ++i) {
        // The target's own colour is left out, or it would count as taken by itself.
        const std::int32_t held =
            i == static_cast<std::size_t>(moldIndex) ? -1 : PaletteIndexOf(molds[i].colorRgb);
        if (held >= 0)
            taken[static_cast<std::size_t>(held)] = true;
    }
    view.title = UiText(PageEditText::SelectColor, language) + target.name;
    for (int j = 0; j < MoldPaletteSize(); ++j) {
        ColorSwatchView swatch;
        // When two molds share a colour, the target's own swatch still shows as current and stays
        // enabled.
        if (taken[static_cast<std::size_t>(j)] && j != current) {
            swatch.fill = kTakenFill;
            swatch.stroke = kTakenStroke;
            swatch.enabled = false;
        } else {
            swatch.fill = Opaque(MoldPaletteColour(j));
            if (j == current) {
                swatch.stroke = kCurrentStroke;
                swatch.strokeWidth = 2.5;
            }
        }
        view.swatches.push_back(swatch);
    }
    return view;
}

QPoint PlaceColorPopup(const QRect& anchor, const QSize& root)
{
    const int ax = anchor.x();
    const int ay = anchor.y() + anchor.height() + 3;
    const int x = ax - 6;
    // With a root 400 wide, maxX is 400 - 226 - 8 = 166, so an anchor at 300 (294 after the shift)
    // lands at 166. In a root too small for the popup the limit falls back to kEdge.
    const int maxX = std::max(kEdge, root.width() - kColorPopupWidth - kEdge);
    const int maxY = std::max(kEdge, root.height() - kColorPopupHeight - kEdge);
    return QPoint(x < kEdge ? kEdge : std::min(x, maxX), ay < kEdge ? kEdge : std::min(ay, maxY));
}
