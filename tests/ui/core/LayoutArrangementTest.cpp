#include "ui/core/LayoutArrangement.h"

#include <gtest/gtest.h>

TEST(LayoutArrangement, PlacesTheBandsAndCardsForEachTabSize)
{
    struct Case {
        const char* name;
        LayoutTabSizes sizes;
        QRectF requestArea;
        QRectF requestCard;
        QRectF armCard;
        QRectF upperPane;
        QRectF lowerPane;
        QRectF view3d;
        QSizeF content;
    };
    const Case cases[] = {
        // Three molds, one arm: the band is raised to 220.
        {"small request",
         {1000, 800, 3, 1},
         {0, 580, 1000, 220},
         {0, 0, 750, 220},
         {762, 0, 238, 220},
         {0, 0, 325.333f, 568},
         {337.333f, 0, 325.333f, 568},
         {674.667f, 0, 325.333f, 568},
         {1000, 800}},
        // A band of 290 in a root 400 high yields down to 180, and the panes keep their least
        // height of 260: the page is 452 high and scrolls.
        {"low root",
         {1000, 400, 24, 2},
         {0, 272, 1000, 180},
         {0, 0, 750, 180},
         {762, 0, 238, 180},
         {0, 0, 325.333f, 260},
         {337.333f, 0, 325.333f, 260},
         {674.667f, 0, 325.333f, 260},
         {1000, 452}},
        // Low, but the band can yield enough: the panes take the rest and nothing scrolls.
        {"band yields",
         {1000, 480, 24, 2},
         {0, 272, 1000, 208},
         {0, 0, 750, 208},
         {762, 0, 238, 208},
         {0, 0, 325.333f, 260},
         {337.333f, 0, 325.333f, 260},
         {674.667f, 0, 325.333f, 260},
         {1000, 480}},
        // Narrow: laid out at the least width of three panes of 220, and the page scrolls.
        {"narrow",
         {400, 800, 3, 1},
         {0, 580, 684, 220},
         {0, 0, 434, 220},
         {446, 0, 238, 220},
         {0, 0, 220, 568},
         {232, 0, 220, 568},
         {464, 0, 220, 568},
         {684, 800}},
        // Offset arm: no lower pane, the upper and 3D panes share the width.
        {"offset",
         {1000, 800, 3, 1, 3, false, true, true},
         {0, 580, 1000, 220},
         {0, 0, 750, 220},
         {762, 0, 238, 220},
         {0, 0, 494, 568},
         {506, 0, 1, 568},
         {506, 0, 494, 568},
         {1000, 800}},
        // An offset arm's two panes fit a narrower root than three.
        {"offset narrow",
         {500, 800, 3, 1, 3, false, true, true},
         {0, 580, 500, 220},
         {0, 0, 250, 220},
         {262, 0, 238, 220},
         {0, 0, 244, 568},
         {256, 0, 1, 568},
         {256, 0, 244, 568},
         {500, 800}},
        // Many rows are capped at 332; a wide root caps the arm card at 320.
        {"wide and full",
         {2000, 1000, 60, 30},
         {0, 668, 2000, 332},
         {0, 0, 1668, 332},
         {1680, 0, 320, 332},
         {0, 0, 658.667f, 656},
         {670.667f, 0, 658.667f, 656},
         {1341.333f, 0, 658.667f, 656},
         {2000, 1000}},
        // A tiny root: everything at its least size, to scroll over.
        {"tiny",
         {0, 0, 3, 1},
         {0, 272, 684, 180},
         {0, 0, 434, 180},
         {446, 0, 238, 180},
         {0, 0, 220, 260},
         {232, 0, 220, 260},
         {464, 0, 220, 260},
         {684, 452}},
    };
    const auto near = [](const QRectF& a, const QRectF& b) {
        return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01
               && std::abs(a.width() - b.width()) < 0.01 && std::abs(a.height() - b.height()) < 0.01;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LayoutTabGeometry g = ArrangeLayoutTab(c.sizes);
        EXPECT_TRUE(near(g.requestArea, c.requestArea));
        EXPECT_TRUE(near(g.requestCard, c.requestCard));
        EXPECT_TRUE(near(g.armCard, c.armCard));
        EXPECT_TRUE(near(g.upperPaneCard, c.upperPane));
        EXPECT_TRUE(near(g.lowerPaneCard, c.lowerPane));
        EXPECT_TRUE(near(g.view3dCard, c.view3d));
        EXPECT_EQ(g.lowerPaneVisible, !c.sizes.offsetArm);
        EXPECT_TRUE(near(g.viewArea, QRectF(0, 0, c.content.width(), c.requestArea.y() - 12)));
        EXPECT_TRUE(near(QRectF(QPointF(), g.content), QRectF(QPointF(), c.content)));
    }
}

