// Fuzz entry: package bytes -> workbook -> every stored cell, plus the store's row edits.
// An input starting with "<" is taken as worksheet XML (and, after a NUL byte, shared-string
// XML) and packed into a package first: zip checksums would otherwise turn nearly every
// mutation of the XML into an unzip failure.
#include "xlsx/XlsxWorkbook.h"
#include "xlsx/XlsxZip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Turns the fuzzer's bytes into a package, opens it as a workbook and reads each sheet's stored
// cells by position and again by row and column. PackXml wraps bare XML in the fixed workbook and
// relationship parts below; other input goes to the workbook unchanged. Both sheets name rId1, so
// one worksheet part is reached through two sheets.
const char kWorkbook[] =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"rId1\"/>"
    "</sheets></workbook>";
const char kRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

std::string PackXml(std::string_view input)
{
    const std::size_t nul = input.find('\0');
    XlsxZipWriter writer;
    std::string out;
    // The empty string returned here is then opened as the package like any other input.
    if (!BeginXlsxZipWriter(writer))
        return out;
    AddXlsxZipEntry(writer, "xl/workbook.xml", kWorkbook, 0);
    AddXlsxZipEntry(writer, "xl/_rels/workbook.xml.rels", kRels, 0);
    // Without a NUL byte, nul is npos and substr takes the whole input. With "<a>", NUL, "<b>" the
    // sheet gets "<a>" and the shared strings get "<b>".
    AddXlsxZipEntry(writer, "xl/worksheets/sheet1.xml", input.substr(0, nul), 0);
    if (nul != std::string_view::npos)
        AddXlsxZipEntry(writer, "xl/sharedStrings.xml", input.substr(nul + 1), 0);
    FinishXlsxZipWriter(writer, out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The empty test must come first, since front() needs at least one character.
    std::string package = !input.empty() && input.front() == '<' ? PackXml(input) : std::string(input);
    XlsxWorkbook workbook;
    if (workbook.OpenFromBytes(std::move(package), QStringLiteral("fuzz.xlsx"))) {
        for (int i = 0; i < workbook.SheetCount(); ++i) {
            XlsxWorksheet* sheet = workbook.Sheet(i);
            (void)sheet->UsedColumnCount();
            std::int64_t lastKey = 0;
            for (std::size_t k = 0; k < sheet->parsedCells.CellCount(); ++k) {
                const std::int64_t key = sheet->parsedCells.KeyAt(k);
                (void)sheet->parsedCells.ValueAt(k);
                const int row = CellKeyRow(key);
                const int column = CellKeyColumn(key);
                (void)sheet->CellType(row, column);
                (void)sheet->CellText(row, column).size();
                (void)sheet->CellNumber(row, column);
                lastKey = key;
            }
            // The row edits go to a copy, made after the reading loop is done. The merge lookup
            // uses the last stored cell's key, or key 0 if the sheet has none.
            XlsxCellStore copy = sheet->parsedCells;
            std::int32_t r1, r2, c1, c2;
            (void)copy.FindMerge(CellKeyRow(lastKey), CellKeyColumn(lastKey), r1, r2, c1, c2);
            copy.InsertRows(1, 2);
            copy.DeleteRow(0);
        }
    }
    (void)workbook.LastError();
    // Returned for refused packages too, so libFuzzer may keep such inputs in its corpus.
    return 0;
}
