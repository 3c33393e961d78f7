// Importing a masterdata workbook whose product sheet has 100,000 rows: time and peak memory
// of the first import (which writes the palette colours back into the workbook) and of a
// second one (which only reads), next to openpyxl's read-only pass over the same product
// sheet, each in its own process.
//
// usage: masterdata_import_bench [rows]      (default 100000; needs /usr/bin/python3 with openpyxl)
#include "BenchChild.h"
#include "workbooks/MasterdataLoad.h"

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Writes the test workbook to argv[1] with argv[2] product rows. Values follow from the row number
// alone, so equal row counts give equal cells: r = 1 is 'Tank 101 L', 'Round', 'Ø61*81',
// '#377A4F'. Products is the workbook's first sheet, and the read-only script relies on that when
// it takes worksheets[0].
const char kMakeScript[] = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Products'
ws.append(['Seq', 'Client', 'Name', 'MinimumStock', 'MoldCount', 'PartsPerCycle', 'FootprintShape',
           'WeightKg', 'SizeCm', 'Material', 'Colour'])
clients = ['Nordvann', 'Fjellgard', 'Havbruk', 'Skogtank']
for r in range(int(sys.argv[2])):
    ws.append([r + 1, clients[r % 4], 'Tank %d L' % (100 + r), 10 + r % 50, 1 + r % 6, 1,
               'Round' if r % 3 else 'Rect', 20 + r % 90, 'Ø%d*%d' % (60 + r % 70, 80 + r % 90),
               'LLDPE', '#%06X' % (r * 2654435761 % 0xFFFFFF)])
eq = wb.create_sheet('Equipment')
eq.append(['Model', 'StraightEnvelopeDiaMm', 'StraightSpiderDiaMm', 'StraightDeadHeightMm', 'MaxLoadWeightKg'])
eq.append(['RS-3200', 3200, 2600, 1000, 1200])
wb.save(sys.argv[1])
)";

// The clock starts after the imports, so loading openpyxl is not in the seconds. Read-only rows
// are parsed as they are iterated, so the loop over the values is what makes the pass do its work.
const char kOpenpyxlReadOnly[] = R"(
import sys, time, openpyxl
start = time.monotonic()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = 0
for row in wb.worksheets[0].iter_rows(values_only=True):
    cells += sum(1 for v in row if v is not None)
print("cells=%d seconds=%.6f" % (cells, time.monotonic() - start))
)";

// Runs in a child process started by main. The exit code is 1 when no mold was read, so an empty
// import does not end like a good one.
int ImportOurs(const char* path)
{
    const auto start = std::chrono::steady_clock::now();
    const MasterData data = ImportMasterdataWorkbook(QString::fromLocal8Bit(path));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("molds=%zu arms=%zu messages=%zu seconds=%.6f\n", data.molds.size(), data.arms.size(),
                data.messages.size(), seconds);
    return data.molds.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The benchmark starts itself again for each import. This test must come before the row count
    // is read, or "--import" would be taken as the number of rows.
    if (argc == 3 && std::string(argv[1]) == "--import")
        return ImportOurs(argv[2]);
    const std::string rows = argc > 1 ? argv[1] : "100000";
    QTemporaryDir dir;
    const std::string book = dir.filePath(QStringLiteral("masterdata.xlsx")).toStdString();
    if (!bench::RunChild({"/usr/bin/python3", "-c", kMakeScript, book, rows}).ok) {
        std::fprintf(stderr, "could not write the workbook with openpyxl\n");
        return 1;
    }
    // Taken before the first import, which changes the file.
    const double madeMb = QFileInfo(QString::fromStdString(book)).size() / 1e6;
    // Both imports run the same command on the same file; only the file's state differs, so their
    // order matters.
    const bench::ChildResult first = bench::RunChild({bench::SelfPath(), "--import", book});
    const bench::ChildResult second = bench::RunChild({bench::SelfPath(), "--import", book});
    // Runs last, so it reads the workbook as the second import found it. The ratio printed at the
    // end therefore compares these two.
    const bench::ChildResult readOnly = bench::RunChild({"/usr/bin/python3", "-c", kOpenpyxlReadOnly, book});
    if (!first.ok || !second.ok || !readOnly.ok) {
        std::fprintf(stderr, "a reader failed\nours: %s\nopenpyxl: %s\n", first.output.c_str(),
                     readOnly.output.c_str());
        return 1;
    }
    std::printf("masterdata with %s product rows (%.1f MB file as openpyxl wrote it)\n", rows.c_str(),
                madeMb);
    bench::PrintRun("import + write-back:", first);
    bench::PrintRun("import:", second);
    bench::PrintRun("openpyxl read-only:", readOnly);
    std::printf("  import peaks %.1f and %.1f MiB (goal <= 100), %.2f times openpyxl read-only's\n",
                first.peakKiB / 1024.0, second.peakKiB / 1024.0,
                static_cast<double>(second.peakKiB) / static_cast<double>(readOnly.peakKiB));
    return 0;
}
