#include "ui/core/SettingsStore.h"

#include "ui/core/Seams.h"

bool SettingsStore::Apply(Length minimum, Length target, LengthUnit unit, QString& error)
{
    const EffectiveClearance before = EffectiveClearances(settings_.solve);
    SetEffectiveClearances(settings_.solve, minimum, target);
    settings_.qUseInches = unit == LengthUnit::Inch;
    // The unit only changes how values show; the pages' copies hold no unit.
    if (EffectiveClearances(settings_.solve) != before)
        ++revision_;
    return file_.SaveSettings(settings_, error);
}
