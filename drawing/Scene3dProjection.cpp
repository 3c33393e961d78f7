/*
 * Turns model points into screen points and depths, and builds the arm's solids as flat faces on
 * top of that. MakeSceneFrame3d has to run first: the projections read its cosines and sines, and
 * FacesAway3d reads its view direction. A point is turned by the simulation, either spin and tilt
 * or tilt alone, and then by the camera, which yields both its pixel and its depth. The builders
 * append faces in construction order without sorting, so the list needs SortFacesByDepth before it
 * is painted.
 */
#include "drawing/Scene3dProjection.h"

#include "model/ArmGeometry.h"
#include "model/SceneFaces.h"
#include "model/StableSort.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSinTwoDegrees = 0.03489949670250097;
constexpr Argb kRimStroke = 0xFF8AA7C1;
constexpr Argb kDiscFaceStroke = 0xFF4682B4;
constexpr Argb kStructureStroke = 0xFF6C7784;
constexpr int kDiscSegments = 40;
constexpr int kColumnSides = 22;
constexpr int kMaxCircleTable = 64;

// Fill and stroke have the same type, so swapping them compiles silently. facesAway stays false
// here; builders that know the outward normal set it afterwards on the stored face.
Face3d MakeFace(QPolygonF polygon, Argb fill, Argb stroke, float thickness, double depth)
{
    Face3d face;
    face.polygon = std::move(polygon);
    face.fill = fill;
    face.stroke = stroke;
    face.thickness = thickness;
    face.depth = depth;
    return face;
}

// Takes a point the simulation has already turned. Screen y grows downwards, so the upward offset
// is subtracted: 50 mm up at scale 2 with centreY 300 lands on y = 200.
QPointF ScreenPoint(const SceneFrame3d& frame, const Point3d& turned)
{
    const double scale = frame.view.scale;
    const double sx = ViewRightMm(frame.angles, turned.x, turned.y) * scale;
    const double sy = ViewUpMm(frame.angles, turned.x, turned.y, turned.z) * scale;
    const float x = frame.view.centreX + static_cast<float>(sx);
    const float y = frame.view.centreY - static_cast<float>(sy);
    return QPointF(x, y);
}

double DepthOf(const SceneFrame3d& frame, const Point3d& turned)
{
    return ViewDepthMm(frame.angles, turned.x, turned.y, turned.z);
}

// The second half of SimulationRotate on its own. With a tilt of 90 degrees (0, 10, 0) becomes (0,
// 0, 10).
Point3d TiltOnly(const SceneFrame3d& frame, const Point3d& p)
{
    return {p.x, p.y * frame.minorCos - p.z * frame.minorSin, p.y * frame.minorSin + p.z * frame.minorCos};
}

// The n points of a circle about (cx, cy), each projected once; faces share them.
QPolygonF ProjectCirclePoints(const SceneFrame3d& frame, double cx, double cy, double r, double z, int n)
{
    // n must not exceed kMaxCircleTable, because the loop below reads n entries from the table.
    const UnitCircle& circle = UnitCircleOf(n);
    QPolygonF points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(ProjectPoint3d(frame, {cx + r * circle.cosT[i], cy + r * circle.sinT[i], z}));
    return points;
}

// The function passed in decides whether a part spins with the major axis or only tilts. The
// corners are joined in the order given, so they must run round the outline; a crossing order
// would draw a bow tie.
template <std::size_t N, class Project>
QPolygonF ProjectCorners(const SceneFrame3d& frame, const Point3d (&corners)[N], Project project)
{
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(N));
    for (const Point3d& corner : corners)
        polygon.append(project(frame, corner));
    return polygon;
}

}  // namespace

