/*
 * Holds the settings tab's wording, Chinese before English in each row, and hands it out through
 * UiTextTable.
 */
#include "ui/core/SettingsTexts.h"

namespace {

using S = SettingsText;

// The leads carry their own closing space or colon, since the value is appended directly.
constexpr UiTextRow<SettingsText> kRows[] = {
    {S::TabCaption, {u"设置", u"Settings"}},
    {S::Heading, {u"配模规则", u"Layout Rules"}},
    {S::Apply, {u"应用设置", u"Apply Settings"}},
    {S::MinimumCaption, {u"最小允许净空", u"Minimum allowed clearance"}},
    {S::TargetCaption, {u"目标净空", u"Target clearance"}},
    {S::UnitCaption, {u"显示/输入单位", u"Display/input unit"}},
    {S::MinimumLead, {u"最小 ", u"min "}},
    {S::TargetLead, {u"目标 ", u"target "}},
    {S::CurrentLead, {u"当前值：", u"Current value: "}},
    {S::AppliedLead, {u"已应用并保存：", u"Applied and saved: "}},
    {S::Invalid, {u"请输入有效的净空数值。", u"Enter valid clearance values."}},
    {S::UnitNotApplied, {u"所选单位未应用：", u"The chosen unit was not applied: "}},
};
// Names the last enumerator, so a text added after it must be named here instead.
static_assert(IsUiTextTable(kRows, S::UnitNotApplied));

}  // namespace

template <>
std::span<const UiTextRow<SettingsText>> UiTextTable<SettingsText>()
{
    return kRows;
}
