// Saving a layout workbook through the real files: the four sheets as openpyxl reads them, the
// pictures as LibreOffice prints them, opening what was saved, and the failures of the target.

#include "workbooks/LayoutWorkbookSave.h"

#include "workbooks/LayoutWorkbookHelpers.h"
#include "workbooks/LayoutWorkbookOpen.h"
#include "workbooks/MetafileText.h"

#include "tests/platform/EmfTestSupport.h"
#include "tests/workbooks/MetafileTestSupport.h"
#include "tests/workbooks/layout3d/Layout3DFixtures.h"
#include "tests/xlsx/book/BookTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

using namespace layout3dtest;

namespace {

// Colours far from the steel blue of the disc outlines, so the discs can be found on a page.
MasterData Master()
{
    MasterData md;
    md.molds = Molds();
    // The loop below is bounded by the molds and not by this list, so it needs a colour for each
    // mold that Molds() returns. A mold added to the fixture needs a colour added here.
    const std::int32_t colours[] = {0xCC6633, 0x33AA55, 0x9A6324, 0xF58231};
    for (std::size_t i = 0; i < md.molds.size(); ++i)
        md.molds[i].colorRgb = colours[i];
    // The order matters: Layout() picks arm 0 and computes a straight result for it, and the
    // offset arm test uses index 1 for both the arm and its result.
    md.arms = {StraightArm(), OffsetArm()};
    return md;
}

// Builds the record that most tests save. The layout name is left unset, so a save has to take it
// from the target file's name; tests that need a name or another arm change their own copy. The
// molds and arms are taken from the given masterdata, so changes to md must be made before this
// call to reach the layout and its result.
SavedLayout Layout(const MasterData& md)
{
    SavedLayout l;
    l.stubNote = QStringLiteral("Saved from the scheduler handoff");
    l.armIndex = 0;
    // One quantity for each mold, in the order of md.molds. Their sum, 2 + 1 + 2 + 1 = 6, is the
    // requested count that the reopening test expects.
    l.quantities = {2, 1, 2, 1};
    l.molds = md.molds;
    l.arms = md.arms;
    l.useSavedSpecs = true;
    l.optionsPresent = true;
    l.result = StraightResult(md.molds, md.arms[0]);
    l.result.reason = QStringLiteral("Layout feasible.");
    // The second note is not ASCII, so comparing the notes after reopening also covers the text
    // encoding. A note appended to these two is the one reported as "note 3".
    l.result.notes = QStringList{QStringLiteral("first note"), QStringLiteral("第二条")};
    l.viewAngleH = 30.0f;
    l.viewAngleV = 20.0f;
    // 1.2 has no exact binary form, and the reopening test compares the zoom with EXPECT_EQ. The
    // saved value must therefore carry enough digits to give back the same float.
    l.viewZoom = 1.2f;
    return l;
}

// Temporary files of the process go into a folder of the test's own, so that what a save
// leaves behind can be seen.
class TempRoot {
public:
    // dir_ is constructed before this body runs, so its folder is made under the old temporary
    // path and does not show up in its own listing. On Unix, Qt reads TMPDIR when it looks for the
    // temporary folder, so files made through it after this point land in dir_.
    TempRoot()
    {
        const QByteArray old = qgetenv("TMPDIR");
        // A null array means the variable was not set at all. The destructor then has to remove it
        // again, as setting it to an empty text would leave the process with a different
        // environment.
        had_ = !old.isNull();
        old_ = old;
        qputenv("TMPDIR", dir_.path().toLocal8Bit());
    }
    // The body runs before the members are destroyed, so TMPDIR points back to the old place
    // before the folder of dir_ is deleted.
    ~TempRoot()
    {
        if (had_)
            qputenv("TMPDIR", old_);
        else
            qunsetenv("TMPDIR");
    }
    QStringList Entries() const
    {
        // Hidden entries are listed too, because a left-over temporary file whose name starts with
        // a dot would otherwise go unnoticed.
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir dir_;
    bool had_ = false;
    QByteArray old_;
};

// A file that cannot be opened gives the same empty array as an empty file. A test that compares
// contents before and after must first check that the bytes it starts from are not empty.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT in SetUp makes GoogleTest leave out the body of the test, so no test here goes
// on to draw pictures when the GUI application could not be set up.
class LayoutSave : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(metafiletest::EnsureGuiApplication()); }

    // One saved workbook shared by the tests that only read it.
    static const QString& SavedFile()
    {
        // Both statics live until the process ends, so the folder outlasts the tests that read
        // from it. The path is stored only after a successful save: after a failure the caller
        // gets an empty text, which it must check, and the next caller tries the save again.
        static QTemporaryDir dir;
        static QString file;
        if (file.isEmpty()) {
            const MasterData md = Master();
            QString error;
            // The "plans" folder does not exist yet and is made by the save. The file's base name
            // becomes the name of the unnamed layout, which the openpyxl test then reads back as
            // "Arm 3 A" from the summary and the Data sheet.
            const QString target = dir.filePath(QStringLiteral("plans/Arm 3 A.xlsx"));
            SavedLayout layout = Layout(md);
            layout.viewZoom = 1.0f;  // the whole envelope on the page
            if (SaveLayoutWorkbook(target, md, layout, error, LengthUnit::Millimetre))
                file = target;
            else
                ADD_FAILURE() << error.toStdString();
        }
        return file;
    }
};

