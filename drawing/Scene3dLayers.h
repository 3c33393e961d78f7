#pragma once
// The painting half of the 3D view: face groups merged into one depth-ordered list, face lists,
// the red corner dots of copies that leave the envelope, the spider discs with their visual
// image laid on the disc plane, a straight arm's layers in the order the view needs, and the wire
// rings and meridians of an offset arm's envelope.

#include "drawing/Scene3dMolds.h"
#include "drawing/Scene3dProjection.h"
#include "model/ArmGeometry.h"
#include "model/Records.h"

#include <QPointF>
#include <QPolygonF>
#include <QSizeF>

#include <optional>
#include <vector>

class Canvas;
class QImage;

// A red dot at a corner of a copy that does not fit the envelope.
struct CornerMarker3d {
    double depth = 0.0;
    QPointF centre;
    Argb fill = 0;
    Argb stroke = 0;
};

// A screen polyline of the wireframe; closed joins the last point back to the first.
struct WireLine3d {
    QPolygonF points;
    bool closed = false;
    Argb colour = 0;
    float thickness = 1.0f;
};

// What the disc painters need of the scene besides the face lists.
struct DiscLayer3d {
    const ArmModel* arm = nullptr;
    double centreDeadHeight = 0.0;  // D
    double thickness = 0.0;  // T
    double radius = 0.0;  // R
    const QImage* visual = nullptr;  // the arm's spider visual, or none
    QSizeF pane;  // the pane's size in its painter's units
};

// All faces of the groups, group after group, sorted by ascending depth (ties keep that order).
std::vector<Face3d> MergeFaceGroups(const std::vector<FaceGroup3d>& groups);

// Fills each face, then outlines it when its stroke is not transparent and its thickness above 0.
void PaintFaceList(Canvas& canvas, const std::vector<Face3d>& faces);
// Dots of 8 px in ascending depth; the given list is not reordered.
void DrawEllipseList(Canvas& canvas, const std::vector<CornerMarker3d>& markers);
void PaintWireLine(Canvas& canvas, const WireLine3d& line);

// Maps the visual onto the square (-R, -R)..(R, R) at height z (skipped when seen edge-on) and
// outlines the disc there; nothing at all without a visual. The picture is painted within the pane
// (0, 0)..pane; an empty pane stands for the paint device's size.
void DrawVisualOnDisc3d(Canvas& canvas, const SceneFrame3d& frame, const QImage* visual, double r, double z,
                        const QSizeF& pane = QSizeF());

// An offset arm's disc: its visible face with the visual, then the rim segments.
void PaintDiscFacesWithVisual(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                              const Face3d& discFace, bool hasDiscFace, const std::vector<Face3d>& upperDisc,
                              const std::vector<Face3d>& lowerDisc);
void PaintLowerSpiderLayer(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                           const std::vector<Face3d>& lowerDisc);
void PaintUpperSpiderLayer(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                           const std::vector<Face3d>& upperDisc);
// A straight arm: the far disc, the structure between the discs, then the near disc.
void PaintSpiderLayersInViewOrder(Canvas& canvas, const SceneFrame3d& frame, const DiscLayer3d& layer,
                                  const std::vector<Face3d>& upperDisc, const std::vector<Face3d>& lowerDisc,
                                  const std::vector<Face3d>& structure);

// The envelope ring at height h above the offset arm's spider plane; none where the envelope is
// 1 mm wide or less.
std::optional<WireLine3d> MakeRing3d(const SceneFrame3d& frame, const OffsetArmEnvelope& env, double h,
                                     Argb colour, float thickness);
// The envelope's meridian at azimuth a, open, closing onto the axis where the envelope ends.
WireLine3d MakeSpoke3d(const SceneFrame3d& frame, const OffsetArmEnvelope& env, double top, double azimuth);
void DrawRing3d(Canvas& canvas, const SceneFrame3d& frame, const OffsetArmEnvelope& env, double h,
                Argb colour, float thickness);
void DrawSpokes3d(Canvas& canvas, const SceneFrame3d& frame, const OffsetArmEnvelope& env, double top,
                  double azimuth);
