/*
 * Sets up and reads number boxes that show lengths in the display unit while the values behind
 * them stay in micrometres, and writes edited sizes into a mold record.
 */
#include "ui/core/LengthBox.h"

#include <algorithm>

std::int32_t LengthBoxDecimals(LengthUnit unit)
{
    // Three decimals of a millimetre are exactly 1 micrometre; five of an inch are about 0.25,
    // fine enough to tell neighbouring micrometres apart.
    return unit == LengthUnit::Inch ? 5 : 3;
}

void ConfigureLengthBox(NumberBoxModel* box, Length maximum, Length step, LengthUnit unit)
{
    if (!box)
        return;
    box->minimum = 0;
    box->maximum = LengthInUnit(maximum, unit);
    box->step = LengthInUnit(step, unit);
    box->valueType = NumberValueType::Float;
    box->decimals = LengthBoxDecimals(unit);
}

bool ReadLengthBox(const NumberBoxModel& box, LengthUnit unit, Length& value)
{
    Length parsed = 0;
    // The box's limits are in its display unit, so unit must be the one it was configured with.
    if (!ParseLengthText(NumberBoxTypedText(box), unit, parsed)
        || !IsWithinNumberBoxRange(box, LengthInUnit(parsed, unit)))
        return false;
    value = parsed;
    return true;
}

void SetMoldSize(MoldRecord& mold, Length length, Length width, Length height, double weightKg, bool round)
{
    const auto atLeastOne = [](Length v) { return v < 1 ? Length{0} : v; };
    length = atLeastOne(length);
    width = atLeastOne(width);
    height = atLeastOne(height);
    mold.round = round;
    // Done before the sizes are stored, so the fields, sizeValues and sizeText all agree.
    if (round)
        length = width = std::max(length, width);
    mold.sizeValues = {length, width, height};
    mold.length = length;
    mold.width = width;
    mold.height = height;
    mold.weightKg = weightKg > 0 ? weightKg : 0.0;  // NaN is not above 0
    const auto mm = [](Length v) { return FormatLengthText(v, LengthUnit::Millimetre, 3, true); };
    mold.sizeText = mm(length) + u'*' + mm(width) + u'*' + mm(height);
}
