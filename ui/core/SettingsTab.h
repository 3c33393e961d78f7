#pragma once
// The settings tab's texts and boxes, and the rule of applying it: two clearances (the target
// never below the minimum) and the display unit.

#include "app/Settings.h"
#include "model/DisplayText.h"
#include "model/Length.h"
#include "ui/core/NumberBoxModel.h"

#include <QString>

#include <cstdint>

// The settings tab's boxes, as named in the ControlRef index of SettingsControl.
enum class SettingsField : std::int32_t {
    MinClearance = 1,
    TargetClearance = 2,
};

inline constexpr Length kClearanceBoxStep = 50000;

struct SettingsTabView {
    QString tabCaption;
    QString heading;
    QString applyText;
    std::int32_t labelWidth = 210;
    std::int32_t applyWidth = 112;
    QString minCaption;
    QString targetCaption;
    QString unitCaption;
    NumberBoxModel minBox;
    NumberBoxModel targetBox;
    LengthUnit unit = LengthUnit::Millimetre;  // the unit switch
    QString status;
};

// The tab filled from the stored settings.
SettingsTabView BuildSettingsTabView(const AppSettings& settings, UiLanguage language);

// "Current value: min 150 mm | target 300 mm" and its applied and invalid-input forms.
QString SettingsCurrentText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language);
QString SettingsAppliedText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language);
QString SettingsInvalidText(UiLanguage language);
