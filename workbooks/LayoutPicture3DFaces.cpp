/*
 * Turns solids and envelope outlines into projected polygons and lines, and paints them on a
 * metafile canvas. The solid builders work in millimetres, project each corner to a whole pixel
 * and append faces with a depth to lists the caller owns. Hidden surfaces are handled by order
 * alone: faces are sorted by ascending depth and FillPolygons paints them in list order, so a
 * later face covers an earlier one. The mold builders sort within their own group, while the disc,
 * vertical cylinder and box builders append unsorted, so their lists need SortFacesByDepth before
 * painting. Small depth offsets such as 0.5 settle near ties between faces that touch. Envelope
 * curves and corner dots skip the lists and go straight to the canvas.
 */
#include "workbooks/LayoutPicture3D.h"

#include "model/SceneFaces.h"
#include "model/StableSort.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using platform::EmfCanvas;
using platform::EmfColour;
using platform::EmfHandle;
using platform::EmfPoint;

constexpr double kPi = std::numbers::pi;

constexpr EmfColour kMeridianPen = 0xB5AA99;
constexpr EmfColour kDiscRimPen = 0xC1A78A;
constexpr EmfColour kDiscFacePen = 0xB48246;
constexpr EmfColour kStructurePen = 0x84776C;
constexpr EmfColour kTrianglePen = 0x63554B;
constexpr EmfColour kTriangleGreen = 0x578B2E;
constexpr EmfColour kTriangleWhite = 0xFDFDFD;

// A solid pen (and optionally a brush) made, selected, used, restored and deleted.
template <typename Draw>
void WithPen(EmfCanvas* c, std::int32_t width, EmfColour colour, Draw draw)
{
    // There is no null check on the canvas here or in WithPenAndBrush; the callers test it first.
    const EmfHandle pen = c->CreatePen(platform::kPenSolid, width, colour);
    const EmfHandle oldPen = c->SelectObject(pen);
    draw();
    // The previous pen goes back before the delete, because GDI does not delete an object that is
    // still selected.
    c->SelectObject(oldPen);
    c->DeleteObject(pen);
}

// Takes the same steps as WithPen for two objects. Both old objects are selected again before
// either new one is deleted.
template <typename Draw>
void WithPenAndBrush(EmfCanvas* c, std::int32_t width, EmfColour penColour, EmfColour fill, Draw draw)
{
    const EmfHandle pen = c->CreatePen(platform::kPenSolid, width, penColour);
    const EmfHandle brush = c->CreateSolidBrush(fill);
    const EmfHandle oldPen = c->SelectObject(pen);
    const EmfHandle oldBrush = c->SelectObject(brush);
    draw();
    c->SelectObject(oldBrush);
    c->SelectObject(oldPen);
    c->DeleteObject(brush);
    c->DeleteObject(pen);
}

// Projects a horizontal circle as a polygon of count corners. The first corner is not repeated at
// the end, since a polygon closes itself. The caller supplies the depth, so it can add an offset
// to the true one.
PolygonFace3dEmf RingFace(const View3dEmf& view, double cx, double cy, double r, double z, int count,
                          EmfColour fill, EmfColour pen, double depth)
{
    PolygonFace3dEmf face;
    face.points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * kPi * i / count;
        face.points.push_back(ProjectPixel3D(view, cx + r * std::cos(a), cy + r * std::sin(a), z));
    }
    face.fill = fill;
    face.pen = pen;
    face.depth = depth;
    return face;
}

}  // namespace

void ViewBounds3D::Include(PixelPoint p)
{
    // The bounds start inverted, so the first point sets all four. The running bound is the first
    // argument on purpose: a comparison with NaN is false, so std::min and std::max then return
    // the bound and a NaN coordinate leaves it as it was.
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
}

std::int32_t PixelRound(double v)
{
    // NaN has to be caught first, because std::clamp would pass it through and std::lround has no
    // defined result for it.
    if (std::isnan(v)) {
        return 0;
    }
    // Both 32-bit limits are exact as doubles, so the clamped value fits even where long has 32
    // bits. For example 2.5 gives 3, -2.5 gives -3 and 1e12 gives 2147483647.
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lround(std::clamp(v, lo, hi)));
}

