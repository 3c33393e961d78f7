#pragma once
// A layout page's panes painted from its record in the window's look (language, unit, data folder).
// The layout tab and the replay's render shots paint through here, so they show the same picture.

#include "drawing/Canvas.h"
#include "drawing/Layout2dPane.h"
#include "drawing/LayoutScene3d.h"
#include "ui/core/LayoutPage.h"

#include <QSize>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

// The 3D scene's options of the page: its view angles, zoom, simulation angles, whether the 3D pane
// is active, and the window's look.
Scene3dOptions PageScene3dOptions(const LayoutPage& page, const PaneLook& look);
void PaintPage3dPane(QPainter& painter, QSize size, const LayoutPage& page, const PaneLook& look);

// A 2D pane of the page; the selection shows only in the active pane. `pane` is a 2D pane.
Layout2dPaneOptions PageLayout2dOptions(const LayoutPage& page, ViewPane pane, const PaneLook& look);
void PaintPage2dPane(QPainter& painter, QSize size, const LayoutPage& page, ViewPane pane,
                     const PaneLook& look);

// Everything the page's three panes are painted from besides their sizes: the painters read
// nothing else, so panes whose inputs are unchanged would paint the very same pixels again.
struct PagePaneInputs {
    LayoutResult result;
    SharedMolds molds;  // the page's own list: an unchanged one compares by identity
    std::optional<ArmModel> arm;
    Scene3dOptions view3d;
    Layout2dPaneOptions upper;
    Layout2dPaneOptions lower;
};

// The panes whose inputs changed: a turn of the simulation changes only the 3D pane's.
struct PanesToPaint {
    bool upper = false;
    bool lower = false;
    bool view3d = false;
    bool Of(ViewPane pane) const
    {
        return pane == ViewPane::Upper2d ? upper : pane == ViewPane::Lower2d ? lower : view3d;
    }
};

// Which panes `inputs` no longer holds what they are painted from now (all of them on the first
// call); makes it hold that.
PanesToPaint KeepPagePaneInputs(const LayoutPage& page, const PaneLook& look,
                                std::optional<PagePaneInputs>& inputs);

// A pane of the page painted ahead on a pool thread, from copies of what it draws, while the
// window's thread goes on with the rest of the page; the pane's own paint then only waits for it
// and blits the same pixels PaintPage3dPane or PaintPage2dPane give.
class PagePaneAhead {
public:
    explicit PagePaneAhead(ViewPane pane) : pane_(pane) {}

    void Start(const LayoutPage& page, const PaneLook& look, QSize size, qreal pixelRatio, const QFont& font);
    // Blits what was painted ahead when it shows the page as it is now, at this size; false,
    // painting nothing, otherwise.
    bool Paint(QPainter& painter, QSize size, const LayoutPage& page, const PaneLook& look);

private:
    // What the pane is painted from; the options of the other kind of pane stay as made.
    struct Drawn {
        LayoutResult result;
        SharedMolds molds;
        std::optional<ArmModel> arm;
        Scene3dOptions view3d;
        Layout2dPaneOptions view2d;
        bool operator==(const Drawn&) const = default;
    };
    Drawn DrawnOf(const LayoutPage& page, const PaneLook& look) const;

    ViewPane pane_;
    std::shared_ptr<const Drawn> drawn_;
    PaneImageAhead image_;
};
