#pragma once
// The arm's frame as both 3D pictures draw it, the window's 3D view and the layout workbook's
// picture, in model millimetres: the spider discs' thickness, the straight arm's hub (collars at
// the discs, the shaft and core between them, the centre bar out to the side) and the offset
// arm's post, riser beam and bracket. One description, so the two pictures show the same arm.

#include "model/ArmGeometry.h"
#include "model/ViewProjection.h"

#include <vector>

// The names and the letters the layout workbook's 3D picture draws them under:
//   ours          picture   what
//   T             T         spider disc thickness
//   w             w         collar radius
//   c             k         collar height
//   B             C (c)     shaft radius, and the radius the centre bar's octagon edges touch
//   core          core      core radius
//   zU, zL        zU, zL    far faces of the upper and lower disc
//   xBar          x0        outer end of the centre bar
//   X0 ... b      the same  the offset arm's post, riser beam and bracket
// and of the input: spiderRadius is R, envelopeRadius E, deadHeight D.
struct ArmStructure3d {
    double T = 0.0;  // spider disc thickness

    // The straight arm's hub, drawn when the centre dead height is above 0.
    double w = 0.0;  // collar radius
    double B = 0.0;  // shaft radius and half-size of the centre bar
    double c = 0.0;  // collar height
    double core = 0.0;  // core radius, through both collars
    double zU = 0.0;  // far face of the upper disc
    double zL = 0.0;  // far face of the lower disc
    double xBar = 0.0;  // outer end of the centre bar, outside the envelope

    // The offset arm's post, riser beam and bracket.
    double X0 = 0.0;  // post centre x, outside the envelope
    double p = 0.0;  // post half-thickness along x
    double q = 0.0;  // post half-width along y
    double s = 0.0;  // riser-beam half-width along y
    double a1 = 0.0;  // gap between the disc and the riser beam
    double a2 = 0.0;  // riser-beam height
    double zA = 0.0;  // the disc's lower face
    double zB = 0.0;  // top of the riser beam
    double zC = 0.0;  // bottom of the riser beam
    double zLow = 0.0;  // bottom of the post
    double zTop = 0.0;  // top of the post
    double X1 = 0.0;  // outer face of the post
    double xBr = 0.0;  // outer end of the bracket
    double b = 0.0;  // half-size of the offset arm's bracket

    bool hub = false;  // the straight arm's hub is drawn
    bool post = false;  // the offset arm's post is drawn
};

// What the frame is sized from. Without an arm only the sizes that follow from the spider
// radius are set.
struct ArmStructureInput3d {
    const ArmModel* arm = nullptr;
    double spiderRadius = 1.0;  // R
    double envelopeRadius = 1.0;  // the straight arm's envelope sphere
    double deadHeight = 0.0;  // D
    OffsetArmEnvelope envelope;  // the offset arm's; all 0 for a straight arm
};

ArmStructure3d ComputeArmStructure3d(const ArmStructureInput3d& input);

// The corners that bound the drawn frame, for a picture's framing; none of a part not drawn.
std::vector<Point3d> ArmStructureExtremes3d(const ArmStructure3d& structure);
