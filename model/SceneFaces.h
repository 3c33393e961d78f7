#pragma once
// The faces both 3D pictures build, the window's 3D view and the layout workbook's picture: the
// sides of a box, the octagon of the arm's beam, and how bright each face is against its colour.
// One description, so the two pictures keep showing the same solid.

#include "model/ViewProjection.h"

#include <algorithm>
#include <array>

// One side of a box: its corners in painting order and the point whose depth sorts it.
struct BoxSide3d {
    std::array<Point3d, 4> corners;
    Point3d centre;
};

// The six sides of the box x0..x1, y0..y1, z0..z1 in the order both pictures paint them: the x0
// and x1 sides, the y0 and y1 sides, the bottom, the top.
inline std::array<BoxSide3d, 6> BoxSides3d(double x0, double x1, double y0, double y1, double z0, double z1)
{
    const double xm = (x0 + x1) / 2.0, ym = (y0 + y1) / 2.0, zm = (z0 + z1) / 2.0;
    return {{
        {{{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}}, {x0, ym, zm}},
        {{{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {x1, ym, zm}},
        {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {xm, y0, zm}},
        {{{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}}, {xm, y1, zm}},
        {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}}, {xm, ym, z0}},
        {{{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {xm, ym, z1}},
    }};
}

// A mold box's four upright sides in BoxSides3d's order; the cap turned away from the viewer and
// a round mold's side.
inline constexpr std::array<double, 4> kMoldSideShades = {0.56, 0.78, 0.48, 0.62};
inline constexpr double kMoldFarCapShade = 0.52;
inline constexpr double kRoundMoldSideShade = 0.62;

// The arm's beams and blocks: all six sides in BoxSides3d's order.
inline constexpr std::array<double, 6> kStructureSideShades = {0.62, 0.82, 0.56, 0.72, 0.68, 0.92};

// The octagon of the arm's beam, as (a, b) pairs of a regular octagon whose edges touch the unit
// circle: tan 22.5 degrees and 1.
inline constexpr double kOctagonTan = 0.41421356237309515;
inline constexpr std::array<std::array<double, 2>, 8> kOctagonCorners = {{{-kOctagonTan, 1.0},
                                                                          {kOctagonTan, 1.0},
                                                                          {1.0, kOctagonTan},
                                                                          {1.0, -kOctagonTan},
                                                                          {kOctagonTan, -1.0},
                                                                          {-kOctagonTan, -1.0},
                                                                          {-1.0, -kOctagonTan},
                                                                          {-1.0, kOctagonTan}}};

// The shade of the octagon's side from corner k to corner k + 1: lit from above and a little from
// the side, never darker than 0.56.
inline double OctagonSideShade(std::size_t k)
{
    const auto& p = kOctagonCorners[k];
    const auto& q = kOctagonCorners[(k + 1) % 8];
    const double shade = 0.76 + 0.14 * (p[1] + q[1]) / 2.0 + 0.05 * (p[0] + q[0]) / 2.0;
    return std::min(std::max(std::min(shade, 1.02), 0.56), 1.0);
}
