// Mold colours of a page: the colour of one mold and the repaint of every page that shows colours.

#include "ui/core/MainController.h"

namespace {

constexpr UiTextPair kInvalidMoldColorTarget{u"模具颜色目标无效。", u"Invalid mold color target."};

QString ColourText(std::int32_t colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

bool MainController::SetLayoutMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour,
                                        QString& error)
{
    LayoutPage* page = FindPage(layoutId);
    if (!page || moldIndex < 0 || static_cast<std::size_t>(moldIndex) >= page->molds.size()) {
        error = PickUiText(Language(), kInvalidMoldColorTarget);
        return false;
    }
    MoldRecord& mold = page->molds[static_cast<std::size_t>(moldIndex)];
    mold.colorRgb = colour & 0xFFFFFF;
    mold.colorText = ColourText(colour);
    error.clear();
    return true;
}

void MainController::RefreshAllMoldColors()
{
    for (const LayoutPage& page : state_.Pages) {
        seams_.view.ShowPage(page);
        seams_.view.RepaintPage(page.layoutId);
    }
}