TEST_F(LayoutSave, SavesIntoAMissingFolderAndLeavesNoTemporaryFiles)
{
    QTemporaryDir dir;
    // Must be declared after dir: the folder of a QTemporaryDir made while TMPDIR is redirected
    // would itself be listed by Entries() and fail the checks for an empty folder.
    TempRoot temp;
    const MasterData md = Master();
    const SavedLayout layout = Layout(md);
    // The layout has no name of its own here. Comparing with this copy shows that the name taken
    // from the file goes into the workbook and is not written back into the caller's record.
    const SavedLayout before = layout;
    const QString target = dir.filePath(QStringLiteral("a/b/c/Arm 3 A.xlsx"));
    // The text is filled beforehand so that the check below proves a successful save clears it,
    // and does not just leave it alone.
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(SaveLayoutWorkbook(target, md, layout, error, LengthUnit::Millimetre)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isFile());
    EXPECT_EQ(layout, before);
    EXPECT_TRUE(temp.Entries().isEmpty()) << temp.Entries().join(QLatin1Char(' ')).toStdString();

    // The pictures never touch the temporary folder: a save succeeds even where there is none.
    {
        const QByteArray old = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.filePath(QStringLiteral("no-such-folder")).toLocal8Bit());
        const bool saved = SaveLayoutWorkbook(dir.filePath(QStringLiteral("no-temp.xlsx")), md, layout, error,
                                              LengthUnit::Millimetre);
        // TempRoot has set the variable, so there is always a value to put back and no case for
        // unsetting it. This comes before the checks, so that the failing save further down uses
        // the watched folder again.
        qputenv("TMPDIR", old);
        EXPECT_TRUE(saved) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no-such-folder"))));
    }

    // A failed save leaves nothing behind either.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(bt::WriteFile(blocker, std::string("x")));
    EXPECT_FALSE(
        SaveLayoutWorkbook(blocker + QStringLiteral("/x.xlsx"), md, layout, error, LengthUnit::Millimetre));
    EXPECT_TRUE(temp.Entries().isEmpty()) << temp.Entries().join(QLatin1Char(' ')).toStdString();
}

TEST_F(LayoutSave, OpenpyxlSeesFourSheetsPicturesAndPrintAreas)
{
    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    const QString& file = SavedFile();
    ASSERT_FALSE(file.isEmpty());
    // The picture's size can be traced by hand: seven columns of 126 pixels are 882 pixels, and at
    // the aspect of 1500 / 980 = 1.531 the height is about 576 pixels, or 28.8 rows of 20.
    // Starting below three rows it ends at 31.8, which is inside row 32. The factor 9525 is the
    // number of EMU in a pixel at 96 dpi.
    const std::string out = bt::RunPython(R"(
import sys, warnings, openpyxl
import openpyxl.reader.drawings as drawings
from openpyxl.drawing.image import Image
from openpyxl.utils.cell import range_boundaries
warnings.simplefilter("ignore")
# openpyxl drops EMF pictures it cannot write again; keep them to see their anchors.
class Kept(Image):
    def __init__(self, data):
        super().__init__(data)
        self.format = "kept"
drawings.Image = Kept
wb = openpyxl.load_workbook(sys.argv[1])
print("|".join(wb.sheetnames))
print(" ".join(ws.sheet_state for ws in wb.worksheets))
for name in ("2D Layout", "3D Layout"):
    ws = wb[name]
    print(name, len(ws._images), ws["A1"].value, ws["A2"].value, ws["B2"].value, ws.print_area)
    img = ws._images[0]
    a = img.anchor
    # Rows of 20 pixels, columns of 126 pixels at width 18.
    top = a._from.row + a._from.rowOff / 9525 / 20
    bottom = top + a.ext.height / 9525 / 20
    right = a._from.col + a._from.colOff / 9525 / 126 + a.ext.width / 9525 / 126
    c1, r1, c2, r2 = range_boundaries(ws.print_area[0].split("!")[-1])
    print(name, a._from.row, a._from.col, "inside" if bottom <= r2 and right <= c2 else "outside",
          round(a.ext.width / a.ext.height, 3))
    # One-cell anchor at A4, seven columns wide (its right edge on the left of H), as tall as
    # the picture's aspect makes it: it ends in row 32, well inside the print area.
    print(name, type(a).__name__, a._from.colOff, a._from.rowOff, round(right, 3), int(bottom) + 1)
d = wb["Data"]
print(d["A1"].value, d["B1"].value, d["B2"].value, d["D2"].value)
s = wb["Layout Summary"]
print(s["A1"].value, s["B3"].value)
)",
                                          {file});
    EXPECT_EQ(out,
              "Layout Summary|2D Layout|3D Layout|Data\n"
              "visible visible visible hidden\n"
              "2D Layout 1 2D Layout Arm RM-3000 ['$A$1:$I$47']\n"
              "2D Layout 3 0 inside 1.531\n"
              "2D Layout OneCellAnchor 0 0 7.0 32\n"
              "3D Layout 1 3D Layout Arm RM-3000 ['$A$1:$I$47']\n"
              "3D Layout 3 0 inside 1.531\n"
              "3D Layout OneCellAnchor 0 0 7.0 32\n"
              "Brasswickloft Halvorsett Layout Data 13 Arm 3 A Arm 3 A.xlsx\n"
              "Arm 3 A RM-3000\n");

    // Two EMF media parts, typed as such.
    int media = 0;
    // The prefix alone has nine characters, so taking the last four of a matching name cannot run
    // below zero.
    for (const std::string& name : bt::EntryNames(file)) {
        if (name.rfind("xl/media/", 0) == 0) {
            ++media;
            EXPECT_EQ(name.substr(name.size() - 4), ".emf") << name;
        }
    }
    EXPECT_EQ(media, 2);
    pugi::xml_document types;
    ASSERT_TRUE(bt::ParsePart(file, "[Content_Types].xml", types));
    bool emfType = false;
    for (pugi::xml_node d : types.child("Types").children("Default")) {
        // The flag starts as false and is set only from a Default entry for the extension, so the
        // test fails both when the entry is absent and when it has another type.
        if (std::string(d.attribute("Extension").value()) == "emf")
            emfType = std::string(d.attribute("ContentType").value()) == "image/x-emf";
    }
    EXPECT_TRUE(emfType);
}

