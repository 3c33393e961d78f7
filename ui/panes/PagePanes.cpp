/*
 * Turns a page record and the window's look into painter options and draws the page's panes from
 * them. The same option builders serve direct painting, the check of which panes need a repaint,
 * and painting ahead on another thread. That sharing is what keeps the three in agreement: an
 * input added to a painter but not to the builders or the kept inputs would leave a stale picture
 * on screen.
 */
#include "ui/panes/PagePanes.h"

Scene3dOptions PageScene3dOptions(const LayoutPage& page, const PaneLook& look)
{
    Scene3dOptions options;
    options.viewAngleH = page.viewAngleH;
    options.viewAngleV = page.viewAngleV;
    options.viewZoom = page.viewZoom;
    options.simMajorDeg = page.simMajorDeg;
    options.simMinorDeg = page.simMinorDeg;
    options.active = page.activeViewPane == ViewPane::View3d;
    options.language = look.language;
    options.unit = look.unit;
    options.dataFolder = look.dataFolder;
    return options;
}

void PaintPage3dPane(QPainter& painter, QSize size, const LayoutPage& page, const PaneLook& look)
{
    DrawLayout3dScene(painter, size, Scene3dData{page.result, page.molds, SelectedArm(page)},
                      PageScene3dOptions(page, look));
}

Layout2dPaneOptions PageLayout2dOptions(const LayoutPage& page, ViewPane pane, const PaneLook& look)
{
    Layout2dPaneOptions options;
    // The 3D pane has no spider and would fall back to the upper one.
    options.spider = SpiderOfPane(pane).value_or(SpiderSide::Upper);
    options.active = page.activeViewPane == pane;
    // Needs options.active set first. An inactive pane gets -1, so a selection change does not
    // alter its inputs or cause a repaint.
    options.selectedIndex = options.active ? page.selectedRectIndex : -1;
    options.rulesClearance = PageClearances(page.rules).effective;
    options.language = look.language;
    options.unit = look.unit;
    options.dataFolder = look.dataFolder;
    return options;
}

void PaintPage2dPane(QPainter& painter, QSize size, const LayoutPage& page, ViewPane pane,
                     const PaneLook& look)
{
    DrawLayout2dPane(Layout2dPaneData{page.result, page.molds, SelectedArm(page)},
                     PageLayout2dOptions(page, pane, look), painter, size);
}

// Updates `inputs` in place while comparing. Moving the active pane from upper to lower changes
// both 2D options, while the 3D options stay equal and that pane is not repainted.
PanesToPaint KeepPagePaneInputs(const LayoutPage& page, const PaneLook& look,
                                std::optional<PagePaneInputs>& inputs)
{
    // The first call reports every pane, even where a page value happens to equal the freshly made
    // default.
    const bool fresh = !inputs;
    if (fresh)
        inputs.emplace();
    // Each part compared in place and copied only when it changed: an edit changes the result,
    // and a plant's mold list is not copied for it.
    const auto keep = [](auto& kept, const auto& now) {
        if (kept == now)
            return false;
        kept = now;
        return true;
    };
    bool shared = fresh;  // what all three draw
    // keep stands left of || on purpose: with `shared` first, a true value would skip the call and
    // leave the old copy in `inputs`. The same order matters in the lines below.
    shared = keep(inputs->result, page.result) || shared;
    shared = keep(inputs->molds, page.molds) || shared;
    const ArmModel* arm = SelectedArm(page);
    // The arm is kept by value, since the pointer refers to data that may change or go away; no
    // selected arm is kept as an empty optional.
    shared = keep(inputs->arm, arm ? std::optional<ArmModel>(*arm) : std::nullopt) || shared;
    PanesToPaint panes;
    panes.view3d = keep(inputs->view3d, PageScene3dOptions(page, look)) || shared;
    panes.upper = keep(inputs->upper, PageLayout2dOptions(page, ViewPane::Upper2d, look)) || shared;
    panes.lower = keep(inputs->lower, PageLayout2dOptions(page, ViewPane::Lower2d, look)) || shared;
    return panes;
}

// Copies what this pane draws. The other kind's options stay default on both sides of a
// comparison, so turning the 3D view does not discard a 2D pane painted ahead.
PagePaneAhead::Drawn PagePaneAhead::DrawnOf(const LayoutPage& page, const PaneLook& look) const
{
    const ArmModel* arm = SelectedArm(page);
    Drawn drawn{page.result, page.molds, arm ? std::optional<ArmModel>(*arm) : std::nullopt, {}, {}};
    if (pane_ == ViewPane::View3d)
        drawn.view3d = PageScene3dOptions(page, look);
    else
        drawn.view2d = PageLayout2dOptions(page, pane_, look);
    return drawn;
}

void PagePaneAhead::Start(const LayoutPage& page, const PaneLook& look, QSize size, qreal pixelRatio,
                          const QFont& font)
{
    // Shared and const: the job holds its own reference, so the copies outlive a later Start that
    // replaces drawn_.
    auto drawn = std::make_shared<const Drawn>(DrawnOf(page, look));
    const bool in3d = pane_ == ViewPane::View3d;
    const bool started = image_.Start(size, pixelRatio, font, [drawn, size, in3d](QPainter& painter) {
        // Points into the shared copy, not into the page, which the window's thread may change
        // meanwhile.
        const ArmModel* arm = drawn->arm ? &*drawn->arm : nullptr;
        if (in3d)
            DrawLayout3dSceneOnThisThread(painter, size, Scene3dData{drawn->result, drawn->molds, arm},
                                          drawn->view3d);
        else
            DrawLayout2dPane(Layout2dPaneData{drawn->result, drawn->molds, arm}, drawn->view2d, painter,
                             size);
    });
    // Without a started job there is nothing to blit, so drawn_ is emptied and Paint returns
    // false.
    drawn_ = started ? std::move(drawn) : nullptr;
}

bool PagePaneAhead::Paint(QPainter& painter, QSize size, const LayoutPage& page, const PaneLook& look)
{
    // The order matters: Blit draws, so it runs after the page is known to match what was painted
    // ahead.
    return drawn_ && *drawn_ == DrawnOf(page, look) && image_.Blit(painter, size);
}
