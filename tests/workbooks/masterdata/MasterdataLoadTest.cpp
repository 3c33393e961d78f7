/*
 * Builds small workbooks in temporary folders and checks the way from a starting folder to a
 * filled MasterData. FindMasterdataWorkbook picks a file, ImportMasterdataWorkbook turns it into
 * molds, arms and messages, and LoadMasterdata imports a configured path or, given an empty one,
 * searches first. An import may write assigned colours back into the file it read, so tests that
 * check for a rewrite take the file's bytes before importing, and the bundled sample is copied
 * where a rewrite is being tested. Expected messages are compared as whole lists, so their order
 * counts as much as their text.
 */
#include "tests/workbooks/masterdata/MasterdataTestSupport.h"

#include "workbooks/MasterdataLoad.h"
#include "workbooks/MoldColours.h"

#include <QFileInfo>

#include <algorithm>
#include <iostream>
#include <set>

namespace {

using mdt::Cell;
using mdt::Row;

// Reads up to the terminating null, so the argument has to be a null-terminated literal.
QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Reported when the import gets an empty path, which is also what a search without a result
// returns. kLoadFailed is different: a path was given but could not be read, and a second message
// with the detail follows it.
const QString kNotFound = QStringLiteral("从当前目录向上查找，未找到数据表。");
const QString kLoadFailed = QStringLiteral("数据表加载失败。");
// The Products() sheet has no Seq and no MoldCount column: each is named before its rows.
const QString kNoSeq =
    QStringLiteral("工作表 Products 没有“序号 / Seq”列，各模具按所在行取序号（第一个数据行为 1）。");
const QString kNoMoldCount =
    QStringLiteral("工作表 Products 没有“模具总数 / 模具数 / MoldCount”列，各模具数量按 0 读取。");

// The default content gives a file that has a workbook's name but cannot be opened as one. Pass
// other content, even an empty string, where a test needs it.
bool Touch(const QString& path, const QByteArray& content = QByteArray("not a zip"))
{
    // The file is closed, and so written out, when this object leaves scope, so callers can use it
    // as soon as the function returns.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return true;
}

// The header is row 1 and Tank row 2, so a row that a test appends becomes row 3, the number its
// warnings carry. The import keeps Tank's colour #ADB4BE, so this sheet alone causes no write-back
// and no message about one.
mdt::SheetSpec Products(const QString& name = QStringLiteral("Products"))
{
    mdt::SheetSpec sheet{name, {}};
    sheet.rows.push_back(Row({u"Name", u"SizeCm", u"Colour", u"FootprintShape", u"WeightKg"}));
    sheet.rows.push_back(Row({u"Tank", u"Ø100*50", u"#ADB4BE", u"Round", 60}));
    return sheet;
}

// The marker lands in cell A1 of a sheet named Data. Whether it makes the workbook a layout
// workbook depends on the text, which the search test varies.
mdt::SheetSpec LayoutData(const char16_t* marker)
{
    mdt::SheetSpec sheet{QStringLiteral("Data"), {}};
    sheet.rows.push_back(Row({marker}));
    return sheet;
}

// Compares two imports of the same masterdata from different files.
void ExpectSameMasterData(MasterData a, MasterData b)
{
    // The arguments are copies, so the paths, which differ by design, can be blanked without
    // touching the caller's data. Messages are still compared, so a caller whose first import
    // wrote colours has to remove those notes beforehand.
    a.workbookPath.clear();
    b.workbookPath.clear();
    // A fatal check, because the loop indexes both lists by the length of the first. It leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(a.molds.size(), b.molds.size());
    for (std::size_t i = 0; i < a.molds.size(); ++i)
        EXPECT_EQ(a.molds[i], b.molds[i]) << "mold " << i;
    ASSERT_EQ(a.arms.size(), b.arms.size());
    for (std::size_t i = 0; i < a.arms.size(); ++i)
        EXPECT_EQ(a.arms[i], b.arms[i]) << "arm " << i;
    EXPECT_EQ(a.messages, b.messages);
}

// Each step adds a file that sorts ahead of the previous winner, so the steps depend on their
// order and on the files left by earlier ones.
TEST(FindMasterdataWorkbook, OrderLockFilesCaseAndLayoutWorkbooks)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // By code unit 0.XLSX would come before b.xlsx, so b.xlsx winning shows that the extension is
    // matched by case. The folder 0.xlsx made next can stand beside it only on a file system that
    // tells case apart.
    ASSERT_TRUE(mdt::WriteBooks({
        {d + QStringLiteral("/b.xlsx"), {Products()}},
        {d + QStringLiteral("/a.xlsx"), {Products(), LayoutData(u"Brasswickloft Halvorsett Layout Data")}},
        {d + QStringLiteral("/~$0.xlsx"), {Products()}},
        {d + QStringLiteral("/0.XLSX"), {Products()}},
    }));
    ASSERT_TRUE(QDir(d).mkdir(QStringLiteral("0.xlsx")));  // a folder is no candidate
    // Would also sort ahead of b.xlsx; it is passed over because the name has to end in .xlsx.
    ASSERT_TRUE(Touch(d + QStringLiteral("/0.xlsx.bak")));
    // The layout workbook a.xlsx is passed over.
    EXPECT_EQ(FindMasterdataWorkbook(d), d + QStringLiteral("/b.xlsx"));
    EXPECT_TRUE(IsLayoutWorkbookFile(d + QStringLiteral("/a.xlsx")));
    EXPECT_FALSE(IsLayoutWorkbookFile(d + QStringLiteral("/b.xlsx")));

