// A layout-like workbook built through the workbook objects, judged by openpyxl and by
// LibreOffice: sheet order, the hidden data sheet, the merge, page settings, one picture per
// picture sheet at its anchor, pictures visible when printed and drawn with their own aspect.

#include "BookTestSupport.h"

#include "xlsx/XlsxSave.h"

#include <cmath>
#include <sstream>
#include <map>

namespace {

// One row of the picture matrix. Rows are filled by brace lists, so member order matters, and
// inMemory stays last with a default so that a row for files can leave it out.
struct PictureCase {
    QString suffix;  // file extension of both pictures
    int width2d, height2d;  // pixel size of the 2D picture
    int width3d, height3d;
    bool inMemory = false;  // handed over as bytes instead of files
    // Keeps an in-memory case apart from the file case with the same suffix: "emf" against
    // "emf_bytes". The name goes into the workbook and page image names, where a clash would
    // overwrite another case's output.
    QString name() const { return suffix + (inMemory ? QStringLiteral("_bytes") : QString()); }
};

QByteArray MakePicture(const QString& suffix, int w, int h)
{
    return suffix == QStringLiteral("emf") ? bt::MakeEmf(w, h) : bt::MakePng(w, h);
}

// Both picture sheets share this layout. picture is the index returned when the picture was added
// to the same workbook, so adding has to come first.
void FillPictureSheet(XlsxWorkbook& /*workbook*/, XlsxWorksheet* s, const QString& title, int picture)
{
    s->SetLandscape(true);
    s->SetPaperSize(9);
    // One page wide and one page high: the page count in the LibreOffice test relies on each
    // picture sheet printing as a single page.
    s->SetFitToPages(1, 1);
    s->SetZoom(90);
    s->SetColumnWidth(0, 8, 18);
    s->SetCellText(0, 0, title);
    s->SetCellText(1, 0, QStringLiteral("Arm"));
    s->SetCellText(1, 1, QStringLiteral("RM-2 straight arm"));
    // The 1100 x 720 box is the same for all pictures, whatever their shape; the LibreOffice test
    // expects the frame to keep the picture's own aspect, so a 300 x 450 picture must come out at
    // 0.667 and not at the box's 1.528.
    s->AddPicture(3, 0, picture, 1100, 720);
    // First row, last row, first column, last column, counted from 0 and inclusive: this becomes
    // $A$1:$I$43.
    s->SetPrintArea(0, 42, 0, 8);
}

// The workbook the layout writer makes, with pictures of the given kind.
QString BuildLayoutWorkbook(const QString& dir, const PictureCase& c)
{
    auto w = bt::NewWorkbook();
    const QByteArray bytes2d = MakePicture(c.suffix, c.width2d, c.height2d);
    const QByteArray bytes3d = MakePicture(c.suffix, c.width3d, c.height3d);
    int pic2d = -1, pic3d = -1;
    if (c.inMemory) {
        pic2d = AddXlsxPictureBytes(*w, bytes2d, c.suffix);
        pic3d = AddXlsxPictureBytes(*w, bytes3d, c.suffix);
    } else {
        const QString file2d = dir + QStringLiteral("/layout2d.") + c.suffix;
        const QString file3d = dir + QStringLiteral("/layout3d.") + c.suffix;
        EXPECT_TRUE(bt::WriteFile(file2d, bytes2d));
        EXPECT_TRUE(bt::WriteFile(file3d, bytes3d));
        pic2d = w->AddPictureFile(file2d);
        pic3d = w->AddPictureFile(file3d);
    }

    XlsxWorksheet* summary = w->AddSheet(QStringLiteral("Layout Summary"));
    summary->SetCellText(0, 0, QStringLiteral("Layout Summary"));
    summary->MergeCells(0, 0, 0, 2);
    summary->SetColumnWidth(0, 0, 26);
    summary->SetColumnWidth(1, 7, 14);
    summary->SetLandscape(true);
    summary->SetPaperSize(9);
    // One page wide with 0 for the height, which leaves the number of pages downwards open;
    // openpyxl reads it back as fitToHeight 0.
    summary->SetFitToPages(1, 0);
    summary->SetZoom(90);
    summary->SetCellText(2, 0, QStringLiteral("Placed molds"));
    summary->SetCellNumber(2, 1, 14);
    summary->SetPrintArea(0, 39, 0, 7);
    FillPictureSheet(*w, w->AddSheet(QStringLiteral("2D Layout")), QStringLiteral("2D Layout"), pic2d);
    FillPictureSheet(*w, w->AddSheet(QStringLiteral("3D Layout")), QStringLiteral("3D Layout"), pic3d);
    XlsxWorksheet* data = w->AddSheet(QStringLiteral("Data"));
    data->SetCellText(0, 0, QStringLiteral("Brasswickloft Halvorsett Layout Data"));
    data->SetCellNumber(0, 1, 13);
    // Expected to read back as the state "hidden", and to keep this sheet out of the PDF.
    data->SetHidden(1);

    const QString target = dir + QStringLiteral("/layout_") + c.name() + QStringLiteral(".xlsx");
    // A failed save is recorded but the path is still returned, because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(w->Save(target)) << w->LastError();
    return target;
}

const std::vector<PictureCase>& Cases()
{
    // Shapes near the box's 1.528 cannot reveal stretching within the 2% tolerance: 1500 x 980 is
    // 1.531 and 1200 x 800 is 1.5. The cases that can are 640 x 400, 300 x 450 and 1000 x 1000, so
    // keep some shapes far from the box.
    static const std::vector<PictureCase> cases = {
        {QStringLiteral("emf"), 1500, 980, 1500, 980},
        {QStringLiteral("png"), 640, 400, 300, 450},  // one wide, one tall
        {QStringLiteral("emf"), 1200, 800, 1000, 1000, true},
    };
    return cases;
}

TEST(LayoutWorkbook, OpenpyxlSeesSheetsMergePageSetupAndOnePicturePerSheet)
{
    if (!bt::PythonAvailable())
        GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir dir;
    for (const PictureCase& c : Cases()) {
        SCOPED_TRACE(c.name().toStdString());
        const QString file = BuildLayoutWorkbook(dir.path(), c);
        // Image is replaced before load_workbook runs, since the reader looks the class up while
        // loading. The raw literal ends at the first closing parenthesis followed by a double
        // quote, so the script must not contain that pair.
        const std::string out = bt::RunPython(R"(
import sys, warnings, openpyxl
import openpyxl.reader.drawings as drawings
from openpyxl.drawing.image import Image
warnings.simplefilter("ignore")
# openpyxl reads EMF pictures (Pillow names them WMF) and then drops them because it cannot
# write them again; keep them so that their anchors can be seen.
class Kept(Image):
    def __init__(self, data):
        super().__init__(data)
        self.kind = self.format
        self.format = "kept"
drawings.Image = Kept
wb = openpyxl.load_workbook(sys.argv[1])
print("|".join(wb.sheetnames))
print(" ".join(ws.sheet_state for ws in wb.worksheets))
s = wb["Layout Summary"]
print(" ".join(str(r) for r in s.merged_cells.ranges))
print(s.page_setup.orientation, s.page_setup.paperSize, s.sheet_view.zoomScale, s.print_area)
print(s.column_dimensions["A"].width, s.column_dimensions["C"].width, s.cell(1, 1).value)
print(s.sheet_properties.pageSetUpPr.fitToPage, s.page_setup.fitToWidth, s.page_setup.fitToHeight)
for name in ("2D Layout", "3D Layout"):
    ws = wb[name]
    a = [(i.kind, i.anchor._from.row, i.anchor._from.col) for i in ws._images]
    print(name, len(ws._images), a, ws.print_area, ws.page_setup.fitToHeight, ws.sheet_properties.pageSetUpPr.fitToPage)
)",
                                              {file});
        const std::string kind = c.suffix == QStringLiteral("emf") ? "wmf" : "png";
        EXPECT_EQ(out,
                  "Layout Summary|2D Layout|3D Layout|Data\n"
                  "visible visible visible hidden\n"
                  "A1:C1\n"
                  "landscape 9 90 ['$A$1:$H$40']\n"
                  "26.0 14.0 Layout Summary\n"
                  "True 1 0\n"
                  "2D Layout 1 [('" + kind + "', 3, 0)] ['$A$1:$I$43'] 1 True\n"
                  "3D Layout 1 [('" + kind + "', 3, 0)] ['$A$1:$I$43'] 1 True\n");
    }
}

