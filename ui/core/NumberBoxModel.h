#pragma once
// The value model of a number box, shared by the Qt widget and the test host: range, decimals,
// step, the value and the raw text the user typed (which may be out of range or use a comma).

#include <QString>

#include <cstdint>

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