PixelPoint ProjectPoint3D(const View3dEmf& view, double x, double y, double z)
{
    const ViewAngles a = MakeViewAngles(view.angleH, view.angleV);
    // Pixel y grows downward while the view's up axis grows upward, so up is subtracted from the
    // centre. With scale 2 and centreY 300, a point 50 mm up lands at y = 200.
    return {ViewRightMm(a, x, y) * view.scale + view.centreX,
            view.centreY - ViewUpMm(a, x, y, z) * view.scale};
}

double ViewDepth3D(const View3dEmf& view, double x, double y, double z)
{
    // Scale and centre play no part, so depths stay comparable across zooms, and the offsets added
    // to them elsewhere are in the same unit as the world coordinates.
    return ViewDepthByAxisMm(MakeViewAngles(view.angleH, view.angleV), x, y, z);
}

platform::EmfPoint ProjectPixel3D(const View3dEmf& view, double x, double y, double z)
{
    // Rounding is the last step, so two faces that share a world corner get the same pixel and
    // meet without a gap.
    const PixelPoint p = ProjectPoint3D(view, x, y, z);
    return {PixelRound(p.x), PixelRound(p.y)};
}

// The corners must run around the outline, not across it, or the polygon crosses itself. The depth
// is taken as given instead of being derived from the corners, which lets callers pick the
// reference point and add an offset. The pen width stays at its default of 1.
PolygonFace3dEmf BuildPolygonFace3D(const View3dEmf& view, const std::array<Point3d, 4>& corners,
                                    platform::EmfColour fill, platform::EmfColour pen, double depth)
{
    std::array<PixelPoint, 4> projected;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        projected[i] = ProjectPoint3D(view, corners[i].x, corners[i].y, corners[i].z);
    }
    PolygonFace3dEmf face;
    face.points = ProjectPolygonPoints(projected);
    face.fill = fill;
    face.pen = pen;
    face.depth = depth;
    return face;
}

std::vector<platform::EmfPoint> ProjectPolygonPoints(std::span<const PixelPoint> points)
{
    std::vector<EmfPoint> out;
    out.reserve(points.size());
    for (const PixelPoint& p : points) {
        out.push_back({PixelRound(p.x), PixelRound(p.y)});
    }
    return out;
}

void FillPolygons(platform::EmfCanvas* canvas, std::span<const PolygonFace3dEmf> faces)
{
    if (canvas == nullptr) {
        return;
    }
    // The faces share the pens and brushes of their styles: a layout of a thousand copies draws
    // tens of thousands of faces in a few dozen styles, and a pen and brush made, selected and
    // deleted for each face made up two thirds of the picture (and of its time to draw and pack).
    struct Style {
        std::int32_t width;
        EmfColour pen;
        EmfColour fill;
        bool operator==(const Style&) const = default;
    };
    // One cached pen and brush pair. Its position in the list is its identity: a replaced style
    // reuses the slot, so the index kept in `selected` stays valid.
    struct Made {
        Style style;
        EmfHandle pen;
        EmfHandle brush;
        std::size_t used;  // the face that last used it
    };
    // At most this many styles are kept at once, the one used longest ago making room for the next:
    // the picture's object table stays small however many colours the molds have.
    constexpr std::size_t kKeptStyles = 64;
    std::vector<Made> made;
    made.reserve(kKeptStyles);
    // Empty until the first face with points is painted. If there is none, no object is created
    // and nothing needs restoring.
    std::optional<std::size_t> selected;  // in `made`
    EmfHandle oldPen{};
    EmfHandle oldBrush{};
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const PolygonFace3dEmf& face = faces[f];
        if (face.points.empty()) {
            continue;
        }
        // Widths below 2 all become 1, so faces with width 0 and width 1 share one cached pen.
        const Style style{face.penWidth < 2 ? 1 : face.penWidth, face.pen, face.fill};
        // A run of faces in the same style costs only the Polygon calls; lookup and selection
        // happen just when the style changes.
        if (!selected || made[*selected].style != style) {
            auto found =
                std::find_if(made.begin(), made.end(), [&](const Made& m) { return m.style == style; });
            if (found == made.end()) {
                if (made.size() >= kKeptStyles) {
                    // Never the style selected now: it was used last.
                    found = std::min_element(made.begin(), made.end(),
                                             [](const Made& a, const Made& b) { return a.used < b.used; });
                    // When a 65th style arrives, the pair with the lowest `used` is deleted and
                    // its slot is filled again below. That pair is not selected, so it can be
                    // deleted at once.
                    canvas->DeleteObject(found->brush);
                    canvas->DeleteObject(found->pen);
                } else {
                    found = made.insert(made.end(), Made{});
                }
                *found = {style, canvas->CreatePen(platform::kPenSolid, style.width, style.pen),
                          canvas->CreateSolidBrush(style.fill), f};
            }
            const EmfHandle previousPen = canvas->SelectObject(found->pen);
            const EmfHandle previousBrush = canvas->SelectObject(found->brush);
            // Only the first selection returns the canvas's own pen and brush. Later ones return
            // cached objects, which must not be put back at the end.
            if (!selected) {
                oldPen = previousPen;
                oldBrush = previousBrush;
            }
            selected = static_cast<std::size_t>(found - made.begin());
        }
        // Updated for each painted face, also when the style did not change. This keeps the
        // selected style the most recently used one, which the replacement above relies on.
        made[*selected].used = f;
        canvas->Polygon(face.points);
    }
    if (selected) {
        // The canvas gets its original objects back before the cached ones are deleted, so none of
        // them is still selected at that point.
        canvas->SelectObject(oldBrush);
        canvas->SelectObject(oldPen);
        for (const Made& m : made) {
            canvas->DeleteObject(m.brush);
            canvas->DeleteObject(m.pen);
        }
    }
}

