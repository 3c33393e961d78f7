// LibreOffice judges a written layout workbook: its flat export shows the hidden Data sheet,
// the summary's merges and print range; and a workbook LibreOffice saved again still opens
// as the same layout.

#include "LayoutTestSupport.h"

#include "workbooks/LayoutSummarySheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

using hvtest::SofficeAvailable;

// Converts one file with a private profile; the converted path, or empty when none appeared.
QString SofficeConvert(const QString& format, const QString& file, const QString& outDir)
{
    // One file goes in, so the first output is the only one of interest. An empty path lets the
    // calling test stop at its own assertion.
    const QStringList outputs = hvtest::SofficeConvert(format, {file}, outDir);
    return outputs.isEmpty() ? QString() : outputs.first();
}

QString WriteWholeLayout(const QString& path, const MasterData& md, const SavedLayout& layout)
{
    // The summary goes in as the first sheet and Data as the second. A failed save comes back as
    // an empty path, so callers have a single thing to check.
    WorkbookPtr wb(NewXlsxWorkbook());
    WriteLayoutSummarySheet(*wb->AddSheet(QStringLiteral("Layout Summary")), md, layout,
                            LengthUnit::Millimetre);
    WriteLayoutDataSheet(*wb->AddSheet(QStringLiteral("Data")), md, layout);
    return wb->Save(path) ? path : QString();
}

}  // namespace

TEST(LayoutLibreOffice, FlatExportShowsHiddenDataMergesAndPrintRange)
{
    // GTEST_SKIP leaves the test body, so a machine without LibreOffice reports a skipped test and
    // not a failed one.
    if (!SofficeAvailable())
        GTEST_SKIP() << "no LibreOffice";
    QTemporaryDir dir;
    const MasterData md = Master();
    SavedLayout layout = TwoSpiderLayout(md);
    // The summary shows counts and weights from layout.result, so they are brought in line with
    // the placements before writing.
    RecomputeLayoutSummary(md, layout);
    const QString file = WriteWholeLayout(dir.filePath(QStringLiteral("plan.xlsx")), md, layout);
    ASSERT_FALSE(file.isEmpty());
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString fods = SofficeConvert(QStringLiteral("fods"), file, out);
    ASSERT_FALSE(fods.isEmpty());
    QFile f(fods);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());

    // The Data table uses a table style that is not displayed.
    const QRegularExpressionMatch data =
        QRegularExpression(QStringLiteral("<table:table table:name=\"Data\" table:style-name=\"([^\"]+)\""))
            .match(xml);
    ASSERT_TRUE(data.hasMatch());
    // The table element only names its style; the display flag stands in the style's own
    // definition. The name captured above is therefore built into a second pattern, and [^>]*
    // keeps each part of the match within one tag.
    const QRegularExpression hiddenStyle(
        QStringLiteral("<style:style style:name=\"") + data.captured(1)
        + QStringLiteral(
            "\" style:family=\"table\"[^>]*>\\s*<style:table-properties[^>]*table:display=\"false\""));
    EXPECT_TRUE(hiddenStyle.match(xml).hasMatch());
    EXPECT_TRUE(xml.contains(QStringLiteral("Brasswickloft Halvorsett Layout Data")));

    // The summary prints A1:I16 and spans its conclusion over six columns.
    EXPECT_TRUE(
        xml.contains(QStringLiteral(
            "table:print-ranges=\"&apos;Layout Summary&apos;.A1:&apos;Layout Summary&apos;.I16\""))
        || xml.contains(QStringLiteral("table:print-ranges=\"'Layout Summary'.A1:'Layout Summary'.I16\"")))
        << xml.mid(xml.indexOf(QStringLiteral("print-ranges")) - 20, 160).toStdString();
    // The conclusion, two notes and the description each span B to G, which makes four.
    EXPECT_GE(xml.count(QStringLiteral("table:number-columns-spanned=\"6\"")), 4);
}

TEST(LayoutLibreOffice, AWorkbookSavedAgainByLibreOfficeOpensAsTheSameLayout)
{
    if (!SofficeAvailable())
        GTEST_SKIP() << "no LibreOffice";
    QTemporaryDir dir;
    const MasterData md = Master();
    SavedLayout layout = OffsetArmLayout(md);
    const QString file = WriteWholeLayout(dir.filePath(QStringLiteral("offset.xlsx")), md, layout);
    ASSERT_FALSE(file.isEmpty());
    // A folder of its own keeps the converted xlsx from landing on the file it was made from.
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // The part after the colon names the export filter, as the soffice convert option expects.
    const QString again = SofficeConvert(QStringLiteral("xlsx:Calc MS Excel 2007 XML"), file, out);
    ASSERT_FALSE(again.isEmpty());

    // Both files go through the same reader, so the comparison shows only what LibreOffice
    // changed, not what writing and opening do to the layout in memory.
    SavedLayout first;
    SavedLayout second;
    QString error;
    ASSERT_TRUE(OpenLayoutWorkbook(file, md, first, error)) << error.toStdString();
    ASSERT_TRUE(OpenLayoutWorkbook(again, md, second, error)) << error.toStdString();
    // The two were opened from different paths, so this field is evened out before the whole
    // records are compared.
    second.fileName = first.fileName;
    // The single fields come before the whole record because a failure there tells which part
    // differs.
    EXPECT_EQ(second.layoutName, first.layoutName);
    EXPECT_EQ(second.molds, first.molds);
    EXPECT_EQ(second.arms, first.arms);
    EXPECT_EQ(second.result.upperPlacements, first.result.upperPlacements);
    EXPECT_TRUE(second.options == first.options);
    EXPECT_TRUE(second == first);
}
