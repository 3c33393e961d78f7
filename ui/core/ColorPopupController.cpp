// Mold colours of a page: the swatch popup, its pick, and the recolouring of every page's
// swatches and panes. The popup names its target by layoutId, so a closed page is never touched.

#include "ui/core/ColorPopupController.h"

#include "model/JsonText.h"
#include "model/MoldPalette.h"
#include "ui/core/ColorPopup.h"
#include "ui/core/ControllerCalls.h"
#include "ui/core/PageEditTexts.h"
#include "model/ColourText.h"
#include "ui/core/PageStore.h"
#include "workbooks/MoldColours.h"

namespace {

bool IndexesMold(const PageDocument& page, std::int32_t moldIndex)
{
    // False for every index while the page has no molds. The methods below call it before they use
    // a mold index on the list.
    return moldIndex >= 0 && static_cast<std::size_t>(moldIndex) < page.molds.size();
}

}  // namespace

ColorPopupController::ColorPopupController(IControllerCalls& calls, PageStore& pages, IViewHost& view)
    : calls_(calls), pages_(pages), view_(view)
{}

void ColorPopupController::RequestSwatchClick(const ControlRef& sender)
{
    if (sender.kind != ControlKind::ColorSwatch || !pages_.FindMutable(sender.layoutId))
        return;
    // Page and mold must both match to count as a second click; a click on another mold's swatch
    // moves the open popup there instead of closing it.
    if (targetLayoutId_ == sender.layoutId && targetMold_ == sender.index) {
        HideColorPopup();
        return;
    }
    OpenColorPopup(sender.layoutId, sender.index);
}

void ColorPopupController::OpenColorPopup(std::int32_t layoutId, std::int32_t moldIndex)
{
    const LayoutPage* page = pages_.Find(layoutId);
    if (!page || !IndexesMold(*page, moldIndex))
        return;
    // The popup hangs on the swatch's rectangle in the view. A null one leaves the popup and its
    // stored target as they were.
    const QRect anchor = view_.ControlRect(ControlRef{ControlKind::ColorSwatch, layoutId, moldIndex, 0});
    if (anchor.isNull())
        return;
    // The target is stored only after every check has passed, so it names a page and mold that
    // existed when the popup was shown.
    targetLayoutId_ = layoutId;
    targetMold_ = moldIndex;
    ColorPopupView view = BuildColorPopupView(page->molds, moldIndex, calls_.Language());
    view.layoutId = layoutId;
    view.position = PlaceColorPopup(anchor, view_.PageRootSize(layoutId));
    view_.ShowColorPopup(view);
}

void ColorPopupController::HideColorPopup()
{
    // Layout id 0 is what RefreshAllMoldColors reads as "no popup", so the target is cleared
    // together with the view.
    targetLayoutId_ = 0;
    targetMold_ = -1;
    view_.HideColorPopup();
}

void ColorPopupController::ForgetPage(std::int32_t layoutId)
{
    if (targetLayoutId_ == layoutId)
        HideColorPopup();
}

void ColorPopupController::RefreshColorPopup()
{
    // The target may have lost its page or mold since the popup opened; then nothing is shown
    // again.
    const LayoutPage* page = pages_.Find(targetLayoutId_);
    if (!page || !IndexesMold(*page, targetMold_))
        return;
    // Opening again with the same target rebuilds the swatches and also places the popup anew.
    OpenColorPopup(targetLayoutId_, targetMold_);
}

void ColorPopupController::ColorSwatchClick(std::int32_t paletteIndex)
{
    LayoutPage* page = pages_.FindMutable(targetLayoutId_);
    const std::int32_t moldIndex = targetMold_;
    const std::int32_t colour = MoldPaletteColour(paletteIndex);
    // A negative palette colour means the index names no colour, and the pick is dropped with the
    // popup left open.
    if (!page || !IndexesMold(*page, moldIndex) || colour < 0)
        return;
    // A colour another mold of the page holds is not offered; a stale click cannot take it either.
    const ColorPopupView offered = BuildColorPopupView(page->molds, moldIndex, calls_.Language());
    // The size is tested before the lookup, because the rebuilt view can hold fewer swatches than
    // the index asks for.
    if (static_cast<std::size_t>(paletteIndex) >= offered.swatches.size()
        || !offered.swatches[static_cast<std::size_t>(paletteIndex)].enabled)
        return;
    QString error;
    AssignMoldColor(page->layoutId, moldIndex, colour, error);
    // Hiding comes last: the refresh inside the edit shows the popup again as long as a target is
    // stored.
    HideColorPopup();
}

bool ColorPopupController::AssignMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour,
                                           QString& error)
{
    const LayoutPage* page = pages_.Find(layoutId);
    // The target is checked before the runner is called, so a bad index starts no command and the
    // caller gets the text.
    if (!page || !IndexesMold(*page, moldIndex)) {
        error = UiText(PageEditText::InvalidColorTarget, calls_.Language());
        return false;
    }
    error.clear();
    // Needs SetEditRunner to have been called. The edit captures this call's arguments by
    // reference, so it must not be kept beyond the call.
    return runner_->Run(
        PageCommand::SetMoldColor, layoutId,
        [&](LayoutPage& edited) {
            SetLayoutMoldColor(edited.layoutId, moldIndex, colour, error);
            // Comes after the colour is set, so that the views are handed the new value.
            RefreshAllMoldColors();
            return true;
        },
        [moldIndex](const LayoutPage& edited) { return MoldColorStep(edited, moldIndex); });
}

bool ColorPopupController::SetLayoutMoldColor(std::int32_t layoutId, std::int32_t moldIndex,
                                              std::int32_t colour, QString& error)
{
    LayoutPage* page = pages_.FindMutable(layoutId);
    if (!page || !IndexesMold(*page, moldIndex)) {
        error = UiText(PageEditText::InvalidColorTarget, calls_.Language());
        return false;
    }
    // The mold is copied, changed and handed back whole through SetMold; the list's element is not
    // written directly.
    MoldRecord mold = page->molds[static_cast<std::size_t>(moldIndex)];
    // Keeps the low 24 bits: 0xFF123456 is stored as 0x123456. A negative value does not clear the
    // colour, as -1 becomes 0xFFFFFF.
    mold.colorRgb = colour & 0xFFFFFF;
    // The text is made from the masked number, so the two fields agree.
    mold.colorText = FormatColourText(mold.colorRgb);
    page->molds.SetMold(static_cast<std::size_t>(moldIndex), std::move(mold));
    error.clear();
    return true;
}

void ColorPopupController::RefreshAllMoldColors()
{
    for (const LayoutPage& page : pages_) {
        view_.ShowPage(page);
        view_.RepaintPage(page.layoutId);
    }
    // The popup follows the pages because its place is read from a swatch's rectangle in the view.
    if (targetLayoutId_ != 0)
        RefreshColorPopup();
}
