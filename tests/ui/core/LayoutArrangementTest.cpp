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
         {674.667f, 0, 325.333f, 568}},
        // A band of 300 in a root 400 high becomes 280 and the view keeps 120.
        {"low root",
         {1000, 400, 24, 2},
         {0, 132, 1000, 280},
         {0, 0, 750, 280},
         {762, 0, 238, 280},
         {0, 0, 325.333f, 120},
         {337.333f, 0, 325.333f, 120},
         {674.667f, 0, 325.333f, 120}},
        // Narrow: arm card 210, request card 220.
        {"narrow",
         {400, 800, 3, 1},
         {0, 580, 400, 220},
         {0, 0, 220, 220},
         {232, 0, 168, 220},
         {0, 0, 125.333f, 568},
         {137.333f, 0, 125.333f, 568},
         {274.667f, 0, 125.333f, 568}},
        // Offset arm: no lower pane, the upper and 3D panes share the width.
        {"offset",
         {1000, 800, 3, 1, 3, false, true, true},
         {0, 580, 1000, 220},
         {0, 0, 750, 220},
         {762, 0, 238, 220},
         {0, 0, 494, 568},
         {506, 0, 1, 568},
         {506, 0, 494, 568}},
        // Many rows are capped at 332; a wide root caps the arm card at 320.
        {"wide and full",
         {2000, 1000, 60, 30},
         {0, 668, 2000, 332},
         {0, 0, 1668, 332},
         {1680, 0, 320, 332},
         {0, 0, 658.667f, 656},
         {670.667f, 0, 658.667f, 656},
         {1341.333f, 0, 658.667f, 656}},
        // A tiny root: every size stays at least one pixel and the view keeps 120.
        {"tiny",
         {0, 0, 3, 1},
         {0, 132, 1, 180},
         {0, 0, 220, 180},
         {232, 0, 1, 180},
         {0, 0, 1, 120},
         {13, 0, 1, 120},
         {26, 0, 1, 120}},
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
        EXPECT_TRUE(near(g.viewArea, QRectF(0, 0, std::max(1.0f, c.sizes.width), c.requestArea.y() - 12)));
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
