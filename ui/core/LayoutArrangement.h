#pragma once
// Geometry of a layout tab: where the view panes, the request card and the arm card go for a tab
// of a given size, and where the request table's column hosts go inside its scroll area. Plain
// arithmetic on sizes so the window and the tests compute the same rectangles.

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <vector>

struct LayoutTabSizes {
    float width = 0;  // the page root's size
    float height = 0;
    std::int32_t moldCount = 0;
    std::int32_t armCount = 0;
    std::int32_t columnCount = 3;  // request column hosts
    bool specBarVisible = false;
    bool riserBarVisible = false;
    bool offsetArm = false;  // the selected arm is an offset arm: no lower pane
    // Room a scroll bar takes from the other side when the page is too small to show whole.
    float scrollBarExtent = 0;
};

// Below these the panes would be too small to use: a smaller root scrolls instead.
inline constexpr float kMinViewHeight = 260;  // the pane cards' height
inline constexpr float kMinPaneWidth = 220;  // each pane card's width
inline constexpr float kMinRequestBandHeight = 180;

// Rectangles of the areas are in the root's coordinates; cards in their area's.
struct LayoutTabGeometry {
    QRectF viewArea;
    QRectF requestArea;
    QRectF requestCard;
    QRectF armCard;
    QRectF upperPaneCard;
    QRectF lowerPaneCard;
    QRectF view3dCard;
    QRectF editButtonCard;
    QRectF viewControlCard;
    bool lowerPaneVisible = true;
    // The size all of it takes: the root's size, or more where the root is too small, and then
    // the root scrolls. Where it scrolls one way, the scroll bar's room is taken from the other.
    QSizeF content;

    bool operator==(const LayoutTabGeometry&) const = default;
};

// The cards for a root of the given size. A root too low for the least request band under panes
// of the least height, or too narrow for the panes' least width, lays them out at those sizes and
// scrolls; the panes are never crushed.
LayoutTabGeometry ArrangeLayoutTab(const LayoutTabSizes& sizes);

// The request table inside a scroll area `width` wide: the table host and one rectangle per column.
struct RequestColumnsGeometry {
    QRectF tableHost;
    std::vector<QRectF> columns;

    bool operator==(const RequestColumnsGeometry&) const = default;
};

RequestColumnsGeometry PlaceRequestColumns(float width, std::int32_t moldCount, std::int32_t columnCount);

// How many of `maxColumns` request columns a table `width` wide holds while each column stays at
// least `minColumnWidth` wide; at least one.
std::int32_t RequestColumnsFitting(float width, float minColumnWidth, std::int32_t maxColumns);