    // The older marker marks a layout workbook too; a Data sheet with other text does not.
    ASSERT_TRUE(mdt::WriteBooks({
        {d + QStringLiteral("/Z.xlsx"), {Products(), LayoutData(u"Velmar Tarnwicket Layout Data")}},
        {d + QStringLiteral("/a.xlsx"), {Products(), LayoutData(u"Layout Data")}},
    }));
    // Z (0x5A) sorts before a (0x61), so Z.xlsx would win if its marker were not recognised. The
    // new a.xlsx replaces the layout workbook of the same name, and the bare words "Layout Data"
    // leave it a candidate.
    EXPECT_EQ(FindMasterdataWorkbook(d), d + QStringLiteral("/a.xlsx"));

    // Code-unit order: digits before capitals before small letters.
    ASSERT_TRUE(mdt::WriteBook(d + QStringLiteral("/Masterdata.xlsx"), {Products()}));
    // M (0x4D) comes before a (0x61), so the capital wins although a comes first in the alphabet.
    EXPECT_EQ(FindMasterdataWorkbook(d), d + QStringLiteral("/Masterdata.xlsx"));
    // A text file named .xlsx cannot be opened, so it stays a candidate.
    ASSERT_TRUE(Touch(d + QStringLiteral("/2024.xlsx")));
    EXPECT_EQ(FindMasterdataWorkbook(d), d + QStringLiteral("/2024.xlsx"));
    // A link to a workbook counts as the file it points to; a dangling link does not count.
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/b.xlsx"), d + QStringLiteral("/1.xlsx")));
    // gone.xlsx is never created. The name 0a.xlsx sorts ahead of 1.xlsx, so this link would be
    // the answer if dangling links counted.
    ASSERT_TRUE(QFile::link(d + QStringLiteral("/gone.xlsx"), d + QStringLiteral("/0a.xlsx")));
    EXPECT_EQ(FindMasterdataWorkbook(d), d + QStringLiteral("/1.xlsx"));
    // A file as the starting point means its folder; a trailing slash changes nothing.
    EXPECT_EQ(FindMasterdataWorkbook(d + QStringLiteral("/b.xlsx")), d + QStringLiteral("/1.xlsx"));
    EXPECT_EQ(FindMasterdataWorkbook(d + u'/'), d + QStringLiteral("/1.xlsx"));
}

TEST(FindMasterdataWorkbook, SearchesUpwardsAndFromTheWorkingDirectory)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    ASSERT_TRUE(QDir(d).mkpath(QStringLiteral("plant/line/cell")));
    // Starting in cell, the search has to climb two levels: cell holds just a layout workbook, and
    // line will hold just a file whose extension is in capitals.
    ASSERT_TRUE(mdt::WriteBooks({
        {d + QStringLiteral("/plant/masterdata.xlsx"), {Products()}},
        {d + QStringLiteral("/plant/line/cell/layout.xlsx"),
         {Products(), LayoutData(u"Brasswickloft Halvorsett Layout Data")}},
    }));
    ASSERT_TRUE(Touch(d + QStringLiteral("/plant/line/notes.XLSX")));
    const QString expected = d + QStringLiteral("/plant/masterdata.xlsx");
    EXPECT_EQ(FindMasterdataWorkbook(d + QStringLiteral("/plant/line/cell")), expected);
    EXPECT_EQ(FindMasterdataWorkbook(d + QStringLiteral("/plant/line/cell/layout.xlsx")), expected);

    // The working directory belongs to the whole process. Both results are taken before it is
    // restored and checked only afterwards, so a failing fatal check cannot leave later tests
    // running in a folder that is about to be deleted.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(d + QStringLiteral("/plant/line")));
    const QString fromWorkingDirectory = FindMasterdataWorkbook(QString());
    const MasterData loaded = LoadMasterdata(QString());
    QDir::setCurrent(saved);
    // The system may report the working directory with symbolic links resolved, so the same file
    // can be spelled differently from the path built on d. Canonical paths make the two
    // comparable.
    EXPECT_EQ(QFileInfo(fromWorkingDirectory).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    EXPECT_EQ(loaded.molds.size(), 1u);
    // Products() alone has neither a Seq nor a MoldCount column nor a second sheet, which gives
    // these three messages. A colour write-back would add a fourth.
    EXPECT_EQ(loaded.messages,
              (std::vector<QString>{kNoSeq, kNoMoldCount, QStringLiteral("数据表缺少第 2 个工作表。")}));

    // Above the temporary folder the search may find other workbooks; without any it ends empty.
    const QString result = FindMasterdataWorkbook(d + QStringLiteral("/plant/line/cell/missing"));
    EXPECT_EQ(result, expected);  // a missing folder lists nothing and the search goes on upwards
    // /dev/shm usually has no workbooks above it, unlike the shared temporary folder.
    auto empty = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/hv-masterdata-XXXXXX"));
    // Where /dev/shm is missing or cannot be written to, the folder is not created and the usual
    // temporary folder takes its place.
    if (!empty->isValid())
        empty = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(empty->isValid());
    ASSERT_TRUE(QDir(empty->path()).mkpath(QStringLiteral("x/y")));
    bool ancestorsHoldWorkbooks = false;
    // Climbs from the new folder to the root, where cdUp returns false. The listing takes in more
    // than the search does: lock files, layout workbooks and, as QDir filters ignore case by
    // default, names in .XLSX. A needless hit merely skips the check for an empty result.
    for (QDir up(empty->path());;) {
        if (!up.entryList({QStringLiteral("*.xlsx")}, QDir::Files | QDir::Hidden).isEmpty())
            ancestorsHoldWorkbooks = true;
        if (!up.cdUp())
            break;
    }
    const QString none = FindMasterdataWorkbook(empty->path() + QStringLiteral("/x/y"));
    // Holds in both cases: the new folders contain no workbook, so a result must come from above
    // them, and an empty string does not start with the path.
    EXPECT_FALSE(none.startsWith(empty->path()));
    if (ancestorsHoldWorkbooks) {
        std::cout << "[ note ] workbooks above " << empty->path().toStdString() << ": root end not checked\n";
    } else {
        EXPECT_TRUE(none.isEmpty());
        // The empty search result goes straight into the import, which turns it into the not-found
        // message, so a caller needs no check between the two calls.
        const MasterData md = ImportMasterdataWorkbook(none);
        EXPECT_EQ(md.messages, std::vector<QString>{kNotFound});
    }
}

