/*
 * Holds the Chinese and English wording of the file commands in one compile-time table and hands
 * it out as a read-only span. Callers pick a row by its FileText value and a language. Markers
 * such as %1 stay in the text until the caller fills them in, so both languages of a row must
 * carry the same markers.
 */
#include "ui/core/FileTexts.h"

namespace {

using F = FileText;

// Chinese comes first in a row, English second. In WorkbookFilter the part after the bar is the
// file pattern, so only the label before it may be translated.
constexpr UiTextRow<FileText> kRows[] = {
    {F::SelectLayoutPage, {u"请先选中一个方案页。", u"Please select a layout page first."}},
    {F::SelectLayoutTab, {u"请先选中一个方案页。", u"Please select a layout tab first."}},
    {F::SaveLayoutTitle, {u"保存配模方案", u"Save Layout"}},
    {F::OpenLayoutTitle, {u"打开配模方案", u"Open Layout"}},
    {F::LayoutNamePrompt, {u"方案名称", u"Layout Name"}},
    {F::EmptyLayoutName, {u"方案名称不能为空。", u"Layout name cannot be empty."}},
    {F::WorkbookFilter, {u"Excel 工作簿 (*.xlsx)|*.xlsx", u"Excel Workbook (*.xlsx)|*.xlsx"}},
    {F::SavedPrefix, {u"已保存：", u"Saved: "}},
    {F::SavedWithWarnings, {u"已保存，但有以下警告：", u"Saved, with these warnings:"}},
    {F::DefaultFileBaseName, {u"配模方案", u"layout"}},
    {F::OlderLayoutFile,
     {u"这是旧版方案文件，设备几何或规则设置已使用当前全局数据补全。",
      u"This is an older layout file. Arm geometry or rule settings were completed from current global "
      u"data."}},
    {F::SavedArmMissing,
     {u"保存文件中的模盘型号在当前数据表中未找到。",
      u"The saved arm model was not found in the current masterdata."}},
    {F::SaveChangesQuestion,
     {u"方案“%1”有尚未保存的更改。\n\n关闭前保存吗？",
      u"The layout \"%1\" has changes that are not saved.\n\nSave them before closing?"}},
    {F::SaveAnswer, {u"保存", u"Save"}},
    {F::DiscardAnswer, {u"不保存", u"Discard"}},
    {F::CancelAnswer, {u"取消", u"Cancel"}},
    {F::OpenedPrefix, {u"已打开：", u"Opened: "}},
    {F::SaveMasterQuestion,
     {u"将本页修改过的以下模具数值写入主数据表（主数据值 -> 本页值）：\r\n\r\n%1\r\n\r\n继续？",
      u"Write these mold values edited on this page to the masterdata workbook (masterdata -> page):"
      u"\r\n\r\n%1\r\n\r\nContinue?"}},
    {F::SaveMasterMore, {u"……另有 %1 项", u"... and %1 more"}},
    {F::SaveMasterDone, {u"已将 %1 项数值写入 %2", u"Save Master wrote %1 value(s) to %2"}},
    {F::WhatIfChangeLine, {u"%1：%2 %3 -> %4", u"%1: %2 %3 -> %4"}},
    {F::WhatIfLength, {u"长", u"length"}},
    {F::WhatIfWidth, {u"宽", u"width"}},
    {F::WhatIfHeight, {u"高", u"height"}},
    {F::WhatIfWeight, {u"重量", u"weight"}},
    {F::MasterdataNoLayout,
     {u"%1 是主数据工作簿，不是配模方案工作簿；其模具和模盘/臂数据在“模具数据”和“模盘/臂数据”页中编辑。",
      u"%1 is the masterdata workbook, not a layout workbook; its molds and arms are edited on the Mold "
      u"Data and Spider/Arm Data tabs."}},
};
// The check is given the enum's last value; a text added after MasterdataNoLayout must take its
// place here.
static_assert(IsUiTextTable(kRows, F::MasterdataNoLayout));

}  // namespace

template <>
std::span<const UiTextRow<FileText>> UiTextTable<FileText>()
{
    // The span points into the static array, so it stays valid as long as the program runs.
    return kRows;
}
