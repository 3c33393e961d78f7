#include "xlsx/XlsxSave.h"

#include "xlsx/XlsxBlank.h"
#include "xlsx/XlsxMerges.h"
#include "xlsx/XlsxPictures.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetStream.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxStyles.h"
#include "xlsx/XlsxWorkbook.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace {

constexpr int kMaxSheetNameLength = 31;

bool StopWithPackageError(XlsxWorkbook& workbook, const XlsxPackageOwner& owner)
{
    workbook.SetError(XlsxPackageLastError(owner));
    return false;
}

void RemoveFile(const QString& path)
{
    QFile::remove(path);
}

// What an XML part can hold: no control characters other than tab, line feed and carriage
// return, no unpaired surrogates, no U+FFFE or U+FFFF.
bool IsXmlText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return false;
        }
    }
    return true;
}

// The sheets of the package must still be the sheets the workbook was read from: edits
// recorded for one sheet never land on another that took its place.
bool CheckSheetsUnchanged(XlsxWorkbook& workbook, const XlsxPackageOwner& owner)
{
    const std::int32_t packageCount = XlsxPackageSheetCount(owner);
    for (const auto& sheet : workbook.worksheets) {
        const bool inPackage = sheet->index >= 0 && sheet->index < packageCount;
        const bool fromFile = sheet->parsedCells.ok;
        if ((inPackage && XlsxPackageSheetName(owner, sheet->index) != sheet->name)
            || (!inPackage && fromFile)) {
            workbook.SetError(
                QStringLiteral("the workbook's sheets changed since it was opened; cannot save sheet: ")
                + sheet->name);
            return false;
        }
    }
    return true;
}

bool SaveWorkbook(XlsxWorkbook& workbook, const QString& target)
{
    if (target.isEmpty()) {
        workbook.SetError(QStringLiteral("empty xlsx file path"));
        return false;
    }
    if (workbook.worksheets.empty()) {
        workbook.SetError(QStringLiteral("workbook has no sheets"));
        return false;
    }
    QString nameError;
    if (!ValidateXlsxSheetNames(workbook, nameError)) {
        workbook.SetError(nameError);
        return false;
    }

    QString source = workbook.path;
    QString seed;
    if (source.isEmpty()) {
        seed = target + QStringLiteral(".scaffold.") + QString::number(::getpid()) + QLatin1Char('.')
               + QString::number(::gettid()) + QStringLiteral(".tmp");
        RemoveFile(seed);
        QString error;
        if (!BuildBlankPackage(seed, workbook.worksheets.front()->name, error)) {
            RemoveFile(seed);
            workbook.SetError(error);
            return false;
        }
        source = seed;
    }

    XlsxPackageOwner owner;
    NewXlsxPackage(owner);
    const bool loaded = LoadXlsxPackage(owner, source);
    // The package holds the whole file in memory.
    if (!seed.isEmpty())
        RemoveFile(seed);
    if (!loaded)
        return StopWithPackageError(workbook, owner);
    if (!CheckSheetsUnchanged(workbook, owner))
        return false;

    const auto sheetCount = static_cast<std::int32_t>(workbook.worksheets.size());
    while (XlsxPackageSheetCount(owner) < sheetCount) {
        const XlsxWorksheet& next = *workbook.worksheets[static_cast<size_t>(XlsxPackageSheetCount(owner))];
        if (!AddWorksheetPart(*owner, next.name))
            return StopWithPackageError(workbook, owner);
    }
    for (const auto& sheet : workbook.worksheets) {
        if (!ApplySheetEdits(workbook, owner, *sheet))
            return false;
    }
    const bool saved = SaveXlsxPackage(owner, target);
    workbook.warnings.insert(workbook.warnings.end(), owner->warnings.begin(), owner->warnings.end());
    if (!saved)
        return StopWithPackageError(workbook, owner);
    return true;
}

}  // namespace

int AddXlsxPictureBytes(XlsxWorkbook& workbook, const QByteArray& bytes, const QString& extension)
{
    QString ext = extension;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    const int index = static_cast<int>(workbook.pictureFiles.size());
    workbook.AddPictureFile(QStringLiteral("picture ") + QString::number(index + 1) + QLatin1Char('.') + ext);
    workbook.pictureBytes[index] = XlsxPictureBytes{ext, bytes};
    return index;
}

double PictureScale(std::int32_t widthPx)
{
    if (widthPx <= 0)
        return 0.35;
    return std::clamp(static_cast<double>(widthPx) / 3142.0, 0.05, 4.0);
}

bool ValidateXlsxSheetNames(const XlsxWorkbook& workbook, QString& error)
{
    static const QString kForbidden = QStringLiteral("[]:*?/\\");
    for (size_t i = 0; i < workbook.worksheets.size(); ++i) {
        const QString& name = workbook.worksheets[i]->name;
        if (name.isEmpty()) {
            error = QStringLiteral("empty sheet name at position ") + QString::number(i + 1);
            return false;
        }
        if (name.size() > kMaxSheetNameLength) {
            error = QStringLiteral("sheet name longer than 31 characters: ") + name;
            return false;
        }
        for (QChar ch : name) {
            if (kForbidden.contains(ch)) {
                error = QStringLiteral("sheet name contains one of the characters []:*?/\\: ") + name;
                return false;
            }
        }
        if (!IsXmlText(name)) {
            error =
                QStringLiteral("sheet name contains a control character or an unpaired surrogate: ") + name;
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (QString::compare(workbook.worksheets[j]->name, name, Qt::CaseInsensitive) == 0) {
                error = QStringLiteral("duplicate sheet name ignoring case: ") + name;
                return false;
            }
        }
    }
    return true;
}

