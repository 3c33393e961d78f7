// Trimming, file-name sanitising, the summary recount and the joined error texts.

#include "LayoutTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace layouttest;

// Checks the free helpers around saved layouts, mostly by running tables of input and expected
// output through them and streaming the input into the failure message. The tests share no state:
// one that needs masterdata or a layout builds its own, so they can run in any order. Inside the
// summary and record tests order does matter, because one layout is edited step by step and the
// later checks rest on the earlier edits.
TEST(PathStem, EitherSeparatorAndLeadingDotNames)
{
    struct Case {
        QString path;
        QString fileName;
        QString stem;
    };
    // Only the last dot cuts the stem, and a dot in first place does not count: "v1.2 plan.xlsx"
    // loses just ".xlsx", while ".xlsx" stays whole. ".." also stays whole, although cutting at
    // its last dot would leave ".". A path that ends in a separator has an empty name and an empty
    // stem.
    const Case cases[] = {
        {QStringLiteral("/plans/Arm 3 A.xlsx"), QStringLiteral("Arm 3 A.xlsx"), QStringLiteral("Arm 3 A")},
        {QStringLiteral("C:\\plans\\v1.2 plan.xlsx"), QStringLiteral("v1.2 plan.xlsx"),
         QStringLiteral("v1.2 plan")},
        {QStringLiteral("plan"), QStringLiteral("plan"), QStringLiteral("plan")},
        {QStringLiteral("/plans/.xlsx"), QStringLiteral(".xlsx"), QStringLiteral(".xlsx")},
        {QStringLiteral("/plans/.a.xlsx"), QStringLiteral(".a.xlsx"), QStringLiteral(".a")},
        {QStringLiteral("/plans/.."), QStringLiteral(".."), QStringLiteral("..")},
        {QStringLiteral("/plans/"), QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathFileName(c.path), c.fileName) << c.path.toStdString();
        EXPECT_EQ(PathStem(c.path), c.stem) << c.path.toStdString();
    }
}

TEST(SanitizeLayoutFileName, ReplacesReservedCharactersAndDefaultsEmptyNames)
{
    struct Case {
        QString in;
        QString out;
    };
    // Outer blanks go first, then each reserved character becomes one underscore, so the nine in
    // the fifth row give nine. The default name is used only when nothing is left after trimming.
    // A surrogate without its partner has no UTF-8 form and is replaced too.
    const Case cases[] = {
        {QStringLiteral("  a/b:c  "), QStringLiteral("a_b_c")},
        {QStringLiteral("   "), QStringLiteral("Layout Plan")},
        {QString(), QStringLiteral("Layout Plan")},
        {QStringLiteral("x.y"), QStringLiteral("x.y")},
        {QStringLiteral("\"*/:<>?\\|"), QStringLiteral("_________")},
        {QStringLiteral("计划 1 . 2"), QStringLiteral("计划 1 . 2")},
        // Control characters a name read from a file may hold.
        {QStringLiteral("a\u0001b\u001Fc\u007Fd"), QStringLiteral("a_b_c_d")},
        {QStringLiteral("line\tone\nx"), QStringLiteral("line_one_x")},
        {QString(QChar(u'\0')) + QStringLiteral("z"), QStringLiteral("_z")},
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00), QStringLiteral("a_b_")},
        // Never the current or the parent folder.
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(" .. "), QStringLiteral("__")},
        {QStringLiteral("..."), QStringLiteral("...")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeLayoutFileName(c.in), c.out) << c.in.toStdString();
}

