/*
 * Turns a saved layout into a 3D picture held as EMF bytes. BuildScene does the computing first:
 * it converts lengths to millimetres, lists the molds with their z ranges and flags, and fits the
 * projection to the canvas. RenderLayout3DEmf then collects discs, arm structure and molds in
 * separate face lists through that one view and paints them far to near, in an order that depends
 * on whether the view is from above. FrameLayout3D runs the same computation and returns just the
 * frame, so its numbers agree with the rendered picture.
 */
#include "workbooks/LayoutPicture3D.h"

#include "model/ArmStructure3d.h"
#include "model/PlacementRules.h"
#include "model/SceneFaces.h"
#include "model/ViewLimits.h"
#include "workbooks/LayoutPicture2D.h"
#include "workbooks/MetafileText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using platform::EmfCanvas;
using platform::EmfColour;
using platform::EmfColourFromRgb;
using platform::EmfHandle;
using platform::EmfPoint;

constexpr double kPi = std::numbers::pi;

// Degrees; they replace a stored angle that is not finite.
constexpr float kDefaultAngleH = 45.0f;
constexpr float kDefaultAngleV = 25.0f;

// The fitted scene fills this area of the canvas at zoom 1; the strip below is the title's.
constexpr double kFitWidth = 1444.0;
constexpr double kFitHeight = 898.0;
// Added on the left and top of the fit area, which so spans x 28 to 1472 and y 28 to 926.
constexpr double kFitMargin = 28.0;

EmfColour Gdi(std::uint32_t rgb)
{
    return EmfColourFromRgb(rgb);
}

// Everything one picture computes before it paints.
struct Scene {
    Layout3DFrame frame;
    ViewContext3D view;
    bool hasArm = false;
    bool offset = false;
    ArmModel working;  // the arm with the result's riser height; all zero without an arm
    // Filled for an offset arm only; otherwise it keeps its default values.
    OffsetArmEnvelope envelope;
    ArmStructure3d structure;
    // Upper molds first, then lower. Each entry points at its placement in the layout result, so
    // the result must stay alive and unchanged while the scene is in use.
    std::vector<SceneMoldEntry> entries;
};

