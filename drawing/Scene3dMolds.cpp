/*
 * Turns one mold copy into projected, shaded faces and appends them to the caller's list as a
 * single group. Both builders project the corners through the frame, give each face a depth near
 * that of its centre, sort, and move the group in. The frame must come filled from
 * MakeSceneFrame3d, because its view flags pick the bright cap and its view direction decides
 * which faces are marked as facing away.
 */
#include "drawing/Scene3dMolds.h"

#include "model/SceneFaces.h"

namespace {

constexpr Argb kOrientationGreen = 0xFF2E8B57;
constexpr Argb kOrientationWhite = 0xFFFFFFFF;
// Must equal the fixed point count of ProjectRing3d, since the side loop uses one index for both
// the rings and the unit circle.
constexpr int kCylinderSides = 24;

Face3d Outlined(Face3d face, Argb stroke)
{
    face.stroke = stroke;
    face.thickness = 1.0f;
    return face;
}

}  // namespace

void BuildCylinderMoldFaces(const SceneFrame3d& frame, const Cylinder3d& c, const SolidColours& colours,
                            std::vector<FaceGroup3d>& groups)
{
    const double zm = (c.z0 + c.z1) / 2.0;
    FaceGroup3d group;
    group.depth = ViewDepth3d(frame, {c.cx, c.cy, zm});
    group.faces.reserve(kCylinderSides + 2);

    const UnitCircle& circle = UnitCircleOf(kCylinderSides);
    const QPolygonF low = ProjectRing3d(frame, c.cx, c.cy, c.radius, c.z0);
    const QPolygonF high = ProjectRing3d(frame, c.cx, c.cy, c.radius, c.z1);
    const Argb side = ShadeColour(colours.fill, kRoundMoldSideShade);
    // Each pass joins ring points k - 1 and k. The modulo closes the ring: k = 24 gives i0 = 23
    // and i1 = 0.
    for (int k = 1; k <= kCylinderSides; ++k) {
        const int i0 = k - 1;
        const int i1 = k % kCylinderSides;
        // The midpoint of the chord lies on the flat side, at about 0.991 of the radius for 24
        // sides. Less the axis position, it also serves as the outward normal.
        const double mx = ((c.cx + c.radius * circle.cosT[i0]) + (c.cx + c.radius * circle.cosT[i1])) / 2.0;
        const double my = ((c.cy + c.radius * circle.sinT[i0]) + (c.cy + c.radius * circle.sinT[i1])) / 2.0;
        Face3d face;
        face.polygon = QPolygonF{low[i0], low[i1], high[i1], high[i0]};
        face.fill = side;
        face.depth = ViewDepth3d(frame, {mx, my, zm});
        face.facesAway = FacesAway3d(frame, side, mx - c.cx, my - c.cy, 0.0);
        group.faces.push_back(Outlined(std::move(face), colours.stroke));
    }

    const Argb dark = ShadeColour(colours.fill, kMoldFarCapShade);
    Face3d lowCap;
    lowCap.polygon = low;
    lowCap.fill = frame.viewFromAbove ? dark : colours.fill;
    // The 0.5 lets a cap win against sides of nearly the same depth, so it is painted after them.
    lowCap.depth = ViewDepth3d(frame, {c.cx, c.cy, c.z0}) + 0.5;
    // Subtracting the heights points the normal out of the solid: with z0 = 10 and z1 = 60 the low
    // cap gets -50 and the high cap +50.
    lowCap.facesAway = FacesAway3d(frame, lowCap.fill, 0.0, 0.0, c.z0 - c.z1);
    group.faces.push_back(Outlined(std::move(lowCap), colours.stroke));
    Face3d highCap;
    highCap.polygon = high;
    highCap.fill = frame.viewFromAbove ? colours.fill : dark;
    highCap.depth = ViewDepth3d(frame, {c.cx, c.cy, c.z1}) + 0.5;
    highCap.facesAway = FacesAway3d(frame, highCap.fill, 0.0, 0.0, c.z1 - c.z0);
    group.faces.push_back(Outlined(std::move(highCap), colours.stroke));

    SortFacesByDepth(group.faces);
    groups.push_back(std::move(group));
}

