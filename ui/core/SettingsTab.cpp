#include "ui/core/SettingsTab.h"

#include "ui/core/LengthBox.h"

namespace {

NumberBoxModel ClearanceBox(Length value, LengthUnit unit)
{
    NumberBoxModel box;
    ConfigureLengthBox(&box, kClearanceBoxMaximum, kClearanceBoxStep, unit);
    box.value = LengthInUnit(value, unit);
    box.text = FormatLengthText(value, unit, static_cast<std::uint32_t>(box.decimals), true);
    return box;
}

QString PairText(const QString& lead, const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return lead + PickUiText(language, {u"最小 ", u"min "}) + FormatDisplayLength(pair.minimum, unit)
           + QStringLiteral(" | ") + PickUiText(language, {u"目标 ", u"target "})
           + FormatDisplayLength(pair.target, unit);
}

}  // namespace

SettingsTabView BuildSettingsTabView(const AppSettings& settings, UiLanguage language)
{
    const LengthUnit unit = LengthUnitFromFlag(settings.qUseInches);
    const bool english = language != UiLanguage::Chinese;
    const QString unitSuffix = QStringLiteral(" (") + LengthUnitSymbol(unit) + QStringLiteral(")");
    const EffectiveClearance pair = EffectiveClearances(settings.solve);
    SettingsTabView view;
    view.tabCaption = PickUiText(language, {u"设置", u"Settings"});
    view.heading = PickUiText(language, {u"配模规则", u"Layout Rules"});
    view.applyText = PickUiText(language, {u"应用设置", u"Apply Settings"});
    view.labelWidth = english ? 210 : 176;
    view.applyWidth = english ? 112 : 88;
    view.minCaption = PickUiText(language, {u"最小允许净空", u"Minimum allowed clearance"}) + unitSuffix;
    view.targetCaption = PickUiText(language, {u"目标净空", u"Target clearance"}) + unitSuffix;
    view.unitCaption = PickUiText(language, {u"显示/输入单位", u"Display/input unit"});
    view.minBox = ClearanceBox(pair.minimum, unit);
    view.targetBox = ClearanceBox(pair.target, unit);
    view.useInches = settings.qUseInches;
    view.status = SettingsCurrentText(pair, unit, language);
    return view;
}

QString SettingsCurrentText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return PairText(PickUiText(language, {u"当前值：", u"Current value: "}), pair, unit, language);
}

QString SettingsAppliedText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return PairText(PickUiText(language, {u"已应用并保存：", u"Applied and saved: "}), pair, unit, language);
}

QString SettingsInvalidText(UiLanguage language)
{
    return PickUiText(language, {u"请输入有效的净空数值。", u"Enter valid clearance values."});
}