TEST(ImportMasterdataWorkbook, MessagesOfPathsThatCannotBeRead)
{
    QTemporaryDir dir;
    const MasterData noPath = ImportMasterdataWorkbook(QString());
    EXPECT_EQ(noPath.messages, std::vector<QString>{kNotFound});
    EXPECT_TRUE(noPath.workbookPath.isEmpty());

    const QString missing = dir.path() + QStringLiteral("/缺少/masterdata.xlsx");
    // A configured path is imported even when the file does not exist.
    const MasterData configured = LoadMasterdata(missing, dir.path());
    // The path is kept even though reading failed, so the result still says which file was meant.
    EXPECT_EQ(configured.workbookPath, missing);
    EXPECT_TRUE(configured.molds.empty() && configured.arms.empty());
    ASSERT_EQ(configured.messages.size(), 2u);
    EXPECT_EQ(configured.messages[0], kLoadFailed);
    EXPECT_TRUE(configured.messages[1].startsWith(QStringLiteral("XLSX：")));
    EXPECT_TRUE(configured.messages[1].endsWith(missing)) << configured.messages[1].toStdString();

    const QString text = dir.path() + QStringLiteral("/notes.xlsx");
    ASSERT_TRUE(Touch(text, "plain text\n"));
    const MasterData notZip = ImportMasterdataWorkbook(text);
    ASSERT_EQ(notZip.messages.size(), 2u);
    EXPECT_EQ(notZip.messages[0], kLoadFailed);
    // The prefix "XLSX：" is five UTF-16 units long, so a longer message has some detail after it.
    EXPECT_GT(notZip.messages[1].size(), 5);
    EXPECT_EQ(mdt::FileBytes(text), QByteArray("plain text\n"));
}

// one.xlsx in the folder: a product sheet whose second mold has too few sizes, no equipment sheet,
// and a lock file beside it that stops the colour write-back, whose message comes last.
bool WriteBookWithThreeMessages(const QTemporaryDir& dir)
{
    mdt::SheetSpec products = Products();
    // Ø100 gives one number where at least two are needed. The red is not kept but replaced by
    // #ADBDB5, and that replacement is what makes the import try to write to the file and meet the
    // lock.
    products.rows.push_back(Row({u"Short", u"Ø100", u"#FF0000", u"Round", 20}));
    return mdt::WriteBook(dir.path() + QStringLiteral("/one.xlsx"), {products})
           && Touch(dir.path() + QStringLiteral("/.~lock.one.xlsx#"), "");
}

TEST(ImportMasterdataWorkbook, MessageOrderAndMissingSheets)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/one.xlsx");
    ASSERT_TRUE(WriteBookWithThreeMessages(dir));
    const QByteArray bytes = mdt::FileBytes(path);
    const MasterData md = ImportMasterdataWorkbook(path);
    EXPECT_EQ(md.workbookPath, path);
    ASSERT_EQ(md.molds.size(), 2u);
    // The mold carries its assigned colour in memory although the file could not be updated.
    EXPECT_EQ(md.molds[1].colorRgb, 0xADBDB5);
    EXPECT_TRUE(md.arms.empty());
    // The messages follow the course of the import: missing columns, then warnings about rows,
    // then the missing second sheet, and the colour write-back last.
    EXPECT_EQ(
        md.messages,
        (std::vector<QString>{
            kNoSeq, kNoMoldCount,
            mdt::CellWarning(QStringLiteral("Products"), 3, QStringLiteral("Short"), QStringLiteral("SizeCm"),
                             Q(u"“Ø100”读不出至少两个可用尺寸，尺寸按 0 读取。该模具无法用于排布。")),
            QStringLiteral("数据表缺少第 2 个工作表。"),
            QStringLiteral("模具颜色已自动分配，但写回主数据表失败。 XLSX: file is open in another program: ")
                + path}));
    EXPECT_EQ(mdt::FileBytes(path), bytes);

    // Without the lock file the colours are written, the cell named, and the next import has
    // nothing to say beyond its columns and rows.
    QFile::remove(dir.path() + QStringLiteral("/.~lock.one.xlsx#"));
    MasterData written = ImportMasterdataWorkbook(path);
    ASSERT_FALSE(written.messages.empty());
    // The note on a written cell appears twice, in cellsWritten and as the last message. C3 is the
    // Colour column in the row of Short.
    EXPECT_EQ(written.cellsWritten, std::vector<QString>{written.messages.back()});
    EXPECT_TRUE(written.messages.back().contains(QStringLiteral("Products!C3：#FF0000 -> #ADBDB5")))
        << written.messages.back().toStdString();
    // Taking off the write note leaves the four messages that do not concern the write-back. On
    // the other side the failure message is dropped, so four are compared with four.
    written.messages.pop_back();
    written.cellsWritten.clear();
    EXPECT_EQ(written.messages, std::vector<QString>(md.messages.begin(), md.messages.end() - 1));
    // Reads the colours just written. Another write would add a note to the messages and make the
    // comparison fail.
    const MasterData again = ImportMasterdataWorkbook(path);
    ExpectSameMasterData(written, again);
}

