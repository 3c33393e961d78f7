/*
 * Sets up the number box for each kind of request field and reads a typed quantity as a whole
 * number.
 */
#include "ui/core/RequestBoxes.h"

#include "ui/core/LengthBox.h"

#include <QRegularExpression>

NumberBoxModel RequestBoxModel(ControlKind kind, LengthUnit unit)
{
    NumberBoxModel box;
    switch (kind) {
    case ControlKind::QuantityBox: box.maximum = kMaxRequestQuantity; break;
    case ControlKind::LengthBox:
    case ControlKind::WidthBox:
    case ControlKind::HeightBox:
        ConfigureLengthBox(&box, kRequestLengthBoxMaximum, kRequestLengthBoxStep, unit);
        break;
    case ControlKind::WeightBox:
        box.maximum = kMaxWhatIfWeightKg;
        box.decimals = 1;
        box.valueType = NumberValueType::Float;
        break;
    default: break;
    }
    // Runs after the switch, so the box shows 0 with its limits and decimals already set.
    return NumberBoxShowing(box, 0);
}

std::optional<double> ReadQuantityBoxText(const NumberBoxModel& box)
{
    static const QRegularExpression kWholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = box.text.trimmed();
    if (!kWholeNumber.match(text).hasMatch())
        return std::nullopt;
    // The pattern has let through just digits with an optional sign, so no fraction or exponent
    // reaches this conversion. "+12" gives 12, and "-3" gives -3, which the caller has to check
    // against the range.
    return text.toDouble();
}
