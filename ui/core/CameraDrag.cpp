/*
 * Measures each drag from its press, so successive mouse moves add up no rounding errors.
 */
#include "ui/core/CameraDrag.h"

#include <cmath>

namespace {

constexpr float kDegreesPerPixel = 0.18f;
constexpr float kTurnThreshold = 0.05f;

}  // namespace

CameraAngles DraggedViewAngles(const CameraDrag& drag, float x, float y)
{
    // Pixel y grows downwards, hence the swapped subtraction: 100 pixels up adds 18 degrees.
    return CameraAngles{drag.start.h + (x - drag.startX) * kDegreesPerPixel,
                        drag.start.v + (drag.startY - y) * kDegreesPerPixel};
}

bool HasCameraTurned(const CameraDrag& drag, CameraAngles now)
{
    return std::fabs(now.h - drag.start.h) > kTurnThreshold
           || std::fabs(now.v - drag.start.v) > kTurnThreshold;
}