// The language is an optional argument; tests that leave it out expect Chinese texts.
TEST(ImportMasterdataWorkbook, MessagesFollowTheLanguage)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/one.xlsx");
    ASSERT_TRUE(WriteBookWithThreeMessages(dir));
    // The detail from the workbook layer is the same in both languages; only the sentence before
    // it is translated.
    const QString xlsx = QStringLiteral(" XLSX: file is open in another program: ") + path;
    const struct {
        UiLanguage language;
        std::vector<QString> messages;
    } cases[] = {
        {UiLanguage::Chinese,
         {kNoSeq, kNoMoldCount,
          mdt::CellWarning(QStringLiteral("Products"), 3, QStringLiteral("Short"), QStringLiteral("SizeCm"),
                           Q(u"“Ø100”读不出至少两个可用尺寸，尺寸按 0 读取。该模具无法用于排布。")),
          QStringLiteral("数据表缺少第 2 个工作表。"),
          QStringLiteral("模具颜色已自动分配，但写回主数据表失败。") + xlsx}},
        {UiLanguage::English,
         {QStringLiteral(
              "Sheet Products has no column \"序号 / Seq\"; every mold takes its row's place as its "
              "Seq (the first data row 1)."),
          QStringLiteral("Sheet Products has no column \"模具总数 / 模具数 / MoldCount\"; every mold's count "
                         "reads as 0."),
          QStringLiteral("Sheet Products, row 3 (Short), column SizeCm: \"Ø100\" does not give two usable "
                         "sizes; the sizes read as 0. The mold cannot be planned with."),
          QStringLiteral("The masterdata workbook has no second sheet."),
          QStringLiteral(
              "Mold colours were assigned, but writing them back into the masterdata workbook failed.")
              + xlsx}},
    };
    // The lock file stays in place for both rounds. Without it the first import would write the
    // new colour, and the second would have no write-back to report.
    for (const auto& c : cases) {
        EXPECT_EQ(ImportMasterdataWorkbook(path, c.language).messages, c.messages);
        EXPECT_EQ(
            ImportMasterdataWorkbook(QString(), c.language).messages.front(),
            c.language == UiLanguage::Chinese
                ? QStringLiteral("从当前目录向上查找，未找到数据表。")
                : QStringLiteral("No masterdata workbook was found in the current folder or above it."));
    }
}

// The import writes its colours through the workbook it has just read: the file comes out
// exactly as a write-back that reads the workbook afresh writes it.
TEST(ImportMasterdataWorkbook, ColoursWrittenThroughTheReadWorkbookAsAfresh)
{
    QTemporaryDir dir;
    const QString imported = dir.path() + QStringLiteral("/imported.xlsx");
    const QString afresh = dir.path() + QStringLiteral("/afresh.xlsx");
    // Beside Tank, which has a colour the import keeps, the added rows bring an empty colour, a
    // repeat of Tank's colour and a word instead of a hex value.
    mdt::SheetSpec products = Products();
    products.rows.push_back(Row({u"Bin", u"Ø80*40", u""}));
    products.rows.push_back(Row({u"Box", u"10*20*30", u"#ADB4BE"}));
    products.rows.push_back(Row({u"Lid", u"Ø80*5", u"red"}));
    ASSERT_TRUE(mdt::WriteBook(imported, {products}));
    // The copy has to be made before the import, which changes the original.
    ASSERT_TRUE(QFile::copy(imported, afresh));
    const QByteArray before = mdt::FileBytes(imported);

    const MasterData md = ImportMasterdataWorkbook(imported);
    MasterData fresh = mdt::ImportProducts(afresh);
    // The path tells AssignMoldColours which file to write, so it is set before that call.
    fresh.workbookPath = afresh;
    AssignMoldColours(fresh);
    // Makes the next check meaningful: two files left untouched would be equal as well.
    EXPECT_NE(mdt::FileBytes(imported), before);
    EXPECT_EQ(mdt::FileBytes(imported), mdt::FileBytes(afresh));
    ASSERT_EQ(md.molds.size(), fresh.molds.size());
    for (std::size_t i = 0; i < md.molds.size(); ++i)
        EXPECT_EQ(md.molds[i].colorText, fresh.molds[i].colorText) << i;
}