namespace {

bool HasSettingEdits(const XlsxWorksheet& sheet)
{
    return sheet.orientationSet || sheet.paperSizeSet || sheet.fitSet || sheet.zoomSet || sheet.printAreaSet
           || sheet.hidden || !sheet.columnWidths.empty() || !sheet.merges.empty() || !sheet.pictures.empty()
           || !sheet.alignments.empty();
}

// One aligned copy of the default format per alignment the sheet asks for.
bool PatchAlignments(XlsxPackage& package, const XlsxWorksheet& sheet)
{
    std::map<XlsxHorizontalAlignment, std::int32_t> formats;
    for (const auto& [key, alignment] : sheet.alignments) {
        auto format = formats.find(alignment);
        if (format == formats.end()) {
            const std::int32_t made = AlignedCellStyle(package, 0, static_cast<std::int32_t>(alignment), -1);
            if (made == kXlsxStyleFailure)
                return false;
            format = formats.emplace(alignment, made).first;
        }
        PatchCellStyle(package, CellKeyRow(key), CellKeyColumn(key), format->second);
    }
    return true;
}

}  // namespace

bool ApplySheetEdits(XlsxWorkbook& workbook, XlsxPackageOwner& owner, XlsxWorksheet& sheet,
                     XlsxCellPatchRoute route)
{
    // A sheet without edits keeps its part as it is: reading a large sheet into a document and
    // writing it again would cost memory and time and change nothing.
    const bool settings = HasSettingEdits(sheet);
    if (!settings && sheet.editedCells.empty())
        return true;
    XlsxPackage& package = *owner;
    // Cells alone are written while the text streams through: a document of a large sheet
    // costs several times the text's memory.
    if (!settings && route == XlsxCellPatchRoute::Streamed
        && StreamSheetCellEdits(package, sheet.index, sheet.editedCells) == XlsxStreamPatch::Patched) {
        return true;
    }
    // Settings need the document, and cells the stream refused go through it too.
    if (!OpenSheetForPatch(package, sheet.index, XlsxSheetDocument::Now))
        return StopWithPackageError(workbook, owner);
    if (sheet.orientationSet)
        PatchOrientation(package, sheet.landscape);
    if (sheet.paperSizeSet)
        PatchPaperSize(package, sheet.paperSize);
    if (sheet.fitSet)
        PatchFitToPages(package, sheet.pagesWide, sheet.pagesTall);
    if (sheet.zoomSet)
        PatchZoom(package, sheet.zoom);
    if (sheet.printAreaSet
        && !PatchPrintArea(package, sheet.printAreaFirstRow, sheet.printAreaLastRow,
                           sheet.printAreaFirstColumn, sheet.printAreaLastColumn)) {
        return StopWithPackageError(workbook, owner);
    }
    if (sheet.hidden && !PatchSheetHidden(package, true))
        return StopWithPackageError(workbook, owner);
    for (const XlsxColumnWidth& w : sheet.columnWidths) {
        // Columns past the last one a sheet has (XFD) cannot be written.
        const std::int32_t last = std::min(w.lastColumn, kXlsxMaxColumns - 1);
        for (std::int32_t c = w.firstColumn; c <= last; ++c)
            PatchColumnWidth(package, c, w.width);
    }
    for (const XlsxMergeRange& m : sheet.merges)
        PatchMergeRange(package, m.firstRow, m.lastRow, m.firstColumn, m.lastColumn);
    for (const auto& [key, cell] : sheet.editedCells)
        PatchEditedCell(package, CellKeyRow(key), CellKeyColumn(key), cell);
    if (!PatchAlignments(package, sheet))
        return StopWithPackageError(workbook, owner);
    for (const XlsxPictureAnchor& anchor : sheet.pictures) {
        const QString path = workbook.PictureFile(anchor.pictureIndex);
        if (path.isEmpty())
            continue;
        const double scale = PictureScale(anchor.widthPx);
        bool ok = false;
        if (const auto held = workbook.pictureBytes.find(anchor.pictureIndex);
            held != workbook.pictureBytes.end()) {
            const QByteArray& bytes = held->second.bytes;
            ok = AddSheetImageData(package, anchor.row, anchor.column,
                                   std::vector<unsigned char>(bytes.begin(), bytes.end()),
                                   held->second.extension, path, scale);
        } else {
            ok = AddSheetImage(package, anchor.row, anchor.column, path, scale);
        }
        if (!ok)
            return StopWithPackageError(workbook, owner);
    }
    return true;
}

bool XlsxWorkbook::Save(const QString& targetPath)
{
    lastError.clear();
    try {
        return SaveWorkbook(*this, targetPath);
    } catch (const std::bad_alloc&) {
        SetError(QStringLiteral("out of memory saving xlsx file: ") + targetPath);
        return false;
    }
}