// Needs a non-null input.result; both callers test it first. The order inside matters: radii and
// arm come before the structure, mold z ranges before the bounds, and the bounds before the scale
// and centre.
Scene BuildScene(const LayoutPicture3DInput& input)
{
    Scene s;
    const LayoutResult& result = *input.result;
    Layout3DFrame& f = s.frame;

    // The floor of 1 mm keeps an empty or damaged result from giving a zero or negative radius,
    // and the envelope is never smaller than the spider.
    f.spiderRadiusMm = std::max(LengthToMillimetres(result.spiderRadius), 1.0);
    f.envelopeRadiusMm =
        std::max(f.spiderRadiusMm, std::max(LengthToMillimetres(result.envelopeRadius), 1.0));
    f.deadHeightMm = LengthToMillimetres(std::max<Length>(result.centerDeadHeight, 0));
    const double R = f.spiderRadiusMm, E = f.envelopeRadiusMm, D = f.deadHeightMm;

    const double angleH = SafeViewAngle(input.viewAngleH, kDefaultAngleH);
    const double angleV = SafeViewAngle(input.viewAngleV, kDefaultAngleV);
    // Scale 1 and no shift: the bounds are measured in this unscaled projection, and the real
    // scale and centre are derived from them below.
    const View3dEmf fitting{angleH, angleV, 1.0, 0.0, 0.0};

    const std::vector<PlacedMold>& upper = UpperOrSinglePlacements(result);
    const std::vector<PlacedMold>& lower = LowerPlacements(result);
    const std::size_t n = upper.size() + lower.size();
    if (n >= 1) {
        // With 10 molds a count of 4 shows 4, while 0, a negative count or 10 and more shows all
        // 10. Testing for at least 1 first keeps a negative count from turning into a huge
        // unsigned number.
        const bool partial = input.viewShownCount >= 1 && static_cast<std::size_t>(input.viewShownCount) < n;
        f.shownCount = partial ? input.viewShownCount
                               : static_cast<std::int32_t>(
                                   std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
    }

    s.hasArm = input.arm != nullptr;
    if (s.hasArm) {
        s.working = CopyArmWithResultRiser(result, *input.arm);
        s.offset = IsOffsetArm(s.working);
    }
    // Must precede the structure, which takes the envelope as input.
    if (s.offset) {
        s.envelope = ComputeOffsetArmEnvelope(s.working, R);
    }
    s.structure = ComputeArmStructure3d({s.hasArm ? &s.working : nullptr, R, E, D, s.envelope});
    const ArmStructure3d& st = s.structure;

    s.entries.reserve(n);
    auto addEntries = [&](const std::vector<PlacedMold>& list, SpiderSide side) {
        for (const PlacedMold& p : list) {
            SceneMoldEntry e;
            e.placement = &p;
            e.side = side;
            // Writes e.zLow and e.zHigh, which the envelope test, the bounds and the drawing all
            // read later.
            MoldZRange(side, s.working, D, MoldHeightOrDefault(input.molds, p.moldIndex), e.zLow, e.zHigh);
            // Without an arm nothing is judged, as in the 2D picture: the envelope and the
            // spider planes are not known.
            if (s.hasArm) {
                e.outside = !FitsRotationEnvelope(p, side, e.zLow, e.zHigh, s.working, E);
                e.deadZone = IntrudesCentreDeadZone(p, side, D, input.molds);
            }
            s.entries.push_back(e);
        }
    };
    addEntries(upper, SpiderSide::Upper);
    addEntries(lower, SpiderSide::Lower);

    // Fit: every entry takes part, shown or not, so the framing does not follow the shown count.
    ViewBounds3D& bounds = f.fitBounds;
    auto include = [&](double x, double y, double z) { bounds.Include(ProjectPoint3D(fitting, x, y, z)); };
    if (s.offset) {
        const double top = OffsetArmEnvelopeTop(s.envelope);
        // Samples nine heights from 0 to the top in eighths, for example 0, 100, ... 800 for a top
        // of 800. Each gives a ring of 24 points, or a single point on the axis where the envelope
        // is at most 1 mm in half width.
        for (int i = 0; i <= 8; ++i) {
            const double h = i * top * 0.125;
            const double w = EnvelopeHalfWidthAtHeight(s.envelope, h);
            const double z = EnvelopeZFromHeight(s.envelope, h);
            if (w <= 1.0) {
                include(0.0, 0.0, z);
            } else {
                for (int j = 0; j < 24; ++j) {
                    const double a = 2.0 * kPi * j / 24.0;
                    include(w * std::cos(a), w * std::sin(a), z);
                }
            }
        }
    } else {
        // The envelope is a sphere here; three great circles, one in each coordinate plane, stand
        // for it in the bounds.
        for (int j = 0; j < 48; ++j) {
            const double a = 2.0 * kPi * j / 48.0;
            include(E * std::cos(a), E * std::sin(a), 0.0);
            include(E * std::cos(a), 0.0, E * std::sin(a));
            include(0.0, E * std::cos(a), E * std::sin(a));
        }
    }
    if (s.hasArm) {
        IncludeSpiderDiscBounds(s.working, D, st.T, R, fitting, bounds, SpiderSide::Upper);
        if (!s.offset) {
            IncludeSpiderDiscBounds(s.working, D, st.T, R, fitting, bounds, SpiderSide::Lower);
        }
    }
    for (const Point3d& corner : ArmStructureExtremes3d(st))
        include(corner.x, corner.y, corner.z);
    // The molds are also bounded on their own, so that the zoom below can be limited by them and
    // not by the larger envelope.
    ViewBounds3D& copies = f.copyBounds;
    for (const SceneMoldEntry& e : s.entries) {
        const PlacedMold& p = *e.placement;
        const double x = LengthToMillimetres(p.x), y = LengthToMillimetres(p.y),
                     w = LengthToMillimetres(p.width), dp = LengthToMillimetres(p.depth);
        for (double cx : {x - w / 2.0, x + w / 2.0}) {
            // The scene's y axis runs opposite to the layout's, hence -y. BuildMolds must use the
            // same sign, or the fit would not match what is drawn. A round mold is bounded by its
            // enclosing box.
            for (double cy : {-y - dp / 2.0, -y + dp / 2.0}) {
                for (double cz : {e.zLow, e.zHigh}) {
                    include(cx, cy, cz);
                    copies.Include(ProjectPoint3D(fitting, cx, cy, cz));
                }
            }
        }
    }

    // At least 1, so that a flat or point-like scene does not divide by zero.
    const double width = std::max(bounds.maxX - bounds.minX, 1.0);
    const double height = std::max(bounds.maxY - bounds.minY, 1.0);
    const double zoom = SafeViewZoom(input.viewZoom);
    const double wholeFit = std::min(kFitWidth / width, kFitHeight / height);
    double scale = zoom * wholeFit;
    // A zoom past 1 enlarges about the scene's centre only as far as every copy stays whole in the
    // area: a saved picture cannot be panned to see the copies it cut.
    const bool hasCopies = copies.minX <= copies.maxX && copies.minY <= copies.maxY;
    if (hasCopies) {
        // Example: the whole scene fits at 1.0, the zoom is 3 and the copies measure 500 by 400.
        // They fit at min(2.888, 2.245), so the scale drops from 3 to 2.245. The copies lie within
        // the scene's bounds, so a zoom of 1 or less is not cut.
        const double copiesFit = std::min(kFitWidth / std::max(copies.maxX - copies.minX, 1.0),
                                          kFitHeight / std::max(copies.maxY - copies.minY, 1.0));
        if (std::isfinite(copiesFit) && copiesFit < scale)
            scale = std::max(copiesFit, wholeFit);
    }
    f.view.angleH = angleH;
    f.view.angleV = angleV;
    f.view.scale = scale;
    // Centres the scaled bounds in the area. With minX -500, width 1000 and scale 1 this is 222 +
    // 500 + 28 = 750, so the scene runs from x 250 to 1250, as far from 28 as from 1472.
    f.view.centreX = (kFitWidth - width * scale) / 2.0 - bounds.minX * scale + kFitMargin;
    f.view.centreY = (kFitHeight - height * scale) / 2.0 - bounds.minY * scale + kFitMargin;
    if (hasCopies) {
        // Then the view moves the least that brings the copies into the area.
        // A copy that only touches the area's edge (it framed the scene) is not moved.
        constexpr double kTouch = 1e-6;
        // Returns the shift that brings low..high into the area. For the area 28 to 1472, a low of
        // 10 gives +18 and a high of 1480 gives -8. A range wider than the area gives 0 and stays
        // where the centring put it, since a shift would only trade one cut edge for the other.
        const auto inside = [](double low, double high, double areaLow, double areaHigh) {
            if (high - low > areaHigh - areaLow)
                return 0.0;
            if (low < areaLow - kTouch)
                return areaLow - low;
            if (high > areaHigh + kTouch)
                return areaHigh - high;
            return 0.0;
        };
        f.view.centreX += inside(copies.minX * scale + f.view.centreX, copies.maxX * scale + f.view.centreX,
                                 kFitMargin, kFitMargin + kFitWidth);
        f.view.centreY += inside(copies.minY * scale + f.view.centreY, copies.maxY * scale + f.view.centreY,
                                 kFitMargin, kFitMargin + kFitHeight);
    }
    // Built last, because the scale and both centre values are final only here.
    s.view = MakeViewContext3D(f.view);
    return s;
}

// Appends the straight arm's faces: vertical cylinders around the z axis and the beam that leaves
// them along -X. The order of appending does not matter, as the caller sorts the list by depth.
void StraightStructure(const Scene& s, std::vector<PolygonFace3dEmf>& faces)
{
    const ViewContext3D& vc = s.view;
    const ArmStructure3d& st = s.structure;
    const double k = st.c;
    BuildVerticalCylinder3D(faces, vc, st.w, st.zU - k, st.zU, Gdi(0xD6DDE4), Gdi(0xB6C1CB));
    BuildVerticalCylinder3D(faces, vc, st.w, st.zL, st.zL + k, Gdi(0xD6DDE4), Gdi(0xB6C1CB));
    // The middle cylinder fills the gap between the two end ones. With zU 100, zL -100 and k 20 it
    // runs from -80 to 80; a gap of 1 mm or less, or an overlap, gets none, so no inverted
    // cylinder is built.
    if ((st.zU - k) - (st.zL + k) > 1.0) {
        BuildVerticalCylinder3D(faces, vc, st.B, st.zL + k, st.zU - k, Gdi(0xC4CED7), Gdi(0x96A4B1));
    }
    BuildVerticalCylinder3D(faces, vc, st.core, st.zL, st.zU, Gdi(0xA8B3BE), Gdi(0x76828E));

    // The beam: an octagonal prism along -X whose edges touch a circle of radius C.
    const auto& corners = kOctagonCorners;
    // This c is the beam's radius st.B, not st.c, which is k above.
    const double c = st.B, x0 = st.xBar;
    const View3dEmf& view = vc.view;
    const EmfColour pen = Gdi(0x6C7784);
    // Side i joins corners i - 1 and i % 8, so the eighth side closes the prism back at corner 0.
    for (std::size_t i = 1; i <= 8; ++i) {
        const auto& p = corners[i - 1];
        const auto& q = corners[i % 8];
        const double f = OctagonSideShade(i - 1);
        // One shade factor scales all three channels, so the sides differ in brightness and not in
        // hue: 0.8 gives 120, 131, 142. The channels are packed without a mask, so a factor above
        // about 1.44 would carry blue over 255 into green.
        const std::uint32_t rgb = (static_cast<std::uint32_t>(PixelRound(150.0 * f)) << 16)
                                  | (static_cast<std::uint32_t>(PixelRound(164.0 * f)) << 8)
                                  | static_cast<std::uint32_t>(PixelRound(177.0 * f));
        faces.push_back(BuildPolygonFace3D(
            view,
            {{{x0, c * p[0], c * p[1]},
              {0.0, c * p[0], c * p[1]},
              {0.0, c * q[0], c * q[1]},
              {x0, c * q[0], c * q[1]}}},
            Gdi(rgb), pen, ViewDepth3D(view, x0 / 2.0, c * (p[0] + q[0]) / 2.0, c * (p[1] + q[1]) / 2.0)));
    }
    // Closes the beam at its outer end x0. The end at x = 0 lies on the vertical axis, amid the
    // cylinders, and gets no face.
    PolygonFace3dEmf cap;
    for (const auto& p : corners) {
        cap.points.push_back(ProjectPixel3D(view, x0, c * p[0], c * p[1]));
    }
    cap.fill = Gdi(0xC4CED7);
    cap.pen = pen;
    cap.depth = ViewDepth3D(view, x0, 0.0, 0.0);
    faces.push_back(std::move(cap));
}

// Three boxes that follow each other along x: the second ends at X1, where the first begins, and
// the third begins at X0, p before the first ends, and runs to the axis at x = 0.
void OffsetStructure(const Scene& s, std::vector<PolygonFace3dEmf>& faces)
{
    const ArmStructure3d& st = s.structure;
    BuildBox3D(faces, s.view, st.X1, st.X0 + st.p, -st.q, st.q, st.zLow, st.zTop, Gdi(0x96A4B1));
    BuildBox3D(faces, s.view, st.xBr, st.X1, -st.b, st.b, -st.b, st.b, Gdi(0x93A1AD));
    BuildBox3D(faces, s.view, st.X0, 0.0, -st.s, st.s, st.zC, st.zB, Gdi(0x8D9AA6));
}

// Tests a single point, so that BuildMolds can mark just the corners that stick out of an entry
// already flagged as outside.
bool OutsideEnvelope(const Scene& s, double x, double y, double z)
{
    if (s.offset) {
        return !EnvelopeContainsPoint(s.envelope, x, y, z);
    }
    const double e = s.frame.envelopeRadiusMm;
    // Compares squares, which saves the root. The small allowance keeps a corner on the sphere
    // from being marked by rounding: with e 1000, (600, 800, 0) is inside and (600, 801, 0) is
    // outside.
    return x * x + y * y + z * z > e * e + 0.000001;
}

// What one spider side contributes. The sides stay apart because the painting puts discs and
// structure between them.
struct SideLists {
    std::vector<MoldFaceGroup> groups;
    std::vector<CornerDot> dots;
    std::vector<MoldLabel3D> labels;
};

// Fills both side lists from the shown entries. Everything is projected with the scene's final
// view, so nothing here may run before BuildScene has set it.
void BuildMolds(const Scene& s, const LayoutPicture3DInput& input, SideLists& upper, SideLists& lower)
{
    const ViewContext3D& vc = s.view;
    const View3dEmf& view = vc.view;
    const double D = s.frame.deadHeightMm;
    // The count cuts the list from its end, so lower molds go first: with 6 upper and 6 lower
    // molds, a count of 8 shows all upper ones and the first 2 lower ones.
    const auto shown = static_cast<std::size_t>(std::max(s.frame.shownCount, 0));
    for (std::size_t i = 0; i < shown && i < s.entries.size(); ++i) {
        const SceneMoldEntry& e = s.entries[i];
        const PlacedMold& p = *e.placement;
        SideLists& side = e.side == SpiderSide::Upper ? upper : lower;
        const double x = LengthToMillimetres(p.x), y = LengthToMillimetres(p.y),
                     w = LengthToMillimetres(p.width), dp = LengthToMillimetres(p.depth);
        const double xLo = x - w / 2.0, xHi = x + w / 2.0, yLo = -y - dp / 2.0, yHi = -y + dp / 2.0;
        // The mask leaves the 24 colour bits of the signed value before it is passed on.
        const EmfColour fill =
            Gdi(static_cast<std::uint32_t>(MoldFillColour(input.masterMolds, input.palette, p.moldIndex))
                & 0xFFFFFFu);
        const EmfColour outline = MoldOutlineColour(input.masterMolds, input.palette, p.moldIndex);

        if (p.round) {
            BuildCylinderMold3D(vc, side.groups, x, -y, LengthToMillimetres(p.width) / 2.0, e.zLow, e.zHigh,
                                fill, outline);
        } else {
            BuildBoxMold3D(vc, side.groups, xLo, xHi, yLo, yHi, e.zLow, e.zHigh, fill, outline, &p, e.side);
        }

        // Up to eight red dots, one per box corner beyond the envelope. A round mold gets none,
        // because the corners of its enclosing box are not points of the mold.
        if (e.outside && !p.round) {
            for (double cx : {xLo, xHi}) {
                for (double cy : {yLo, yHi}) {
                    for (double cz : {e.zLow, e.zHigh}) {
                        if (!OutsideEnvelope(s, cx, cy, cz))
                            continue;
                        const EmfPoint at = ProjectPixel3D(view, cx, cy, cz);
                        side.dots.push_back(
                            {ViewDepth3D(view, cx, cy, cz), at.x, at.y, Gdi(0xEF4444), Gdi(0x991B1B)});
                    }
                }
            }
        }

        // Draws the part of the mold within D / 2 of the middle plane again in light red. With D
        // 100, a mold from z 30 to 180 gets a slab from 30 to 50. A slab of 6 mm or less is left
        // out.
        if (e.deadZone && D > 0.0) {
            const double clipLow = std::max(e.zLow, -D / 2.0);
            const double clipHigh = std::min(e.zHigh, D / 2.0);
            if (clipHigh - clipLow > 6.0) {
                if (p.round) {
                    BuildCylinderMold3D(vc, side.groups, x, -y, LengthToMillimetres(p.width) / 2.0, clipLow,
                                        clipHigh, Gdi(0xFFD7D7), Gdi(0xB91C1C));
                } else {
                    BuildBoxMold3D(vc, side.groups, xLo, xHi, yLo, yHi, clipLow, clipHigh, Gdi(0xFFD7D7),
                                   Gdi(0xB91C1C), nullptr, e.side);
                }
            }
        }

        // Empty when the mold gets no label; a mold that is not shown never reaches this point.
        if (std::optional<MoldLabel3D> label = MakeMoldLabel3D(e, input.molds, view)) {
            side.labels.push_back(std::move(*label));
        }
    }
}

// Draws the envelope as thin lines only: rings and meridians for an offset arm, otherwise three
// great circles and the dead zone's rims.
void DrawEnvelopeOutline(const Scene& s, EmfCanvas* canvas)
{
    const View3dEmf& view = s.view.view;
    auto axis = [&](double zFrom, double zTo) {
        const EmfPoint a = ProjectPixel3D(view, 0.0, 0.0, zFrom);
        const EmfPoint b = ProjectPixel3D(view, 0.0, 0.0, zTo);
        const EmfHandle pen = canvas->CreatePen(platform::kPenSolid, 1, Gdi(0xA7B3C4));
        const EmfHandle old = canvas->SelectObject(pen);
        canvas->MoveToEx(a);
        canvas->LineTo(b);
        // The previous pen goes back before the delete, as GDI does not allow deleting a selected
        // object.
        canvas->SelectObject(old);
        canvas->DeleteObject(pen);
    };
    if (s.offset) {
        const double top = OffsetArmEnvelopeTop(s.envelope);
        const double full = OffsetArmEnvelopeFullWidthTop(s.envelope);
        DrawEnvelopeRing(s.envelope, canvas, view, 0.0, Gdi(0x8EB6DB));
        // The margins of 40 and 20 keep rings from crowding each other. For full 600 and top 1000,
        // rings appear at 0, 600 and 800; for full 950 the middle one at 975 is dropped, as it is
        // not 40 above 950.
        if (full > 40.0 && full < top - 20.0) {
            DrawEnvelopeRing(s.envelope, canvas, view, full, Gdi(0x8EB6DB));
        }
        const double mid = (full + top) / 2.0;
        if (mid > full + 40.0 && mid < top - 20.0) {
            DrawEnvelopeRing(s.envelope, canvas, view, mid, Gdi(0xB6CDE5));
        }
        axis(s.envelope.planeZ, EnvelopeZFromHeight(s.envelope, top));
        // Eight meridians 45 degrees apart, listed as opposite pairs.
        for (double a : {0.0, kPi, kPi / 4.0, 5.0 * kPi / 4.0, kPi / 2.0, 3.0 * kPi / 2.0, 3.0 * kPi / 4.0,
                         7.0 * kPi / 4.0}) {
            DrawEnvelopeMeridian(s.envelope, canvas, view, top, a);
        }
        return;
    }
    const double E = s.frame.envelopeRadiusMm;
    // Projects count points of a closed curve given as a function of the angle. The angle stops
    // one step short of a full turn, so the first point is not repeated at the end.
    auto outline = [&](int count, auto point, EmfColour colour) {
        std::vector<EmfPoint> points;
        points.reserve(static_cast<std::size_t>(count));
        for (int j = 0; j < count; ++j) {
            const Point3d p = point(2.0 * kPi * j / count);
            points.push_back(ProjectPixel3D(view, p.x, p.y, p.z));
        }
        DrawPolyline(canvas, points, true, colour);
    };
    outline(
        56,
        [E](double a) {
            return Point3d{E * std::cos(a), E * std::sin(a), 0.0};
        },
        Gdi(0x8EB6DB));
    outline(
        56,
        [E](double a) {
            return Point3d{E * std::cos(a), 0.0, E * std::sin(a)};
        },
        Gdi(0xB6CDE5));
    outline(
        56,
        [E](double a) {
            return Point3d{0.0, E * std::cos(a), E * std::sin(a)};
        },
        Gdi(0xB6CDE5));
    axis(-E, E);
    const double D = s.frame.deadHeightMm;
    // Two circles of the spider's radius at D / 2 above and below the middle mark the dead zone;
    // without an arm or a dead height there is none to show.
    if (s.hasArm && D > 0.0) {
        const double R = s.frame.spiderRadiusMm;
        outline(
            40,
            [R, D](double a) {
                return Point3d{R * std::cos(a), R * std::sin(a), D / 2.0};
            },
            Gdi(0xC8D0D8));
        outline(
            40,
            [R, D](double a) {
                return Point3d{R * std::cos(a), R * std::sin(a), -D / 2.0};
            },
            Gdi(0xC8D0D8));
    }
}

void DrawScreenLines(EmfCanvas* canvas, std::span<const ScreenLine> lines)
{
    for (const ScreenLine& l : lines) {
        // Each line has its own width and colour, hence a pen per line. A width below 2, zero and
        // negative included, becomes 1 pixel.
        const EmfHandle pen = canvas->CreatePen(platform::kPenSolid, l.width < 2 ? 1 : l.width, l.colour);
        const EmfHandle old = canvas->SelectObject(pen);
        canvas->MoveToEx({l.x1, l.y1});
        canvas->LineTo({l.x2, l.y2});
        canvas->SelectObject(old);
        canvas->DeleteObject(pen);
    }
}

}  // namespace

