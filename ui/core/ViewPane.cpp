#include "ui/core/ViewPane.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<ViewPane, const char*>, 3> kPaneNames{{
    {ViewPane::Upper2d, "upper2d"},
    {ViewPane::Lower2d, "lower2d"},
    {ViewPane::View3d, "3d"},
}};

}  // namespace

QString ViewPaneName(ViewPane pane)
{
    for (const auto& [value, name] : kPaneNames) {
        if (value == pane)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("view");
}

std::optional<ViewPane> ViewPaneFromName(const QString& name)
{
    for (const auto& [value, text] : kPaneNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

std::optional<SpiderSide> SpiderOfPane(ViewPane pane)
{
    switch (pane) {
    case ViewPane::Upper2d: return SpiderSide::Upper;
    case ViewPane::Lower2d: return SpiderSide::Lower;
    default: return std::nullopt;
    }
}

ViewPane PaneOfSpider(SpiderSide side)
{
    return side == SpiderSide::Upper ? ViewPane::Upper2d : ViewPane::Lower2d;
}
