// The pane names the step log writes are the ones the replay reads back, and each 2D pane shows
// its own spider.

#include "ui/core/ViewPane.h"

#include <gtest/gtest.h>

TEST(ViewPane, NamesAndSpidersGoBothWays)
{
    const struct {
        ViewPane pane;
        const char* name;
        std::optional<SpiderSide> spider;
    } cases[] = {
        {ViewPane::Upper2d, "upper2d", SpiderSide::Upper},
        {ViewPane::Lower2d, "lower2d", SpiderSide::Lower},
        {ViewPane::View3d, "3d", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ViewPaneName(c.pane), QLatin1String(c.name));
        EXPECT_EQ(ViewPaneFromName(QLatin1String(c.name)), c.pane) << c.name;
        EXPECT_EQ(SpiderOfPane(c.pane), c.spider) << c.name;
        if (c.spider) {
            EXPECT_EQ(PaneOfSpider(*c.spider), c.pane) << c.name;
        }
    }
    for (const char* other : {"Upper2d", "3D", "view", ""})
        EXPECT_EQ(ViewPaneFromName(QLatin1String(other)), std::nullopt) << other;
    EXPECT_EQ(ViewPaneName(static_cast<ViewPane>(7)), QStringLiteral("view"));
}