// Sheets with nothing a product or equipment header would say: a message each, not a silent
// workbook of no molds and no arms.
TEST(ImportMasterdataWorkbook, SheetsWithoutARecognisableHeaderSaySo)
{
    QTemporaryDir dir;
    const QString empty = dir.path() + QStringLiteral("/empty.xlsx");
    const QString other = dir.path() + QStringLiteral("/other.xlsx");
    mdt::SheetSpec notes{QStringLiteral("Notes"), {}};
    // None of these titles is a known product or equipment column. The sheet has a data row all
    // the same, so the messages cannot depend on the sheet being empty.
    notes.rows.push_back(Row({u"Week", u"Shift", u"Remark"}));
    notes.rows.push_back(Row({12, u"A", u"oven 2 down"}));
    ASSERT_TRUE(mdt::WriteBooks(
        {{empty, {mdt::SheetSpec(QStringLiteral("Sheet1")), mdt::SheetSpec(QStringLiteral("Sheet2"))}},
         {other, {notes, notes}}}));
    const std::vector<QString> expected = {
        Q(u"产品表没有可识别的表头（序号、产品名称、尺寸等），未读取模具。"),
        Q(u"工作表 %1 没有“设备型号 / 型号 / Model”列，未读取设备。"),
    };
    for (const QString& path : {empty, other}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = mdt::FileBytes(path);
        const MasterData md = ImportMasterdataWorkbook(path);
        EXPECT_TRUE(md.molds.empty());
        EXPECT_TRUE(md.arms.empty());
        // The other workbook is given two sheets of the same name, and the second ends up as
        // Notes1, since sheet names within a workbook have to be unique.
        const QString second = path == empty ? QStringLiteral("Sheet2") : QStringLiteral("Notes1");
        EXPECT_EQ(md.messages, (std::vector<QString>{expected[0], expected[1].arg(second)}));
        EXPECT_EQ(mdt::FileBytes(path), bytes);
    }
}

// The bundled sample: its molds and arms, no messages, and no rewrite on the first start.
TEST(SampleMasterdata, ImportsWithoutMessagesInBothLanguages)
{
    const QString sample = QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx");
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/masterdata.xlsx");
    // The import may write to the file it reads, so the test works on a copy and the committed
    // sample cannot change.
    ASSERT_TRUE(mdt::CopyFile(sample, copy));
    const QByteArray bytes = mdt::FileBytes(copy);
    const MasterData md = ImportMasterdataWorkbook(copy);
    // The streamed text is evaluated only when the check fails, that is, when there is a first
    // message, so front() is not called on an empty list.
    EXPECT_TRUE(md.messages.empty()) << md.messages.front().toStdString();
    EXPECT_EQ(mdt::FileBytes(copy), bytes);

    ASSERT_GE(md.molds.size(), 10u);
    // In the loop the conditional expression yields one of these two variables itself, so each
    // mold sets the flag of its own shape.
    bool round = false, rectangular = false;
    std::set<std::int32_t> colours;
    for (const MoldRecord& mold : md.molds) {
        SCOPED_TRACE(mold.name.toStdString());
        EXPECT_FALSE(mold.name.isEmpty());
        // Lengths count micrometres: 135 cm is 1350000 and 300 mm is 300000. The bounds here are
        // therefore 40 cm and 270 cm.
        EXPECT_GE(mold.length, 400000);
        EXPECT_LE(mold.length, 2700000);
        EXPECT_GT(mold.height, 0);
        EXPECT_GE(mold.weightKg, 25.0);
        EXPECT_LE(mold.weightKg, 210.0);
        EXPECT_GE(mold.moldCount, 1);
        EXPECT_LE(mold.moldCount, 6);
        (mold.round ? round : rectangular) = true;
        colours.insert(mold.colorRgb);
    }
    EXPECT_TRUE(round && rectangular);
    // A set drops duplicates, so equal sizes mean that no two molds share a colour.
    EXPECT_EQ(colours.size(), md.molds.size());

    ASSERT_EQ(md.arms.size(), 4u);
    EXPECT_EQ(md.arms[0].kind, ArmKind::Straight);
    EXPECT_EQ(md.arms[1].kind, ArmKind::Straight);
    EXPECT_EQ(md.arms[2].kind, ArmKind::Offset);
    // One equipment row that fills both the straight and the offset columns gives two arm models
    // with the same id, the straight one first.
    EXPECT_EQ(md.arms[1].id, md.arms[2].id);
    EXPECT_EQ(md.arms[2].offsetRiserHeights, (std::vector<Length>{300000, 600000}));
    EXPECT_EQ(md.arms[3].kind, ArmKind::Offset);
    EXPECT_FALSE(md.arms[3].offsetRiserHeights.empty());
    for (const ArmModel& arm : md.arms) {
        EXPECT_GE(arm.maxLoadKg, 800.0);
        EXPECT_LE(arm.maxLoadKg, 1500.0);
    }

    // The generator writes the committed workbook's data, and the same with Chinese headers.
    const QString english = dir.path() + QStringLiteral("/en.xlsx");
    const QString chinese = dir.path() + QStringLiteral("/zh.xlsx");
    QByteArray output;
    const QString script = QStringLiteral(HV_SOURCE_DIR "/data/make_masterdata.py");
    // Dropping the first argument leaves the script's own path in argv[0] and its options after
    // it, as if it had been started directly. The run name makes its main block run.
    ASSERT_TRUE(mdt::RunPython(QStringLiteral("import runpy, sys; sys.argv = sys.argv[1:]; "
                                              "runpy.run_path(sys.argv[0], run_name='__main__')"),
                               {}, {script, english}, output))
        << output.toStdString();
    ASSERT_TRUE(mdt::RunPython(QStringLiteral("import runpy, sys; sys.argv = sys.argv[1:]; "
                                              "runpy.run_path(sys.argv[0], run_name='__main__')"),
                               {}, {script, QStringLiteral("--lang"), QStringLiteral("zh"), chinese}, output))
        << output.toStdString();
    // The sample gave no messages, so this also requires that both generated workbooks import
    // without any, whatever the language of their headers.
    ExpectSameMasterData(md, ImportMasterdataWorkbook(english));
    ExpectSameMasterData(md, ImportMasterdataWorkbook(chinese));
    mdt::WorkbookPtr book = mdt::OpenBook(chinese);
    // Shows that the language option took effect; if it were ignored, the comparison above would
    // pass with two English workbooks.
    EXPECT_EQ(*book->SheetName(0), Q(u"产品"));
}

