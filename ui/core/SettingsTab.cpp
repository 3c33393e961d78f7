/*
 * Turns the stored settings into a finished view of the settings tab: captions, widths, two
 * clearance boxes, the unit and a status line. Everything comes from the arguments and no state is
 * kept between calls. The boxes and the status line use one pair from EffectiveClearances and one
 * unit, so they agree. The current and applied messages share one layout and differ only in their
 * lead.
 */
#include "ui/core/SettingsTab.h"

#include "ui/core/LengthBox.h"
#include "ui/core/SettingsTexts.h"

namespace {

NumberBoxModel ClearanceBox(Length value, LengthUnit unit)
{
    NumberBoxModel box;
    ConfigureLengthBox(&box, kClearanceBoxMaximum, kClearanceBoxStep, unit);
    box.value = LengthInUnit(value, unit);
    // Uses the box's own decimals, so it has to follow ConfigureLengthBox.
    box.text = FormatLengthText(value, unit, static_cast<std::uint32_t>(box.decimals), true);
    return box;
}

QString PairText(const QString& lead, const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return lead + UiText(SettingsText::MinimumLead, language) + FormatDisplayLength(pair.minimum, unit)
           + QStringLiteral(" | ") + UiText(SettingsText::TargetLead, language)
           + FormatDisplayLength(pair.target, unit);
}

}  // namespace

SettingsTabView BuildSettingsTabView(const AppSettings& settings, UiLanguage language)
{
    const LengthUnit unit = settings.DisplayUnit();
    // Any language but Chinese gets the wider layout: 210 and 112 instead of 176 and 88.
    const bool english = language != UiLanguage::Chinese;
    const QString unitSuffix = QStringLiteral(" (") + LengthUnitSymbol(unit) + QStringLiteral(")");
    const EffectiveClearance pair = EffectiveClearances(settings.solve);
    SettingsTabView view;
    view.tabCaption = UiText(SettingsText::TabCaption, language);
    view.heading = UiText(SettingsText::Heading, language);
    view.applyText = UiText(SettingsText::Apply, language);
    view.labelWidth = english ? 210 : 176;
    view.applyWidth = english ? 112 : 88;
    view.minCaption = UiText(SettingsText::MinimumCaption, language) + unitSuffix;
    view.targetCaption = UiText(SettingsText::TargetCaption, language) + unitSuffix;
    view.unitCaption = UiText(SettingsText::UnitCaption, language);
    view.minBox = ClearanceBox(pair.minimum, unit);
    view.targetBox = ClearanceBox(pair.target, unit);
    view.unit = unit;
    // A fresh view shows the current values, so an applied or error message must be set after the
    // view is shown.
    view.status = SettingsCurrentText(pair, unit, language);
    return view;
}

QString SettingsCurrentText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return PairText(UiText(SettingsText::CurrentLead, language), pair, unit, language);
}

QString SettingsAppliedText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return PairText(UiText(SettingsText::AppliedLead, language), pair, unit, language);
}

QString SettingsInvalidText(UiLanguage language)
{
    return UiText(SettingsText::Invalid, language);
}