SceneFrame3d MakeSceneFrame3d(const View3d& view, float simMajorDeg, float simMinorDeg)
{
    SceneFrame3d frame;
    frame.view = view;
    frame.angleHDeg = view.angleH;
    frame.angleVDeg = view.angleV;
    frame.simMajorDeg = simMajorDeg;
    frame.simMinorDeg = simMinorDeg;
    frame.angles = MakeViewAngles(frame.angleHDeg, frame.angleVDeg);
    const double major = ViewDegreesToRadians(simMajorDeg);
    const double minor = ViewDegreesToRadians(simMinorDeg);
    frame.majorCos = std::cos(major);
    frame.majorSin = std::sin(major);
    frame.minorCos = std::cos(minor);
    frame.minorSin = std::sin(minor);

    // The direction towards the viewer, turned back through the simulation: tilt, then spin.
    const ViewAngles& a = frame.angles;
    // These steps undo SimulationRotate in reverse order, so a face normal can be tested in model
    // coordinates without being turned itself. With the default camera (45 and 25 degrees) and no
    // simulation the result is about (0.64, 0.64, 0.42).
    const double oy1 = frame.minorCos * a.cosV * a.cosH + frame.minorSin * a.sinV;
    const double oz = frame.minorCos * a.sinV - frame.minorSin * a.cosV * a.cosH;
    const double ox = frame.majorCos * a.cosV * a.sinH + frame.majorSin * oy1;
    const double oy = frame.majorCos * oy1 - frame.majorSin * a.cosV * a.sinH;
    // Zero counts as positive, so an edge-on view still settles on one side.
    frame.viewFromAbove = oz >= 0.0;
    frame.viewXPositive = ox >= 0.0;
    frame.viewYPositive = oy >= 0.0;
    // The direction has length 1, so its horizontal part is the sine of the angle to the z axis.
    // The test holds from above and from below alike.
    frame.viewAxial = std::sqrt(ox * ox + oy * oy) <= kSinTwoDegrees;
    frame.viewDirX = ox;
    frame.viewDirY = oy;
    frame.viewDirZ = oz;
    return frame;
}

// The order matters. With both angles at 90 degrees (10, 0, 0) spins to (0, 10, 0) and tilts to
// (0, 0, 10); tilting first would leave it at (0, 10, 0). MakeSceneFrame3d inverts exactly this
// order, so the two must change together.
Point3d SimulationRotate(const SceneFrame3d& frame, const Point3d& p)
{
    const double x1 = p.x * frame.majorCos - p.y * frame.majorSin;
    const double y1 = p.x * frame.majorSin + p.y * frame.majorCos;
    const double z1 = p.z;
    return {x1, y1 * frame.minorCos - z1 * frame.minorSin, y1 * frame.minorSin + z1 * frame.minorCos};
}

QPointF ProjectPoint3d(const SceneFrame3d& frame, const Point3d& point)
{
    return ScreenPoint(frame, SimulationRotate(frame, point));
}

double ViewDepth3d(const SceneFrame3d& frame, const Point3d& point)
{
    return DepthOf(frame, SimulationRotate(frame, point));
}

QPointF ProjectPointTilted(const SceneFrame3d& frame, const Point3d& point)
{
    return ScreenPoint(frame, TiltOnly(frame, point));
}

// Pairs with ProjectPointTilted. A part drawn with one projection and sorted by the other's depth
// would be ordered for a place where it is not drawn.
double ViewDepthTilted(const SceneFrame3d& frame, const Point3d& point)
{
    return DepthOf(frame, TiltOnly(frame, point));
}

Argb ShadeColour(Argb colour, double factor, std::uint8_t alpha)
{
    auto channel = [factor](Argb value) -> Argb {
        const double scaled = static_cast<double>(value & 0xFFu) * factor;
        // Written as a negated comparison so that a NaN product gives 0 as well as a negative one.
        if (!(scaled > 0.0))
            return 0;
        // Capped before packing, since a larger value would spill into the next channel: 200 times
        // 1.5 is 300 and becomes 255.
        return static_cast<Argb>(std::min<long>(std::lround(scaled), 255));
    };
    return (static_cast<Argb>(alpha) << 24) | (channel(colour >> 16) << 16) | (channel(colour >> 8) << 8)
           | channel(colour);
}