// One masterdata, written by openpyxl and by LibreOffice (from a flat ODS), imports the same.
TEST(ImportMasterdataWorkbook, OpenpyxlAndLibreOfficeFilesImportAlike)
{
    if (!hvtest::SofficeAvailable())
        GTEST_SKIP() << "no LibreOffice";
    QTemporaryDir dir;
    mdt::SheetSpec products{QStringLiteral("产品"), {}};
    products.rows.push_back(
        Row({u"序号", u"产品名称", u"开模后最大尺寸（cm）", u"底面形状", u"模具重量(kg)", u"模具总数",
             u"一模出件数", u"长(cm)", u"宽(cm)", u"高(cm)", u"颜色", u"其他特性"}));
    products.rows.push_back(
        Row({1, u"水箱", u"Ø100*50", u"圆", 60.5, 2, 1, nullptr, nullptr, nullptr, u"#adb4be"}));
    // This row gives numbers as text and has no combined size. Its size comes from the three
    // separate columns, hence the size text 120*100*16.25 expected below.
    products.rows.push_back(
        Row({u"2", u"托盘", nullptr, nullptr, u"12.5", 1, u"2.5", 120, 100, 16.25, nullptr, u"  带盖\t"}));
    products.rows.push_back(Row({3, u"Kayak", u"270*65*40", u"Rectangle", 70, 3, 0}));
    // A blank row gives no mold but still counts as a row, so Solo is reported as row 6.
    products.rows.push_back(Row({}));
    products.rows.push_back(Row({nullptr, u"Solo", u"Ø100", nullptr, 1e-3, -2}));
    mdt::SheetSpec equipment{QStringLiteral("设备"), {}};
    equipment.rows.push_back(
        Row({u"设备型号", u"直臂加热室回转空间直径/mm", u"直臂模盘直径/mm", u"直臂无效空间高/mm",
             u"L臂回转空间纵向直径/mm", u"L臂模盘直径/mm", u"L臂模盘Y/mm", u"L臂回转空间横向直径/mm",
             u"L臂增高架高/mm", u"最大承载重量"}));
    // Fills both groups of columns and so becomes two arms. LA-2600 has offset values alone and
    // becomes the third; the remark row gives neither an arm nor a message, and Bare gives just a
    // message.
    equipment.rows.push_back(Row({u"RS-3800", 3800, 3000, 1200, 3600, 2400, 1200, 3800, u"300,600", 1500}));
    equipment.rows.push_back(
        Row({u"LA-2600", nullptr, nullptr, nullptr, u"2600", 1800.5, 900, 2800, 250, 800}));
    equipment.rows.push_back(Row({u"说明：停用设备"}));
    equipment.rows.push_back(Row({u"Bare"}));

    const QString fromOpenpyxl = dir.path() + QStringLiteral("/openpyxl.xlsx");
    ASSERT_TRUE(mdt::WriteBook(fromOpenpyxl, {products, equipment}));
    const QString flat = dir.path() + QStringLiteral("/libreoffice.fods");
    ASSERT_TRUE(mdt::WriteFlatOds(flat, {products, equipment}));
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    const QString fromLibreOffice = mdt::ConvertWithLibreOffice(flat, dir.path() + QStringLiteral("/out"));
    ASSERT_FALSE(fromLibreOffice.isEmpty()) << "LibreOffice wrote no xlsx";

    MasterData a = ImportMasterdataWorkbook(fromOpenpyxl);
    MasterData b = ImportMasterdataWorkbook(fromLibreOffice);
    ASSERT_EQ(a.molds.size(), 4u);
    ASSERT_EQ(a.arms.size(), 3u);
    EXPECT_EQ(a.arms[2].offsetRiserHeights, std::vector<Length>{250000});
    // The count comes from the total column, which holds 1, and not from the pieces-per-mold
    // column beside it, which holds 2.5.
    EXPECT_EQ(a.molds[1].moldCount, 1);
    EXPECT_EQ(a.molds[1].sizeText, Q(u"120*100*16.25"));
    // The colours each import wrote unasked are named, the same cells in both files; a second
    // import writes none.
    const auto named = [](const char* cell, const char* after) {
        return QStringLiteral(
                   "程序自行写入了主数据单元格 产品!%1：（空） -> %2（每个模具使用调色板中各自的颜色）")
            .arg(QLatin1String(cell), QLatin1String(after));
    };
    // Column K is the colour. Row 2 is not listed: its #adb4be is accepted in small letters and
    // left as it is.
    EXPECT_EQ(a.cellsWritten,
              (std::vector<QString>{named("K3", "#ADBDB5"), named("K4", "#B4AEBC"), named("K6", "#BEB6AD")}));
    EXPECT_EQ(b.cellsWritten, a.cellsWritten);
    for (MasterData* read : {&a, &b}) {
        // The write notes are the tail of the messages, so cutting as many as cellsWritten holds
        // leaves the others. It has to happen before cellsWritten is cleared.
        read->messages.resize(read->messages.size() - read->cellsWritten.size());
        read->cellsWritten.clear();
    }
    // For Solo the count is reported before the size although its column stands further right:
    // warnings within a row follow the order of reading, not that of the columns.
    EXPECT_EQ(a.messages,
              (std::vector<QString>{
                  mdt::CellWarning(Q(u"产品"), 6, QStringLiteral("Solo"), Q(u"模具总数"),
                                   Q(u"负数 -2 不可用，按 0 读取。")),
                  mdt::CellWarning(Q(u"产品"), 6, QStringLiteral("Solo"), Q(u"开模后最大尺寸（cm）"),
                                   Q(u"“Ø100”读不出至少两个可用尺寸，尺寸按 0 读取。该模具无法用于排布。")),
                  QStringLiteral("设备表第 5 行缺少模盘直径：Bare")}));
    ExpectSameMasterData(a, b);

    // Both files received the assigned colours; importing again reads them back unchanged.
    ExpectSameMasterData(a, ImportMasterdataWorkbook(fromLibreOffice));
    // a has lost its write notes, so an import that wrote a colour again would differ in its
    // messages.
    ExpectSameMasterData(a, ImportMasterdataWorkbook(fromOpenpyxl));
}