// NaN and infinities give the fallback. Beyond a full turn the remainder keeps its sign: 405
// becomes 45 and -405 becomes -45, while exactly 360 or -360 passes unchanged.
float SafeViewAngle(float angle, float fallback)
{
    if (!std::isfinite(angle)) {
        return fallback;
    }
    if (angle > 360.0f || angle < -360.0f) {
        return std::fmod(angle, 360.0f);
    }
    return angle;
}

float SafeViewZoom(float zoom)
{
    // NaN has to be caught first, as std::clamp does not handle it. Infinities need no test of
    // their own: they end at the nearest limit.
    if (std::isnan(zoom)) {
        return 1.0f;
    }
    return std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
}

// Gives a default frame without a result. Otherwise it builds the whole scene, molds included, and
// keeps only the frame.
Layout3DFrame FrameLayout3D(const LayoutPicture3DInput& input)
{
    if (input.result == nullptr) {
        return {};
    }
    return BuildScene(input).frame;
}

// Paints in layers, each covering the earlier ones, so the order of the calls below is the
// picture's hidden-surface logic.
QByteArray RenderLayout3DEmf(const LayoutPicture3DInput& input)
{
    if (input.result == nullptr) {
        return {};
    }
    const Scene s = BuildScene(input);
    const std::unique_ptr<EmfCanvas> owner = CreateEmfCanvas();
    EmfCanvas* canvas = owner.get();
    const View3dEmf& view = s.frame.view;
    const double R = s.frame.spiderRadiusMm, E = s.frame.envelopeRadiusMm, D = s.frame.deadHeightMm;

    // The spherical envelope's pale backdrop, a circle of radius E times the scale around the
    // view's centre. It comes first so that everything else lies over it. An offset arm's envelope
    // is no sphere and gets no such circle.
    if (!s.offset) {
        const double r = E * view.scale;
        const EmfHandle pen = canvas->CreatePen(platform::kPenSolid, 1, Gdi(0xC6DCF0));
        const EmfHandle brush = canvas->CreateSolidBrush(Gdi(0xF0F8FF));
        const EmfHandle oldPen = canvas->SelectObject(pen);
        const EmfHandle oldBrush = canvas->SelectObject(brush);
        canvas->Ellipse({PixelRound(view.centreX - r), PixelRound(view.centreY - r),
                         PixelRound(view.centreX + r), PixelRound(view.centreY + r)});
        canvas->SelectObject(oldBrush);
        canvas->SelectObject(oldPen);
        canvas->DeleteObject(brush);
        canvas->DeleteObject(pen);
    }

    std::vector<PolygonFace3dEmf> upperDisc, lowerDisc, structure;
    std::vector<ScreenLine> upperLines, lowerLines;
    upperDisc.reserve(48);
    lowerDisc.reserve(48);
    structure.reserve(72);
    if (s.hasArm) {
        // Carries pointers to the lists above and to the scene's arm, so these must outlive the
        // two disc calls that fill the lists.
        SpiderDiscContext3D discs;
        discs.upperFaces = &upperDisc;
        discs.lowerFaces = &lowerDisc;
        discs.upperLines = &upperLines;
        discs.lowerLines = &lowerLines;
        discs.arm = &s.working;
        discs.deadHeightMm = D;
        discs.thicknessMm = s.structure.T;
        discs.spiderRadiusMm = R;
        discs.view = s.view;
        DrawSpiderDisc3D(discs, SpiderSide::Upper, Gdi(0xF2F8FC), Gdi(0xE3ECF3));
        if (!s.offset) {
            DrawSpiderDisc3D(discs, SpiderSide::Lower, Gdi(0xEAF2F8), Gdi(0xD8E5F0));
        }
    }
    // The computed structure's own flags select which shape is built, not s.offset.
    if (s.structure.hub) {
        StraightStructure(s, structure);
    }
    if (s.structure.post) {
        OffsetStructure(s, structure);
    }
    // Depth order holds only within each list; the order between the lists is set by the painting
    // below. The mold faces are not sorted here but come in order from FlattenMoldGroups.
    SortFacesByDepth(upperDisc);
    SortFacesByDepth(lowerDisc);
    SortFacesByDepth(structure);

    SideLists upper, lower;
    BuildMolds(s, input, upper, lower);

    // Before all solid parts, so that they cover the envelope lines.
    DrawEnvelopeOutline(s, canvas);

    const std::vector<PolygonFace3dEmf> upperFaces = FlattenMoldGroups(upper.groups);
    const std::vector<PolygonFace3dEmf> lowerFaces = FlattenMoldGroups(lower.groups);
    // From above the lower spider is the farther one: its molds come first, then its disc, the
    // structure, the upper disc and the upper molds. From below the sequence is reversed. Lines
    // follow their disc and dots follow their side's molds, otherwise the faces would hide them.
    if (s.view.fromAbove) {
        FillPolygons(canvas, lowerFaces);
        DrawCornerDots(canvas, lower.dots);
        if (!s.offset) {
            FillPolygons(canvas, lowerDisc);
            DrawScreenLines(canvas, lowerLines);
        }
        FillPolygons(canvas, structure);
        FillPolygons(canvas, upperDisc);
        DrawScreenLines(canvas, upperLines);
        FillPolygons(canvas, upperFaces);
        DrawCornerDots(canvas, upper.dots);
    } else {
        FillPolygons(canvas, upperFaces);
        DrawCornerDots(canvas, upper.dots);
        FillPolygons(canvas, upperDisc);
        DrawScreenLines(canvas, upperLines);
        FillPolygons(canvas, structure);
        if (!s.offset) {
            FillPolygons(canvas, lowerDisc);
            DrawScreenLines(canvas, lowerLines);
        }
        FillPolygons(canvas, lowerFaces);
        DrawCornerDots(canvas, lower.dots);
    }

    // Labels and captions come last, so no face covers them. They receive the caller's arm, not
    // the scene's copy with the result's riser height.
    Layout3DTextInput texts;
    texts.result = input.result;
    texts.stubNote = input.stubNote;
    texts.arm = input.arm;
    texts.shownCount = s.frame.shownCount;
    texts.envelopeRadiusMm = E;
    texts.spiderRadiusMm = R;
    texts.deadHeightMm = D;
    texts.unit = input.unit;
    DrawLayout3DTexts(canvas, texts, view, upper.labels, lower.labels);

    return canvas->Close();
}

// Returns false both when there is nothing to draw and when saving fails; in the second case
// SaveEmfFile is handed the error pointer. The pointer may be null.
bool RenderLayout3DEmfFile(const QString& path, const LayoutPicture3DInput& input, QString* error)
{
    const QByteArray bytes = RenderLayout3DEmf(input);
    if (bytes.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("no layout to draw");
        return false;
    }
    return platform::SaveEmfFile(path, bytes, error);
}