void SortFacesByDepth(std::vector<PolygonFace3dEmf>& faces)
{
    // Equal depths keep the order in which the builders appended the faces, so that order decides
    // which of two tied faces ends up on top.
    StableMergeSort(faces.begin(), faces.end(),
                    [](const PolygonFace3dEmf& a, const PolygonFace3dEmf& b) { return a.depth < b.depth; });
}

// Merges by the depth of each face, not of its group, so faces of neighbouring molds can
// interleave. Within a group the faces go in before the overlays, and the stable sort then paints
// an overlay over a body face of equal depth.
std::vector<PolygonFace3dEmf> FlattenMoldGroups(std::span<const MoldFaceGroup> groups)
{
    std::size_t total = 0;
    for (const MoldFaceGroup& g : groups) {
        total += g.faces.size() + g.overlays.size();
    }
    std::vector<PolygonFace3dEmf> out;
    out.reserve(total);
    for (const MoldFaceGroup& g : groups) {
        out.insert(out.end(), g.faces.begin(), g.faces.end());
        out.insert(out.end(), g.overlays.begin(), g.overlays.end());
    }
    SortFacesByDepth(out);
    return out;
}

void DrawCornerDots(platform::EmfCanvas* canvas, std::span<const CornerDot> dots)
{
    if (canvas == nullptr) {
        return;
    }
    std::vector<CornerDot> sorted(dots.begin(), dots.end());
    StableMergeSort(sorted.begin(), sorted.end(),
                    [](const CornerDot& a, const CornerDot& b) { return a.depth < b.depth; });
    for (const CornerDot& d : sorted) {
        WithPenAndBrush(canvas, 1, d.pen, d.fill, [&] {
            // The rectangle reaches 4 pixels to each side of the centre: a dot at (100, 50) fills
            // the box from (96, 46) to (104, 54).
            canvas->Ellipse({d.x - 4, d.y - 4, d.x + 4, d.y + 4});
        });
    }
}

void DrawPolyline(platform::EmfCanvas* canvas, std::span<const platform::EmfPoint> points, bool closed,
                  platform::EmfColour colour)
{
    if (canvas == nullptr || points.size() < 2) {
        return;
    }
    WithPen(canvas, 1, colour, [&] {
        canvas->Polyline(points);
        if (closed) {
            // Polyline neither closes the figure nor moves the current position, so the closing
            // edge needs its own move to the last point.
            canvas->MoveToEx(points.back());
            canvas->LineTo(points.front());
        }
    });
}

void DrawEnvelopeRing(const OffsetArmEnvelope& envelope, platform::EmfCanvas* canvas, const View3dEmf& view,
                      double heightMm, platform::EmfColour colour)
{
    const double w = EnvelopeHalfWidthAtHeight(envelope, heightMm);
    // Near a pole the envelope shrinks to a millimetre or less of half width, where a ring would
    // be no more than a speck, so none is drawn.
    if (w <= 1.0) {
        return;
    }
    const double z = EnvelopeZFromHeight(envelope, heightMm);
    std::vector<EmfPoint> points;
    points.reserve(56);
    // The 56 points stop one step short of the full turn; the closing edge of DrawPolyline joins
    // the last to the first.
    for (int k = 0; k < 56; ++k) {
        const double a = 2.0 * kPi * k / 56.0;
        points.push_back(ProjectPixel3D(view, w * std::cos(a), w * std::sin(a), z));
    }
    DrawPolyline(canvas, points, true, colour);
}