TEST_F(LayoutSave, EmbeddedPicturesAreTheSoundMetafilesOfBothViews)
{
    const QString& file = SavedFile();
    ASSERT_FALSE(file.isEmpty());
    bool saw2D = false, saw3D = false;
    for (const std::string name : {"xl/media/image1.emf", "xl/media/image2.emf"}) {
        const std::string bytes = bt::PartText(file, name);
        const QByteArray emf(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const emftest::Walk w = emftest::WalkEmf(emf);
        ASSERT_TRUE(w.ok()) << name << "\n" << w.errorText();
        EXPECT_EQ(emftest::UemfRefusedRecords(emf) > 0, false) << name;
        // The frame of an EMF is measured in hundredths of a millimetre. At 96 dpi, 1500 pixels
        // are 1500 * 25.4 / 96 = 396.875 mm, which rounds to 39688, and 980 pixels are 259.29 mm,
        // hence 25929.
        EXPECT_EQ(w.frame, (emftest::Rect{0, 0, 39688, 25929})) << name;
        for (const emftest::TextOut& t : w.texts) {
            // The flags are collected over both files, so the test asks that each view is embedded
            // but does not depend on which of them is image1.
            saw2D = saw2D || t.text.startsWith(QStringLiteral("Upper/Lower | Geometry"));
            saw3D = saw3D || t.text.startsWith(QStringLiteral("3D | Geometry"));
        }
    }
    EXPECT_TRUE(saw2D);
    EXPECT_TRUE(saw3D);
}

// Weights past any box sum to infinity, and the metrics from them are no numbers: the save still
// writes no such number (no "nan", "inf" or error cell on any sheet) and no picture bound from one.
TEST_F(LayoutSave, MetricsThatAreNoNumbersAreNeverSaved)
{
    QTemporaryDir dir;
    MasterData md = Master();
    // Each weight is still a finite double, but two of them make 2e308, above the largest double
    // of about 1.8e308. This has to happen before Layout(md), which copies the molds and computes
    // the result from them.
    for (MoldRecord& mold : md.molds)
        mold.weightKg = 1e308;
    SavedLayout layout = Layout(md);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    LayoutResult& r = layout.result;
    // The figures are set by hand, so the test does not depend on what the fixture computes from
    // the huge weights. NaN and both signs of infinity are covered.
    r.centerOfGravityX = nan;
    r.centerOfGravityY = -inf;
    r.axialOffset = inf;
    r.planarOffset = nan;
    r.centerOfGravity3dOffset = inf;
    r.upperWeightKg = inf;
    r.lowerWeightKg = inf;
    const QString file = dir.filePath(QStringLiteral("broken.xlsx"));
    QString error;
    ASSERT_TRUE(SaveLayoutWorkbook(file, md, layout, error, LengthUnit::Millimetre)) << error.toStdString();
    // The word bounds keep ordinary words from matching, such as "information" or "finance", which
    // contain the same letters. The minus sign is optional, so "-inf" is found with or without it.
    const QRegularExpression notANumber(QStringLiteral("\\b-?(nan|inf)\\b|#NUM!"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The four parts include the hidden Data sheet. The check for an empty text matters, as a
    // missing part would contain no match and pass unnoticed.
    for (int sheet = 1; sheet <= 4; ++sheet) {
        const std::string part = "xl/worksheets/sheet" + std::to_string(sheet) + ".xml";
        const QString xml = QString::fromStdString(bt::PartText(file, part));
        ASSERT_FALSE(xml.isEmpty()) << part;
        const QRegularExpressionMatch found = notANumber.match(xml);
        EXPECT_FALSE(found.hasMatch())
            << part << ": " << xml.mid(found.capturedStart() - 60, 120).toStdString();
    }
    for (const std::string name : {"xl/media/image1.emf", "xl/media/image2.emf"}) {
        const std::string bytes = bt::PartText(file, name);
        const emftest::Walk w =
            emftest::WalkEmf(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        ASSERT_TRUE(w.ok()) << name << "\n" << w.errorText();
        // The pictures are 1500 x 980 pixels; a figure from an infinity would stretch them to 1e8.
        EXPECT_GE(w.bounds.left, -2000) << name;
        EXPECT_GE(w.bounds.top, -2000) << name;
        EXPECT_LE(w.bounds.right, 4000) << name;
        EXPECT_LE(w.bounds.bottom, 4000) << name;
        for (const emftest::TextOut& t : w.texts)
            EXPECT_FALSE(notANumber.match(t.text).hasMatch()) << name << ": " << t.text.toStdString();
    }
}

TEST_F(LayoutSave, PictureSheetWithPictureBytesInMemory)
{
    QTemporaryDir dir;
    const QByteArray emf = bt::MakeEmf(300, 196);
    {
        auto workbook = bt::NewWorkbook();
        XlsxWorksheet* sheet = workbook->AddSheet(QStringLiteral("3D Layout"));
        // The type of the last argument selects the source of the picture: a QByteArray is the
        // picture itself, while a QString, as in PictureSheetSettings, is the path of a file that
        // is needed when the workbook is saved.
        ASSERT_TRUE(InsertLayoutPictureSheet(*workbook, *sheet, QStringLiteral("3D Layout"),
                                             QStringLiteral("RM-3000"), emf));
        ASSERT_EQ(sheet->pictures.size(), 1u);
        // Rows and columns count from zero in the sheet model: row 3 is row 4 of the sheet, and
        // CellText(1, 1) is cell B2, where the arm model stands.
        EXPECT_EQ(sheet->pictures[0].row, 3);
        EXPECT_EQ(sheet->pictures[0].widthPx, 1100);
        EXPECT_EQ(sheet->printAreaLastRow, 46);
        EXPECT_EQ(sheet->CellText(1, 1), QStringLiteral("RM-3000"));
        const QString target = dir.filePath(QStringLiteral("bytes.xlsx"));
        ASSERT_TRUE(workbook->Save(target)) << workbook->LastError();
        const std::string media = bt::PartText(target, "xl/media/image1.emf");
        EXPECT_EQ(QByteArray(media.data(), static_cast<qsizetype>(media.size())), emf);
    }
    // A picture that could not be drawn (no bytes) makes the save fail, naming the picture.
    auto workbook = bt::NewWorkbook();
    XlsxWorksheet* sheet = workbook->AddSheet(QStringLiteral("2D Layout"));
    // Inserting the empty picture succeeds; the failure shows only in Save. A caller must
    // therefore check the result of the save even when each insert returned true. With no file
    // path to report, the message uses the picture's number.
    ASSERT_TRUE(
        InsertLayoutPictureSheet(*workbook, *sheet, QStringLiteral("2D Layout"), QString(), QByteArray()));
    const QString target = dir.filePath(QStringLiteral("empty.xlsx"));
    EXPECT_FALSE(workbook->Save(target));
    EXPECT_NE(std::string(workbook->LastError()).find("picture 1.emf"), std::string::npos)
        << workbook->LastError();
    EXPECT_FALSE(QFileInfo::exists(target));
}

// The bounding box of the pixels near a colour inside a part of the image.
std::optional<QRect> ColourBox(const QImage& image, QRgb colour, int tolerance, const QRect& area)
{
    // The box starts inside out, each edge one step beyond the opposite side of the area. For
    // columns 0 to 9, left starts at 10 and right at -1, so the first match sets both, and without
    // a match right stays below left.
    int left = area.right() + 1, right = area.left() - 1, top = area.bottom() + 1, bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour))
                    + std::abs(qBlue(p) - qBlue(colour))
                <= tolerance) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Testing one axis is enough, since a match updates all four edges together. The QRect built
    // from two corners includes both, so a single matching pixel gives a box of width 1.
    if (right < left)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The share of pixels with a grey value below 200. Steel blue outlines have a grey of 117 and
// count as ink, while the pale fill of the envelope circle has 246 and counts as paper. The image
// must not be null, because the pixel count is the divisor; callers check that first.
double InkShare(const QImage& image)
{
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    }
    return static_cast<double>(ink) / (static_cast<double>(image.width()) * image.height());
}

TEST_F(LayoutSave, LibreOfficePrintsRoundDiscsOnThePicturePages)
{
    if (!bt::SofficeAvailable())
        GTEST_SKIP() << "no LibreOffice";
    const QString& file = SavedFile();
    ASSERT_FALSE(file.isEmpty());
    QTemporaryDir out;
    const auto pdfs = bt::SofficeConvert(QStringLiteral("pdf"), {file}, out.path());
    ASSERT_EQ(pdfs.size(), 1u);
    QProcess p;
    // The pages are drawn at 100 dpi, so the least disc height of 100 pixels asked for below is
    // one inch on paper. If the tool cannot be started, waitForFinished returns false and the test
    // fails instead of being skipped.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                         pdfs[0], out.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Sorting by name gives the page order, which the indexes below rely on: 0 is the summary, 1
    // the 2D picture and 2 the 3D picture.
    const QStringList pages =
        QDir(out.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    // The footer of the 2D picture and the title line of the 3D one, drawn along the pictures'
    // bottom edges, reach the printed pages as text.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfs[0], QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(120000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Upper/Lower | Geometry"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("3D | Geometry"))) << printed.toStdString();
    // Summary, 2D and 3D; the hidden sheet is not printed.
    ASSERT_EQ(pages.size(), 3) << pages.join(QLatin1Char(' ')).toStdString();
    const QImage page2D(out.filePath(pages[1]));
    const QImage page3D(out.filePath(pages[2]));
    ASSERT_FALSE(page2D.isNull());
    ASSERT_FALSE(page3D.isNull());
    EXPECT_GT(InkShare(page2D), 0.01);
    EXPECT_GT(InkShare(page3D), 0.01);

    // The 2D page: the outline of the upper disc (steel blue) in the left half of the picture
    // is as wide as it is tall.
    const std::optional<QRect> all = ColourBox(page2D, qRgb(0x46, 0x82, 0xB4), 60, page2D.rect());
    ASSERT_TRUE(all.has_value());
    const QRect leftHalf(all->left(), all->top(), all->width() / 2, all->height());
    const std::optional<QRect> disc = ColourBox(page2D, qRgb(0x46, 0x82, 0xB4), 60, leftHalf);
    ASSERT_TRUE(disc.has_value());
    // Above 100 pixels, an edge that is off by one pixel changes the ratio by less than 0.01,
    // which stays within the 0.02 allowed below. On a smaller disc the rounding alone could fail
    // the test.
    ASSERT_GT(disc->height(), 100);
    EXPECT_NEAR(static_cast<double>(disc->width()) / disc->height(), 1.0, 0.02)
        << disc->width() << " x " << disc->height();

    // The 3D page: the whole picture keeps its aspect, so the filled envelope circle stays round.
    const std::optional<QRect> envelope = ColourBox(page3D, qRgb(0xF0, 0xF8, 0xFF), 6, page3D.rect());
    ASSERT_TRUE(envelope.has_value());
    ASSERT_GT(envelope->height(), 100);
    EXPECT_NEAR(static_cast<double>(envelope->width()) / envelope->height(), 1.0, 0.02)
        << envelope->width() << " x " << envelope->height();
}

// Both arm kinds as their reader sees them, kept under the build folder to be looked at: the
// offset arm's one spider alone, and the summary's product table with its headers.
TEST_F(LayoutSave, LibreOfficePrintsAStraightAndAnOffsetArmLayout)
{
    if (!bt::SofficeAvailable())
        GTEST_SKIP() << "no LibreOffice";
    const QString out = QStringLiteral(HV_BINARY_DIR "/layout_pdfs");
    // The folder is not a temporary one and stays after the run. Emptying it first keeps workbooks
    // and PDFs of an earlier run from being taken for those of this one.
    QDir(out).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(out));
    const MasterData md = Master();
    SavedLayout straight = Layout(md);
    // Only the layout's own copy of the mold gets the long name; md keeps the short one. Finding
    // the long name in print therefore shows that the summary is written from the molds of the
    // layout.
    straight.molds[1].name = QStringLiteral("Round B rotational mould for the two hundred litre drum line");
    SavedLayout offset = Layout(md);
    // The arm index and the result belong together and are replaced together. A result left over
    // from the straight arm would bring lower placements to an arm that has none.
    offset.armIndex = 1;
    offset.result = OffsetResult(md.molds, md.arms[1]);
    QString error;
    ASSERT_TRUE(SaveLayoutWorkbook(out + QStringLiteral("/straight.xlsx"), md, straight, error,
                                   LengthUnit::Millimetre))
        << error.toStdString();
    ASSERT_TRUE(
        SaveLayoutWorkbook(out + QStringLiteral("/offset.xlsx"), md, offset, error, LengthUnit::Millimetre))
        << error.toStdString();
    const auto pdfs = bt::SofficeConvert(
        QStringLiteral("pdf"), {out + QStringLiteral("/straight.xlsx"), out + QStringLiteral("/offset.xlsx")},
        out);
    ASSERT_EQ(pdfs.size(), 2u);
    // The lambda uses EXPECT because the ASSERT macros return without a value and do not compile
    // in a function that returns a QString. After a failure it goes on with whatever text was
    // read.
    const auto printed = [](const QString& pdf) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(120000));
        return QString::fromUtf8(text.readAllStandardOutput());
    };
    const QString straightText = printed(pdfs[0]);
    const QString offsetText = printed(pdfs[1]);
    EXPECT_TRUE(straightText.contains(QStringLiteral("Lower 2D"))) << straightText.toStdString();
    EXPECT_TRUE(offsetText.contains(QStringLiteral("Upper 2D"))) << offsetText.toStdString();
    EXPECT_FALSE(offsetText.contains(QStringLiteral("Lower 2D"))) << offsetText.toStdString();
    EXPECT_FALSE(offsetText.contains(QStringLiteral("lower arm is empty"))) << offsetText.toStdString();
    // The long product name is printed whole, over two lines of its column.
    EXPECT_TRUE(straightText.contains(QStringLiteral("Round B rotational mould for the two hundred")))
        << straightText.toStdString();
}

