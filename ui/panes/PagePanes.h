#pragma once
// A layout page's panes painted from its record with the window's language, unit and data folder.
// The layout tab and the replay's render shots paint through here, so they show the same picture.

#include "drawing/Layout2dPane.h"
#include "drawing/LayoutScene3d.h"
#include "ui/core/LayoutPage.h"

#include <QSize>

class MainController;
class QPainter;

// The 3D scene's options of the page: its view angles, zoom, simulation angles, whether the 3D pane
// is active, and the controller's language, unit and data folder.
Scene3dOptions PageScene3dOptions(const LayoutPage& page, const MainController& controller);
void PaintPage3dPane(QPainter& painter, QSize size, const LayoutPage& page, const MainController& controller);

// A 2D pane of the page; the selection shows only in the active pane. `pane` is a 2D pane.
Layout2dPaneOptions PageLayout2dOptions(const LayoutPage& page, ViewPane pane,
                                        const MainController& controller);
void PaintPage2dPane(QPainter& painter, QSize size, const LayoutPage& page, ViewPane pane,
                     const MainController& controller);