void DrawEnvelopeMeridian(const OffsetArmEnvelope& envelope, platform::EmfCanvas* canvas,
                          const View3dEmf& view, double topMm, double azimuth)
{
    std::vector<EmfPoint> points;
    points.reserve(49);
    // Runs from height 0 to topMm inclusive, so 48 steps give 49 points. With topMm 480 the
    // samples lie 10 mm apart.
    for (int k = 0; k <= 48; ++k) {
        const double h = k * topMm / 48.0;
        const double w = EnvelopeHalfWidthAtHeight(envelope, h);
        const double z = EnvelopeZFromHeight(envelope, h);
        // Where the envelope is this narrow the point is put on the axis, so meridians of
        // different azimuths meet in one point there.
        if (w <= 1.0) {
            points.push_back(ProjectPixel3D(view, 0.0, 0.0, z));
        } else {
            points.push_back(ProjectPixel3D(view, w * std::cos(azimuth), w * std::sin(azimuth), z));
        }
    }
    if (canvas == nullptr || points.size() < 2) {
        return;
    }
    WithPen(canvas, 1, kMeridianPen, [&] { canvas->Polyline(points); });
}

void IncludeSpiderDiscBounds(const ArmModel& arm, double deadHeightMm, double thicknessMm,
                             double spiderRadiusMm, const View3dEmf& view, ViewBounds3D& bounds,
                             SpiderSide side)
{
    const double z1 = SpiderBaseZ(side, arm, deadHeightMm);
    const double z2 = MoldFarZ(side, arm, deadHeightMm, thicknessMm);
    // Samples both rims every 15 degrees. The corners are included unrounded, so the fit does not
    // depend on pixel rounding.
    for (int k = 0; k < 24; ++k) {
        const double a = 2.0 * kPi * k / 24.0;
        const double x = spiderRadiusMm * std::cos(a), y = spiderRadiusMm * std::sin(a);
        bounds.Include(ProjectPoint3D(view, x, y, z1));
        bounds.Include(ProjectPoint3D(view, x, y, z2));
    }
}

ViewContext3D MakeViewContext3D(const View3dEmf& view)
{
    ViewContext3D c;
    c.view = view;
    const ViewAngles a = MakeViewAngles(view.angleH, view.angleV);
    // A view at exactly 0 degrees counts as from above. At 89 degrees cos V is about 0.017, which
    // makes the view topDown; at 0.3 degrees sin V is about 0.005, which makes it edgeOn. The two
    // flags cannot both be set, since sine and cosine are never small together.
    c.fromAbove = a.sinV >= 0.0;
    c.topDown = std::fabs(a.cosV) <= kTopDownCosLimit;
    c.edgeOn = std::fabs(a.sinV) <= kEdgeOnSinLimit;
    return c;
}

platform::EmfColour ShadeEmfColour(platform::EmfColour colour, double factor)
{
    auto channel = [factor](std::uint32_t c) {
        // Clamping each channel keeps a factor above 1 from spilling into the next one. With
        // factor 0.5, 0xDCDCDC becomes 0x6E6E6E, as 220 turns into 110. Bits above the three
        // channels are dropped.
        return static_cast<std::uint32_t>(std::clamp(PixelRound(c * factor), 0, 255));
    };
    return (channel((colour >> 16) & 0xFF) << 16) | (channel((colour >> 8) & 0xFF) << 8)
           | channel(colour & 0xFF);
}

