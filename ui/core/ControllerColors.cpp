// Mold colours of a page: the swatch popup, its pick, and the recolouring of every page's
// swatches and panes. The popup names its target by layoutId, so a closed page is never touched.

#include "ui/core/MainController.h"

#include "model/MoldPalette.h"
#include "ui/core/ColorPopup.h"
#include "ui/core/JsonText.h"
#include "workbooks/MoldColours.h"

namespace {

constexpr UiTextPair kInvalidColorTarget{u"模具颜色目标无效。", u"Invalid mold color target."};

bool IndexesMold(const LayoutPage& page, std::int32_t moldIndex)
{
    // The sign is tested before the cast to an unsigned type. An empty mold list makes each index
    // fail.
    return moldIndex >= 0 && static_cast<std::size_t>(moldIndex) < page.molds.size();
}

}  // namespace

void MainController::RequestSwatchClick(const ControlRef& sender)
{
    // A sender of another kind, or one for which no owning page is found, changes nothing.
    if (sender.kind != ControlKind::ColorSwatch || !FindOwningLayout(sender))
        return;
    // The same swatch clicked twice closes the popup. Mold 2 clicked while mold 1 of the same page
    // is open goes on to OpenColorPopup, which replaces the target.
    if (state_.ColorTargetLayoutId == sender.layoutId && state_.ColorIndex == sender.index) {
        HideColorPopup();
        return;
    }
    OpenColorPopup(sender.layoutId, sender.index);
}

void MainController::OpenColorPopup(std::int32_t layoutId, std::int32_t moldIndex)
{
    const LayoutPage* page = FindPage(layoutId);
    if (!page || !IndexesMold(*page, moldIndex))
        return;
    const QRect anchor =
        seams_.view.ControlRect(ControlRef{ControlKind::ColorSwatch, layoutId, moldIndex, 0});
    // Without a rectangle there is nothing to place the popup against, so the earlier target stays
    // in force.
    if (anchor.isNull())
        return;
    // The state keeps the page's id and the mold's index, not pointers, so each later step looks
    // the page up again and can notice that it is gone.
    state_.ColorTargetLayoutId = layoutId;
    state_.ColorIndex = moldIndex;
    ColorPopupView view = BuildColorPopupView(page->molds, moldIndex, Language());
    view.layoutId = layoutId;
    view.position = PlaceColorPopup(anchor, seams_.view.PageRootSize(layoutId));
    seams_.view.ShowColorPopup(view);
}

void MainController::HideColorPopup()
{
    // Id 0 and index -1 together stand for a closed popup; RefreshAllMoldColors tests the id.
    state_.ColorTargetLayoutId = 0;
    state_.ColorIndex = -1;
    seams_.view.HideColorPopup();
}

void MainController::RefreshColorPopup()
{
    const LayoutPage* page = FindPage(state_.ColorTargetLayoutId);
    // A target that no longer resolves is left alone here; hiding the popup is up to the code that
    // closes the page.
    if (!page || !IndexesMold(*page, state_.ColorIndex))
        return;
    OpenColorPopup(state_.ColorTargetLayoutId, state_.ColorIndex);
}

void MainController::ColorSwatchClick(std::int32_t paletteIndex)
{
    LayoutPage* page = FindPage(state_.ColorTargetLayoutId);
    const std::int32_t moldIndex = state_.ColorIndex;
    const std::int32_t colour = MoldPaletteColour(paletteIndex);
    // Covers a closed popup, a mold index out of range and a palette index without a colour; none
    // of them logs anything.
    if (!page || !IndexesMold(*page, moldIndex) || colour < 0)
        return;
    // A colour another mold of the page holds is not offered; a stale click cannot take it either.
    const ColorPopupView offered = BuildColorPopupView(page->molds, moldIndex, Language());
    // A swatch disabled in the rebuilt view is refused even if the popup on screen still showed it
    // as free.
    if (static_cast<std::size_t>(paletteIndex) >= offered.swatches.size()
        || !offered.swatches[static_cast<std::size_t>(paletteIndex)].enabled)
        return;
    QString error;
    // The id is copied so that the page can be found again after the views have been refreshed.
    const std::int32_t layoutId = page->layoutId;
    SetLayoutMoldColor(layoutId, moldIndex, colour, error);
    // Runs while the target is still stored, so the open popup is rebuilt too.
    RefreshAllMoldColors();
    page = FindPage(layoutId);
    // Read after the change, so the log entry carries the new colour text.
    const MoldRecord& mold = page->molds[static_cast<std::size_t>(moldIndex)];
    // The name and colour go in through one two-argument call, which fills both places in a single
    // pass. A mold named "A%5" therefore stays as it is; with separate calls its %5 would be
    // replaced by the colour.
    const QString args =
        QStringLiteral("{\"layoutId\":%1,\"moldIndex\":%2,\"moldSeq\":%3,\"moldName\":%4,\"color\":%5}")
            .arg(layoutId)
            .arg(moldIndex)
            .arg(mold.seq)
            .arg(QuoteJsonString(mold.name), QuoteJsonString(mold.colorText));
    LogLayoutEvent(*page, StepOp::SetMoldColor, args, QStringLiteral("Assign mold color"), true);
    // Comes after the refresh, which would otherwise bring the popup back.
    HideColorPopup();
}

bool MainController::SetLayoutMoldColor(std::int32_t layoutId, std::int32_t moldIndex, std::int32_t colour,
                                        QString& error)
{
    LayoutPage* page = FindPage(layoutId);
    if (!page || !IndexesMold(*page, moldIndex)) {
        error = PickUiText(Language(), kInvalidColorTarget);
        return false;
    }
    // A reference, so both fields change in the page itself.
    MoldRecord& mold = page->molds[static_cast<std::size_t>(moldIndex)];
    // Drops everything above 24 bits: 0xFF00FF00 becomes 0x00FF00, and the stored number is not
    // negative.
    mold.colorRgb = colour & 0xFFFFFF;
    mold.colorText = FormatColourText(mold.colorRgb);
    // Clears any text the caller's string held before, so an empty error goes with success.
    error.clear();
    return true;
}

void MainController::RefreshAllMoldColors()
{
    // Goes through every page, not only the changed one.
    for (const LayoutPage& page : state_.Pages) {
        seams_.view.ShowPage(page);
        seams_.view.RepaintPage(page.layoutId);
    }
    // Last, since the popup is placed by its swatch in a page that has just been shown again.
    if (state_.ColorTargetLayoutId != 0)
        RefreshColorPopup();
}
