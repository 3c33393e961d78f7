#pragma once
// Turning a 3D view with the mouse: the layout page's 3D pane and the masterdata preview turn by
// the same rule.

struct CameraAngles {
    float h = 0;  // degrees
    float v = 0;
};

struct CameraDrag {
    float startX = 0;  // the press, in the pane's pixels
    float startY = 0;
    CameraAngles start{45, 25};  // the view's angles at the press
};

// The angles with the mouse at (x, y): 0.18 degrees a pixel; a move right turns H up, a move up
// raises V.
CameraAngles DraggedViewAngles(const CameraDrag& drag, float x, float y);

// Whether the view turned by more than 0.05 degrees either way since the press: a drag that did
// not is no step of its own.
bool HasCameraTurned(const CameraDrag& drag, CameraAngles now);