TEST_F(LayoutSave, WhatWasSavedOpensAgainToTheSameLayout)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    const QString first = dir.filePath(QStringLiteral("first.xlsx"));
    const QString second = dir.filePath(QStringLiteral("second.xlsx"));
    QString error;
    ASSERT_TRUE(SaveLayoutWorkbook(first, md, Layout(md), error, LengthUnit::Millimetre))
        << error.toStdString();

    SavedLayout opened;
    ASSERT_TRUE(OpenLayoutWorkbook(first, md, opened, error)) << error.toStdString();
    const SavedLayout original = Layout(md);
    // The layout was saved without a name, so the name read back is the base name of the file.
    EXPECT_EQ(opened.layoutName, QStringLiteral("first"));
    EXPECT_EQ(opened.stubNote, original.stubNote);
    EXPECT_EQ(opened.armIndex, original.armIndex);
    EXPECT_EQ(opened.quantities, original.quantities);
    EXPECT_EQ(opened.viewAngleH, original.viewAngleH);
    EXPECT_EQ(opened.viewAngleV, original.viewAngleV);
    EXPECT_EQ(opened.viewZoom, original.viewZoom);
    EXPECT_EQ(opened.result.upperPlacements, original.result.upperPlacements);
    EXPECT_EQ(opened.result.lowerPlacements, original.result.lowerPlacements);
    EXPECT_EQ(opened.result.notes, original.result.notes);
    EXPECT_EQ(opened.result.reason, original.result.reason);
    EXPECT_EQ(opened.result.requestedCount, 6);
    ASSERT_EQ(opened.molds.size(), original.molds.size());
    for (std::size_t i = 0; i < opened.molds.size(); ++i) {
        EXPECT_EQ(opened.molds[i].name, original.molds[i].name);
        EXPECT_EQ(opened.molds[i].height, original.molds[i].height);
    }
    ASSERT_EQ(opened.arms.size(), original.arms.size());
    EXPECT_EQ(opened.arms[0].model, original.arms[0].model);

    // Saving what was opened and opening it again gives the same record.
    ASSERT_TRUE(SaveLayoutWorkbook(second, md, opened, error, LengthUnit::Millimetre)) << error.toStdString();
    SavedLayout reopened;
    ASSERT_TRUE(OpenLayoutWorkbook(second, md, reopened, error)) << error.toStdString();
    // The record holds the path it was opened from, which is the one expected difference between
    // the two. The name stays "first" in both: the opened layout already has a name, so the second
    // save does not take one from "second.xlsx".
    opened.fileName = second;
    EXPECT_TRUE(reopened == opened);
    EXPECT_EQ(reopened.result, opened.result);
}

