/*
 * Computes the rectangles of a layout tab from its size and its mold and arm counts, without
 * touching widgets. ArrangeInside divides a given area into the panes on top and the request band
 * below, and ArrangeLayoutTab repeats it until the scroll bars' own room is accounted for. The
 * request table's columns are worked out separately, by the last two functions.
 */
#include "ui/core/LayoutArrangement.h"

#include <algorithm>

namespace {

constexpr float kGap = 12;
constexpr float kRowPitch = 25;  // request row 24 plus its bottom margin
constexpr float kArmRowPitch = 23;
constexpr float kHeaderPitch = 26;
constexpr float kColumnGap = 10;

}  // namespace

namespace {

// The least root width that keeps every pane card and both request cards usable.
float MinContentWidth(bool offsetArm)
{
    const float panes = offsetArm ? 2 * kMinPaneWidth + kGap : 3 * kMinPaneWidth + 2 * kGap;
    return std::max(panes, 220 + kGap + 210);
}

LayoutTabGeometry ArrangeInside(const LayoutTabSizes& sizes, float W, float H)
{
    LayoutTabGeometry g;
    W = std::max(W, MinContentWidth(sizes.offsetArm));

    const std::int32_t columns = sizes.columnCount < 2 ? 1 : sizes.columnCount;
    // Rounds up: 5 molds in 2 columns take 3 rows. The check below only matters for no molds,
    // which still get one row.
    std::int32_t rows = (std::max(sizes.moldCount, 0) + columns - 1) / columns;
    if (rows < 2)
        rows = 1;
    // Six molds in two columns without the spec bar need 75 + 26 + 64 = 165, while eight arms
    // without the riser bar need 184 + 26 + 20 = 230. The taller one sets the band, here 230.
    const float requestHeight = static_cast<float>(rows) * kRowPitch + kHeaderPitch
                                + (sizes.specBarVisible ? 32.0f : 0.0f) + 52 + 10 + 2;
    const float armHeight = static_cast<float>(std::max(sizes.armCount, 0)) * kArmRowPitch + kHeaderPitch + 10
                            + (sizes.riserBarVisible ? 38.0f : 0.0f) + 10;

    // The band gets what it needs within 220..332, yielding down to its least height before the
    // panes yield any of theirs; below both the root scrolls.
    float t = std::max(requestHeight, armHeight);
    t = t < 220 ? 220 : std::min(332.0f, t);
    if (H - t - kGap < kMinViewHeight)
        t = std::max(kMinRequestBandHeight, H - kGap - kMinViewHeight);
    const float v = std::max(kMinViewHeight, H - t - kGap);

    float p = 0;
    float lowerWidth = 0;
    float x3 = 0;
    // An offset arm has two panes instead of three; the lower pane is hidden but keeps a width of
    // 1.
    if (sizes.offsetArm) {
        p = (W - kGap) / 2;
        lowerWidth = 1;
        x3 = p + kGap;
    } else {
        p = (W - 2 * kGap) / 3;
        lowerWidth = p;
        x3 = 2 * p + 2 * kGap;
    }

    // The arm card takes 23% of the width within 238 to 320. At W = 442 it first yields to 232,
    // then the request card is raised from 198 to its least 220, which leaves the arm card 210.
    float a = 0.23f * W;
    a = a < 238 ? 238 : std::min(320.0f, a);
    if (W - 210 < a)
        a = std::max(210.0f, W - 210);
    const float q = std::max(220.0f, W - kGap - a);

    g.viewArea = QRectF(0, 0, W, v);
    g.requestArea = QRectF(0, v + kGap, W, t);
    // The two cards are placed relative to requestArea, not to the whole content.
    g.requestCard = QRectF(0, 0, q, t);
    g.armCard = QRectF(q + kGap, 0, std::max(1.0f, W - q - kGap), t);
    g.lowerPaneVisible = !sizes.offsetArm;
    g.upperPaneCard = QRectF(0, 0, p, v);
    g.lowerPaneCard = QRectF(p + kGap, 0, lowerWidth, v);
    g.view3dCard = QRectF(x3, 0, std::max(1.0f, W - x3), v);
    g.editButtonCard = QRectF(0, v, 1, 1);
    g.viewControlCard = QRectF(x3, v, 1, 1);
    g.content = QSizeF(W, v + kGap + t);
    return g;
}

}  // namespace

LayoutTabGeometry ArrangeLayoutTab(const LayoutTabSizes& sizes)
{
    const float W = std::max(1.0f, sizes.width);
    const float H = std::max(1.0f, sizes.height);
    const float bar = std::max(0.0f, sizes.scrollBarExtent);
    // A scroll bar one way takes room the other way, which may call for the other bar too.
    bool across = false;
    bool down = false;
    LayoutTabGeometry g;
    // The flags are only ever switched on, so they change at most twice and the third pass already
    // arranges with the final ones. The 0.01 keeps float rounding from calling for a bar.
    for (int pass = 0; pass < 3; ++pass) {
        g = ArrangeInside(sizes, W - (down ? bar : 0.0f), H - (across ? bar : 0.0f));
        const bool needDown = g.content.height() > H - (across ? bar : 0.0f) + 0.01f;
        const bool needAcross = g.content.width() > W - (down ? bar : 0.0f) + 0.01f;
        if (needDown == down && needAcross == across)
            break;
        down = down || needDown;
        across = across || needAcross;
    }
    return g;
}

// A width of 620 with three columns gives 200 each, at x = 0, 210 and 420. A column count of zero
// or less returns the geometry without columns.
RequestColumnsGeometry PlaceRequestColumns(float width, std::int32_t moldCount, std::int32_t columnCount)
{
    RequestColumnsGeometry g;
    if (columnCount <= 0)
        return g;
    const float W = std::max(1.0f, width);
    const std::int32_t rows = std::max(1, (std::max(moldCount, 0) + columnCount - 1) / columnCount);
    const float height = static_cast<float>(rows) * kRowPitch + kHeaderPitch;
    g.tableHost = QRectF(0, 0, W, height);
    const float m = std::max(
        1.0f, (W - kColumnGap * static_cast<float>(columnCount - 1)) / static_cast<float>(columnCount));
    for (std::int32_t i = 0; i < columnCount; ++i) {
        const float x = static_cast<float>(i) * (m + kColumnGap);
        // The last column takes what is left, so rounding leaves no strip at the right edge.
        const float w = i + 1 == columnCount ? W - x : m;
        g.columns.emplace_back(x, 0, w, height);
    }
    return g;
}

// Tries the largest count first. For width 620, least column width 200 and at most 4 columns, four
// would get 147.5 each and three get 200, so the result is 3. One column is returned even when it
// is narrower than asked.
std::int32_t RequestColumnsFitting(float width, float minColumnWidth, std::int32_t maxColumns)
{
    for (std::int32_t n = maxColumns; n > 1; --n)
        if ((width - kColumnGap * static_cast<float>(n - 1)) / static_cast<float>(n) >= minColumnWidth)
            return n;
    return 1;
}
