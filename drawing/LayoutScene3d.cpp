/*
 * Turns a computed layout into a picture in two stages. BuildLayoutScene3d works out dimensions,
 * the state of each placed copy and a bounding radius, fits the camera to that radius, and only
 * then makes faces, wires, markers and labels for that one view. PaintLayoutScene3d then draws
 * those lists one over another in an order chosen by arm type and viewing side, so which list
 * comes last decides what is visible. The scene keeps pointers to the arm and to the placements in
 * the result, so both must outlive it and stay unchanged until painting ends. The two Draw
 * functions run both stages and differ in the thread that paints.
 */
#include "drawing/LayoutScene3d.h"

#include "model/PlacementRules.h"

#include "drawing/Canvas.h"
#include "drawing/DrawingTexts.h"
#include "drawing/SpiderVisuals.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this many pixels in either direction a pane shows its background only.
constexpr int kMinScenePixels = 8;
// Angles beyond this many degrees are broken figures, not a camera anyone turned to.
constexpr float kMaxAngleDeg = 1.0e6f;
constexpr float kMinZoom = 0.01f;
constexpr float kMaxZoom = 100.0f;

// Colours are written alpha first, then red, green and blue.
constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kMessageColour = 0xFF696969;
constexpr Argb kCornerFill = 0xFFEF4444;
constexpr Argb kCornerStroke = 0xFF991B1B;
// The alpha of 0xCC is 204 of 255, or 80 percent, so the mold's own colour still shows faintly
// through the overlay.
constexpr Argb kDeadZoneFill = 0xCCEF4444;
constexpr Argb kDeadZoneStroke = 0xFF991B1B;
constexpr Argb kAxisColour = 0x55A7B3C4;
constexpr Argb kPostColour = 0xFF96A4B1;

// A value past the limit is replaced by the fallback, not clamped to the limit: with a limit of
// 1e6, an angle of 2e6 gives the fallback. NaN and infinities fail the first test.
float UsableOr(float value, float limit, float fallback)
{
    return std::isfinite(value) && std::fabs(value) <= limit ? value : fallback;
}

// Replaces the unusable camera and arm angles and zoom one by one, so a single bad number does not
// reset the others. The remaining options pass through untouched.
Scene3dOptions SanitizedOptions(const Scene3dOptions& options)
{
    const Scene3dOptions defaults;
    Scene3dOptions clean = options;
    clean.viewAngleH = UsableOr(options.viewAngleH, kMaxAngleDeg, defaults.viewAngleH);
    clean.viewAngleV = UsableOr(options.viewAngleV, kMaxAngleDeg, defaults.viewAngleV);
    clean.simMajorDeg = UsableOr(options.simMajorDeg, kMaxAngleDeg, defaults.simMajorDeg);
    clean.simMinorDeg = UsableOr(options.simMinorDeg, kMaxAngleDeg, defaults.simMinorDeg);
    // Both ends of the zoom range are accepted. Zero, negative and NaN zooms are turned away here,
    // because the zoom later multiplies the scale of the whole view.
    const bool zoomUsable =
        std::isfinite(options.viewZoom) && options.viewZoom >= kMinZoom && options.viewZoom <= kMaxZoom;
    clean.viewZoom = zoomUsable ? options.viewZoom : defaults.viewZoom;
    return clean;
}

