/*
 * Holds the texts on typed but uncommitted values and on Reload, Chinese first and English second
 * in each row.
 */
#include "ui/core/TypingTexts.h"

namespace {

using T = TypingText;

// Both languages of a row must use the same %n markers, since one set of arguments fills either.
constexpr UiTextRow<TypingText> kRows[] = {
    {T::PageBox, {u"%1，%2：%3", u"%1, %2: %3"}},
    {T::MasterdataBox, {u"%1，%2：%3", u"%1, %2: %3"}},
    {T::SettingsBox, {u"%1：%2", u"%1: %2"}},
    {T::MoldDataTab, {u"模具数据", u"Mold Data"}},
    {T::ArmDataTab, {u"模盘/臂数据", u"Spider/Arm Data"}},
    {T::Quantity, {u"数量", u"quantity"}},
    {T::NotTakenHeading,
     {u"以下输入的数值未被接受，因此没有关闭任何内容：",
      u"These typed values were not taken, so nothing was closed:"}},
    {T::NotTakenLine, {u"%1：“%2”未被接受", u"%1: \"%2\" was not taken"}},
    {T::ReloadQuestion,
     {u"重新读入会丢弃方案“%1”中以下修改过的数值（本页值 -> 主数据值）：\r\n\r\n%2\r\n\r\n继续？",
      u"Reload discards these values edited on the page \"%1\" (page -> "
      u"masterdata):\r\n\r\n%2\r\n\r\nContinue?"}},
};
// ReloadQuestion is the last enumerator; one added after it must be named here.
static_assert(IsUiTextTable(kRows, T::ReloadQuestion));

}  // namespace

template <>
std::span<const UiTextRow<TypingText>> UiTextTable<TypingText>()
{
    return kRows;
}
