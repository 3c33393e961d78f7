/*
 * Patches a workbook's recorded edits into a freshly loaded package and writes that package to the
 * target. XlsxWorkbook::Save runs SaveWorkbook, which checks the names and the sheet list, adds
 * worksheet parts for new sheets, calls ApplySheetEdits for each sheet and ends in
 * SaveXlsxPackage. These steps share one package, and their order matters: parts must exist before
 * edits address them by index, and the open sheet must be flushed before formulas are looked for.
 * When a package step fails, StopWithPackageError copies the package's last message to the
 * workbook.
 */
#include "xlsx/XlsxSave.h"

#include "xlsx/XlsxBlank.h"
#include "xlsx/XlsxMerges.h"
#include "xlsx/XlsxPackageWrite.h"
#include "xlsx/XlsxPictures.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetStream.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxStyles.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxWorkbook.h"
#include "xlsx/XlsxXml.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr const char* kCalcChainType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";

// A patch replaced or removed a formula: the calculation chain now names cells without
// formulas, which spreadsheet programs report as damage. They rebuild it when it is absent.
bool DropCalcChain(XlsxPackage& package)
{
    static const std::string kRels = "xl/_rels/workbook.xml.rels";
    static const std::string kTypes = "[Content_Types].xml";
    // Folded part names without a leading slash. The fixed name is entered already folded, because
    // the lookups below compare it with results of FoldXlsxPartName.
    std::set<std::string> chains;
    if (HasPackagePart(package, "xl/calcChain.xml"))
        chains.insert("xl/calcchain.xml");
    if (HasPackagePart(package, kRels)) {
        pugi::xml_document rels;
        if (!ReadPackageXmlPartForPatch(package, kRels, XlsxXmlVocabulary::PackageRelationships, rels))
            return false;
        pugi::xml_node root = rels.child("Relationships");
        bool changed = false;
        for (pugi::xml_node r = root.child("Relationship"); r;) {
            // Fetched before the removal below, which destroys r and its link to the next sibling.
            pugi::xml_node next = r.next_sibling("Relationship");
            if (std::string_view(r.attribute("Type").value()) == kCalcChainType) {
                std::string target = r.attribute("Target").value();
                // A target with a leading slash counts from the package root, the others from the
                // workbook part's folder: "/xl/calcChain.xml" and "calcChain.xml" both become
                // "xl/calcChain.xml" before folding.
                target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
                chains.insert(FoldXlsxPartName(NormalizePartPath(target)));
                root.remove_child(r);
                changed = true;
            }
            r = next;
        }
        if (changed)
            StoreXmlPart(package, kRels, rels);
    }
    if (chains.empty())
        return true;
    for (const std::string& part : chains)
        RemovePackagePart(package, part);
    if (HasPackagePart(package, kTypes)) {
        pugi::xml_document types;
        if (!ReadPackageXmlPart(package, kTypes, types))
            return false;
        pugi::xml_node root = types.child("Types");
        bool changed = false;
        for (pugi::xml_node o = root.child("Override"); o;) {
            pugi::xml_node next = o.next_sibling("Override");
            std::string name = FoldXlsxPartName(o.attribute("PartName").value());
            // Content types name parts from the root, so "/xl/calcChain.xml" loses its slash to
            // match the names in the set. An override left behind would declare a part that is no
            // longer there.
            if (!name.empty() && name[0] == '/')
                name.erase(0, 1);
            if (chains.count(name)) {
                root.remove_child(o);
                changed = true;
            }
            o = next;
        }
        if (changed)
            StoreXmlPart(package, kTypes, types);
    }
    return true;
}

// Sees a formula element (an "f" start tag under any prefix) in text handed over piece by
// piece.
class FormulaTagFinder {
public:
    // Returns true once a formula tag was seen. The state is kept between calls: a tag x:f cut
    // after its colon leaves an empty local name, and the f in the next piece completes it. The
    // name font fails by its length, and an end tag because its '/' closes an empty name.
    bool Feed(std::string_view text)
    {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end && !found_) {
            if (!inName_) {
                p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
                if (!p)
                    break;
                ++p;
                inName_ = true;
                localLength_ = 0;
                continue;
            }
            const char c = *p++;
            if (c == ':') {
                localLength_ = 0;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/') {
                inName_ = false;
                found_ = localLength_ == 1 && localIsF_;
            } else {
                localIsF_ = localLength_ == 0 && c == 'f';
                ++localLength_;
            }
        }
        return found_;
    }

private:
    bool inName_ = false;
    std::size_t localLength_ = 0;
    // Set by an f as the first character of the local name and cleared by a second character.
    bool localIsF_ = false;
    bool found_ = false;
};