double Norm(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

// Lists the upper copies first, then the lower ones. The scene's armR, D and Renv must be set
// before the call. Each state points at its placement inside the result instead of holding a copy
// of it.
std::vector<CopyState3d> BuildCopyStates(const Scene3d& scene, const LayoutResult& result,
                                         std::span<const MoldRecord> molds)
{
    std::vector<CopyState3d> copies;
    const std::vector<PlacedMold>& upper = UpperOrSinglePlacements(result);
    const std::vector<PlacedMold>& lower = LowerPlacements(result);
    copies.reserve(upper.size() + lower.size());
    auto add = [&](const PlacedMold& placement, SpiderSide side) {
        CopyState3d copy;
        copy.placement = &placement;
        copy.side = side;
        const double h = MoldHeightOrDefault(molds, placement.moldIndex);
        // Fills zLow and zHigh, which the envelope test below reads, so it has to run first.
        MoldZRange(side, scene.armR, scene.D, h, copy.zLow, copy.zHigh);
        copy.outsideEnvelope =
            !FitsRotationEnvelope(placement, side, copy.zLow, copy.zHigh, scene.armR, scene.Renv);
        copy.inDeadZone = IntrudesCentreDeadZone(placement, side, scene.D, molds);
        copies.push_back(copy);
    };
    for (const PlacedMold& placement : upper)
        add(placement, SpiderSide::Upper);
    for (const PlacedMold& placement : lower)
        add(placement, SpiderSide::Lower);
    return copies;
}

// Finds the greatest distance from the origin to anything that must fit in the pane. It measures
// in model coordinates before any turning, so changing the camera or arm angles does not change
// the scale. It starts at 1, so an empty layout still gives a usable radius. The scene's copies
// and structure must already be filled in.
double BoundingRadius(const Scene3d& scene)
{
    double rb = 1.0;
    auto consider = [&rb](double distance) { rb = std::max(rb, distance); };
    if (!scene.offset) {
        rb = std::max(1.0, scene.Renv);
    } else if (IsOffsetArmEnvelopeValid(scene.env)) {
        const double top = OffsetArmEnvelopeTop(scene.env);
        // Samples the envelope at nine evenly spaced heights, both ends included: a top of 800
        // gives 0, 100, 200 and so on up to 800.
        for (int i = 0; i <= 8; ++i) {
            const double h = i * top * 0.125;
            const double e = EnvelopeHalfWidthAtHeight(scene.env, h);
            const double z = EnvelopeZFromHeight(scene.env, h);
            consider(e <= 1.0 ? std::fabs(z) : Norm(e, 0.0, z));
        }
    }
    const ArmModel& arm = *scene.arm;
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        // An offset arm has no lower disc, so counting one would shrink the picture for nothing.
        if (side == SpiderSide::Lower && scene.offset)
            continue;
        // One rim point stands for the whole rim, since every point of a circle about the axis is
        // equally far from the origin.
        consider(Norm(scene.R, 0.0, SpiderBaseZ(side, arm, scene.D)));
        consider(Norm(scene.R, 0.0, MoldFarZ(side, arm, scene.D, scene.T)));
    }
    for (const Point3d& corner : ArmStructureExtremes3d(scene.structure))
        consider(Norm(corner.x, corner.y, corner.z));
    for (const CopyState3d& copy : scene.copies) {
        const PlacedMold& p = *copy.placement;
        const double x = ModelX3d(p.x);
        const double y = ModelY3d(p.y);
        const double hx = LengthToMillimetres(p.width) / 2.0;
        const double hy = LengthToMillimetres(p.depth) / 2.0;
        // Picks the box corner farthest from the origin, axis by axis. With x = -300, hx = 50, y =
        // 0, hy = 50 and heights 100 to 200 it takes 350, 50 and 200, a distance of about 406.
        const double farX = std::max(std::fabs(x - hx), std::fabs(x + hx));
        const double farY = std::max(std::fabs(y - hy), std::fabs(y + hy));
        const double farZ = std::max(std::fabs(copy.zLow), std::fabs(copy.zHigh));
        consider(Norm(farX, farY, farZ));
    }
    return rb;
}

// Projects n points of a circle about the origin. Plane 0 is horizontal at height offset, plane 1
// is the xz plane and any other value the yz plane; offset has no effect outside plane 0. The
// first point is not repeated at the end, as the closed flag tells the painter to join them.
WireLine3d ClosedCircle(const SceneFrame3d& frame, int n, double radius, int plane, double offset,
                        Argb colour, float thickness)
{
    const UnitCircle& circle = UnitCircleOf(n);
    WireLine3d line;
    line.points.reserve(n);
    for (int k = 0; k < n; ++k) {
        const double a = radius * circle.cosT[k];
        const double b = radius * circle.sinT[k];
        const Point3d point = plane == 0   ? Point3d{a, b, offset}
                              : plane == 1 ? Point3d{a, 0.0, b}
                                           : Point3d{0.0, a, b};
        line.points.append(ProjectPoint3d(frame, point));
    }
    line.closed = true;
    line.colour = colour;
    line.thickness = thickness;
    return line;
}

WireLine3d Segment(QPointF from, QPointF to, Argb colour, float thickness)
{
    WireLine3d line;
    line.points = QPolygonF{from, to};
    line.colour = colour;
    line.thickness = thickness;
    return line;
}

