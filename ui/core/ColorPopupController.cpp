// Mold colours of a page: the swatch popup, its pick, and the recolouring of every page's
// swatches and panes. The popup names its target by layoutId, so a closed page is never touched.

#include "ui/core/ColorPopupController.h"

#include "model/MoldPalette.h"
#include "ui/core/ColorPopup.h"
#include "ui/core/JsonText.h"
#include "ui/core/MainController.h"
#include "ui/core/PageEditTexts.h"
#include "workbooks/MoldColours.h"

namespace {

bool IndexesMold(const LayoutPage& page, std::int32_t moldIndex)
{
    return moldIndex >= 0 && static_cast<std::size_t>(moldIndex) < page.molds.size();
}

}  // namespace

ColorPopupController::ColorPopupController(MainController& owner, const ControllerSeams& seams,
                                           StepLog& steps)
    : owner_(owner), seams_(seams), steps_(steps)
{}

void ColorPopupController::RequestSwatchClick(const ControlRef& sender)
{
    if (sender.kind != ControlKind::ColorSwatch || !owner_.FindOwningLayout(sender))
        return;
    if (targetLayoutId_ == sender.layoutId && targetMold_ == sender.index) {
        HideColorPopup();
        return;
    }
    OpenColorPopup(sender.layoutId, sender.index);
}

void ColorPopupController::OpenColorPopup(std::int32_t layoutId, std::int32_t moldIndex)
{
    const LayoutPage* page = owner_.FindPage(layoutId);
    if (!page || !IndexesMold(*page, moldIndex))
        return;
    const QRect anchor =
        seams_.view.ControlRect(ControlRef{ControlKind::ColorSwatch, layoutId, moldIndex, 0});
    if (anchor.isNull())
        return;
    targetLayoutId_ = layoutId;
    targetMold_ = moldIndex;
    ColorPopupView view = BuildColorPopupView(page->molds, moldIndex, owner_.Language());
    view.layoutId = layoutId;
    view.position = PlaceColorPopup(anchor, seams_.view.PageRootSize(layoutId));
    seams_.view.ShowColorPopup(view);
}

void ColorPopupController::HideColorPopup()
{
    targetLayoutId_ = 0;
    targetMold_ = -1;
    seams_.view.HideColorPopup();
}

void ColorPopupController::ForgetPage(std::int32_t layoutId)
{
    if (targetLayoutId_ == layoutId)
        HideColorPopup();
}

void ColorPopupController::RefreshColorPopup()
{
    const LayoutPage* page = owner_.FindPage(targetLayoutId_);
    if (!page || !IndexesMold(*page, targetMold_))
        return;
    OpenColorPopup(targetLayoutId_, targetMold_);
}

void ColorPopupController::ColorSwatchClick(std::int32_t paletteIndex)
{
    LayoutPage* page = owner_.MutablePage(targetLayoutId_);
    const std::int32_t moldIndex = targetMold_;
    const std::int32_t colour = MoldPaletteColour(paletteIndex);
    if (!page || !IndexesMold(*page, moldIndex) || colour < 0)
        return;
    // A colour another mold of the page holds is not offered; a stale click cannot take it either.
    const ColorPopupView offered = BuildColorPopupView(page->molds, moldIndex, owner_.Language());
    if (static_cast<std::size_t>(paletteIndex) >= offered.swatches.size()
        || !offered.swatches[static_cast<std::size_t>(paletteIndex)].enabled)
        return;
    QString error;
    AssignMoldColor(page->layoutId, moldIndex, colour, error);
    HideColorPopup();
}

bool ColorPopupController::AssignMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour,
                                           QString& error)
{
    if (!SetLayoutMoldColor(layoutId, moldIndex, colour, error))
        return false;
    RefreshAllMoldColors();
    const LayoutPage* page = owner_.FindPage(layoutId);
    if (!page || !IndexesMold(*page, moldIndex))
        return true;  // a repaint's handler closed the page meanwhile
    steps_.Log(StepOp::SetMoldColor, page, MoldColorStep(*page, moldIndex));
    return true;
}

bool ColorPopupController::SetLayoutMoldColor(std::int32_t layoutId, std::int32_t moldIndex,
                                              std::int32_t colour, QString& error)
{
    LayoutPage* page = owner_.MutablePage(layoutId);
    if (!page || !IndexesMold(*page, moldIndex)) {
        error = UiText(PageEditText::InvalidColorTarget, owner_.Language());
        return false;
    }
    MoldRecord& mold = page->molds[static_cast<std::size_t>(moldIndex)];
    mold.colorRgb = colour & 0xFFFFFF;
    mold.colorText = FormatColourText(mold.colorRgb);
    error.clear();
    return true;
}

void ColorPopupController::RefreshAllMoldColors()
{
    for (const LayoutPage& page : owner_.Pages()) {
        seams_.view.ShowPage(page);
        seams_.view.RepaintPage(page.layoutId);
    }
    if (targetLayoutId_ != 0)
        RefreshColorPopup();
}
