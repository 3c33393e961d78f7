#pragma once
// The number boxes of a page's request table: the quantity and the what-if length and weight boxes.
// The window and the test host make them from here, so both refuse and round a typed text alike.

#include "model/Length.h"
#include "model/RequestLimits.h"
#include "ui/core/NumberBoxModel.h"
#include "ui/core/Seams.h"

#include <optional>

inline constexpr double kMaxWhatIfWeightKg = 9999;

// Range, step and decimals of a request box of the kind (quantity, length, width, height or weight)
// in the display unit, showing 0. Any other kind gives a default model.
NumberBoxModel RequestBoxModel(ControlKind kind, LengthUnit unit);

// A quantity box's typed text as a count: trimmed, an optional sign and digits only, so "1e1" and
// "2.5" are refused (nothing) rather than read as 10 or rounded. The range is not checked.
std::optional<double> ReadQuantityBoxText(const NumberBoxModel& box);