// Stacks the hub from two end columns, a middle column between them and a core over the full
// height, then adds the bracket. The pieces go into one list, which BuildLayoutScene3d sorts by
// depth afterwards, so the order of calls here does not settle what covers what.
void BuildStraightArmHub(Scene3d& scene)
{
    const ArmStructure3d& st = scene.structure;
    const double B = st.B;
    std::vector<Face3d>& faces = scene.structureFaces;
    BuildColumnFaces(scene.frame, {st.w, st.zU - st.c, st.zU}, 0xFFD6DDE4, 0xFFB6C1CB, faces);
    BuildColumnFaces(scene.frame, {st.w, st.zL, st.zL + st.c}, 0xFFD6DDE4, 0xFFB6C1CB, faces);
    // Leaves out the middle column when the end columns meet, overlap or nearly touch. With zL =
    // -100, zU = 100 and c = 20 the gap is 160 and it is built; with c = 100 the gap is -200 and
    // it is not.
    if ((st.zU - st.c) - (st.zL + st.c) > 1.0)
        BuildColumnFaces(scene.frame, {B, st.zL + st.c, st.zU - st.c}, 0xFFC4CED7, 0xFF96A4B1, faces);
    BuildColumnFaces(scene.frame, {st.core, st.zL, st.zU}, 0xFFA8B3BE, 0xFF76828E, faces);
    BuildBracketFaces(scene.frame, {st.xBar, 0.0, B, B, B, B}, kPostColour, faces);
}

// Cuts the post in two so that the disc can be painted between the parts. Seen from above, the
// part below the cut is the far one and is painted before the disc; seen from below, the roles
// swap. The lists must therefore be rebuilt whenever the view changes sides.
void BuildOffsetArmPost(Scene3d& scene)
{
    const ArmStructure3d& st = scene.structure;
    const bool above = scene.frame.viewFromAbove;
    // The height of the cut depends on the viewing side too: the envelope's plane from above, zA
    // from below.
    const double zS = above ? scene.env.planeZ : st.zA;
    std::vector<Face3d>& belowList = above ? scene.farPost : scene.nearPost;
    std::vector<Face3d>& aboveList = above ? scene.nearPost : scene.farPost;
    auto post = [&](double z0, double z1, std::vector<Face3d>& list) {
        if (z1 - z0 > 1.0)
            BuildArmBeamFaces(scene.frame, {st.X1, st.X0 + st.p, -st.q, st.q, z0, z1}, kPostColour, list);
    };
    // The min and max keep both parts within the post. For a post from -200 to 300, a cut at 50
    // gives -200 to 50 and 50 to 300. A cut at 400 puts the whole post in the lower part, and the
    // upper one, 400 to 300, is dropped by the length test in the lambda.
    post(st.zLow, std::min(zS, st.zTop), belowList);
    post(std::max(zS, st.zLow), st.zTop, aboveList);
    if (st.zB - st.zC > 1.0)
        BuildArmBeamFaces(scene.frame, {st.X0, 0.0, -st.s, st.s, st.zC, st.zB}, 0xFF8D9AA6, belowList);
    BuildBracketFaces(scene.frame, {st.xBr, st.X1, st.b, st.b, st.b, st.b}, 0xFF93A1AD, aboveList);
}

