/*
 * Repairs numbers read from a file; the finite tests come first because a NaN fails comparisons
 * such as value <= 0 and would escape the range checks.
 */
#include "model/ViewLimits.h"

#include <algorithm>
#include <cmath>

float LoadedViewAngle(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

float LoadedViewZoom(float value)
{
    if (!std::isfinite(value) || value <= 0.0f)
        return kDefaultViewZoom;
    return std::clamp(value, kMinViewZoom, kMaxViewZoom);
}

float LoadedSimulationRpm(float value, float fallback)
{
    if (!std::isfinite(value) || value < 0.0f)
        return fallback;
    return std::min(value, kMaxSimulationRpm);
}
