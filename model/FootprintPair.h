#pragma once
// Two footprints on one spider (round, or rectangles along the axes): whether they come closer
// than a clearance, and how far apart their edges are. Inline because the solver tests pairs in
// its innermost loops; placement rules, metrics and solver share these so their answers agree
// to the last bit.

#include "model/Length.h"
#include "model/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// A footprint in millimetres: its centre and its extents along x and y (width is the diameter
// when round).
struct FootprintMm {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double depth = 0.0;
    bool round = false;
};

// Of any record with Length x, y, width, depth and bool round: a placed copy or a trial position.
template <class Footprint>
inline FootprintMm FootprintInMillimetres(const Footprint& f)
{
    return {LengthToMillimetres(f.x), LengthToMillimetres(f.y), LengthToMillimetres(f.width),
            LengthToMillimetres(f.depth), f.round};
}

// Slack on every clearance comparison, so that a pair exactly at the clearance counts as clear.
inline constexpr double kFootprintClearanceEpsMm = 1e-9;

// How far the circle's centre lies outside the box along x and along y; 0 within its extent.
inline void CircleCentreOutsideBox(const FootprintMm& circle, const FootprintMm& box, double& ex, double& ey)
{
    ex = std::max(std::fabs(circle.x - box.x) - box.width / 2.0, 0.0);
    ey = std::max(std::fabs(circle.y - box.y) - box.depth / 2.0, 0.0);
}

// Whether the edges of a and b come closer than clearanceMm. Symmetric in a and b.
inline bool FootprintsWithinClearance(const FootprintMm& a, const FootprintMm& b, double clearanceMm)
{
    if (!a.round && !b.round) {
        return std::fabs(a.x - b.x) < (a.width + b.width) / 2.0 + clearanceMm - kFootprintClearanceEpsMm
               && std::fabs(a.y - b.y) < (a.depth + b.depth) / 2.0 + clearanceMm - kFootprintClearanceEpsMm;
    }
    if (a.round && b.round) {
        const double dx = a.x - b.x;
        const double dy = a.y - b.y;
        return (a.width + b.width) / 2.0 + clearanceMm - kFootprintClearanceEpsMm
               > std::sqrt(dx * dx + dy * dy);
    }
    const FootprintMm& circle = a.round ? a : b;
    const FootprintMm& box = a.round ? b : a;
    double ex = 0.0;
    double ey = 0.0;
    CircleCentreOutsideBox(circle, box, ex, ey);
    return circle.width / 2.0 + clearanceMm - kFootprintClearanceEpsMm > std::sqrt(ex * ex + ey * ey);
}

// Centre distance of two circles less both radii; negative when they overlap.
inline double RoundPairGapMm(const FootprintMm& a, const FootprintMm& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy) - (a.width + b.width) / 2.0;
}

// Distance from the circle's centre to the box less the circle's radius; negative when they overlap.
inline double CircleBoxGapMm(const FootprintMm& circle, const FootprintMm& box)
{
    double ex = 0.0;
    double ey = 0.0;
    CircleCentreOutsideBox(circle, box, ex, ey);
    return std::sqrt(ex * ex + ey * ey) - circle.width / 2.0;
}

// Gap of two boxes along x and along y; negative along an axis where their extents overlap.
inline void BoxAxisGapsMm(const FootprintMm& a, const FootprintMm& b, double& gx, double& gy)
{
    gx = std::fabs(a.x - b.x) - (a.width + b.width) / 2.0;
    gy = std::fabs(a.y - b.y) - (a.depth + b.depth) / 2.0;
}

// The two measures of a pair differ where the footprints overlap and for boxes apart on both
// axes: keep to the one a caller has always used.

// Signed gap in whole micrometres (floored after 1e-9 mm of slack, clamped to the Length range):
// of two boxes the larger axis gap, so it is negative exactly when they overlap and measures a
// diagonal pair by its wider axis. For the placement rules' spacing checks and layout metrics.
inline std::int64_t FootprintGap(const PlacedMold& a, const PlacedMold& b)
{
    const FootprintMm fa = FootprintInMillimetres(a);
    const FootprintMm fb = FootprintInMillimetres(b);
    double g = 0.0;
    if (fa.round && fb.round) {
        g = RoundPairGapMm(fa, fb);
    } else if (!fa.round && !fb.round) {
        double gx = 0.0;
        double gy = 0.0;
        BoxAxisGapsMm(fa, fb, gx, gy);
        g = std::max(gx, gy);
    } else {
        g = fa.round ? CircleBoxGapMm(fa, fb) : CircleBoxGapMm(fb, fa);
    }
    return FloorMillimetres(g + kFootprintClearanceEpsMm, OutOfRange::Clamp);
}

// Shortest distance between the edges in millimetres, 0 when they touch or overlap: of two boxes
// apart on both axes, corner to corner. For the solver's crowding measure.
inline double FootprintDistanceMm(const PlacedMold& a, const PlacedMold& b)
{
    const FootprintMm fa = FootprintInMillimetres(a);
    const FootprintMm fb = FootprintInMillimetres(b);
    if (fa.round && fb.round)
        return std::max(RoundPairGapMm(fa, fb), 0.0);
    if (!fa.round && !fb.round) {
        double gx = 0.0;
        double gy = 0.0;
        BoxAxisGapsMm(fa, fb, gx, gy);
        const double ex = std::max(gx, 0.0);
        const double ey = std::max(gy, 0.0);
        return std::sqrt(ex * ex + ey * ey);
    }
    return std::max(fa.round ? CircleBoxGapMm(fa, fb) : CircleBoxGapMm(fb, fa), 0.0);
}
