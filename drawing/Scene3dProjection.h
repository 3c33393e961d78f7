#pragma once
// The 3D view's projection (camera angles and the rotation simulation), the flat face the scene
// is painted from, and the builders of the arm's solid parts: spider discs, round columns,
// octagonal brackets and box beams. Model coordinates are millimetres (x, y on the spider plane,
// z up the arm's axis); screen coordinates are pixels.

#include "model/Records.h"
#include "model/ViewProjection.h"

#include <QPointF>
#include <QPolygonF>

#include <cstdint>
#include <vector>

// A colour as 0xAARRGGBB.
using Argb = std::uint32_t;

// Camera of one paint: angles in degrees, pixels per millimetre and the screen point of the
// model origin.
struct View3d {
    float angleH = 45.0f;
    float angleV = 25.0f;
    float scale = 1.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
};

// One flat polygon of the scene. Its depth grows towards the viewer; lists are painted from the
// smallest depth up. The polygon is implicitly shared, so copying a face copies no points.
struct Face3d {
    QPolygonF polygon;
    Argb fill = 0xFFC0C0C0;
    Argb stroke = 0xFF808080;
    float thickness = 1.0f;
    double depth = 0.0;
    // An opaque face of a convex solid that turns away from the viewer: the solid's own faces
    // towards the viewer, which sort after it, always cover it, so painting it is wasted.
    bool facesAway = false;
};

// Everything a builder needs of one paint, computed once: the camera, the simulation angles, the
// cosines and sines of all four angles, and where the viewer stands relative to the turned model.
struct SceneFrame3d {
    View3d view;
    double angleHDeg = 45.0;
    double angleVDeg = 25.0;
    float simMajorDeg = 0.0f;
    float simMinorDeg = 0.0f;
    ViewAngles angles;  // of angleHDeg and angleVDeg
    double majorCos = 1.0, majorSin = 0.0;
    double minorCos = 1.0, minorSin = 0.0;
    bool viewFromAbove = true;  // the viewer is on the +z side of the turned model
    bool viewXPositive = true;
    bool viewYPositive = true;
    bool viewAxial = false;  // the view runs within 2 degrees of the model's z axis
    double viewDirX = 0.0;
    double viewDirY = 0.0;
    double viewDirZ = 1.0;
};

// Fills the angle functions and the view flags; the angles must be finite (the scene painter
// replaces others by its defaults before it gets here).
SceneFrame3d MakeSceneFrame3d(const View3d& view, float simMajorDeg, float simMinorDeg);

// The simulation's turn of a model point: the spin about z, then the tilt about x.
Point3d SimulationRotate(const SceneFrame3d& frame, const Point3d& point);

QPointF ProjectPoint3d(const SceneFrame3d& frame, const Point3d& point);
double ViewDepth3d(const SceneFrame3d& frame, const Point3d& point);
// For arm parts that tilt with the minor axis but do not spin with the major one.
QPointF ProjectPointTilted(const SceneFrame3d& frame, const Point3d& point);
double ViewDepthTilted(const SceneFrame3d& frame, const Point3d& point);

// Each RGB channel times factor, rounded half away from zero and kept within 0..255; the alpha
// of the result is given.
Argb ShadeColour(Argb colour, double factor, std::uint8_t alpha);
// The same keeping the colour's own alpha.
Argb ShadeColour(Argb colour, double factor);

Face3d BuildQuadFace(const SceneFrame3d& frame, const Point3d (&corners)[4], Argb fill, Argb stroke,
                     double depth);
Face3d BuildTiltedQuadFace(const SceneFrame3d& frame, const Point3d (&corners)[4], Argb fill, double depth);
// No outline: its stroke is fully transparent.
Face3d BuildTriangleFace(const SceneFrame3d& frame, const Point3d (&corners)[3], Argb fill, double depth);

// n points of the circle of radius r about the z axis at height z, starting on +x.
QPolygonF ProjectCircle3d(const SceneFrame3d& frame, double r, double z, int n);
// 24 points of the circle of radius r about (cx, cy) at height z.
QPolygonF ProjectRing3d(const SceneFrame3d& frame, double cx, double cy, double r, double z);

// cos and sin of k * 2pi / n for k = 0 .. n - 1; a table per n, made once per process.
struct UnitCircle {
    std::vector<double> cosT;
    std::vector<double> sinT;
};
const UnitCircle& UnitCircleOf(int n);

// One spider disc as a slab from its spider plane towards the arm's centre, thickness T.
struct SpiderDisc3d {
    double centreDeadHeight = 0.0;  // D
    double thickness = 0.0;  // T
    double radius = 0.0;  // R
    SpiderSide side = SpiderSide::Upper;
    Argb faceColour = 0;
    Argb rimColour = 0;
};
// A straight arm appends 40 rim segments and both flat faces (the far one darker). An offset arm
// appends only the rim segments whose outside faces the viewer (none in an axial view) and writes
// its visible flat face into discFace, setting hasDiscFace.
void BuildSpiderDiscFaces(const SceneFrame3d& frame, const ArmModel& arm, const SpiderDisc3d& disc,
                          std::vector<Face3d>& faces, Face3d& discFace, bool& hasDiscFace);

// A 22-sided round column on the z axis between the heights zA and zB (either order).
struct Column3d {
    double radius = 0.0;
    double zA = 0.0;
    double zB = 0.0;
};
// Appends 22 sides, the bottom cap and the darker top cap; nothing when the radius or the
// height is 1 mm or less.
void BuildColumnFaces(const SceneFrame3d& frame, const Column3d& column, Argb capColour, Argb sideColour,
                      std::vector<Face3d>& faces);

// A tapered octagonal bar along x from x0 (half-sizes hy0, hz0) to x1 (hy1, hz1), tilted only.
struct Bracket3d {
    double x0 = 0.0;
    double x1 = 0.0;
    double hy0 = 0.0;
    double hz0 = 0.0;
    double hy1 = 0.0;
    double hz1 = 0.0;
};
// Appends the eight sides, shaded by the way each faces, then the end cap at x0.
void BuildBracketFaces(const SceneFrame3d& frame, const Bracket3d& bracket, Argb colour,
                       std::vector<Face3d>& faces);

// An axis-aligned box in model millimetres.
struct Box3d {
    double x0 = 0.0;
    double x1 = 0.0;
    double y0 = 0.0;
    double y1 = 0.0;
    double z0 = 0.0;
    double z1 = 0.0;
};
// Appends the six faces of a tilted box (x0, x1, y0, y1, z0, z1 sides in that order).
void BuildArmBeamFaces(const SceneFrame3d& frame, const Box3d& box, Argb colour, std::vector<Face3d>& faces);

// Whether an opaque face whose outward normal is (nx, ny, nz) in model coordinates turns away
// from the viewer (edge-on counts as away). See Face3d::facesAway.
bool FacesAway3d(const SceneFrame3d& frame, Argb fill, double nx, double ny, double nz);

// Sorts a face list by ascending depth; equal depths keep their order, so a picture is the same
// on every run.
void SortFacesByDepth(std::vector<Face3d>& faces);