void DrawSpiderDisc3D(const SpiderDiscContext3D& context, SpiderSide side, platform::EmfColour faceFill,
                      platform::EmfColour rimFill)
{
    if (context.arm == nullptr) {
        return;
    }
    const bool upper = side == SpiderSide::Upper;
    std::vector<PolygonFace3dEmf>* faces = upper ? context.upperFaces : context.lowerFaces;
    std::vector<ScreenLine>* lines = upper ? context.upperLines : context.lowerLines;
    const ViewContext3D& vc = context.view;
    const View3dEmf& view = vc.view;
    const double r = context.spiderRadiusMm;
    const double zb = SpiderBaseZ(side, *context.arm, context.deadHeightMm);
    const double zk = MoldFarZ(side, *context.arm, context.deadHeightMm, context.thicknessMm);
    // Picks the one flat face to draw: from above it is the base face of the upper disc and the
    // far face of the lower one, from below the other of each.
    const double zf = upper ? (vc.fromAbove ? zb : zk) : (vc.fromAbove ? zk : zb);
    const ViewAngles a = MakeViewAngles(view.angleH, view.angleV);

    // Looking straight down, the rim shrinks to almost nothing, so its faces are left out.
    if (!vc.topDown && faces != nullptr) {
        for (int g = 1; g <= 40; ++g) {
            const double a0 = 2.0 * kPi * (g - 1) / 40.0;
            const double a1 = 2.0 * kPi * g / 40.0;
            const double p0x = r * std::cos(a0), p0y = r * std::sin(a0);
            const double p1x = r * std::cos(a1), p1y = r * std::sin(a1);
            const double mx = (p0x + p1x) / 2.0, my = (p0y + p1y) / 2.0;
            // The disc is centred on the axis, so a segment's midpoint also gives its outward
            // direction. Its dot product with the horizontal direction to the viewer is positive
            // for segments turned to the viewer. With sinH 0 and cosH and cosV positive, those
            // with my > 0 remain, which are segments 1 to 20 of 40.
            if (a.cosV * a.sinH * mx + a.cosV * a.cosH * my <= 0.0) {
                continue;
            }
            faces->push_back(
                BuildPolygonFace3D(view, {{{p0x, p0y, zb}, {p1x, p1y, zb}, {p1x, p1y, zk}, {p0x, p0y, zk}}},
                                   rimFill, kDiscRimPen, ViewDepth3D(view, mx, my, (zb + zk) / 2.0)));
        }
    }
    if (!vc.edgeOn || vc.topDown) {
        if (faces != nullptr) {
            // On the axis the depth is just sin V times the height. The added 0.5 puts the face
            // after rim faces of nearly the same depth.
            PolygonFace3dEmf face =
                RingFace(view, 0.0, 0.0, r, zf, 40, faceFill, kDiscFacePen, a.sinV * zf + 0.5);
            face.penWidth = 2;
            faces->push_back(std::move(face));
        }
    } else if (lines != nullptr) {
        // Edge-on the face has no visible area, so a line stands in for it. Its ends lie on the
        // rim at right angles to the horizontal view direction (sinH, cosH), which spans the full
        // width of the disc on screen.
        const EmfPoint from = ProjectPixel3D(view, -r * a.cosH, r * a.sinH, zf);
        const EmfPoint to = ProjectPixel3D(view, r * a.cosH, -r * a.sinH, zf);
        lines->push_back({from.x, from.y, to.x, to.y, kDiscFacePen, 2});
    }
}

void BuildCylinderMold3D(const ViewContext3D& vc, std::vector<MoldFaceGroup>& groups, double cx, double cy,
                         double radius, double z0, double z1, platform::EmfColour fill,
                         platform::EmfColour outline)
{
    const View3dEmf& view = vc.view;
    const double zm = (z0 + z1) / 2.0;
    MoldFaceGroup group;
    // The group's depth is taken at the middle of the body, for ordering whole molds; each face
    // also carries its own.
    group.depth = ViewDepth3D(view, cx, cy, zm);
    // 24 side faces and two caps. Sides turned away are added too, and the sort lets the nearer
    // ones cover them.
    group.faces.reserve(26);
    const EmfColour sideFill = ShadeEmfColour(fill, kRoundMoldSideShade);
    for (int i = 1; i <= 24; ++i) {
        const double a0 = 2.0 * kPi * (i - 1) / 24.0;
        const double a1 = 2.0 * kPi * i / 24.0;
        const double q0x = cx + radius * std::cos(a0), q0y = cy + radius * std::sin(a0);
        const double q1x = cx + radius * std::cos(a1), q1y = cy + radius * std::sin(a1);
        group.faces.push_back(BuildPolygonFace3D(
            view, {{{q0x, q0y, z0}, {q1x, q1y, z0}, {q1x, q1y, z1}, {q0x, q0y, z1}}}, sideFill, outline,
            ViewDepth3D(view, (q0x + q1x) / 2.0, (q0y + q1y) / 2.0, zm)));
    }
    const EmfColour dark = ShadeEmfColour(fill, kMoldFarCapShade);
    // Expects z0 to be the lower end: the cap that faces the viewer gets the full colour and the
    // other the darker shade. The 0.5 offset paints a cap after side faces of nearly the same
    // depth.
    group.faces.push_back(RingFace(view, cx, cy, radius, z0, 24, vc.fromAbove ? dark : fill, outline,
                                   ViewDepth3D(view, cx, cy, z0) + 0.5));
    group.faces.push_back(RingFace(view, cx, cy, radius, z1, 24, vc.fromAbove ? fill : dark, outline,
                                   ViewDepth3D(view, cx, cy, z1) + 0.5));
    SortFacesByDepth(group.faces);
    groups.push_back(std::move(group));
}

