#include "ui/core/SettingsTab.h"

#include "ui/core/LengthBox.h"

namespace {

QString T(UiLanguage language, const char* chinese, const char* english)
{
    return PickUiText(language, QString::fromUtf8(chinese), QString::fromUtf8(english));
}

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
    return lead + T(language, "最小 ", "min ") + FormatDisplayLength(pair.minimum, unit)
           + QStringLiteral(" | ") + T(language, "目标 ", "target ") + FormatDisplayLength(pair.target, unit);
}

}  // namespace

SettingsTabView BuildSettingsTabView(const AppSettings& settings, UiLanguage language)
{
    const LengthUnit unit = LengthUnitFromFlag(settings.qUseInches);
    const bool english = language != UiLanguage::Chinese;
    const QString unitSuffix = QStringLiteral(" (") + LengthUnitSymbol(unit) + QStringLiteral(")");
    const EffectiveClearance pair = EffectiveClearances(settings.solve);
    SettingsTabView view;
    view.tabCaption = T(language, "设置", "Settings");
    view.heading = T(language, "配模规则", "Layout Rules");
    view.applyText = T(language, "应用设置", "Apply Settings");
    view.labelWidth = english ? 210 : 176;
    view.applyWidth = english ? 112 : 88;
    view.minCaption = T(language, "最小允许净空", "Minimum allowed clearance") + unitSuffix;
    view.targetCaption = T(language, "目标净空", "Target clearance") + unitSuffix;
    view.unitCaption = T(language, "显示/输入单位", "Display/input unit");
    view.minBox = ClearanceBox(pair.minimum, unit);
    view.targetBox = ClearanceBox(pair.target, unit);
    view.useInches = settings.qUseInches;
    view.status = SettingsCurrentText(pair, unit, language);
    return view;
}

QString SettingsCurrentText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return PairText(T(language, "当前值：", "Current value: "), pair, unit, language);
}

QString SettingsAppliedText(const EffectiveClearance& pair, LengthUnit unit, UiLanguage language)
{
    return PairText(T(language, "已应用并保存：", "Applied and saved: "), pair, unit, language);
}

QString SettingsInvalidText(UiLanguage language)
{
    return T(language, "请输入有效的净空数值。", "Enter valid clearance values.");
}