TEST_F(LayoutSave, UnnamedLayoutTakesTheNameOfTheFile)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    // Only the last extension is cut, so "v1.2 plan" keeps its dot. On Linux the backslashes are
    // ordinary characters within one file name, yet the layout's name starts after the last of
    // them. A file name with nothing before the extension falls back to "Layout Plan".
    struct Case {
        QString file;
        QString name;
    };
    for (const Case& c : {Case{QStringLiteral("Arm 3 A.xlsx"), QStringLiteral("Arm 3 A")},
                          Case{QStringLiteral("C:\\plans\\Arm 3 B.xlsx"), QStringLiteral("Arm 3 B")},
                          Case{QStringLiteral("v1.2 plan.xlsx"), QStringLiteral("v1.2 plan")},
                          Case{QStringLiteral(".xlsx"), QStringLiteral("Layout Plan")}}) {
        const QString target = dir.filePath(c.file);
        QString error;
        ASSERT_TRUE(SaveLayoutWorkbook(target, md, Layout(md), error, LengthUnit::Millimetre))
            << error.toStdString();
        SavedLayout opened;
        ASSERT_TRUE(OpenLayoutWorkbook(target, md, opened, error)) << error.toStdString();
        EXPECT_EQ(opened.layoutName, c.name) << c.file.toStdString();
    }
}

