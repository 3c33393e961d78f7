/*
 * Turns a saved layout into a finished workbook on disk. SaveLayoutWorkbook completes a private
 * copy of the layout, draws both pictures from that copy as EMF bytes, fills the summary, picture
 * and data sheets, and writes the file as its last fallible step. The input makers gather what the
 * drawing code needs from the layout and the masterdata, both for the save and for
 * RenderLayout3DEmf, which writes a single picture to a file of its own. Both picture sheet
 * overloads register their picture with the workbook first and then share one routine for the
 * sheet itself.
 */
#include "workbooks/LayoutWorkbookSave.h"

#include "workbooks/WorkbookTexts.h"

#include "model/ArmGeometry.h"
#include "workbooks/LayoutSummarySheet.h"
#include "workbooks/LayoutWorkbookHelpers.h"
#include "model/MoldPalette.h"
#include "xlsx/XlsxSave.h"
#include "xlsx/XlsxWorkbook.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <new>

namespace {

// Page setup, texts and, for a registered picture, its anchor and the print area.
bool FillPictureSheet(XlsxWorksheet& sheet, const QString& title, const QString& armName, int pictureIndex)
{
    sheet.SetLandscape(true);
    sheet.SetPaperSize(9);
    sheet.SetFitToPages(1, 1);
    sheet.SetZoom(90);
    sheet.SetColumnWidth(0, 8, 18);
    sheet.SetCellText(0, 0, title);
    sheet.SetCellText(1, 0, QStringLiteral("Arm"));
    sheet.SetCellText(1, 1, armName);
    // A negative index means the workbook did not take the picture. The texts and page setup are
    // written all the same, and the false result tells the caller.
    if (pictureIndex >= 0) {
        sheet.AddPicture(kLayoutPictureRow, kLayoutPictureColumn, pictureIndex, kLayoutPictureWidthPx,
                         kLayoutPictureHeightPx);
        // Starts at row 0, above the picture's row 3, so the title and the arm name are printed
        // with it.
        sheet.SetPrintArea(0, kLayoutPicturePrintLastRow, 0, kLayoutPicturePrintLastColumn);
    }
    return pictureIndex >= 0;
}

}  // namespace

std::vector<std::int32_t> MoldPaletteColours()
{
    std::vector<std::int32_t> palette;
    const int size = MoldPaletteSize();
    // The size is a signed int: without the max, a negative one would become a huge size_t and
    // reserve would throw. The loop then runs zero times and the palette stays empty.
    palette.reserve(static_cast<std::size_t>(std::max(size, 0)));
    for (int i = 0; i < size; ++i) {
        palette.push_back(MoldPaletteColour(i));
    }
    return palette;
}

LayoutPicture2DInput MakeLayoutPicture2DInput(const MasterData& masterData, const SavedLayout& layout,
                                              const std::vector<std::int32_t>& palette, LengthUnit unit)
{
    LayoutPicture2DInput in;
    // A pointer into the layout, not a copy. SaveLayoutWorkbook therefore passes its working copy,
    // which lives until both pictures are drawn.
    in.result = &layout.result;
    in.molds = SavedLayoutMoldsInUse(masterData, layout);
    in.masterMolds = masterData.molds;
    in.palette = palette;
    in.arm = SavedLayoutArmInUse(masterData, layout);
    in.statusNote = layout.stubNote;
    in.unit = unit;
    return in;
}

LayoutPicture3DInput MakeLayoutPicture3DInput(const MasterData& masterData, const SavedLayout& layout,
                                              const std::vector<std::int32_t>& palette, LengthUnit unit)
{
    LayoutPicture3DInput in;
    in.result = &layout.result;
    in.molds = SavedLayoutMoldsInUse(masterData, layout);
    in.masterMolds = masterData.molds;
    in.palette = palette;
    in.arm = SavedLayoutArmInUse(masterData, layout);
    // The view angles, zoom and shown count come from the layout, so the picture is drawn from the
    // saved view. The 2D input has no such fields set.
    in.viewAngleH = layout.viewAngleH;
    in.viewAngleV = layout.viewAngleV;
    in.viewZoom = layout.viewZoom;
    in.viewShownCount = layout.viewShownCount;
    in.stubNote = layout.stubNote;
    in.unit = unit;
    return in;
}

bool RenderLayout3DEmf(const QString& path, const MasterData& masterData, const SavedLayout& layout,
                       LengthUnit unit)
{
    // Kept in a named local so that it outlives the input built from it in the next statement.
    const std::vector<std::int32_t> palette = MoldPaletteColours();
    return RenderLayout3DEmfFile(path, MakeLayoutPicture3DInput(masterData, layout, palette, unit));
}

bool InsertLayoutPictureSheet(XlsxWorkbook& workbook, XlsxWorksheet& sheet, const QString& title,
                              const QString& armName, const QString& picturePath)
{
    return FillPictureSheet(sheet, title, armName, workbook.AddPictureFile(picturePath));
}

