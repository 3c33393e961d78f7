#pragma once
// The texts and marks laid over the 3D scene: a name label per copy, the riser tag of an offset
// arm, the centre-of-mass marker with its coordinates and the active-pane frame.

#include "drawing/Scene3dProjection.h"
#include "model/DisplayText.h"
#include "model/LayoutResult.h"
#include "model/Length.h"
#include "model/Records.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

class Canvas;

// One placed copy as the scene sees it; placement points into the result's list.
struct CopyState3d {
    const PlacedMold* placement = nullptr;
    SpiderSide side = SpiderSide::Upper;
    double zLow = 0.0;
    double zHigh = 0.0;
    bool outsideEnvelope = false;
    bool inDeadZone = false;
};

// The model point of a layout position (micrometres): the model's y runs against the layout's.
double ModelX3d(Length layoutX);
double ModelY3d(Length layoutY);

struct SceneLabel3d {
    double depth = 0.0;
    QPointF anchor;  // the text box is centred here
    QString text;
    bool seen = true;  // no spider disc hides the whole copy from the viewer
};

struct RiserTag3d {
    double depth = 0.0;
    QPointF base;  // spider plane under the load's centre of mass
    QPointF top;  // the riser's height above it
    QPointF anchor;  // the text box is centred here
    QString text;
};

// Everything the annotations read besides the scene itself.
struct SceneAnnotationInput {
    const LayoutResult* result = nullptr;
    UiLanguage language = UiLanguage::English;
    LengthUnit unit = LengthUnit::Millimetre;
    bool active = false;  // the 3D pane is the page's active pane
};

// The mold's name at the top of the copy, with " !" outside the envelope or else " *" in the
// centre dead zone.
SceneLabel3d MakeMoldLabel3d(const SceneFrame3d& frame, const CopyState3d& copy,
                             std::span<const MoldRecord> molds);

// The centre of mass as a model point (x, -y, axial offset); none when a figure is not finite or
// lies absurdly far out, so such a marker never reaches the painter.
std::optional<Point3d> CentreOfMassPoint3d(const LayoutResult& result);

// "Riser +" and the riser height, leaning towards the viewer; none when the centre of mass is
// not usable.
std::optional<RiserTag3d> MakeRiserTag3d(const SceneFrame3d& frame, const ArmModel& armR,
                                         double centreDeadHeight, double spiderRadius,
                                         const LayoutResult& result, UiLanguage language, LengthUnit unit);

// The riser tag's box for a text of the estimated width: 92 to 150 px wide, 22 high, kept 4 px
// inside the view where it fits.
QRectF RiserTagBox(QPointF anchor, int textWidth, double viewWidth, double viewHeight);
// The centre-of-mass tag's box beside the marker, 112 px wide or as wide as the text needs,
// flipped left of the marker where it would come within 8 px of the right edge, and below the
// marker near the top.
QRectF CentreOfMassTagBox(QPointF marker, double viewWidth, double textWidth);
// "(X, Y, Z)" in the display unit without the unit, up to 5 decimals, trailing zeros trimmed.
QString CentreOfMassText(const Point3d& turned, LengthUnit unit);

// Labels (upper-side ones first) in depth order, the riser tag, the centre of mass and the frame.
// A label that would print over another is left out: labels of copies the viewer sees go before
// those of hidden copies, nearer ones before farther ones, and none prints over the riser or the
// centre-of-mass tag or marker. A hidden copy's label is drawn faint.
void PaintSceneAnnotations(Canvas& canvas, const SceneFrame3d& frame, const std::vector<SceneLabel3d>& labels,
                           const std::optional<RiserTag3d>& riserTag, const SceneAnnotationInput& input,
                           double viewWidth, double viewHeight);
