#pragma once
// The 2D view of one spider of a layout, seen from above: the spider disc with its visual image,
// the cross lines, every placed copy in its mold colour with its name and position, the dashed
// clearance outline round each copy, the selected copy, the centre of gravity and, for the
// page's active pane, a frame.
//
// A window pane fills Layout2dPaneOptions from its page (which pane it is and whether it exists,
// whether it is the active pane, the selected index, the rules' clearance, the run's language,
// the display unit and the data folder) and calls DrawLayout2dPane with the page's result, molds
// and selected arm (none when no arm is chosen). Any data paints quickly: shapes and dashes
// outside the pane are not emitted.

#include "model/DisplayText.h"
#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/Records.h"

#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class QPainter;

struct Layout2dPaneOptions {
    SpiderSide spider = SpiderSide::Upper;  // the upper (or single) spider's pane, or the lower one's
    bool paneExists = true;  // false: the page has no paint box for this pane; "2D view not found."
    bool active = false;  // this pane is the page's active view pane: frame and selection look
    // Position of the selected copy in this pane's list, -1 for none; shown only when active.
    std::int32_t selectedIndex = -1;
    // Drawn when the result carries no clearance: the larger of the rules' minimum and target.
    Length rulesClearance = 0;
    UiLanguage language = UiLanguage::English;
    LengthUnit unit = LengthUnit::Millimetre;
    QString dataFolder;  // where the spider visual files are looked up first

    bool operator==(const Layout2dPaneOptions&) const = default;
};

// What to draw. The arm is the page's selected arm, or none.
struct Layout2dPaneData {
    const LayoutResult& result;
    std::span<const MoldRecord> molds;
    const ArmModel* arm = nullptr;
};

// Paints the pane into the painter's area (0, 0, size). Returns how many drawing primitives
// were emitted (each dash counts), so tests can bound the work of a paint.
std::int64_t DrawLayout2dPane(const Layout2dPaneData& data, const Layout2dPaneOptions& options,
                              QPainter& painter, QSize size);

// A copy's label as the pane prints it: word-wrapped in its body where it fits there, else one
// unwrapped block on the body; where that would print over another label, the mold's name alone,
// and where that would too, none. The selected copy's label chooses first, then the others in list
// order.
struct Pane2dLabel {
    std::size_t copy = 0;  // position in the pane's list
    QRectF box;  // the text is centred in it
    QRectF area;  // where its lines lie
    QString text;
    bool wrapped = true;  // word-wrapped in the box; else one unwrapped block
};

// The labels DrawLayout2dPane prints with this painter's font, none over another.
std::vector<Pane2dLabel> Pane2dLabels(const Layout2dPaneData& data, const Layout2dPaneOptions& options,
                                      QPainter& painter, QSize size);

// A copy's label: the mold's name, a line feed and "(x, y)" in the display unit, y with its
// sign inverted as on screen.
QString Pane2dCopyLabel(const MoldRecord& mold, const PlacedMold& copy, LengthUnit unit);
