#pragma once
// The ranges of a page's 3D view and rotation simulation, shared by the window, the painters
// and the layout workbooks, and the repair of values read from a file.

inline constexpr float kDefaultViewAngleH = 45.0f;
inline constexpr float kDefaultViewAngleV = 25.0f;
inline constexpr float kDefaultViewZoom = 1.0f;
inline constexpr float kMinViewZoom = 0.4f;  // the mouse wheel keeps the zoom in this range
inline constexpr float kMaxViewZoom = 2.5f;
inline constexpr float kMaxSimulationRpm = 20.0f;
inline constexpr float kDefaultMajorRpm = 4.0f;
inline constexpr float kDefaultMinorRpm = 1.0f;

// The value when finite, else the fallback.
float LoadedViewAngle(float value, float fallback);
// 1 when the value is not a positive finite number, else the value within the wheel's range.
float LoadedViewZoom(float value);
// The fallback when negative or not finite, else the value, at most 20 rpm.
float LoadedSimulationRpm(float value, float fallback);
