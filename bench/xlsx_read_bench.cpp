// Opening a sheet written by openpyxl and reading every cell, next to openpyxl's own
// load_workbook on the same file, in its normal and its read-only mode: time and peak memory
// of each, each in its own process. Five sheets: 10,000 x 20, 200,000 x 10, whose text is
// many times the cells kept, 200,000 x 10 of texts only, each one different, and 200,000 x 10
// of short texts (8 columns of 10-30 characters, about one in ten CJK, and 2 number columns)
// twice: with inline strings as openpyxl writes them, and with a shared-string table of 1.4
// million items as spreadsheet programs write them.
//
// usage: xlsx_read_bench [rows columns [texts|wordy|wordysst]]      (one sheet of that size instead)
#include "xlsx/XlsxWorkbook.h"

#include <QString>
#include <QTemporaryDir>

#include "BenchChild.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using bench::ChildResult;
using bench::RunChild;

int ReadOurs(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    XlsxWorkbook workbook;
    if (!workbook.Open(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "open failed: %s\n", workbook.LastError());
        return 1;
    }
    double sum = 0;
    long texts = 0, cells = 0;
    XlsxWorksheet* sheet = workbook.Sheet(0);
    const int columns = sheet->UsedColumnCount();
    const XlsxCellStore& store = sheet->parsedCells;
    const int lastRow = store.CellCount() == 0 ? -1 : CellKeyRow(store.KeyAt(store.CellCount() - 1));
    for (int r = 0; r <= lastRow; ++r) {
        for (int c = 0; c < columns; ++c) {
            const XlsxCellKind type = sheet->CellType(r, c);
            if (type == XlsxCellKind::Number)
                sum += sheet->CellNumber(r, c);
            else if (type == XlsxCellKind::Text)
                texts += sheet->CellText(r, c).size();
            if (type != XlsxCellKind::Empty)
                ++cells;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("cells=%ld sum=%.6g textchars=%ld seconds=%.6f\n", cells, sum, texts, seconds);
    return 0;
}

const char kOpenpyxlRead[] = R"(
import sys, time
import openpyxl
start = time.monotonic()
wb = openpyxl.load_workbook(sys.argv[1], read_only=sys.argv[2] == 'read-only')
ws = wb.worksheets[0]
total = 0.0
texts = 0
cells = 0
for row in ws.iter_rows(values_only=True):
    for v in row:
        if v is None:
            continue
        cells += 1
        if isinstance(v, str):
            texts += len(v)
        else:
            total += v
print("cells=%d sum=%.6g textchars=%d seconds=%.6f" % (cells, total, texts, time.monotonic() - start))
)";

// One sheet of the given size and kind ("big": numbers and repeated texts, "texts": texts
// only, "wordy" and "wordysst": short texts, inline and shared): false when a step failed.
bool RunSheet(const std::string& rows, const std::string& columns, const std::string& kind = "big")
{
    QTemporaryDir dir;
    const std::string book = dir.filePath(QStringLiteral("big.xlsx")).toStdString();
    const ChildResult made = RunChild(
        {"/usr/bin/python3", HV_SOURCE_DIR "/tests/xlsx/read/make_fixtures.py", kind, book, rows, columns});
    if (!made.ok) {
        std::fprintf(stderr, "could not write the workbook with openpyxl\n");
        return false;
    }
    const std::string self = bench::SelfPath();
    const ChildResult ours = RunChild({self, "--read", book});
    const ChildResult theirs = RunChild({"/usr/bin/python3", "-c", kOpenpyxlRead, book, "normal"});
    const ChildResult readOnly = RunChild({"/usr/bin/python3", "-c", kOpenpyxlRead, book, "read-only"});
    if (!ours.ok || !theirs.ok || !readOnly.ok) {
        std::fprintf(stderr, "a reader failed\nours: %s\nopenpyxl: %s\nread-only: %s\n", ours.output.c_str(),
                     theirs.output.c_str(), readOnly.output.c_str());
        return false;
    }
    const char* what = kind == "texts"      ? " of texts only, written by openpyxl"
                       : kind == "wordy"    ? " of short texts, inline strings written by openpyxl"
                       : kind == "wordysst" ? " of short texts in a shared-string table"
                                            : " written by openpyxl";
    std::printf("sheet %s x %s%s\n", rows.c_str(), columns.c_str(), what);
    bench::PrintRun("xlsx reader:", ours);
    bench::PrintRun("openpyxl:", theirs);
    bench::PrintRun("openpyxl read-only:", readOnly);
    std::printf(
        "  openpyxl takes %.2f times as long (goal >= 8); peak %.2f of openpyxl read-only's (goal <= 1.5)\n",
        theirs.seconds / ours.seconds,
        static_cast<double>(ours.peakKiB) / static_cast<double>(readOnly.peakKiB));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0)
        return ReadOurs(argv[2]);
    if (argc == 3)
        return RunSheet(argv[1], argv[2]) ? 0 : 1;
    if (argc == 4
        && (std::strcmp(argv[3], "texts") == 0 || std::strcmp(argv[3], "wordy") == 0
            || std::strcmp(argv[3], "wordysst") == 0))
        return RunSheet(argv[1], argv[2], argv[3]) ? 0 : 1;
    const bool small = RunSheet("10000", "20");
    const bool large = RunSheet("200000", "10");
    const bool texts = RunSheet("200000", "10", "texts");
    const bool wordy = RunSheet("200000", "10", "wordy");
    const bool wordyShared = RunSheet("200000", "10", "wordysst");
    return small && large && texts && wordy && wordyShared ? 0 : 1;
}