Argb ShadeColour(Argb colour, double factor)
{
    return ShadeColour(colour, factor, static_cast<std::uint8_t>(colour >> 24));
}

Face3d BuildQuadFace(const SceneFrame3d& frame, const Point3d (&corners)[4], Argb fill, Argb stroke,
                     double depth)
{
    return MakeFace(ProjectCorners(frame, corners, ProjectPoint3d), fill, stroke, 1.0f, depth);
}

// The depth is taken as given and should come from ViewDepthTilted, to match the projection used
// here.
Face3d BuildTiltedQuadFace(const SceneFrame3d& frame, const Point3d (&corners)[4], Argb fill, double depth)
{
    return MakeFace(ProjectCorners(frame, corners, ProjectPointTilted), fill, kStructureStroke, 1.0f, depth);
}

Face3d BuildTriangleFace(const SceneFrame3d& frame, const Point3d (&corners)[3], Argb fill, double depth)
{
    return MakeFace(ProjectCorners(frame, corners, ProjectPoint3d), fill, 0x00000000, 1.0f, depth);
}

QPolygonF ProjectCircle3d(const SceneFrame3d& frame, double r, double z, int n)
{
    return ProjectCirclePoints(frame, 0.0, 0.0, r, z, n);
}

// The 24 is fixed because the cylinder mold's side loop indexes these points directly.
QPolygonF ProjectRing3d(const SceneFrame3d& frame, double cx, double cy, double r, double z)
{
    return ProjectCirclePoints(frame, cx, cy, r, z, 24);
}

const UnitCircle& UnitCircleOf(int n)
{
    // All tables are built on the first call. The language makes that initialisation thread-safe,
    // and nothing changes them later, so returned references stay valid while the process runs.
    static const std::array<UnitCircle, kMaxCircleTable + 1> tables = [] {
        std::array<UnitCircle, kMaxCircleTable + 1> made;
        for (int count = 1; count <= kMaxCircleTable; ++count) {
            UnitCircle& circle = made[count];
            circle.cosT.resize(count);
            circle.sinT.resize(count);
            for (int k = 0; k < count; ++k) {
                const double t = static_cast<double>(k) * 2.0 * kPi / count;
                circle.cosT[k] = std::cos(t);
                circle.sinT[k] = std::sin(t);
            }
        }
        return made;
    }();
    // Entry 0 is empty; the clamp keeps a count of zero or less from reaching it and gives the
    // one-point table instead.
    return tables[std::clamp(n, 1, kMaxCircleTable)];
}

