#pragma once
// The panes of a layout page, their names in logged steps and the state JSON, the spider each
// 2D pane shows and what the window paints every pane in.

#include "model/Length.h"
#include "model/Records.h"
#include "model/UiLanguage.h"

#include <QString>

#include <cstdint>
#include <optional>

// The integers are the ones layout files carry.
enum class ViewPane : std::int32_t {
    Upper2d = 0,
    Lower2d = 1,
    View3d = 2,
};

// "upper2d", "lower2d", "3d"; "view" for a value outside the enum.
QString ViewPaneName(ViewPane pane);

// The pane of one of those names (exact case); none for any other text.
std::optional<ViewPane> ViewPaneFromName(const QString& name);

// The spider a 2D pane shows: the upper (or single) spider, the lower; none for the 3D pane.
// PaneOfSpider is the way back.
std::optional<SpiderSide> SpiderOfPane(ViewPane pane);
ViewPane PaneOfSpider(SpiderSide side);

// What the window paints every pane in: its language, the display unit and the data folder whose
// spider visual files come first.
struct PaneLook {
    UiLanguage language = UiLanguage::English;
    LengthUnit unit = LengthUnit::Millimetre;
    QString dataFolder;
};