void BuildBoxMold3D(const ViewContext3D& vc, std::vector<MoldFaceGroup>& groups, double x0, double x1,
                    double y0, double y1, double z0, double z1, platform::EmfColour fill,
                    platform::EmfColour outline, const PlacedMold* placement, SpiderSide side)
{
    const View3dEmf& view = vc.view;
    const double xm = (x0 + x1) / 2.0, ym = (y0 + y1) / 2.0, zm = (z0 + z1) / 2.0;
    MoldFaceGroup group;
    group.depth = ViewDepth3D(view, xm, ym, zm);
    auto face = [&](const std::array<Point3d, 4>& corners, EmfColour colour, double depth) {
        group.faces.push_back(BuildPolygonFace3D(view, corners, colour, outline, depth));
    };

    // Straight down or straight up, only the cap nearest the viewer can be seen, so the group gets
    // that single face, with neither sides nor orientation triangles.
    if (vc.topDown) {
        const double z = vc.fromAbove ? z1 : z0;
        face({{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}}, fill,
             ViewDepth3D(view, xm, ym, z) + 0.5);
        groups.push_back(std::move(group));
        return;
    }

    const EmfColour dark = ShadeEmfColour(fill, kMoldFarCapShade);
    const auto sides = BoxSides3d(x0, x1, y0, y1, z0, z1);
    // The walls come first in the list from BoxSides3d and have one shade each; entries 4 and 5
    // are the caps at z0 and z1.
    for (std::size_t i = 0; i < kMoldSideShades.size(); ++i) {
        face(sides[i].corners, ShadeEmfColour(fill, kMoldSideShades[i]),
             ViewDepth3D(view, sides[i].centre.x, sides[i].centre.y, sides[i].centre.z));
    }
    face(sides[4].corners, vc.fromAbove ? dark : fill, ViewDepth3D(view, xm, ym, z0));
    face(sides[5].corners, vc.fromAbove ? fill : dark, ViewDepth3D(view, xm, ym, z1) + 0.5);

    if (placement != nullptr) {
        const double px = LengthToMillimetres(placement->x);
        // The layout's y axis runs opposite to the scene's, hence the sign change.
        const double py = -(LengthToMillimetres(placement->y));
        const double hw = LengthToMillimetres(placement->width) / 2.0;
        const double hd = LengthToMillimetres(placement->depth) / 2.0;
        const ViewAngles a = MakeViewAngles(view.angleH, view.angleV);
        // The horizontal part of the direction to the viewer. Its signs choose which of the two
        // opposite walls gets each triangle, so both triangles stand on the sides that are seen.
        const double dx = a.cosV * a.sinH, dy = a.cosV * a.cosH;
        // The triangle floats 6 mm outside the body. With px 100 and hw 50 the plane is at 156
        // when dx is zero or more, else at 44.
        const double planeX = dx >= 0.0 ? px + hw + 6.0 : px - hw - 6.0;
        const double planeY = dy >= 0.0 ? py + hd + 6.0 : py - hd - 6.0;
        const double height = z1 - z0;
        const bool upward = side == SpiderSide::Upper;
        // zs is the height of the base and zt that of the tip. For a body from 0 to 100 the upper
        // side has its base at 12 and tip at 88; the lower side swaps them, so the triangle points
        // down.
        const double zs = upward ? z0 + 0.12 * height : z0 + 0.88 * height;
        const double zt = upward ? z0 + 0.88 * height : z0 + 0.12 * height;

        auto triangle = [&](const std::array<Point3d, 3>& corners, EmfColour colour, double depth) {
            PolygonFace3dEmf t;
            t.points.reserve(3);
            for (const Point3d& c : corners) {
                t.points.push_back(ProjectPixel3D(view, c.x, c.y, c.z));
            }
            t.fill = colour;
            t.pen = kTrianglePen;
            t.depth = depth;
            return t;
        };
        // The base covers the middle 80 percent of the wall: with py 0 and hd 50 it runs from -40
        // to 40. The colours trade places between the two triangles when the mold is rotated,
        // which makes the rotation visible.
        PolygonFace3dEmf xTriangle = triangle(
            {{{planeX, py - hd + 0.2 * hd, zs}, {planeX, py - hd + 1.8 * hd, zs}, {planeX, py, zt}}},
            placement->rotated ? kTriangleGreen : kTriangleWhite, ViewDepth3D(view, planeX, py, zm) + 0.02);
        PolygonFace3dEmf yTriangle = triangle(
            {{{px - hw + 0.2 * hw, planeY, zs}, {px - hw + 1.8 * hw, planeY, zs}, {px, planeY, zt}}},
            placement->rotated ? kTriangleWhite : kTriangleGreen, ViewDepth3D(view, px, planeY, zm) + 0.02);
        // The green triangle is added first in both cases, so at equal depth the stable sort
        // paints the white one over it.
        if (placement->rotated) {
            group.overlays.push_back(std::move(xTriangle));
            group.overlays.push_back(std::move(yTriangle));
        } else {
            group.overlays.push_back(std::move(yTriangle));
            group.overlays.push_back(std::move(xTriangle));
        }
    }

    SortFacesByDepth(group.faces);
    if (!group.overlays.empty()) {
        SortFacesByDepth(group.overlays);
    }
    groups.push_back(std::move(group));
}

