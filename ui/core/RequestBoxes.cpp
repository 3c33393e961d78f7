#include "ui/core/RequestBoxes.h"

#include "ui/core/LengthBox.h"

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
    return NumberBoxShowing(box, 0);
}