// Width and height of every picture frame per sheet in LibreOffice's flat export.
std::map<std::string, std::vector<std::pair<double, double>>> FrameSizes(const QString& fods)
{
    // A sheet without frames gets no entry at all, which the caller uses to check that the summary
    // has no picture.
    std::map<std::string, std::vector<std::pair<double, double>>> sizes;
    pugi::xml_document doc;
    if (!doc.load_file(fods.toLocal8Bit().constData())) {
        ADD_FAILURE() << "cannot parse " << fods.toStdString();
        return sizes;
    }
    // pugixml does not resolve namespaces, so the prefixes are matched literally as written in the
    // export.
    for (pugi::xpath_node t : doc.select_nodes("//table:table")) {
        const std::string name = t.node().attribute("table:name").value();
        for (pugi::xpath_node f : t.node().select_nodes(".//draw:frame")) {
            // "12.3cm": the number; both sizes share the unit.
            const double w = std::atof(f.node().attribute("svg:width").value());
            // A missing attribute reads as 0, which the caller rejects before dividing by the
            // height.
            const double h = std::atof(f.node().attribute("svg:height").value());
            sizes[name].emplace_back(w, h);
        }
    }
    return sizes;
}

// Share of coloured (not grey) pixels in the rectangle of a binary PPM page.
double ColouredShare(const std::string& ppm, double x0, double y0, double x1, double y1)
{
    // P6\n<w> <h>\n255\n<rgb...>
    std::istringstream in(ppm);
    in.imbue(std::locale::classic());
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that happen to equal a blank or newline.
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0)
        return -1.0;
    const size_t start = static_cast<size_t>(in.tellg());
    int coloured = 0, total = 0;
    // The corners are fractions of the page and the end is exclusive: on a page 400 pixels wide,
    // 0.1 to 0.6 covers columns 40 to 239.
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y) {
        for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
            const size_t at = start + (static_cast<size_t>(y) * w + x) * 3;
            // Pixels beyond the end of the data are left out of the total too, so they do not
            // dilute the share.
            if (at + 2 >= ppm.size())
                continue;
            // Blue minus red decides. The EMF disc 1040A0 gives 160 - 16 = 144 and counts, while
            // its pale background E8F0FF gives 23 and does not. In the PNG it is the background
            // 3366CC that counts, with 153, and the grey disc gives 0.
            const int r = static_cast<unsigned char>(ppm[at]), b = static_cast<unsigned char>(ppm[at + 2]);
            ++total;
            if (b - r > 40)
                ++coloured;  // the pictures are blue; text and grid are grey
        }
    }
    // -1 lies outside the range of a share and means that no pixel was examined, unlike 0, which
    // means none was coloured.
    return total ? static_cast<double>(coloured) / total : -1.0;
}