// Whether a worksheet as it will be saved holds a formula. A part that cannot be read counts
// as holding one: asking for a recalculation is the safe side.
bool SheetHoldsFormula(XlsxPackage& package, const std::string& part)
{
    FormulaTagFinder finder;
    // A patched sheet's text replaces what the source file holds, so it is looked at first and
    // alone.
    if (const std::string* text = FindTextOverride(package, part))
        return finder.Feed(*text);
    std::vector<char> buffer(64 * 1024);
    const auto made = package.madeParts.find(FoldXlsxPartName(part));
    if (made != package.madeParts.end()) {
        const std::unique_ptr<XlsxEntryProducer> producer = made->second.open ? made->second.open() : nullptr;
        if (!producer)
            return true;
        // A read of 0 is the end with nothing found, and a negative one is a failure, which counts
        // as a formula.
        for (;;) {
            const std::int64_t n = producer->Read(buffer.data(), buffer.size());
            if (n <= 0)
                return n < 0;
            if (finder.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
                return true;
        }
    }
    if (!HasXlsxPart(*package.reader, part))
        return false;
    // The look is not a reading the inflation budget is kept for: the copy still has it all.
    const std::uint64_t inflatedBefore = package.reader->inflatedTotal;
    // Stays true when the part does not open, when a read fails and when the finder stops the
    // loop; a read of 0, the end of the part, is what clears it.
    bool holds = true;
    {
        XlsxPartStream stream;
        QString error;
        if (OpenXlsxPartStream(*package.reader, part, stream, error)) {
            for (;;) {
                const std::int64_t n = ReadXlsxPartStream(stream, buffer.data(), buffer.size());
                if (n <= 0) {
                    holds = n < 0;
                    break;
                }
                if (finder.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
                    break;
            }
        }
    }
    package.reader->inflatedTotal = inflatedBefore;
    return holds;
}

// Stops at the first sheet with a formula. A workbook without one has each sheet with a part path
// read to its end, so the caller tests cellsChanged first.
bool PackageHoldsFormula(XlsxPackage& package)
{
    for (const XlsxSheetListEntry& sheet : package.sheets) {
        if (!sheet.partPath.empty() && SheetHoldsFormula(package, sheet.partPath))
            return true;
    }
    return false;
}

}  // namespace

bool SaveXlsxPackage(XlsxPackageOwner& owner, const QString& target)
{
    if (!owner)
        return false;
    XlsxPackage& package = *owner;
    if (!package.reader || !package.reader->open) {
        // An error already recorded is kept, as it is nearer the cause than this general message.
        if (package.error.isEmpty())
            package.error = QStringLiteral("not a readable xlsx zip: ") + package.sourcePath;
        return false;
    }
    try {
        // The flush comes first: the steps after it look at part texts as they will be saved, and
        // an edit still held in the open sheet's document would be missed.
        if (!FlushSheetXml(package))
            return false;
        if (package.formulaDropped && !DropCalcChain(package))
            return false;
        // Without a formula there is nothing to recalculate, and the flag only makes spreadsheet
        // programs ask to save a workbook nobody changed.
        if (package.cellsChanged && PackageHoldsFormula(package) && !PatchFullCalcOnLoad(package))
            return false;
    } catch (const std::bad_alloc&) {
        package.error = QStringLiteral("out of memory writing xlsx file: ") + target;
        return false;
    }
    return RewriteXlsxPackage(*package.reader, target, package.textOverrides, package.binaryOverrides,
                              package.removedParts, package.madeParts, package.deflatedAhead, package.error);
}

namespace {

// Counted in UTF-16 units, as QString::size counts, so a character outside the Basic Multilingual
// Plane takes two of the 31.
constexpr int kMaxSheetNameLength = 31;

bool StopWithPackageError(XlsxWorkbook& workbook, const XlsxPackageOwner& owner)
{
    workbook.SetError(XlsxPackageLastError(owner));
    return false;
}

// The result is ignored, because this is called both to clear a leftover that may not exist and to
// clean up after use.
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
        // A high surrogate is accepted together with the low one after it, and the index moves
        // past both. For U+1F600, D83D DE00, a stop at DE00 alone would take the branch below and
        // reject the text.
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
        // With 2 sheets in the package, index 1 must carry the same name, compared with case.
        // Index 2 passes when parsedCells.ok is false, because SaveWorkbook adds such a sheet
        // later; with parsed cells it means the file has lost a sheet, and the save stops.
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

// The target path goes to the writer in the last step, after the edits of all sheets were applied,
// so an earlier failure leaves a file already there as it was.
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
        // Process and thread ids in the name keep two savers of the same target from using one
        // scaffold; the result looks like "book.xlsx.scaffold.412.415.tmp".
        seed = target + QStringLiteral(".scaffold.") + QString::number(::getpid()) + QLatin1Char('.')
               + QString::number(::gettid()) + QStringLiteral(".tmp");
        RemoveFile(seed);
        QString error;
        // The blank package's sheet takes the first worksheet's name, which lets
        // CheckSheetsUnchanged accept it below.
        if (!BuildBlankPackage(seed, workbook.worksheets.front()->name, error)) {
            RemoveFile(seed);
            workbook.SetError(error);
            return false;
        }
        source = seed;
    }

    XlsxPackageOwner owner;
    NewXlsxPackage(owner);
    // The result is held in a variable so that the scaffold is removed whether or not loading
    // succeeded.
    const bool loaded = LoadXlsxPackage(owner, source);
    // The package holds the whole file in memory.
    if (!seed.isEmpty())
        RemoveFile(seed);
    if (!loaded)
        return StopWithPackageError(workbook, owner);
    if (!CheckSheetsUnchanged(workbook, owner))
        return false;

    const auto sheetCount = static_cast<std::int32_t>(workbook.worksheets.size());
    // The package's sheet count is the index of the next sheet to add: with 1 in the package and 3
    // in the workbook, worksheets 1 and 2 follow in order. The loop relies on AddWorksheetPart
    // raising the count each time it succeeds.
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
    // Merged before the result is looked at, so warnings reach the workbook for a failed save too.
    workbook.warnings.insert(workbook.warnings.end(), owner->warnings.begin(), owner->warnings.end());
    if (!saved)
        return StopWithPackageError(workbook, owner);
    return true;
}

}  // namespace