TEST(SanitizeLayoutFileName, KeepsNamesShortEnoughForAFileWithItsEnding)
{
    // The limit counts UTF-8 bytes, not QString length: these names take 1000, 400 * 3 = 1200 and
    // 200 * 4 = 800 bytes, so all three have to be cut.
    const QString longAscii(1000, QLatin1Char('a'));
    const QString cjk = QString(400, QChar(u'模'));
    QString emoji;
    for (int i = 0; i < 200; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");  // one surrogate pair each
    for (const QString& name : {longAscii, cjk, emoji}) {
        const QString out = SanitizeLayoutFileName(name);
        const QByteArray bytes = out.toUtf8();
        // Guards against cutting far more than needed. The ending below has 23 bytes, which leaves
        // at most 232 for the name: 77 of the three-byte characters or 58 emoji.
        EXPECT_GT(bytes.size(), 150);
        // Room is left for the longest ending the program appends.
        EXPECT_LE(bytes.size() + QByteArray("_4194304_4194304_2d.emf").size(), 255);
        // The cut may only drop the tail; nothing in these names needs replacing.
        EXPECT_TRUE(name.startsWith(out));
        EXPECT_FALSE(out.back().isHighSurrogate()) << "a character was split";
        // Half a surrogate pair would turn into a replacement character on the way through UTF-8,
        // and the texts would differ.
        EXPECT_EQ(QString::fromUtf8(bytes), out);
    }
    // A file of that name can really be made.
    QTemporaryDir dir;
    for (const QString& name : {longAscii, cjk, emoji}) {
        QFile file(dir.filePath(SanitizeLayoutFileName(name) + QStringLiteral("_4194304_4194304_2d.emf")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    }
}

TEST(RecomputeLayoutSummary, CountsPositiveQuantitiesAndMeasuresWithTheArmInUse)
{
    const MasterData md = Master();
    SavedLayout l = TwoSpiderLayout(md);
    // Only 2 and 3 count towards the request; a plain sum with the -1 would give 4.
    l.quantities = {2, -1, 0, 3};
    // A wrong value on purpose, to show that the recount overwrites it.
    l.result.spiderRadius = 1;
    RecomputeLayoutSummary(md, l);
    EXPECT_EQ(l.result.requestedCount, 5);
    EXPECT_EQ(l.result.spiderRadius, 1500 * kMm);  // from the layout's own straight arm
    EXPECT_EQ(l.result.upperPlacedCount, 2);
    EXPECT_EQ(l.result.lowerPlacedCount, 1);
    EXPECT_DOUBLE_EQ(l.result.upperWeightKg, 51.125 + 60.25);  // the layout's own what-if weight

    // Without an arm, the radii are only clamped.
    l.armIndex = 7;
    // There is no arm to take a radius from now, so the stored value has to come through
    // unchanged.
    l.result.spiderRadius = 1234;
    RecomputeLayoutSummary(md, l);
    EXPECT_EQ(l.result.spiderRadius, 1234);

    // Quantities near the int32 range do not overflow the total.
    l.quantities = {2147483647, 2147483647, 5};
    RecomputeLayoutSummary(md, l);
    // The true sum is 4294967299. The total stops at the largest int32, where a 32-bit wrap would
    // have left 3.
    EXPECT_EQ(l.result.requestedCount, 2147483647);
}

TEST(AppendXlsxError, AddsThePackageErrorOnlyWhenThereIsOne)
{
    const QString message = QStringLiteral("打开 Excel 文件失败。");
    // A null workbook and, below, one without an error both give the message back unchanged, with
    // no empty " XLSX: " part.
    EXPECT_EQ(AppendXlsxError(message, nullptr), message);
    WorkbookPtr wb(NewXlsxWorkbook());
    EXPECT_EQ(AppendXlsxError(message, wb.get()), message);
    wb->SetError(QStringLiteral("cannot open file: /数据/计划 1.xlsx"));
    EXPECT_EQ(AppendXlsxError(message, wb.get()),
              message + QStringLiteral(" XLSX: cannot open file: /数据/计划 1.xlsx"));
}

TEST(SavedLayoutRecord, DefaultsCopyMoveAndListsInUse)
{
    const SavedLayout fresh;
    // -1 is no index into a list, so a new record has no arm selected.
    EXPECT_EQ(fresh.armIndex, -1);
    EXPECT_EQ(fresh.viewAngleH, 45.0f);
    EXPECT_EQ(fresh.viewAngleV, 25.0f);
    EXPECT_EQ(fresh.viewZoom, 1.0f);
    EXPECT_EQ(fresh.simMajorRpm, 4.0f);
    EXPECT_EQ(fresh.simMinorRpm, 1.0f);
    EXPECT_EQ(fresh.options.ruleProfileId, QStringLiteral("default_layout_v1"));
    EXPECT_EQ(fresh.options.qCn, UiLanguage::Chinese);
    EXPECT_TRUE(fresh.result.meetsMinimum && fresh.result.meetsTarget);

    const MasterData md = Master();
    SavedLayout a = TwoSpiderLayout(md);
    SavedLayout b;
    CopySavedLayout(b, a);
    EXPECT_TRUE(a == b);
    SavedLayout c;
    // The source must end up equal to a new record, which is more than the valid but unspecified
    // state a standard library move promises. b was a copy of a, so c is compared with a.
    MoveAssignSavedLayout(c, b);
    EXPECT_TRUE(c == a);
    EXPECT_TRUE(b == SavedLayout{});
    // The record is emptied, not ended: c is still compared here and destroyed normally at the end
    // of the test.
    DestroySavedLayout(c);
    EXPECT_TRUE(c == SavedLayout{});

    // Mold list: the layout's only when it has as many molds as the masterdata.
    EXPECT_EQ(&SavedLayoutMoldsInUse(md, a), &a.molds);
    a.molds.pop_back();
    EXPECT_EQ(&SavedLayoutMoldsInUse(md, a), &md.molds);
    // Arm list: the layout's only when it uses its own specs and has some.
    EXPECT_EQ(&SavedLayoutArmsInUse(md, a), &a.arms);
    a.useSavedSpecs = false;
    EXPECT_EQ(&SavedLayoutArmsInUse(md, a), &md.arms);
    a.useSavedSpecs = true;
    // The flag alone is not enough: with no arms of its own, the layout falls back to the
    // masterdata again.
    a.arms.clear();
    EXPECT_EQ(&SavedLayoutArmsInUse(md, a), &md.arms);
    // a.arms is still empty, so the index applies to the masterdata list. Index 3 gives null and 2
    // reaches an entry, which shows that the bound is checked against the list in use.
    a.armIndex = 3;
    EXPECT_EQ(SavedLayoutArmInUse(md, a), nullptr);
    a.armIndex = 2;
    EXPECT_EQ(SavedLayoutArmInUse(md, a), &md.arms[2]);
}

TEST(CentimetreTexts, SizeTextsAndDimensionListsWriteTheSameNumbers)
{
    struct Case {
        Length micrometres;
        const char* text;
    };
    // One centimetre is 10000 micrometres, so four decimals hold each value exactly, and trailing
    // zeros are dropped: 805000 gives 80.5. Negative sizes show as 0. The last row, 2 to the power
    // 40, needs more than 32 bits and would lose digits in a short floating-point format.
    const Case cases[] = {
        {0, "0"},          {-5, "0"},        {1, "0.0001"},         {4, "0.0004"},
        {49, "0.0049"},    {50, "0.005"},    {100, "0.01"},         {10000, "1"},
        {12345, "1.2345"}, {100000, "10"},   {805000, "80.5"},      {999999, "99.9999"},
        {1000000, "100"},  {1200000, "120"}, {1234567, "123.4567"}, {Length{1} << 40, "109951162.7776"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(CentimetreText(c.micrometres), text) << c.micrometres;
        // A dimension list leaves a size below a micrometre empty.
        EXPECT_EQ(FormatDimensionList({c.micrometres}), c.micrometres < 1 ? QString() : text)
            << c.micrometres;
    }
}
