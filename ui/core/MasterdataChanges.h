#pragma once
// What the masterdata tabs tell about values: why a typed value was refused, and the values that
// differ between two copies of the masterdata, as the lines the questions list ("Kayak: weight
// 70.0 kg -> 72.0 kg").

#include "model/Length.h"
#include "model/Records.h"
#include "model/UiLanguage.h"
#include "ui/core/MasterdataEdits.h"

#include <QString>
#include <QStringList>

#include <span>

// The molds and arms of one copy of the masterdata.
struct MasterdataRecords {
    std::span<const MoldRecord> molds;
    std::span<const ArmModel> arms;
};

// A value's name: "weight", "spider diameter", "risers".
QString MasterdataFieldName(MasterdataField field, UiLanguage language);

// "Kayak weight not changed: "abc" is not a number." for a refused box of the record.
struct RefusedEditContext {
    QString record;
    MasterdataField field = MasterdataField::MoldWeight;
    const NumberBoxModel& box;
    EditRefusal refusal = EditRefusal::None;
    LengthUnit unit = LengthUnit::Millimetre;
    UiLanguage language = UiLanguage::English;
};
QString RefusedEditText(const RefusedEditContext& context);

// One line per value that differs from `before` to `after` (before -> after), records paired by
// their place and told by their name; a record only one copy holds is left out.
QStringList MasterdataChangeLines(const MasterdataRecords& before, const MasterdataRecords& after,
                                  LengthUnit unit, UiLanguage language);

// The first 20 lines, and "... and N more" for the rest.
QStringList FirstListedLines(const QStringList& lines, UiLanguage language);