TEST_F(LayoutSave, TargetsThatCannotBeWritten)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    const SavedLayout layout = Layout(md);
    QString error;
    // The saves in this test pass no language and expect the message in Chinese. The prefix is the
    // same for each cause, so the first check also asks for a longer text, which means that some
    // detail follows it.
    const QString prefix = QStringLiteral("保存 Excel 文件失败。 XLSX: ");

    // The parent is a regular file: no folder can be made there, and the save says so.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(bt::WriteFile(blocker, std::string("keep")));
    EXPECT_FALSE(SaveLayoutWorkbook(blocker + QStringLiteral("/plan.xlsx"), md, layout, error,
                                    LengthUnit::Millimetre));
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_GT(error.size(), prefix.size());
    EXPECT_EQ(FileBytes(blocker), QByteArray("keep"));

    // An existing workbook whose replacement cannot be written stays byte for byte: the
    // writer lock's name is taken by a folder, then a spreadsheet program holds it.
    const QString target = dir.filePath(QStringLiteral("plan.xlsx"));
    ASSERT_TRUE(SaveLayoutWorkbook(target, md, layout, error, LengthUnit::Millimetre)) << error.toStdString();
    const QByteArray saved = FileBytes(target);
    ASSERT_FALSE(saved.isEmpty());
    // The note is changed so that a replaced file would differ from the saved bytes; saving the
    // same layout again could hide an overwrite.
    SavedLayout changed = layout;
    changed.stubNote = QStringLiteral("changed");
    // The lock's name is taken by a folder that is not empty, which a plain delete of that name
    // cannot remove.
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral(".lock/inside")));
    EXPECT_FALSE(SaveLayoutWorkbook(target, md, changed, error, LengthUnit::Millimetre));
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_EQ(FileBytes(target), saved);
    // The folder has to go before the next case. Otherwise the save would fail for the old reason,
    // and the spreadsheet program's lock would not be tested.
    ASSERT_TRUE(QDir(target + QStringLiteral(".lock")).removeRecursively());

    // This is the name LibreOffice gives to the lock file it keeps beside an open document:
    // ".~lock.", the file name and "#".
    ASSERT_TRUE(bt::WriteFile(dir.filePath(QStringLiteral(".~lock.plan.xlsx#")), std::string("lock")));
    EXPECT_FALSE(SaveLayoutWorkbook(target, md, changed, error, LengthUnit::Millimetre));
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
    EXPECT_EQ(FileBytes(target), saved);

    // An empty path: the unnamed layout becomes "Layout Plan" and the save fails with the
    // workbook's message; no folder is made.
    EXPECT_FALSE(SaveLayoutWorkbook(QString(), md, layout, error, LengthUnit::Millimetre));
    EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
}

