/*
 * Formats a number as a box's text and reads typed text back as a number. Showing a value sets the
 * value and the text together. Reading starts from the text alone: it is normalised, parsed,
 * checked against the range and only then rounded.
 */
#include "ui/core/NumberBoxModel.h"

#include "model/Length.h"

#include <algorithm>
#include <cmath>

QString NumberBoxText(const NumberBoxModel& box, double value)
{
    QString text = QString::number(value, 'f', std::max(box.decimals, 0));
    if (box.valueType == NumberValueType::Float)
        text = TrimmedDecimalText(std::move(text));
    // At 0 decimals -0.3 formats as "-0"; the sign is dropped so that zero reads as plain zero.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

NumberBoxModel NumberBoxShowing(NumberBoxModel box, double value)
{
    box.value = value;
    box.text = NumberBoxText(box, value);
    return box;
}

QString NumberBoxTypedText(const NumberBoxModel& box)
{
    QString text = box.text.trimmed();
    text.replace(u',', u'.');
    return text;
}

bool IsWithinNumberBoxRange(const NumberBoxModel& box, double value)
{
    return value >= box.minimum - 1e-9 && value <= box.maximum + 1e-9;
}

std::optional<double> ParseNumberBoxText(const NumberBoxModel& box)
{
    const QString text = NumberBoxTypedText(box);
    double value = 0;
    if (text.isEmpty() || !ParseNumberText(text, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> ReadNumberBoxValue(const NumberBoxModel& box)
{
    const std::optional<double> typed = ParseNumberBoxText(box);
    if (!typed || !IsWithinNumberBoxRange(box, *typed))
        return std::nullopt;
    // The clamp comes last because rounding can leave the range: with 1 decimal and a maximum of
    // 2.46, a typed 2.46 rounds to 2.5 and is held at 2.46.
    const double scale = std::pow(10.0, std::clamp(box.decimals, 0, 12));
    return std::clamp(std::round(*typed * scale) / scale, box.minimum, box.maximum);
}