void BuildVerticalCylinder3D(std::vector<PolygonFace3dEmf>& faces, const ViewContext3D& vc, double radius,
                             double za, double zb, platform::EmfColour capFill, platform::EmfColour sideFill)
{
    // A cylinder a millimetre or less in radius or height adds no faces.
    if (radius <= 1.0 || std::fabs(zb - za) <= 1.0) {
        return;
    }
    const View3dEmf& view = vc.view;
    // The two heights may come in either order; they are sorted here.
    const double zbot = std::min(za, zb), ztop = std::max(za, zb), zm = (zbot + ztop) / 2.0;
    for (int i = 1; i <= 22; ++i) {
        const double a0 = 2.0 * kPi * (i - 1) / 22.0;
        const double a1 = 2.0 * kPi * i / 22.0;
        const double q0x = radius * std::cos(a0), q0y = radius * std::sin(a0);
        const double q1x = radius * std::cos(a1), q1y = radius * std::sin(a1);
        faces.push_back(BuildPolygonFace3D(
            view, {{{q0x, q0y, zbot}, {q1x, q1y, zbot}, {q1x, q1y, ztop}, {q0x, q0y, ztop}}}, sideFill,
            kStructurePen, ViewDepth3D(view, (q0x + q1x) / 2.0, (q0y + q1y) / 2.0, zm)));
    }
    const double sv = MakeViewAngles(view.angleH, view.angleV).sinV;
    // Both caps have the same colour and no depth offset. The faces are appended unsorted to the
    // caller's list, where they mix with other structure parts.
    faces.push_back(RingFace(view, 0.0, 0.0, radius, zbot, 22, capFill, kStructurePen, sv * zbot));
    faces.push_back(RingFace(view, 0.0, 0.0, radius, ztop, 22, capFill, kStructurePen, sv * ztop));
}

void BuildBox3D(std::vector<PolygonFace3dEmf>& faces, const ViewContext3D& vc, double x0, double x1,
                double y0, double y1, double z0, double z1, platform::EmfColour colour)
{
    const View3dEmf& view = vc.view;
    auto face = [&](const std::array<Point3d, 4>& corners, double shade, double depth) {
        faces.push_back(
            BuildPolygonFace3D(view, corners, ShadeEmfColour(colour, shade), kStructurePen, depth));
    };
    const auto sides = BoxSides3d(x0, x1, y0, y1, z0, z1);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const Point3d& c = sides[i].centre;
        // The last entry is the cap at z1; its 0.5 offset paints it after walls of nearly the same
        // depth.
        face(sides[i].corners, kStructureSideShades[i],
             ViewDepth3D(view, c.x, c.y, c.z) + (i == 5 ? 0.5 : 0.0));
    }
}