bool InsertLayoutPictureSheet(XlsxWorkbook& workbook, XlsxWorksheet& sheet, const QString& title,
                              const QString& armName, const QByteArray& emfBytes)
{
    // Bytes carry no file name to tell their format, so the type is given as "emf" here.
    return FillPictureSheet(sheet, title, armName,
                            AddXlsxPictureBytes(workbook, emfBytes, QStringLiteral("emf")));
}

bool SaveLayoutWorkbook(const QString& path, const MasterData& masterData, const SavedLayout& layout,
                        QString& error, LengthUnit unit, UiLanguage language, std::vector<QString>* warnings)
{
    using namespace workbook_texts;
    error.clear();
    try {
        SavedLayout work;
        // The layout name, file name and summary are changed below. Working on a copy leaves the
        // caller's layout as it was.
        CopySavedLayout(work, layout);
        work.fileName = path;
        if (work.layoutName.isEmpty()) {
            // A file named only by its ending (".xlsx") gives the layout no name of its own.
            const QString stem = PathStem(path);
            // Both tests are needed: a stem that starts with a dot but is shorter than the file
            // name still counts as a name.
            const bool onlyEnding = stem.startsWith(u'.') && stem == PathFileName(path);
            work.layoutName = SanitizeLayoutFileName(onlyEnding ? QString() : stem);
        }
        // Has to come before the pictures and sheets, which are all made from this copy and so
        // show the same recomputed figures.
        RecomputeLayoutSummary(masterData, work);

        std::unique_ptr<XlsxWorkbook> workbook = NewXlsxWorkbook();
        if (!workbook) {
            error = PickUiText(language, kCreateWorkbookFailed);
            return false;
        }

        // Missing folders above the target are made here; a failure shows as the save's error.
        if (!path.isEmpty()) {
            // A bare file name such as "plan.xlsx" has the path ".", so there is no folder to
            // make.
            const QString parent = QFileInfo(path).path();
            if (!parent.isEmpty() && parent != QStringLiteral(".")) {
                QDir().mkpath(parent);
            }
        }

        // The pictures stay in memory and go into the package as they are: no temporary file.
        // A picture that could not be drawn is empty; the save then reports it.
        const std::vector<std::int32_t> palette = MoldPaletteColours();
        const QByteArray picture2D =
            RenderLayout2DEmf(MakeLayoutPicture2DInput(masterData, work, palette, unit));
        const QByteArray picture3D =
            RenderLayout3DEmf(MakeLayoutPicture3DInput(masterData, work, palette, unit));

        // The sheets are added in the order their tabs appear, with the data sheet last. The
        // pointers are not deleted here and are used only while the workbook lives.
        XlsxWorksheet* summary = workbook->AddSheet(QString::fromUtf16(kLayoutSummarySheetName));
        XlsxWorksheet* sheet2D = workbook->AddSheet(QString::fromUtf16(kLayout2DSheetName));
        XlsxWorksheet* sheet3D = workbook->AddSheet(QString::fromUtf16(kLayout3DSheetName));
        XlsxWorksheet* data = workbook->AddSheet(QString::fromUtf16(kLayoutDataSheetName));
        if (summary == nullptr || sheet2D == nullptr || sheet3D == nullptr || data == nullptr) {
            error = AppendXlsxError(PickUiText(language, kCreateSheetFailed), workbook.get());
            return false;
        }

        // Texts past a cell's limit are cut by the writers, which name what was cut.
        std::vector<QString> cuts;
        WriteLayoutSummarySheet(*summary, masterData, work, unit, &cuts);
        const ArmModel* arm = SavedLayoutArmInUse(masterData, work);
        // A layout without an arm in use gives an empty name on both picture sheets, not a
        // failure.
        const QString armName =
            arm != nullptr ? CellTextNamingCut(ArmDisplayName(*arm), ArmForCut(*arm), &cuts) : QString();
        if (!InsertLayoutPictureSheet(*workbook, *sheet2D, QStringLiteral("2D Layout"), armName, picture2D)) {
            error = AppendXlsxError(PickUiText(language, kPicture2DFailed), workbook.get());
            return false;
        }
        if (!InsertLayoutPictureSheet(*workbook, *sheet3D, QStringLiteral("3D Layout"), armName, picture3D)) {
            error = AppendXlsxError(PickUiText(language, kPicture3DFailed), workbook.get());
            return false;
        }
        // Takes no display unit, unlike the summary: the unit the user chose has no say in what
        // this sheet stores.
        WriteLayoutDataSheet(*data, masterData, work, &cuts);

        // Nothing is written at the path before this call. An earlier return leaves at most newly
        // made folders behind.
        if (!workbook->Save(path)) {
            error = AppendXlsxError(PickUiText(language, kSaveFailed), workbook.get());
            return false;
        }
        // Reached only after a successful save, so a failed one leaves the caller's list untouched
        // and reports through error alone.
        if (warnings != nullptr)
            warnings->insert(warnings->end(), cuts.begin(), cuts.end());
        AppendXlsxWarnings(*workbook, warnings);
        return true;
    } catch (const std::bad_alloc&) {
        // Running out of memory at any step above ends as an ordinary failed save. The workbook is
        // released on the way out by its unique_ptr.
        error = PickUiText(language, kSaveFailed);
        return false;
    }
}