// A text past the cell limit is cut in the saved workbook, and the save says so in its
// warnings, naming what the user knows (never a hidden Data cell) once, however many cells hold
// it; a save without one has none.
TEST_F(LayoutSave, TextsPastTheCellLimitAreCutAndReportedByWhatTheyAre)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    SavedLayout layout = Layout(md);
    const QString target = dir.filePath(QStringLiteral("plan.xlsx"));
    QString error;
    std::vector<QString> warnings;
    ASSERT_TRUE(
        SaveLayoutWorkbook(target, md, layout, error, LengthUnit::Millimetre, UiLanguage::Chinese, &warnings))
        << error.toStdString();
    // The same vector is passed to the second save, so it must be empty here for the comparison
    // below to count just the warnings of that save.
    EXPECT_TRUE(warnings.empty());

    layout.stubNote = QString(40000, QLatin1Char('n'));
    layout.layoutName = QString(33000, QLatin1Char('L'));
    // At 32768 characters this note is one past the limit and loses a single character, which
    // tests the boundary itself; the other texts are well beyond it.
    layout.result.notes.push_back(QString(32768, QLatin1Char('o')));
    // A name in several sections of the Data sheet, on the summary and in the pictures.
    MasterData named = md;
    named.molds[0].name = QStringLiteral("Drum 200 L ") + QString(40000, QLatin1Char('d'));
    named.arms[0].model = QString(32800, QLatin1Char('A'));
    layout.molds = named.molds;
    layout.arms = named.arms;
    ASSERT_TRUE(SaveLayoutWorkbook(target, named, layout, error, LengthUnit::Millimetre, UiLanguage::Chinese,
                                   &warnings))
        << error.toStdString();
    const QString cut = QStringLiteral("text cut to 32767 characters: ");
    // A long name is quoted by its first 40 characters and an ellipsis. For the mold these are the
    // 11 characters of "Drum 200 L " and 29 times "d". "Seq 1" is the mold at index 0, and "note
    // 3" the one appended after the two notes of Layout().
    const std::vector<QString> expected{
        cut + QStringLiteral("layout name"),
        cut + QStringLiteral("arm model \"") + QString(40, QLatin1Char('A')) + QStringLiteral("\u2026\""),
        cut + QStringLiteral("description"),
        cut + QStringLiteral("name of mold \"Drum 200 L ") + QString(29, QLatin1Char('d'))
            + QStringLiteral("\u2026\" (Seq 1)"),
        cut + QStringLiteral("note 3"),
    };
    // Sorting both lists leaves the order of the warnings open but still compares their number, so
    // a text reported twice would fail the test.
    std::vector<QString> sorted = warnings, want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted, want);

    SavedLayout opened;
    ASSERT_TRUE(OpenLayoutWorkbook(target, md, opened, error)) << error.toStdString();
    EXPECT_TRUE(opened.stubNote.endsWith(layout.stubNote.left(32767)));
    EXPECT_EQ(opened.result.notes.back(), layout.result.notes.back().left(32767));
}