void BuildSpiderDiscFaces(const SceneFrame3d& frame, const ArmModel& arm, const SpiderDisc3d& disc,
                          std::vector<Face3d>& faces, Face3d& discFace, bool& hasDiscFace)
{
    const double d = disc.centreDeadHeight;
    const double r = disc.radius;
    const double z0 = SpiderBaseZ(disc.side, arm, d);
    const double z1 = MoldFarZ(disc.side, arm, d, disc.thickness);
    const double zm = (z0 + z1) / 2.0;
    const bool offset = IsOffsetArm(arm);
    const UnitCircle& circle = UnitCircleOf(kDiscSegments);
    const QPolygonF rim0 = ProjectCircle3d(frame, r, z0, kDiscSegments);
    const QPolygonF rim1 = ProjectCircle3d(frame, r, z1, kDiscSegments);

    // In an axial view the rim is nearly edge-on, so an offset arm leaves it out.
    if (!(offset && frame.viewAxial)) {
        for (int k = 1; k <= kDiscSegments; ++k) {
            const int i0 = k - 1;
            const int i1 = k % kDiscSegments;
            const double mx = (r * circle.cosT[i0] + r * circle.cosT[i1]) / 2.0;
            const double my = (r * circle.sinT[i0] + r * circle.sinT[i1]) / 2.0;
            // The rim is vertical, so the chord's midpoint is its outward normal and z plays no
            // part. An offset arm drops the segments that face away, while a straight arm keeps
            // them and only marks them below.
            if (offset && !(frame.viewDirX * mx + frame.viewDirY * my > 0.0))
                continue;
            faces.push_back(MakeFace(QPolygonF{rim0[i0], rim0[i1], rim1[i1], rim1[i0]}, disc.rimColour,
                                     kRimStroke, 1.0f, ViewDepth3d(frame, {mx, my, zm})));
            faces.back().facesAway = FacesAway3d(frame, disc.rimColour, mx, my, 0.0);
        }
    }

    if (offset) {
        const double z = frame.viewFromAbove ? z0 : z1;
        discFace = MakeFace(frame.viewFromAbove ? rim0 : rim1, disc.faceColour, kDiscFaceStroke, 1.5f,
                            ViewDepth3d(frame, {0.0, 0.0, z}) + 0.5);
        // Only ever set to true here and left alone for a straight arm, so the caller must start
        // it at false.
        hasDiscFace = true;
        return;
    }
    faces.push_back(MakeFace(rim1, ShadeColour(disc.faceColour, 0.9, 0xFF), kDiscFaceStroke, 1.5f,
                             ViewDepth3d(frame, {0.0, 0.0, z1})));
    // The sign follows the slab whichever way it extends: z0 = 100 and z1 = 70 give -30, a normal
    // pointing down. The fill is read back from the face because shading has forced its alpha to
    // opaque.
    faces.back().facesAway = FacesAway3d(frame, faces.back().fill, 0.0, 0.0, z1 - z0);
    faces.push_back(
        MakeFace(rim0, disc.faceColour, kDiscFaceStroke, 1.5f, ViewDepth3d(frame, {0.0, 0.0, z0})));
    faces.back().facesAway = FacesAway3d(frame, faces.back().fill, 0.0, 0.0, z0 - z1);
}

void BuildColumnFaces(const SceneFrame3d& frame, const Column3d& column, Argb capColour, Argb sideColour,
                      std::vector<Face3d>& faces)
{
    const double r = column.radius;
    // The negated comparisons also turn away NaN sizes.
    if (!(r > 1.0) || !(std::fabs(column.zB - column.zA) > 1.0))
        return;
    // The cap normals below are fixed at -1 and +1, so the heights must be in order first: zA = 80
    // and zB = 20 give zLow = 20 and zHigh = 80.
    const double zLow = std::min(column.zA, column.zB);
    const double zHigh = std::max(column.zA, column.zB);
    const double zm = (zLow + zHigh) / 2.0;
    const UnitCircle& circle = UnitCircleOf(kColumnSides);
    const QPolygonF low = ProjectCircle3d(frame, r, zLow, kColumnSides);
    const QPolygonF high = ProjectCircle3d(frame, r, zHigh, kColumnSides);
    for (int k = 1; k <= kColumnSides; ++k) {
        const int i0 = k - 1;
        const int i1 = k % kColumnSides;
        // The column stands on the z axis, so this midpoint is the side's centre and its outward
        // normal at once.
        const double mx = (r * circle.cosT[i0] + r * circle.cosT[i1]) / 2.0;
        const double my = (r * circle.sinT[i0] + r * circle.sinT[i1]) / 2.0;
        faces.push_back(MakeFace(QPolygonF{low[i0], low[i1], high[i1], high[i0]}, sideColour,
                                 kStructureStroke, 1.0f, ViewDepth3d(frame, {mx, my, zm})));
        faces.back().facesAway = FacesAway3d(frame, sideColour, mx, my, 0.0);
    }
    faces.push_back(MakeFace(low, capColour, kStructureStroke, 1.2f, ViewDepth3d(frame, {0.0, 0.0, zLow})));
    faces.back().facesAway = FacesAway3d(frame, capColour, 0.0, 0.0, -1.0);
    faces.push_back(MakeFace(high, ShadeColour(capColour, 0.94, 0xFF), kStructureStroke, 1.2f,
                             ViewDepth3d(frame, {0.0, 0.0, zHigh})));
    faces.back().facesAway = FacesAway3d(frame, faces.back().fill, 0.0, 0.0, 1.0);
}