TEST(ImportMasterdataWorkbook, WorkbookWithoutSheets)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sheetless.xlsx");
    ASSERT_TRUE(mdt::WriteSheetlessBook(path));
    const QByteArray bytes = mdt::FileBytes(path);
    const MasterData md = ImportMasterdataWorkbook(path);
    EXPECT_EQ(md.workbookPath, path);
    EXPECT_TRUE(md.molds.empty() && md.arms.empty());
    // With no sheet to look at there are no messages about columns, just one for each missing
    // sheet.
    EXPECT_EQ(md.messages, (std::vector<QString>{QStringLiteral("数据表缺少第 1 个工作表。"),
                                                 QStringLiteral("数据表缺少第 2 个工作表。")}));
    EXPECT_EQ(mdt::FileBytes(path), bytes);
}

// The sample's machines differ enough that the choice of arm matters: some molds are wider than
// the smallest spider, and every mold fits the largest one.
TEST(SampleMasterdata, SomeMoldsFitOnlySomeArms)
{
    const MasterData md =
        ImportMasterdataWorkbook(QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"));
    // Has to be fatal, because the first arm is read next as the starting value for both limits.
    ASSERT_FALSE(md.arms.empty());
    Length smallest = md.arms[0].diameter;
    Length largest = md.arms[0].diameter;
    for (const ArmModel& arm : md.arms) {
        smallest = std::min(smallest, arm.diameter);
        largest = std::max(largest, arm.diameter);
    }
    int tooWideForSome = 0;
    for (const MoldRecord& mold : md.molds) {
        const Length footprint = std::max(mold.length, mold.width);
        EXPECT_LE(footprint, largest) << mold.name.toStdString();
        // A mold exactly as wide as the smallest arm counts as fitting. With at least two molds
        // too wide and at least one not, the sample has both kinds.
        if (footprint > smallest)
            ++tooWideForSome;
    }
    EXPECT_GE(tooWideForSome, 2);
    EXPECT_LT(tooWideForSome, static_cast<int>(md.molds.size()));
}

}  // namespace

