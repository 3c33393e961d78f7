/*
 * Checks how stored view angles, zooms and speeds are turned into usable ones: a number out of
 * range is clamped or replaced, and a value that is not finite gives way to a default.
 */
#include "model/ViewLimits.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

TEST(ViewLimits, ValuesReadFromAFileAreMadeSafe)
{
    EXPECT_EQ(LoadedViewAngle(30.0f, kDefaultViewAngleH), 30.0f);
    EXPECT_EQ(LoadedViewAngle(-400.0f, kDefaultViewAngleH), -400.0f);  // turning is periodic: kept
    EXPECT_EQ(LoadedViewAngle(kNaN, kDefaultViewAngleH), 45.0f);
    EXPECT_EQ(LoadedViewAngle(-kInf, kDefaultViewAngleV), 25.0f);

    // Positive zooms are clamped to 0.4 to 2.5, so 0.1 opens as 0.4. Zero, negatives, NaN and
    // infinity open as 1.0; infinity is not clamped to 2.5.
    struct {
        float stored;
        float opened;
    } const zooms[] = {{1.3f, 1.3f}, {0.4f, 0.4f},  {2.5f, 2.5f}, {0.1f, 0.4f}, {7.0f, 2.5f},
                       {0.0f, 1.0f}, {-2.0f, 1.0f}, {kNaN, 1.0f}, {kInf, 1.0f}};
    for (const auto& z : zooms)
        EXPECT_EQ(LoadedViewZoom(z.stored), z.opened) << z.stored;

    // Zero is a valid speed and is kept, 35 is cut to 20, and a negative one takes the fallback.
    struct {
        float stored;
        float opened;
    } const speeds[] = {{35.0f, 20.0f},
                        {20.0f, 20.0f},
                        {0.0f, 0.0f},
                        {3.5f, 3.5f},
                        {-1.0f, kDefaultMajorRpm},
                        {kNaN, kDefaultMajorRpm},
                        {kInf, kDefaultMajorRpm}};
    for (const auto& s : speeds)
        EXPECT_EQ(LoadedSimulationRpm(s.stored, kDefaultMajorRpm), s.opened) << s.stored;
}
