#pragma once
// The parallel projection both 3D pictures use, the window's 3D view and the layout workbook's
// picture: model millimetres (x, y on the spider plane, z up the arm's axis) turned by the
// horizontal view angle about z, then tilted by the vertical one. Plain doubles, no drawing types.

#include <cmath>

struct Point3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Degrees to radians the way every view and simulation angle is converted.
inline double ViewDegreesToRadians(double degrees)
{
    return degrees * 1.5707963267948966 / 90.0;
}

// Cosines and sines of the two view angles, worked out once per picture.
struct ViewAngles {
    double cosH = 1.0;
    double sinH = 0.0;
    double cosV = 1.0;
    double sinV = 0.0;
};

inline ViewAngles MakeViewAngles(double angleHDeg, double angleVDeg)
{
    const double h = ViewDegreesToRadians(angleHDeg);
    const double v = ViewDegreesToRadians(angleVDeg);
    return {std::cos(h), std::sin(h), std::cos(v), std::sin(v)};
}

// Where a model point lands relative to the origin's screen point, in model millimetres: to the
// right, and up the screen. Scale and centre are each picture's own.
inline double ViewRightMm(const ViewAngles& a, double x, double y)
{
    return x * a.cosH - y * a.sinH;
}

inline double ViewUpMm(const ViewAngles& a, double x, double y, double z)
{
    return z * a.cosV - (x * a.sinH + y * a.cosH) * a.sinV;
}

// Distance towards the viewer: painting in ascending depth paints far before near. The window's
// view and the workbook picture sum it in different orders, which can differ in the last bit;
// each keeps its own so that face order, and with it the saved picture's bytes, stays the same.
inline double ViewDepthMm(const ViewAngles& a, double x, double y, double z)
{
    return a.cosV * (x * a.sinH + y * a.cosH) + z * a.sinV;
}

inline double ViewDepthByAxisMm(const ViewAngles& a, double x, double y, double z)
{
    return a.cosV * a.sinH * x + a.cosV * a.cosH * y + a.sinV * z;
}