// Draws the limits of the space the molds may fill: a sphere for a straight arm, which returns
// early, or rings and spokes for an offset arm. It needs the final frame, because wires are stored
// as projected points.
void BuildWireframe(Scene3d& scene, const LayoutResult& result)
{
    const SceneFrame3d& frame = scene.frame;
    if (!scene.offset) {
        // The envelope sphere stands still while the arm turns inside it.
        const SceneFrame3d still = MakeSceneFrame3d(frame.view, 0.0f, 0.0f);
        scene.wires.push_back(ClosedCircle(still, 56, scene.Renv, 0, 0.0, 0x448EB6DB, 1.2f));
        scene.wires.push_back(ClosedCircle(still, 56, scene.Renv, 1, 0.0, 0x338EB6DB, 1.0f));
        scene.wires.push_back(ClosedCircle(still, 56, scene.Renv, 2, 0.0, 0x338EB6DB, 1.0f));
        scene.wires.push_back(Segment(ProjectPoint3d(frame, {0.0, 0.0, -scene.Renv}),
                                      ProjectPoint3d(frame, {0.0, 0.0, scene.Renv}), kAxisColour, 1.5f));
        // These circles use the turning frame, unlike the sphere. With D at zero both would fall
        // on the same line in the middle, so neither is drawn.
        if (scene.D > 0.0) {
            scene.wires.push_back(ClosedCircle(frame, 40, scene.R, 0, scene.D / 2.0, 0x33B0B8C2, 1.0f));
            scene.wires.push_back(ClosedCircle(frame, 40, scene.R, 0, -scene.D / 2.0, 0x33B0B8C2, 1.0f));
        }
        return;
    }

    // The riser tag stays unset for an empty layout or a riser height below 1, and the painter
    // passes it on either way.
    if (CountPlacements(result) > 0 && result.offsetArmRiserHeight >= 1)
        scene.riserTag = MakeRiserTag3d(frame, scene.armR, scene.D, scene.R, result, scene.options.language,
                                        scene.options.unit);
    const OffsetArmEnvelope& env = scene.env;
    const double top = OffsetArmEnvelopeTop(env);
    const double full = OffsetArmEnvelopeFullWidthTop(env);
    // MakeRing3d may yield no line for a height; the ring is then skipped.
    auto ring = [&](double h, Argb colour, float thickness) {
        if (std::optional<WireLine3d> line = MakeRing3d(frame, env, h, colour, thickness))
            scene.wires.push_back(std::move(*line));
    };
    ring(0.0, 0x558EB6DB, 1.2f);
    // The two inner rings are dropped where they would crowd their neighbours. With top = 500 and
    // full = 200, rings appear at 200 and at the middle, 350. With top = 250 the middle is 225,
    // less than 40 above 200, so just the ring at 200 remains.
    if (full > 40.0 && full < top - 20.0)
        ring(full, 0x448EB6DB, 1.0f);
    const double mid = (top + full) / 2.0;
    if (mid > full + 40.0 && mid < top - 20.0)
        ring(mid, 0x338EB6DB, 1.0f);
    scene.wires.push_back(Segment(ProjectPoint3d(frame, {0.0, 0.0, env.planeZ}),
                                  ProjectPoint3d(frame, {0.0, 0.0, EnvelopeZFromHeight(env, top)}),
                                  kAxisColour, 1.2f));
    // Eight spokes 45 degrees apart, listed in opposite pairs.
    for (const double azimuth :
         {0.0, kPi, kPi / 4.0, 5.0 * kPi / 4.0, kPi / 2.0, 3.0 * kPi / 2.0, 3.0 * kPi / 4.0, 7.0 * kPi / 4.0})
        scene.wires.push_back(MakeSpoke3d(frame, env, top, azimuth));
}

// The colour a translucent fill gives on white.
Argb OverWhite(Argb colour)
{
    // Blends each channel with 255 by the alpha and returns an opaque colour. For 0x122D8FCE the
    // alpha is 18/255, so red 45 becomes 240, green 143 becomes 247 and blue 206 becomes 252,
    // giving 0xFFF0F7FC.
    const double alpha = static_cast<double>(colour >> 24) / 255.0;
    auto channel = [alpha](Argb value) -> Argb {
        return static_cast<Argb>(
            std::lround(static_cast<double>(value & 0xFFu) * alpha + 255.0 * (1.0 - alpha)));
    };
    return 0xFF000000u | (channel(colour >> 16) << 16) | (channel(colour >> 8) << 8) | channel(colour);
}

// Forces full alpha, so the faces of a mold hide what was painted before them.
Argb OpaqueBaseColour(std::span<const MoldRecord> molds, std::int32_t moldIndex)
{
    return 0xFF000000u | (MoldBaseColour(molds, moldIndex) & 0x00FFFFFFu);
}

// A spider disc as an obstacle: a slab of radius r about the axis between two heights.
struct DiscSlab {
    double zLow = 0.0;
    double zHigh = 0.0;
    double radius = 0.0;
};

// Whether the way from the point towards the viewer runs through the disc.
bool DiscHides(const DiscSlab& disc, const Point3d& point, const Point3d& towardsViewer)
{
    constexpr double kFar = 1.0e9;
    double t0 = 0.0;
    double t1 = kFar;
    // A way that is practically level never crosses the slab's heights, and dividing by its z
    // would blow up. It either stays within the heights for its whole length or misses the disc.
    if (std::fabs(towardsViewer.z) < 1e-12) {
        if (point.z < disc.zLow || point.z > disc.zHigh)
            return false;
    } else {
        // Finds where the way enters and leaves the slab's heights. For a slab from 0 to 10, a
        // point at z = -20 and a z direction of 0.5, that is t = 40 to 60. From z = 30 it is -60
        // to -40, which lies behind the point, so the disc cannot hide it.
        const double ta = (disc.zLow - point.z) / towardsViewer.z;
        const double tb = (disc.zHigh - point.z) / towardsViewer.z;
        t0 = std::max(0.0, std::min(ta, tb));
        t1 = std::max(ta, tb);
        if (t1 < t0)
            return false;
    }
    // The closest the way comes to the axis while it is within the disc's heights.
    const double a = towardsViewer.x * towardsViewer.x + towardsViewer.y * towardsViewer.y;
    // The squared distance to the axis is a parabola in t, so clamping its lowest point to the
    // range gives the nearest spot within the slab. The early return above guarantees t0 <= t1,
    // which std::clamp requires. Looking straight along the axis, the distance is the same for any
    // t, so t0 will do.
    const double t =
        a > 1e-18 ? std::clamp(-(point.x * towardsViewer.x + point.y * towardsViewer.y) / a, t0, t1) : t0;
    const double cx = point.x + t * towardsViewer.x;
    const double cy = point.y + t * towardsViewer.y;
    return cx * cx + cy * cy <= disc.radius * disc.radius;
}

}  // namespace