// The index is the size of pictureFiles before the entry is added and also the key of the bytes,
// so the two must stay in step. The label counts from 1: the first picture, given ".emf", has
// index 0 and the label "picture 1.emf".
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

// Widths of 1571, 100 and 20000 pixels give 0.5, 0.05 (from 0.03) and 4 (from 6.4). At 0.5 a
// picture spans 20 x 0.5 = 10 columns.
double PictureScale(std::int32_t widthPx)
{
    if (widthPx <= 0)
        return 0.35;
    return std::clamp(static_cast<double>(widthPx) / 3142.0, 0.05, 4.0);
}

// Stops at the first name that fails. Each name is compared with those before it, so of two equal
// names the later one's spelling appears in the message.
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

// True when the sheet has an edit that needs its XML document. A new kind of setting has to be
// added here, or ApplySheetEdits would return early or stream the cells without patching it.
bool HasSettingEdits(const XlsxWorksheet& sheet)
{
    return sheet.orientationSet || sheet.paperSizeSet || sheet.fitSet || sheet.zoomSet || sheet.printAreaSet
           || sheet.hidden || !sheet.columnWidths.empty() || !sheet.merges.empty() || !sheet.pictures.empty()
           || !sheet.alignments.empty();
}

// One aligned copy of the default format per alignment the sheet asks for.
bool PatchAlignments(XlsxPackage& package, const XlsxWorksheet& sheet)
{
    // Formats already made for this sheet, so a thousand cells with one alignment call
    // AlignedCellStyle once.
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

// Picks the cheapest way that is still complete: nothing for a sheet without edits, streaming for
// cells alone, the document otherwise. A failure partway leaves the patches already made in the
// package, so the caller must give up the save.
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
        // With XFD at index 16383, a range from 16380 to 20000 is cut to 4 columns.
        for (std::int32_t c = w.firstColumn; c <= last; ++c)
            PatchColumnWidth(package, c, w.width);
    }
    for (const XlsxMergeRange& m : sheet.merges)
        PatchMergeRange(package, m.firstRow, m.lastRow, m.firstColumn, m.lastColumn);
    for (const auto& [key, cell] : sheet.editedCells)
        PatchEditedCell(package, CellKeyRow(key), CellKeyColumn(key), cell);
    // Runs after the cells are patched, so the aligned format is the last one set on a cell that
    // has both edits.
    if (!PatchAlignments(package, sheet))
        return StopWithPackageError(workbook, owner);
    for (const XlsxPictureAnchor& anchor : sheet.pictures) {
        const QString path = workbook.PictureFile(anchor.pictureIndex);
        if (path.isEmpty())
            continue;
        const double scale = PictureScale(anchor.widthPx);
        bool ok = false;
        // Bytes registered in memory win over the path, which for them is just a label for
        // messages.
        if (const auto held = workbook.pictureBytes.find(anchor.pictureIndex);
            held != workbook.pictureBytes.end()) {
            const QByteArray& bytes = held->second.bytes;
            // A copy is handed over because the package takes the vector; the workbook keeps its
            // own bytes and can be saved again.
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
    // A message from an earlier call must not be taken for one of this save.
    lastError.clear();
    try {
        return SaveWorkbook(*this, targetPath);
    } catch (const std::bad_alloc&) {
        SetError(QStringLiteral("out of memory saving xlsx file: ") + targetPath);
        return false;
    }
}
