#pragma once
// The value model of a number box, shared by the Qt widget and the test host: range, decimals,
// step, the value and the raw text the user typed (which may be out of range or use a comma).

#include <QString>

#include <cstdint>
#include <optional>

enum class NumberValueType : std::int32_t {
    Integer,
    Float,
};

struct NumberBoxModel {
    double minimum = 0;
    double maximum = 0;
    std::int32_t decimals = 0;
    double step = 1;  // the arrows' and the wheel's step
    NumberValueType valueType = NumberValueType::Integer;
    double value = 0;
    QString text;  // as shown or typed; the length reader parses this, not value

    bool operator==(const NumberBoxModel&) const = default;
};

// The text of a value with the box's decimals; floating values without trailing zeros.
QString NumberBoxText(const NumberBoxModel& box, double value);

// The box with its value and text set to show the value.
NumberBoxModel NumberBoxShowing(NumberBoxModel box, double value);

// Every box reads its text the same way: trimmed, a comma read as a point, parsed (as a number
// here, as micrometres by the length boxes), then held to the range with 1e-9 of slack.

// The typed text trimmed, with a comma read as a point.
QString NumberBoxTypedText(const NumberBoxModel& box);

// Whether a value read from the box lies within its range, with 1e-9 of slack.
bool IsWithinNumberBoxRange(const NumberBoxModel& box, double value);

// The typed text as a number; nothing for an empty text or one that is no finite number. The range
// is not checked.
std::optional<double> ParseNumberBoxText(const NumberBoxModel& box);

// The typed text as the box's value: parsed as above, within the range and rounded to the box's
// decimals; nothing when the box refuses the text.
std::optional<double> ReadNumberBoxValue(const NumberBoxModel& box);