// Scales the sphere of the bounding radius into the pane, less 28 pixels on the left and right, 12
// above and 14 below. A pane of 856 by 626 leaves 800 by 600; a radius of 300 spans 600, so the
// scale is 1 times the zoom and the centre is at 428, 312. The tighter direction decides, and the
// lower limits of 1 avoid zero or negative scales in small panes.
View3d FitView3d(float viewWidth, float viewHeight, double boundingRadius, float zoom, float angleH,
                 float angleV)
{
    const double span = std::max(2.0 * boundingRadius, 1.0);
    const float aw = std::max(viewWidth - 56.0f, 1.0f);
    const float ah = std::max(viewHeight - 26.0f, 1.0f);
    View3d view;
    view.angleH = angleH;
    view.angleV = angleV;
    view.scale = static_cast<float>(std::min(aw / span, ah / span)) * zoom;
    view.centreX = aw * 0.5f + 28.0f;
    view.centreY = ah * 0.5f + 12.0f;
    return view;
}

// Adds one copy's faces, corner markers, dead zone overlay and label to the lists of its side. The
// scene's frame must be final, since what is added depends on the view.
void AddCopyToScene3d(const Scene3d& scene, const CopyState3d& copy, std::span<const MoldRecord> molds,
                      SideLists3d side)
{
    const SceneFrame3d& frame = scene.frame;
    const PlacedMold& p = *copy.placement;
    const double x = ModelX3d(p.x);
    const double y = ModelY3d(p.y);
    const double hx = LengthToMillimetres(p.width) / 2.0;
    const double hy = LengthToMillimetres(p.depth) / 2.0;
    const double x0 = x - hx, x1 = x + hx, y0 = y - hy, y1 = y + hy;
    const SolidColours colours{OpaqueBaseColour(molds, p.moldIndex), GetMoldDisplayColor(molds, p.moldIndex)};

    if (p.round)
        BuildCylinderMoldFaces(frame, {x, y, hx, copy.zLow, copy.zHigh}, colours, side.groups);
    else
        BuildBoxMoldFaces(frame, {x0, x1, y0, y1, copy.zLow, copy.zHigh}, colours, &p, copy.side,
                          side.groups);

    // Marks the box corners that stick out of the envelope. Round copies get no markers, because
    // the corners of their box are not part of the solid.
    if (copy.outsideEnvelope && !p.round) {
        // The small allowance keeps a corner lying exactly on the sphere from being marked through
        // rounding.
        const double renvSquared = scene.Renv * scene.Renv + 1e-6;
        for (const double cz : {copy.zLow, copy.zHigh}) {
            for (const double cy : {y0, y1}) {
                for (const double cx : {x0, x1}) {
                    const bool outside = scene.offset ? !EnvelopeContainsPoint(scene.env, cx, cy, cz)
                                                      : cx * cx + cy * cy + cz * cz > renvSquared;
                    if (outside)
                        side.markers.push_back({ViewDepth3d(frame, {cx, cy, cz}),
                                                ProjectPoint3d(frame, {cx, cy, cz}), kCornerFill,
                                                kCornerStroke});
                }
            }
        }
    }

    if (copy.inDeadZone && scene.D > 0.0) {
        // Cuts the overlay to the part of the copy inside the dead zone. With D = 100, a copy from
        // 20 to 200 gets an overlay from 20 to 50; one from 46 to 200 would get just 4, below the
        // limit of 6, and has none.
        const double z0 = std::max(-scene.D / 2.0, copy.zLow);
        const double z1 = std::min(scene.D / 2.0, copy.zHigh);
        if (z1 - z0 > 6.0) {
            const SolidColours overlay{kDeadZoneFill, kDeadZoneStroke};
            if (p.round)
                BuildCylinderMoldFaces(frame, {x, y, hx, z0, z1}, overlay, side.groups);
            else
                BuildBoxMoldFaces(frame, {x0, x1, y0, y1, z0, z1}, overlay, nullptr, copy.side, side.groups);
        }
    }

    // A copy with an index outside the mold list is still drawn, but without a label, as there is
    // no mold record to name it.
    if (p.moldIndex >= 0 && static_cast<std::size_t>(p.moldIndex) < molds.size()) {
        SceneLabel3d label = MakeMoldLabel3d(frame, copy, molds);
        label.seen = CopySeen3d(scene, copy);
        side.labels.push_back(std::move(label));
    }
}

