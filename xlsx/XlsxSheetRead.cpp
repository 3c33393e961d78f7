/*
 * Reads shared strings and a sheet's cells through a streaming scan first, and through a parsed
 * document when the scan declines. ReadSheetCells opens the file, reads the string table and the
 * sheet list, and passes both to ReadSheetCellsFromReader. Before the second try the reader's
 * inflation total is put back, so the part is charged once, and what the scan had stored is
 * cleared, so the document walk starts empty.
 */
#include "xlsx/XlsxSheetRead.h"

#include "xlsx/XlsxSheetScan.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxXml.h"

#include <new>
#include <string>

namespace {

const std::string kSharedStringsPart = "xl/sharedStrings.xml";

}  // namespace

bool ReadSharedStringTable(XlsxZipReader& reader, XlsxSharedStringTable& table, QString& error)
{
    table.Clear();
    // The one-pass scan holds a window of the part, never its text and a document of it.
    const std::uint64_t inflatedBefore = reader.inflatedTotal;
    if (!HasXlsxPart(reader, kSharedStringsPart))
        return true;
    {
        XlsxPartStream stream;
        QString why;
        if (OpenXlsxPartStream(reader, kSharedStringsPart, stream, why)
            && ScanSharedStringsFromStream(stream, table) == XlsxSheetScan::Scanned)
            return true;
        // The scan may have added strings before it stopped. Cells refer to strings by position,
        // so leaving them would shift each index of the second reading.
        table.Clear();
    }
    // The document reader takes the part whole, and says what is wrong with it.
    reader.inflatedTotal = inflatedBefore;
    pugi::xml_document doc;
    QString why;
    switch (LoadXlsxXmlPart(reader, kSharedStringsPart, doc, why)) {
    case XlsxXmlPartResult::Parsed: break;
    case XlsxXmlPartResult::Missing:
    case XlsxXmlPartResult::Malformed: return true;
    case XlsxXmlPartResult::Unreadable:
    case XlsxXmlPartResult::TooDeep: error = why; return false;
    }
    const pugi::xml_node sst = XlsxChild(doc, "sst");
    std::string runs;
    for (pugi::xml_node si = XlsxChild(sst, "si"); si; si = XlsxNextSibling(si, "si")) {
        runs.clear();
        CollectSharedStringRuns(si, runs);
        // An item without text still adds an empty string, which keeps the positions of those
        // after it.
        table.Add(runs);
    }
    return true;
}

XlsxCellStore ReadSheetCells(const QString& path, std::int32_t sheetIndex)
{
    XlsxCellStore store;
    try {
        auto reader = NewXlsxZipReader();
        if (!OpenXlsxZipReader(*reader, path, store.error))
            return store;
        auto sharedStrings = std::make_shared<XlsxSharedStringTable>();
        if (!ReadSharedStringTable(*reader, *sharedStrings, store.error))
            return store;
        std::vector<XlsxSheetListEntry> sheets;
        if (!ParseWorkbookSheets(*reader, sheets, store.error))
            return store;
        return ReadSheetCellsFromReader(*reader, sheets, sharedStrings, sheetIndex);
    } catch (const std::bad_alloc&) {
        // Assigning a fresh store drops whatever was read before the allocation failed.
        store = XlsxCellStore{};
        store.error = QStringLiteral("out of memory reading xlsx file: ") + path;
        return store;
    }
}

XlsxCellStore ReadSheetCellsFromReader(XlsxZipReader& reader, const std::vector<XlsxSheetListEntry>& sheets,
                                       const XlsxSharedStrings& sharedStrings, std::int32_t sheetIndex)
{
    XlsxCellStore store;
    if (sheetIndex < 0 || static_cast<std::size_t>(sheetIndex) >= sheets.size()) {
        store.error = QStringLiteral("sheet index out of range: ") + QString::number(sheetIndex);
        return store;
    }
    const XlsxSheetListEntry& entry = sheets[static_cast<std::size_t>(sheetIndex)];
    store.sheetName = entry.name;
    const std::uint64_t inflatedBefore = reader.inflatedTotal;
    {
        XlsxPartStream stream;
        if (!OpenXlsxPartStream(reader, entry.partPath, stream, store.error))
            return store;
        // Unreadable means the part could not be inflated, so a second reading is not tried;
        // NotTaken means the XML needs the document reader. Both clear the cells stored so far.
        switch (ScanSheetCellsFromStream(stream, sharedStrings, store)) {
        case XlsxSheetScan::Scanned: store.ok = true; return store;
        case XlsxSheetScan::Unreadable:
            store.Clear();
            store.error = QStringLiteral("failed to unzip xlsx part: ") + Utf8ToWide(entry.partPath);
            return store;
        case XlsxSheetScan::NotTaken: store.Clear(); break;
        }
    }
    // The document reader takes the part whole, as the first reading would have.
    reader.inflatedTotal = inflatedBefore;
    // From here a failed read or parse returns with store.error set; ok is set after the walk
    // alone.
    std::string text;
    if (!ReadXlsxPartText(reader, entry.partPath, text, store.error))
        return store;
    pugi::xml_document doc;
    if (!ParseXlsxXmlPartText(text, entry.partPath, doc, store.error))
        return store;

    WalkSheetDocument(doc, sharedStrings, store);
    store.ok = true;
    return store;
}
