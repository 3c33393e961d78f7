/*
 * Sizes the arm's frame for drawing from the spider radius, dead height and envelope.
 * ComputeArmStructure3d fills the common sizes first, then the hub and the post as they apply, and
 * records these in two flags that ArmStructureExtremes3d reads to pick the points for framing.
 * Most sizes are a share of the radius with a lower limit in mm, so small arms keep visible parts.
 */
#include "model/ArmStructure3d.h"

#include <algorithm>

ArmStructure3d ComputeArmStructure3d(const ArmStructureInput3d& input)
{
    const double R = input.spiderRadius;
    const double D = input.deadHeight;
    ArmStructure3d st;
    // With R = 1000 this gives T = 80 by its lower limit, w = 120, B = 67.2 and core about 28.2. B
    // follows from w and core from B, so the order matters.
    st.T = std::max(0.045 * R, 80.0);
    st.w = std::max(0.12 * R, 72.0);
    st.B = std::max(0.56 * st.w, 42.0);
    st.core = std::max(0.42 * st.B, 18.0);
    if (!input.arm)
        return st;
    const ArmModel& arm = *input.arm;
    const double T = st.T;

    st.hub = D > 0.0;
    if (st.hub) {
        st.zU = MoldFarZ(SpiderSide::Upper, arm, D, T);
        st.zL = MoldFarZ(SpiderSide::Lower, arm, D, T);
        // The collar height is limited by the gap as well as the disc: T = 80 and D = 300 give
        // min(72, 54) = 54.
        st.c = std::max(std::min(0.9 * T, 0.18 * D), 24.0);
        st.xBar = -1.08 * input.envelopeRadius;
    }

    st.post = IsOffsetArm(arm);
    if (!st.post)
        return st;
    const OffsetArmEnvelope& env = input.envelope;
    const double zP = env.planeZ;
    st.X0 = -env.halfWidth - std::max(0.12 * R, 80.0);
    st.p = std::max(0.05 * R, 36.0);
    st.q = std::max(0.10 * R, 70.0);
    st.s = std::max(0.08 * R, 54.0);
    st.a1 = std::max(0.18 * T, 24.0);
    st.a2 = std::max(0.54 * T, 58.0);
    // Stacked downwards from the spider plane: with zP = -200 and T = 80 the disc ends at -280,
    // the beam starts at -304 and ends at -362.
    st.zA = zP - T;
    st.zB = st.zA - st.a1;
    st.zC = st.zB - st.a2;
    st.zLow = std::min(zP - 1.15 * T, st.zC);
    st.zTop = std::max(0.0, EnvelopeZFromHeight(env, OffsetArmEnvelopeFullWidthTop(env)));
    st.X1 = st.X0 - st.p;
    st.xBr = st.X1 - std::max(0.08 * R, 80.0);
    st.b = std::max(0.62 * st.B, 28.0);
    return st;
}

std::vector<Point3d> ArmStructureExtremes3d(const ArmStructure3d& st)
{
    std::vector<Point3d> points;
    if (st.hub) {
        for (const double x : {st.xBar, 0.0}) {
            for (const double y : {-st.B, st.B}) {
                for (const double z : {-st.B, st.B})
                    points.push_back({x, y, z});
            }
        }
    }
    if (st.post) {
        points.push_back({st.X1, -st.q, st.zLow});
        // Paired with the point above, this is the opposite corner of the post's box; the beam is
        // given by two corners likewise.
        points.push_back({st.X0 + st.p, st.q, st.zTop});
        points.push_back({st.X0, -st.s, st.zC});
        points.push_back({0.0, st.s, st.zB});
        for (const double x : {st.xBr, st.X1}) {
            points.push_back({x, -st.b, -st.b});
            points.push_back({x, st.b, st.b});
        }
    }
    return points;
}