// Tests 27 points of the copy, nine at each of three heights, and reports it seen as soon as one
// has a clear way to the viewer past the discs. Other copies, the hub and the post are not
// considered, so a copy covered by those still counts as seen.
bool CopySeen3d(const Scene3d& scene, const CopyState3d& copy)
{
    const PlacedMold& p = *copy.placement;
    const double x = ModelX3d(p.x);
    const double y = ModelY3d(p.y);
    const double hx = LengthToMillimetres(p.width) / 2.0;
    const double hy = LengthToMillimetres(p.depth) / 2.0;
    const SceneFrame3d& frame = scene.frame;
    const Point3d towardsViewer{frame.viewDirX, frame.viewDirY, frame.viewDirZ};
    std::vector<DiscSlab> discs;
    for (const SpiderSide side : {SpiderSide::Upper, SpiderSide::Lower}) {
        if (side == SpiderSide::Lower && scene.offset)
            continue;
        const double a = SpiderBaseZ(side, *scene.arm, scene.D);
        const double b = MoldFarZ(side, *scene.arm, scene.D, scene.T);
        // Ordering the two heights makes a valid slab whichever of them is greater; DiscHides
        // relies on zLow being the lower one.
        discs.push_back({std::min(a, b), std::max(a, b), scene.R});
    }
    // Points of the solid, off its faces, so a copy standing on a disc is not hidden by it.
    const double inset = std::min(1.0, (copy.zHigh - copy.zLow) / 4.0);
    const double heights[] = {copy.zLow + inset, (copy.zLow + copy.zHigh) / 2.0, copy.zHigh - inset};
    const double reach[][2] = {{0, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // The factor sits just under 1/sqrt(2), about 0.707. A diagonal point then lies at about 0.99
    // of the radius, barely inside the cylinder.
    const double round = p.round ? 0.7 : 1.0;  // the corners of a cylinder's box lie outside it
    for (const double z : heights) {
        for (const auto& [fx, fy] : reach) {
            const Point3d point{x + fx * hx * round, y + fy * hy * round, z};
            if (std::none_of(discs.begin(), discs.end(),
                             [&](const DiscSlab& disc) { return DiscHides(disc, point, towardsViewer); }))
                return true;
        }
    }
    return false;
}

// Returns early with a kind other than Scene when the pane is too small or no arm is chosen; the
// rest of the scene is then unfilled and must not be used. Otherwise the steps build on one
// another: dimensions, envelope, structure, copies, bounding radius, frame, and last the faces and
// wires that need the frame.
Scene3d BuildLayoutScene3d(QSize size, const Scene3dData& data, const Scene3dOptions& options)
{
    Scene3d scene;
    scene.options = SanitizedOptions(options);
    scene.width = static_cast<float>(std::max(size.width(), 1));
    scene.height = static_cast<float>(std::max(size.height(), 1));
    // Tested before the arm, so a tiny pane without an arm stays blank instead of showing the
    // message.
    if (size.width() < kMinScenePixels || size.height() < kMinScenePixels) {
        scene.kind = Scene3d::Kind::Background;
        return scene;
    }
    if (!data.arm) {
        scene.kind = Scene3d::Kind::NoArm;
        return scene;
    }

    const LayoutResult& result = data.result;
    scene.arm = data.arm;
    scene.armR = CopyArmWithResultRiser(result, *data.arm);
    scene.offset = IsOffsetArm(*data.arm);
    // The small lower limits keep the radii above zero for a result with no dimensions, and the
    // envelope is never taken smaller than the disc.
    scene.R = std::max(LengthToMillimetres(result.spiderRadius), 0.001);
    scene.Renv = std::max({LengthToMillimetres(result.envelopeRadius), 0.001, scene.R});
    scene.D = std::max(LengthToMillimetres(result.centerDeadHeight), 0.0);
    // The envelope must come before the structure, which takes it as input, and both before the
    // bounding radius, which reads them.
    scene.env = ComputeOffsetArmEnvelope(scene.armR, scene.R);
    scene.structure = ComputeArmStructure3d({&scene.armR, scene.R, scene.Renv, scene.D, scene.env});
    scene.T = scene.structure.T;
    scene.copies = BuildCopyStates(scene, result, data.molds);
    scene.boundingRadius = BoundingRadius(scene);

    const Scene3dOptions& o = scene.options;
    const View3d view =
        FitView3d(scene.width, scene.height, scene.boundingRadius, o.viewZoom, o.viewAngleH, o.viewAngleV);
    scene.frame = MakeSceneFrame3d(view, o.simMajorDeg, o.simMinorDeg);
    scene.silhouette = !scene.offset;

    const ArmModel& arm = *data.arm;
    scene.upperDisc.reserve(120);
    BuildSpiderDiscFaces(scene.frame, arm,
                         {scene.D, scene.T, scene.R, SpiderSide::Upper, 0xFFF2F8FC, 0xFFE3ECF3},
                         scene.upperDisc, scene.discFace, scene.hasDiscFace);
    if (!scene.offset) {
        scene.lowerDisc.reserve(120);
        // The scene keeps a separate face for the upper disc alone, so the lower disc's outputs go
        // into throwaway variables.
        bool unused = false;
        Face3d unusedFace;
        BuildSpiderDiscFaces(scene.frame, arm,
                             {scene.D, scene.T, scene.R, SpiderSide::Lower, 0xFFEAF2F8, 0xFFD8E5F0},
                             scene.lowerDisc, unusedFace, unused);
    }
    if (scene.structure.hub) {
        scene.structureFaces.reserve(160);
        BuildStraightArmHub(scene);
    }
    if (scene.structure.post) {
        scene.farPost.reserve(96);
        scene.nearPost.reserve(160);
        BuildOffsetArmPost(scene);
    }

    // Each side has its own groups, markers and labels, because the painter may have to put the
    // spider between the two sides.
    scene.upperGroups.reserve(scene.copies.size());
    scene.lowerGroups.reserve(scene.copies.size());
    for (const CopyState3d& copy : scene.copies) {
        if (copy.side == SpiderSide::Upper)
            AddCopyToScene3d(scene, copy, data.molds,
                             {scene.upperGroups, scene.upperMarkers, scene.upperLabels});
        else
            AddCopyToScene3d(scene, copy, data.molds,
                             {scene.lowerGroups, scene.lowerMarkers, scene.lowerLabels});
    }

    BuildWireframe(scene, result);

    // Sorting puts faces in order within one list; the order between lists is fixed by
    // PaintLayoutScene3d. It has to wait until the lists are complete, as a face added later would
    // be out of place.
    SortFacesByDepth(scene.upperDisc);
    SortFacesByDepth(scene.lowerDisc);
    SortFacesByDepth(scene.structureFaces);
    SortFacesByDepth(scene.farPost);
    SortFacesByDepth(scene.nearPost);
    scene.upperMoldFaces = MergeFaceGroups(scene.upperGroups);
    scene.lowerMoldFaces = MergeFaceGroups(scene.lowerGroups);
    return scene;
}

// The data must be the same that the scene was built from, because the annotations read the result
// again. Any pane is cleared to white first, whatever its kind.
void PaintLayoutScene3d(Canvas& canvas, const Scene3d& scene, const Scene3dData& data)
{
    const QRectF whole(0.0, 0.0, scene.width, scene.height);
    canvas.SetOpacity(1.0);
    canvas.Clear(whole, kWhite);
    if (scene.kind == Scene3d::Kind::NoArm) {
        canvas.SetFill(kMessageColour);
        canvas.FillText(whole, UiText(DrawingText::SelectArmModelFirst, scene.options.language),
                        TextAlign::Center, TextAlign::Center, TextWrap::None);
    }
    // Past this point scene.arm is dereferenced, which is null for the other kinds.
    if (scene.kind != Scene3d::Kind::Scene)
        return;

    const SceneFrame3d& frame = scene.frame;
    if (scene.silhouette) {
        const double radius = scene.Renv * frame.view.scale;
        const QRectF sphere(frame.view.centreX - radius, frame.view.centreY - radius, 2.0 * radius,
                            2.0 * radius);
        // The sphere lies on the fresh white background only: its faint fill is painted as the
        // colour it gives there, which is far cheaper than blending a third of the pane.
        canvas.SetFill(OverWhite(0x122D8FCE));
        canvas.SetStroke(0x335E9FD1);
        canvas.SetStrokeThickness(1.0);
        canvas.FillEllipse(sphere);
        canvas.DrawEllipse(sphere);
    }
    // Wires go down before the solids, so discs, arm and molds cover them without any depth test.
    for (const WireLine3d& line : scene.wires)
        PaintWireLine(canvas, line);

    // Null when the visuals are switched off. The image is borrowed and not deleted here.
    const QImage* visual =
        scene.options.spiderVisuals ? LoadSpiderVisual(*scene.arm, scene.options.dataFolder) : nullptr;
    const DiscLayer3d layer{scene.arm, scene.D, scene.T, scene.R, visual, QSizeF(scene.width, scene.height)};
    // From above, the far part of the post goes under the disc, the near part over it, and the
    // copies over both. Markers follow the faces of their own side, or those faces would cover
    // them.
    if (scene.offset && frame.viewFromAbove) {
        PaintFaceList(canvas, scene.farPost);
        PaintDiscFacesWithVisual(canvas, frame, layer, scene.discFace, scene.hasDiscFace, scene.upperDisc,
                                 scene.lowerDisc);
        PaintFaceList(canvas, scene.nearPost);
        PaintFaceList(canvas, scene.lowerMoldFaces);
        DrawEllipseList(canvas, scene.lowerMarkers);
        PaintFaceList(canvas, scene.upperMoldFaces);
        DrawEllipseList(canvas, scene.upperMarkers);
    } else if (scene.offset) {
        // From below, the copies are painted before the disc, so the disc covers them where they
        // overlap, and the near part of the post comes last.
        PaintFaceList(canvas, scene.farPost);
        PaintFaceList(canvas, scene.lowerMoldFaces);
        DrawEllipseList(canvas, scene.lowerMarkers);
        PaintFaceList(canvas, scene.upperMoldFaces);
        DrawEllipseList(canvas, scene.upperMarkers);
        PaintDiscFacesWithVisual(canvas, frame, layer, scene.discFace, scene.hasDiscFace, scene.upperDisc,
                                 scene.lowerDisc);
        PaintFaceList(canvas, scene.nearPost);
    } else if (frame.viewFromAbove) {
        // For a straight arm the spider goes between the two sides: the copies on the side away
        // from the viewer are painted before it and those on the near side after it. The branch
        // below is the mirror image.
        PaintFaceList(canvas, scene.lowerMoldFaces);
        DrawEllipseList(canvas, scene.lowerMarkers);
        PaintSpiderLayersInViewOrder(canvas, frame, layer, scene.upperDisc, scene.lowerDisc,
                                     scene.structureFaces);
        PaintFaceList(canvas, scene.upperMoldFaces);
        DrawEllipseList(canvas, scene.upperMarkers);
    } else {
        PaintFaceList(canvas, scene.upperMoldFaces);
        DrawEllipseList(canvas, scene.upperMarkers);
        PaintSpiderLayersInViewOrder(canvas, frame, layer, scene.upperDisc, scene.lowerDisc,
                                     scene.structureFaces);
        PaintFaceList(canvas, scene.lowerMoldFaces);
        DrawEllipseList(canvas, scene.lowerMarkers);
    }

    // Labels of both sides are joined in a copy, as the scene is const, and painted last so that
    // no face covers them.
    std::vector<SceneLabel3d> labels = scene.upperLabels;
    labels.insert(labels.end(), scene.lowerLabels.begin(), scene.lowerLabels.end());
    const SceneAnnotationInput input{&data.result, scene.options.language, scene.options.unit,
                                     scene.options.active};
    PaintSceneAnnotations(canvas, frame, labels, scene.riserTag, input, scene.width, scene.height);
}

// Builds the scene on the calling thread and offers the painting to a pool thread; if that is
// declined, it paints directly. The lambda holds references to local variables, so the helper must
// be finished with it by the time it returns.
void DrawLayout3dScene(QPainter& painter, QSize size, const Scene3dData& data, const Scene3dOptions& options)
{
    const Scene3d scene = BuildLayoutScene3d(size, data, options);
    // The scene clears its whole pane first, so it can be painted on one thread and blitted.
    const auto paint = [&](QPainter& target) {
        target.save();
        Canvas canvas(target);
        PaintLayoutScene3d(canvas, scene, data);
        target.restore();
    };
    if (!PaintPaneOnOnePoolThread(painter, size, paint))
        paint(painter);
}

// Gives the same picture without the pool. Saving and restoring keeps the canvas's changes of
// painter state from reaching the caller.
void DrawLayout3dSceneOnThisThread(QPainter& painter, QSize size, const Scene3dData& data,
                                   const Scene3dOptions& options)
{
    const Scene3d scene = BuildLayoutScene3d(size, data, options);
    painter.save();
    Canvas canvas(painter);
    PaintLayoutScene3d(canvas, scene, data);
    painter.restore();
}
