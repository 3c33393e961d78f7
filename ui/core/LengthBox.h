#pragma once
// Number boxes that hold a length in the display unit, and a mold's sizes set from edited values.

#include "model/Length.h"
#include "model/Records.h"
#include "ui/core/NumberBoxModel.h"

// Range and step of the request table's length boxes.
inline constexpr Length kRequestLengthBoxMaximum = 99999000;
inline constexpr Length kRequestLengthBoxStep = 1000;

// An edited weight is kept to a tenth of a kilogram, so two weights closer than this are the same
// and an edit that lands on the stored one changes nothing.
inline constexpr double kWeightChangedToleranceKg = 1e-4;

// Decimals a length box shows: 3 for millimetres, 5 for inches.
std::int32_t LengthBoxDecimals(LengthUnit unit);

// Range 0 to maximum, the step and the decimals of the unit; nothing for a null box. The value and
// the text are left as they are.
void ConfigureLengthBox(NumberBoxModel* box, Length maximum, Length step, LengthUnit unit);

// The box's text read as every number box reads it (NumberBoxModel.h), as micrometres. False, with
// value untouched, for a text that is not a plain decimal number or lies outside the box's range.
bool ReadLengthBox(const NumberBoxModel& box, LengthUnit unit, Length& value);

// Sizes below 1 micrometre count as 0; a round mold takes the larger of length and width for both;
// a weight that is not above 0 is stored as 0; the size text becomes "L*W*H" in mm.
void SetMoldSize(MoldRecord& mold, Length length, Length width, Length height, double weightKg, bool round);