void BuildBoxMoldFaces(const SceneFrame3d& frame, const Box3d& box, const SolidColours& colours,
                       const PlacedMold* placement, SpiderSide spider, std::vector<FaceGroup3d>& groups)
{
    const double x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1, z0 = box.z0, z1 = box.z1;
    const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0, mz = (z0 + z1) / 2.0;
    FaceGroup3d group;
    group.depth = ViewDepth3d(frame, {mx, my, mz});
    group.faces.reserve(8);
    const Argb full = colours.fill;
    const Argb dark = ShadeColour(full, kMoldFarCapShade);

    // Along the axis the vertical sides are almost edge-on, so one quad stands for the box. This
    // path adds no arrows, and a single face needs no sort.
    if (frame.viewAxial) {
        const double z = frame.viewFromAbove ? z1 : z0;
        const Point3d corners[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        group.faces.push_back(
            BuildQuadFace(frame, corners, full, colours.stroke, ViewDepth3d(frame, {mx, my, z}) + 0.5));
        groups.push_back(std::move(group));
        return;
    }

    // The normals tell which sides face away; the top goes before the sides it shares edges with.
    static constexpr Point3d kNormals[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                            {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    // kNormals is read with the same index, so both must list the sides in the same order;
    // otherwise visible faces would be marked as facing away.
    const auto sides = BoxSides3d(x0, x1, y0, y1, z0, z1);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        Argb fill = 0;
        if (i < kMoldSideShades.size())
            fill = ShadeColour(full, kMoldSideShades[i]);
        else if (i == 4)
            fill = frame.viewFromAbove ? dark : full;
        else
            fill = frame.viewFromAbove ? full : dark;
        const Point3d corners[4] = {sides[i].corners[0], sides[i].corners[1], sides[i].corners[2],
                                    sides[i].corners[3]};
        const double bias = i == 5 ? 0.5 : 0.0;
        group.faces.push_back(
            BuildQuadFace(frame, corners, fill, colours.stroke, ViewDepth3d(frame, sides[i].centre) + bias));
        group.faces.back().facesAway = FacesAway3d(frame, fill, kNormals[i].x, kNormals[i].y, kNormals[i].z);
    }

    if (placement) {
        // Two flat arrows just outside the two vertical faces the viewer sees; green runs along
        // the copy's own length, so it moves to the other axis when the copy is turned.
        const double xF = frame.viewXPositive ? x1 + 6.0 : x0 - 6.0;
        const double yF = frame.viewYPositive ? y1 + 6.0 : y0 - 6.0;
        const bool upper = spider == SpiderSide::Upper;
        // Each arrow has its base at zA and its apex at zB. For an upper spider and a box from 0
        // to 50 the base is at 0 and the apex at 50; otherwise the reverse.
        const double zA = upper ? z0 : z1;
        const double zB = upper ? z1 : z0;
        const Point3d alongX[3] = {{x0, yF, zA}, {x1, yF, zA}, {mx, yF, zB}};
        const Point3d alongY[3] = {{xF, y0, zA}, {xF, y1, zA}, {xF, my, zB}};
        const double depthX = ViewDepth3d(frame, {mx, yF, mz}) + 0.02;
        const double depthY = ViewDepth3d(frame, {xF, my, mz}) + 0.02;
        if (placement->rotated) {
            group.faces.push_back(BuildTriangleFace(frame, alongY, kOrientationGreen, depthY));
            group.faces.push_back(BuildTriangleFace(frame, alongX, kOrientationWhite, depthX));
        } else {
            group.faces.push_back(BuildTriangleFace(frame, alongX, kOrientationGreen, depthX));
            group.faces.push_back(BuildTriangleFace(frame, alongY, kOrientationWhite, depthY));
        }
    }

    // Sorted only once the arrows are in, so they take their place among the sides by depth.
    SortFacesByDepth(group.faces);
    groups.push_back(std::move(group));
}