// Faults planted in a copy of the sample, each with the warning that names it: the sheet, the
// row with its record's name, the column, and what the import did with the value.
TEST(ImportMasterdataWorkbook, EveryPlantedFaultIsNamed)
{
    // The messages are compared in order, so within each sheet the entries stand as the import
    // reports them: by row, and within a row by order of reading. A new fault has to go in its
    // place.
    const struct {
        const char* sheet;
        const char* cell;
        // Pasted into the script as code, so text needs its own quotes. The doubled backslash lets
        // Python resolve the escape, while the one in the warning is resolved by the C++ compiler.
        const char* value;  // a Python literal
        // Null where the value has to be read without a warning.
        const char* warning;
    } faults[] = {
        // A renamed header is named once, before the rows.
        {"Equipment", "G1", "'Spider offset'",
         "Sheet Equipment has no column \"L臂模盘Y/mm / OffsetArmSpiderYMm\"; every row reads it as 0."},
        // Forms read by their rules: no warning.
        {"Products", "I3", "'ca. \\u00d8110*135'", nullptr},
        // A remark holding a number may hold a size in another unit: named, never skipped.
        {"Products", "I4", "'\\u00d8165*170 (3000 L)'",
         "Sheet Products, row 4 (Water tank 3000 L), column SizeCm: \"\u00d8165*170 (3000 L)\": the remark "
         "\"(3000 L)\" holds a number; the sizes read as 0. The mold cannot be planned with."},
        {"Products", "C5", "'Water tank 3000 L'",
         "Sheet Products, row 5 (Water tank 3000 L), column Name: the name repeats that of row 4."},
        {"Products", "D6", "-1",
         "Sheet Products, row 6 (Drum 200 L), column MinimumStock: the negative value -1 is refused; read as "
         "0."},
        {"Products", "I8", "'K2 240*130*120'",
         "Sheet Products, row 8 (Septic tank), column SizeCm: \"K2 240*130*120\": \"K2\" is not part of a "
         "size; "
         "the sizes read as 0. The mold cannot be planned with."},
        {"Products", "E9", "-1000",
         "Sheet Products, row 9 (Kayak), column MoldCount: the negative value -1000 is refused; read as 0."},
        {"Products", "I9", "'270*65*40*10'",
         "Sheet Products, row 9 (Kayak), column SizeCm: \"270*65*40*10\" gives more numbers than length, "
         "width "
         "and height; the sizes read as 0. The mold cannot be planned with."},
        {"Products", "H10", "None",
         "Sheet Products, row 10 (Pallet), column WeightKg: no weight above 0; read as 0. The mold cannot be "
         "planned with."},
        {"Products", "I10", "'120*100'",
         "Sheet Products, row 10 (Pallet), column SizeCm: \"120*100\" gives two sizes: a rectangular mold "
         "has "
         "no height; the sizes read as 0. The mold cannot be planned with."},
        {"Products", "I11", "'abc'",
         "Sheet Products, row 11 (Road barrier), column SizeCm: \"abc\" is not a size; the sizes read as 0. "
         "The mold cannot be planned with."},
        {"Products", "A12", "2",
         "Sheet Products, row 12 (Wheelie bin 240 L), column Seq: the Seq 2 repeats that of row 3."},
        {"Products", "G12", "'Triangle'",
         "Sheet Products, row 12 (Wheelie bin 240 L), column FootprintShape: \"Triangle\" is not a shape the "
         "import knows; read as rectangular."},
        {"Products", "I13", "'1e300'",
         "Sheet Products, row 13 (Fish bin), column SizeCm: \"1e300\" is not a size; the sizes read as 0. "
         "The "
         "mold cannot be planned with."},
        {"Products", "H14", "'NaN'",
         "Sheet Products, row 14 (Cooler box), column WeightKg: \"NaN\" is not a number; read as 0. The mold "
         "cannot be planned with."},
        {"Equipment", "I3", "'300;x'",
         "Sheet Equipment, row 3 (RS-3800 Twin), column OffsetArmRiserHeightMm: \"300;x\" has parts that "
         "cannot "
         "be read; they were left out, read as 300."},
        {"Equipment", "J4", "-1",
         "Sheet Equipment, row 4 (LA-2600), column MaxLoadWeightKg: the negative value -1 is refused; read "
         "as no "
         "load limit."},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/masterdata.xlsx");
    QString script =
        QStringLiteral("import sys\nfrom openpyxl import load_workbook\nwb = load_workbook(sys.argv[1])\n");
    std::vector<QString> expected;
    for (const auto& f : faults) {
        // The entry for D6 becomes the line wb['Products']['D6'] = -1. The three texts go in with
        // one arg call, so a percent sign in a value would not be taken for a placeholder.
        script += QStringLiteral("wb['%1']['%2'] = %3\n")
                      .arg(QLatin1String(f.sheet), QLatin1String(f.cell), QLatin1String(f.value));
        if (f.warning)
            expected.push_back(QString::fromUtf8(f.warning));
    }
    // The equipment sheet's warnings follow the product sheet's.
    std::stable_partition(expected.begin(), expected.end(),
                          [](const QString& w) { return !w.startsWith(QStringLiteral("Sheet Equipment")); });
    // Saves under the second path, so the sample itself is only read.
    script += QStringLiteral("wb.save(sys.argv[2])\n");
    QByteArray output;
    ASSERT_TRUE(mdt::RunPython(script, {}, {QStringLiteral(HV_SOURCE_DIR "/data/wepz/masterdata.xlsx"), path},
                               output))
        << output.toStdString();

    const MasterData md = ImportMasterdataWorkbook(path, UiLanguage::English);
    // Comparing the whole list also catches a warning that was not planned for, such as one for
    // the value in I3 or for a rewritten colour.
    EXPECT_EQ(md.messages, expected);
    // A mold with a fault stays in the list with the bad value read as 0. Positions therefore
    // still follow the sheet: index 11 is row 13, as the header takes row 1 and counting starts at
    // 0.
    ASSERT_EQ(md.molds.size(), 13u);
    EXPECT_EQ(md.molds[11].length, 0);  // "1e300" is not read as the sizes 1 and 300
    EXPECT_EQ(md.molds[1].height, 1350000);  // "ca. Ø110*135"
    EXPECT_EQ(md.molds[2].height, 0);  // "Ø165*170 (3000 L)": named
    EXPECT_EQ(md.molds[6].length, 0);  // "K2 240*130*120": no model number taken as a size
    EXPECT_EQ(md.arms[2].offsetRiserHeights, std::vector<Length>{300000});
    // A load of 0 stands for no limit, as the warning for J4 says, and not for an arm that can
    // carry nothing.
    EXPECT_EQ(md.arms[3].maxLoadKg, 0.0);
}
