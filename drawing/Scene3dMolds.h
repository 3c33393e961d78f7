#pragma once
// The solid of one placed mold copy in the 3D view: a box or a 24-sided cylinder shaded from the
// mold's colour, its faces in depth order, with the group's own depth for ordering the copies.

#include "drawing/Scene3dProjection.h"
#include "model/Records.h"

#include <vector>

// The faces of one solid, sorted by ascending depth; depth is that of the solid's centre.
struct FaceGroup3d {
    double depth = 0.0;
    std::vector<Face3d> faces;
};

// The colours of one solid: the opaque base colour and the outline.
struct SolidColours {
    Argb fill = 0;
    Argb stroke = 0;
};

// A vertical cylinder about (cx, cy) of radius r between the heights z0 and z1.
struct Cylinder3d {
    double cx = 0.0;
    double cy = 0.0;
    double radius = 0.0;
    double z0 = 0.0;
    double z1 = 0.0;
};

// Appends a group of 26 faces: 24 sides and two caps; the cap facing the viewer in full colour.
void BuildCylinderMoldFaces(const SceneFrame3d& frame, const Cylinder3d& cylinder,
                            const SolidColours& colours, std::vector<FaceGroup3d>& groups);

// Appends a group of six faces, plus two orientation triangles when a placement is given (green
// along the copy's unrotated length, white across it; apex away from the spider), or only the face
// towards the viewer in an axial view.
void BuildBoxMoldFaces(const SceneFrame3d& frame, const Box3d& box, const SolidColours& colours,
                       const PlacedMold* placement, SpiderSide spider, std::vector<FaceGroup3d>& groups);