TEST(LayoutWorkbook, LibreOfficePrintsThePicturesWithTheirAspectRatio)
{
    if (!bt::SofficeAvailable())
        GTEST_SKIP() << "no LibreOffice";
    QTemporaryDir dir;
    QStringList files;
    for (const PictureCase& c : Cases())
        files << BuildLayoutWorkbook(dir.path(), c);
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const auto fods = bt::SofficeConvert(QStringLiteral("fods"), files, out);
    const auto pdfs = bt::SofficeConvert(QStringLiteral("pdf"), files, out);
    // Results are paired with the cases by index below, so both lists need one entry per case, in
    // the order the files were passed.
    ASSERT_EQ(fods.size(), Cases().size());
    ASSERT_EQ(pdfs.size(), Cases().size());

    for (size_t i = 0; i < Cases().size(); ++i) {
        const PictureCase& c = Cases()[i];
        SCOPED_TRACE(c.name().toStdString());
        const auto sizes = FrameSizes(fods[i]);
        struct Sheet {
            const char* name;
            double aspect;
        };
        // The cast to double comes before the division; in integers 640 / 400 would be 1 instead
        // of 1.6.
        for (const Sheet& s : {Sheet{"2D Layout", double(c.width2d) / c.height2d},
                               Sheet{"3D Layout", double(c.width3d) / c.height3d}}) {
            const auto it = sizes.find(s.name);
            ASSERT_NE(it, sizes.end()) << s.name;
            ASSERT_EQ(it->second.size(), 1u) << s.name;
            const auto [w, h] = it->second.front();
            ASSERT_GT(h, 0.0);
            // The tolerance is relative: for an aspect of 1.6 the frame may measure from 1.568 to
            // 1.632.
            EXPECT_NEAR((w / h) / s.aspect, 1.0, 0.02) << s.name << " " << w << " x " << h;
        }
        EXPECT_EQ(sizes.count("Layout Summary"), 0u);

        // Pages: summary, 2D, 3D (the hidden sheet is not printed). The picture fills the
        // middle of its page.
        QProcess p;
        const QString prefix = out + QStringLiteral("/page_") + c.name();
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), pdfs[i], prefix});
        ASSERT_TRUE(p.waitForFinished(120000));
        // The hyphen in the pattern matters, as all cases write to one folder: "page_emf-*.ppm"
        // does not pick up the pages of "emf_bytes". Sorting by name gives page order for these
        // few pages.
        QStringList pages = QDir(out).entryList(
            {QStringLiteral("page_") + c.name() + QStringLiteral("-*.ppm")}, QDir::Files, QDir::Name);
        // Must stop the test on a mismatch, because the pages are indexed directly afterwards.
        ASSERT_EQ(pages.size(), 3) << pages.join(QLatin1Char(' ')).toStdString();
        EXPECT_LT(ColouredShare(bt::ReadFile(out + QLatin1Char('/') + pages[0]), 0, 0, 1, 1), 0.001);
        for (int page = 1; page <= 2; ++page) {
            // Samples a rectangle inside the page instead of the whole, so that margins and the
            // rows of text above the picture weigh less.
            const double share =
                ColouredShare(bt::ReadFile(out + QLatin1Char('/') + pages[page]), 0.1, 0.2, 0.6, 0.6);
            EXPECT_GT(share, 0.2) << "page " << page + 1;
        }
    }
}

}  // namespace