// Where the page scrolls one way its scroll bar takes room the other way, which may make it
// scroll that way too; a root that holds the page shows no bar at all.
TEST(LayoutArrangement, AScrollBarsRoomComesOffTheOtherSide)
{
    struct Case {
        const char* name;
        float width;
        float height;
        QSizeF content;
    };
    const Case cases[] = {
        {"fits exactly", 1000, 452, {1000, 452}},
        {"too low: narrower by the bar", 1000, 451, {985, 452}},
        {"too narrow: the panes give up the bar's height", 683, 600, {684, 585}},
        {"too narrow for the bar as well", 690, 451, {684, 452}},
        {"a bar each way", 500, 300, {684, 452}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutTabSizes sizes{c.width, c.height, 24, 2};
        sizes.scrollBarExtent = 15;
        const LayoutTabGeometry g = ArrangeLayoutTab(sizes);
        EXPECT_NEAR(g.content.width(), c.content.width(), 0.01);
        EXPECT_NEAR(g.content.height(), c.content.height(), 0.01);
    }
}

// At every root size the panes keep at least their least size, the request band its least
// height, and the page is as large as the root or larger; it is larger only where the root is too
// small for those least sizes.
TEST(LayoutArrangement, PanesKeepTheirLeastSizeAtEveryRootSize)
{
    for (const bool offset : {false, true}) {
        const float leastWidth = offset ? 452 : 684;
        for (float w = 0; w <= 2600; w += 37) {
            for (float h = 0; h <= 1500; h += 29) {
                LayoutTabSizes sizes{w, h, 20, 6};
                sizes.offsetArm = offset;
                const LayoutTabGeometry g = ArrangeLayoutTab(sizes);
                SCOPED_TRACE(testing::Message() << w << " x " << h << (offset ? " offset" : ""));
                EXPECT_GE(g.upperPaneCard.width(), kMinPaneWidth - 0.01);
                EXPECT_GE(g.view3dCard.width(), kMinPaneWidth - 0.01);
                if (!offset) {
                    EXPECT_GE(g.lowerPaneCard.width(), kMinPaneWidth - 0.01);
                }
                EXPECT_GE(g.viewArea.height(), kMinViewHeight);
                EXPECT_GE(g.requestArea.height(), kMinRequestBandHeight);
                EXPECT_NEAR(g.requestArea.bottom(), g.content.height(), 0.01);
                EXPECT_NEAR(g.view3dCard.right(), g.content.width(), 0.01);
                EXPECT_NEAR(g.content.width(), std::max(w, leastWidth), 0.01);
                EXPECT_NEAR(g.content.height(), std::max(h, kMinViewHeight + 12 + kMinRequestBandHeight),
                            0.01);
            }
        }
    }
}

TEST(LayoutArrangement, SpreadsRequestColumnsOverTheTableWidth)
{
    const RequestColumnsGeometry seven = PlaceRequestColumns(620, 7, 3);
    EXPECT_EQ(seven.tableHost, QRectF(0, 0, 620, 101));
    ASSERT_EQ(seven.columns.size(), 3u);
    EXPECT_EQ(seven.columns[0], QRectF(0, 0, 200, 101));
    EXPECT_EQ(seven.columns[1], QRectF(210, 0, 200, 101));
    EXPECT_EQ(seven.columns[2], QRectF(420, 0, 200, 101));
    const RequestColumnsGeometry none = PlaceRequestColumns(0, 0, 3);
    EXPECT_EQ(none.tableHost, QRectF(0, 0, 1, 51));
    EXPECT_TRUE(PlaceRequestColumns(500, 4, 0).columns.empty());
}

// The table keeps as many of its three columns as stay wide enough for a readable row.
TEST(LayoutArrangement, KeepsOnlyTheRequestColumnsThatStayWideEnough)
{
    struct Case {
        float width;
        float minColumn;
        std::int32_t columns;
    };
    const Case cases[] = {
        {620, 200, 3},  // exactly 200 each
        {619, 200, 2},  // a pixel short of three
        {410, 200, 2},  // exactly two
        {409, 200, 1},  {100, 200, 1},  // never fewer than one
        {1540, 406, 3},  // a 1920 window in millimetres
        {1060, 406, 2},  // a 1440 window
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestColumnsFitting(c.width, c.minColumn, 3), c.columns)
            << c.width << " / " << c.minColumn;
    EXPECT_EQ(RequestColumnsFitting(2000, 100, 1), 1);
}
