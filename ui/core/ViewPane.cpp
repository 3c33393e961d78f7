/*
 * Translates panes to and from their recorded names and the spiders they show.
 */
#include "ui/core/ViewPane.h"

#include "model/NameTable.h"

namespace {

constexpr EnumNameTable<ViewPane, 3> kPaneNames{{
    {ViewPane::Upper2d, "upper2d"},
    {ViewPane::Lower2d, "lower2d"},
    {ViewPane::View3d, "3d"},
}};

}  // namespace

QString ViewPaneName(ViewPane pane)
{
    return NameInTable(kPaneNames, pane, "view");
}

std::optional<ViewPane> ViewPaneFromName(const QString& name)
{
    return ValueInTable(kPaneNames, name);
}

// The 3D view shows no single spider, so it gives none.
std::optional<SpiderSide> SpiderOfPane(ViewPane pane)
{
    switch (pane) {
    case ViewPane::Upper2d: return SpiderSide::Upper;
    case ViewPane::Lower2d: return SpiderSide::Lower;
    default: return std::nullopt;
    }
}

// Inverse of SpiderOfPane for the two 2D panes; View3d is never returned.
ViewPane PaneOfSpider(SpiderSide side)
{
    return side == SpiderSide::Upper ? ViewPane::Upper2d : ViewPane::Lower2d;
}
