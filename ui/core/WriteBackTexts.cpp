/*
 * Holds the Chinese and English wording for writing to the masterdata workbook as one compile-time
 * table keyed by WriteBackText. The UiTextTable specialization hands that table to the shared
 * UiText lookup, and WithAddedColumns uses the lookup to extend a save question with the columns a
 * save would add.
 */
#include "ui/core/WriteBackTexts.h"

namespace {

using W = WriteBackText;

// Each row pairs a key with its Chinese text, then its English one. A placeholder such as %1 has
// to appear in both, because callers fill it without regard to the language.
constexpr UiTextRow<WriteBackText> kRows[] = {
    {W::OthersWritten,
     {u"其余数值已写入主数据表。", u"The other values were written into the masterdata workbook."}},
    {W::ReadAgain,
     {u"主数据表在读入后已被修改，程序已重新读入，现在显示的是工作簿中的数值。",
      u"The masterdata workbook had changed since it was read: it was read again, and the program now holds "
      u"what the workbook holds."}},
    {W::FileValuesHeading,
     {u"以下数值保存在文件“%1”中，与当前主数据不同：主数据可能在该文件保存后已修改。它们不是本页的修改"
      u"（主数据值 -> 文件中的值）：",
      u"These values are kept in the file \"%1\" and differ from the masterdata as it is now: the masterdata "
      u"may have changed since the file was saved. They were not edited on this page (masterdata -> file):"}},
    {W::OwnEditsHeading,
     {u"本页修改过的模具数值（主数据值 -> 本页值）：",
      u"Mold values edited on this page (masterdata -> page):"}},
    {W::NoOwnEdits, {u"本页没有修改过模具数值。", u"No mold value was edited on this page."}},
    {W::FileValuesChoice,
     {u"只写入本页的修改，还是连同文件中的数值一起写入主数据表？",
      u"Write only the page's own edits to the masterdata workbook, or the file's values as well?"}},
    {W::FileValuesOnlyChoice,
     {u"把文件中的数值写入主数据表，还是不写入？",
      u"Write the file's values to the masterdata workbook, or nothing?"}},
    {W::OwnEditsOnlyAnswer, {u"只写入本页修改", u"Page edits only"}},
    {W::WithFileValuesAnswer, {u"连同文件中的数值", u"With the file's values"}},
    {W::WriteNothingAnswer, {u"不写入", u"Write nothing"}},
    {W::WriteFileValuesAnswer, {u"写入文件中的数值", u"Write the file's values"}},
    {W::CancelAnswer, {u"取消", u"Cancel"}},
    {W::AddsColumns,
     {u"工作簿中没有存放其中一些数值的列，保存时将新增列：%1。",
      u"The workbook has no column for some of these values; saving adds the column %1."}},
};
// The table is checked at compile time against the enum's last value, so a key added after
// AddsColumns has to be named here instead.
static_assert(IsUiTextTable(kRows, W::AddsColumns));

}  // namespace

template <>
std::span<const UiTextRow<WriteBackText>> UiTextTable<WriteBackText>()
{
    return kRows;
}

// Returns the lines unchanged when no column is added.
QString WithAddedColumns(const QString& lines, const std::vector<MasterdataCellChange>& added,
                         UiLanguage language)
{
    if (added.empty())
        return lines;
    QStringList named;
    // Builds <sheet>!<cell> "<header>" from each change; the header text is the cell's value after
    // the save.
    for (const MasterdataCellChange& header : added)
        named << header.sheet + u'!' + header.cell + QStringLiteral(" \"") + header.after + u'"';
    // Chinese lists take the enumeration comma, without a space.
    const QString separator = language == UiLanguage::Chinese ? QStringLiteral("、") : QStringLiteral(", ");
    // The two line breaks leave an empty line between the values and the added paragraph.
    return lines + QStringLiteral("\r\n\r\n")
           + UiText(WriteBackText::AddsColumns, language).arg(named.join(separator));
}
