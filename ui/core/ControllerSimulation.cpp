// The 3D rotation simulation as the animation timer drives it.

#include "ui/core/MainController.h"

#include <cmath>

void MainController::AdvanceSimulation(LayoutPage& page, double seconds)
{
    // Degrees per second are rpm * 6.
    const auto advance = [seconds](float angle, float rpm) {
        return static_cast<float>(std::fmod(angle + rpm * 6.0 * seconds, 360.0));
    };
    page.simMajorDeg = advance(page.simMajorDeg, page.simMajorRpm);
    page.simMinorDeg = advance(page.simMinorDeg, page.simMinorRpm);
    seams_.view.RepaintPage(page.layoutId);
}
