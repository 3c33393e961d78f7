#pragma once
// Texts of the layout pages that the core writes, both languages side by side.

#include <QString>

#include <cstdint>

// A window text in Chinese and English; the run's language flag picks one (1
// Chinese).
struct UiTextPair {
  const char16_t *chinese;
  const char16_t *english;
};

QString PickText(std::uint8_t language, const UiTextPair &text);

namespace page_texts {

inline constexpr UiTextPair kDefaultLayoutName{u"方案 %1", u"Layout %1"};
inline constexpr UiTextPair kSelectArmModel{u"请选择模盘型号。",
                                            u"Please select a arm model."};
inline constexpr UiTextPair kRelaxedStillMeetsTarget{
    u"放宽净空搜索找到一个仍满足目标净空的更好方案。",
    u"Relaxed clearance search found a better layout that still satisfies "
    u"target clearance."};
inline constexpr UiTextPair kMasterdataChanged{
    u"全局主数据已经更改。\r\n\r\n点击 Yes 同步并重新求解，点击 No "
    u"保持当前副本。",
    u"Global masterdata changed after this layout was created.\r\n\r\nClick "
    u"Yes to sync and recalculate, or No "
    u"to keep the current copy."};
inline constexpr UiTextPair kSettingsChanged{
    u"全局设置已经更改。\r\n\r\n点击 Yes 同步并重新求解，点击 No "
    u"保持当前副本。",
    u"Global settings changed after this layout was created.\r\n\r\nClick Yes "
    u"to sync and recalculate, or No to "
    u"keep the current copy."};
inline constexpr UiTextPair kBothChanged{
    u"全局主数据或设置已经更改。\r\n\r\n点击 Yes "
    u"将当前方案与全局数据同步并重新求解。\r\n点击 No "
    u"保持当前方案的数据副本。",
    u"Global masterdata or settings changed after this layout was "
    u"created.\r\n\r\nClick Yes to sync this layout "
    u"from global data and recalculate.\r\nClick No to keep the current layout "
    u"copy."};

} // namespace page_texts
