#include "ui/panes/PagePanes.h"

#include "ui/core/MainController.h"

Scene3dOptions PageScene3dOptions(const LayoutPage& page, const MainController& controller)
{
    Scene3dOptions options;
    options.viewAngleH = page.viewAngleH;
    options.viewAngleV = page.viewAngleV;
    options.viewZoom = page.viewZoom;
    options.simMajorDeg = page.simMajorDeg;
    options.simMinorDeg = page.simMinorDeg;
    options.active = page.activeViewPane == ViewPane::View3d;
    options.language = controller.Language();
    options.unit = controller.DisplayUnit();
    options.dataFolder = controller.Profile().dataFolder;
    return options;
}

void PaintPage3dPane(QPainter& painter, QSize size, const LayoutPage& page, const MainController& controller)
{
    DrawLayout3dScene(painter, size, Scene3dData{page.result, page.molds, SelectedArm(page)},
                      PageScene3dOptions(page, controller));
}

Layout2dPaneOptions PageLayout2dOptions(const LayoutPage& page, ViewPane pane,
                                        const MainController& controller)
{
    Layout2dPaneOptions options;
    options.spider = SpiderOfPane(pane).value_or(SpiderSide::Upper);
    options.active = page.activeViewPane == pane;
    options.selectedIndex = options.active ? page.selectedRectIndex : -1;
    options.rulesClearance = PageClearances(page.rules).effective;
    options.language = controller.Language();
    options.unit = controller.DisplayUnit();
    options.dataFolder = controller.Profile().dataFolder;
    return options;
}

void PaintPage2dPane(QPainter& painter, QSize size, const LayoutPage& page, ViewPane pane,
                     const MainController& controller)
{
    DrawLayout2dPane(Layout2dPaneData{page.result, page.molds, SelectedArm(page)},
                     PageLayout2dOptions(page, pane, controller), painter, size);
}

bool KeepPagePaneInputs(const LayoutPage& page, const MainController& controller,
                        std::optional<PagePaneInputs>& inputs)
{
    const ArmModel* arm = SelectedArm(page);
    Scene3dOptions view3d = PageScene3dOptions(page, controller);
    Layout2dPaneOptions upper = PageLayout2dOptions(page, ViewPane::Upper2d, controller);
    Layout2dPaneOptions lower = PageLayout2dOptions(page, ViewPane::Lower2d, controller);
    // Compared in place first: a plant's mold list is copied only when something changed.
    if (inputs && inputs->result == page.result && inputs->molds == page.molds
        && inputs->arm.has_value() == (arm != nullptr) && (!arm || *inputs->arm == *arm)
        && inputs->view3d == view3d && inputs->upper == upper && inputs->lower == lower)
        return true;
    inputs = PagePaneInputs{
        page.result,       page.molds,       arm ? std::optional<ArmModel>(*arm) : std::nullopt,
        std::move(view3d), std::move(upper), std::move(lower)};
    return false;
}