void BuildBracketFaces(const SceneFrame3d& frame, const Bracket3d& bracket, Argb colour,
                       std::vector<Face3d>& faces)
{
    const Bracket3d& b = bracket;
    const double xm = (b.x0 + b.x1) / 2.0;
    for (std::size_t k = 0; k < 8; ++k) {
        const auto& p = kOctagonCorners[k];
        // The modulo joins the last corner back to the first: k = 7 pairs corners 7 and 0.
        const auto& q = kOctagonCorners[(k + 1) % 8];
        const Point3d corners[4] = {{b.x0, b.hy0 * p[0], b.hz0 * p[1]},
                                    {b.x1, b.hy1 * p[0], b.hz1 * p[1]},
                                    {b.x1, b.hy1 * q[0], b.hz1 * q[1]},
                                    {b.x0, b.hy0 * q[0], b.hz0 * q[1]}};
        const double shade = OctagonSideShade(k);
        // Averaged over both ends because the bar tapers. Half-sizes of 10 at x0 and 20 at x1 put
        // the centre where a half-size of 15 would.
        const double my = (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4.0;
        const double mz = (corners[0].z + corners[1].z + corners[2].z + corners[3].z) / 4.0;
        // facesAway stays false: FacesAway3d works with a view direction turned back through the
        // spin as well, and this part does not spin.
        faces.push_back(BuildTiltedQuadFace(frame, corners, ShadeColour(colour, shade),
                                            ViewDepthTilted(frame, {xm, my, mz})));
    }
    // Closes the x0 end only, with the same corner products as the sides so that the outlines
    // meet.
    QPolygonF cap;
    cap.reserve(8);
    for (const auto& p : kOctagonCorners)
        cap.append(ProjectPointTilted(frame, {b.x0, b.hy0 * p[0], b.hz0 * p[1]}));
    faces.push_back(MakeFace(std::move(cap), 0xFFC4CED7, kStructureStroke, 1.0f,
                             ViewDepthTilted(frame, {b.x0, 0.0, 0.0})));
}

void BuildArmBeamFaces(const SceneFrame3d& frame, const Box3d& box, Argb colour, std::vector<Face3d>& faces)
{
    const auto sides = BoxSides3d(box.x0, box.x1, box.y0, box.y1, box.z0, box.z1);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const Point3d corners[4] = {sides[i].corners[0], sides[i].corners[1], sides[i].corners[2],
                                    sides[i].corners[3]};
        const double bias = i == 5 ? 0.5 : 0.0;  // the top before the sides it shares edges with
        // The shade is picked by side index, so kStructureSideShades must follow the side order of
        // BoxSides3d.
        faces.push_back(BuildTiltedQuadFace(frame, corners, ShadeColour(colour, kStructureSideShades[i]),
                                            ViewDepthTilted(frame, sides[i].centre) + bias));
    }
}

bool FacesAway3d(const SceneFrame3d& frame, Argb fill, double nx, double ny, double nz)
{
    // Only the sign of the product counts, so the normal need not have length 1. Seen from above,
    // (0, 0, -1) gives a negative value and counts as away when opaque; with alpha 0x80 it never
    // does, since what lies behind shows through.
    return (fill >> 24) == 0xFF && nx * frame.viewDirX + ny * frame.viewDirY + nz * frame.viewDirZ <= 0.0;
}

void SortFacesByDepth(std::vector<Face3d>& faces)
{
    StableMergeSort(faces, [](const Face3d& a, const Face3d& b) { return a.depth < b.depth; });
}