TEST_F(LayoutSave, PictureSheetSettings)
{
    auto workbook = bt::NewWorkbook();
    XlsxWorksheet* sheet = workbook->AddSheet(QStringLiteral("2D Layout"));
    ASSERT_TRUE(InsertLayoutPictureSheet(*workbook, *sheet, QStringLiteral("2D Layout"), QString(),
                                         QStringLiteral("/nowhere/p.emf")));
    EXPECT_TRUE(sheet->landscape);
    EXPECT_EQ(sheet->paperSize, 9);
    // Fitting each picture sheet on one page is what lets the print test expect three pages for
    // the summary and the two pictures.
    EXPECT_EQ(sheet->pagesWide, 1);
    EXPECT_EQ(sheet->pagesTall, 1);
    EXPECT_EQ(sheet->zoom, 90);
    ASSERT_EQ(sheet->pictures.size(), 1u);
    EXPECT_EQ(sheet->pictures[0].row, 3);
    EXPECT_EQ(sheet->pictures[0].column, 0);
    EXPECT_EQ(sheet->pictures[0].widthPx, 1100);
    EXPECT_EQ(sheet->pictures[0].heightPx, 720);
    // Counted from zero, row 46 and column 8 are row 47 and column I, which gives the print area
    // $A$1:$I$47 that openpyxl reads from the saved file.
    EXPECT_EQ(sheet->printAreaLastRow, 46);
    EXPECT_EQ(sheet->printAreaLastColumn, 8);
    EXPECT_EQ(sheet->CellText(1, 1), QString());
    EXPECT_EQ(workbook->PictureFile(0), QStringLiteral("/nowhere/p.emf"));
    // The save then fails on the missing picture file, naming it.
    EXPECT_FALSE(workbook->Save(QDir::temp().filePath(QStringLiteral("never-written.xlsx"))));
    EXPECT_NE(std::string(workbook->LastError()).find("/nowhere/p.emf"), std::string::npos);
}

TEST_F(LayoutSave, LayoutWithoutArmSavesWithAnEmptyArmName)
{
    QTemporaryDir dir;
    const MasterData md = Master();
    SavedLayout layout = Layout(md);
    layout.armIndex = -1;
    // The name differs from that of the file, "noarm", so the check below shows that a name given
    // by the layout takes precedence over the file name.
    layout.layoutName = QStringLiteral("No arm");
    const QString target = dir.filePath(QStringLiteral("noarm.xlsx"));
    QString error;
    ASSERT_TRUE(SaveLayoutWorkbook(target, md, layout, error, LengthUnit::Inch)) << error.toStdString();
    SavedLayout opened;
    ASSERT_TRUE(OpenLayoutWorkbook(target, md, opened, error)) << error.toStdString();
    // Opening selects the masterdata's first arm for a layout saved without one.
    EXPECT_EQ(opened.armIndex, 0);
    EXPECT_EQ(opened.layoutName, QStringLiteral("No arm"));
    // The cells are read from the workbook directly, because OpenLayoutWorkbook has already put
    // the first arm in place of the missing one and its record no longer shows what was saved.
    auto workbook = bt::NewWorkbook();
    ASSERT_TRUE(workbook->Open(target));
    // Sheets are counted from zero: 0 is the summary, and 1 and 2 are the 2D and 3D picture
    // sheets, which carry the arm's label and model in their second row.
    for (int i : {1, 2}) {
        XlsxWorksheet* s = workbook->Sheet(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->CellText(1, 0), QStringLiteral("Arm"));
        // A cell that is absent and a cell holding an empty text are both accepted as an empty arm
        // name.
        EXPECT_EQ(s->CellType(1, 1) == XlsxCellKind::Empty || s->CellText(1, 1).isEmpty(), true);
    }
}

}  // namespace
