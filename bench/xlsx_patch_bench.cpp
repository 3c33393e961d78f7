// Patches 10 cells in every row of a workbook made by openpyxl and saves it, then lets
// openpyxl do the same edits; one run each in its own process, time and peak memory printed.
// Ours runs two ways: through the package's sheet document (the patch functions), and as the
// application saves, through a workbook (open, set the cells, save: the cells are written
// while the sheet's text streams through). Smaller workbooks are patched too, so that a cost
// growing faster than the rows shows.
//
//   xlsx_patch_bench [rows]      (default 5000; needs /usr/bin/python3 with openpyxl)

#include "BenchChild.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSave.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxWorkbook.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* kMakeScript = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r in range(1, int(sys.argv[2]) + 1):
    ws.append([r * 10 + c if c % 2 else 'text %d/%d' % (r, c) for c in range(12)])
wb.save(sys.argv[1])
)";

const char* kOpenpyxlScript = R"(
import sys, time, openpyxl
start = time.monotonic()
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
for r in range(1, int(sys.argv[3]) + 1):
    for c in range(1, 11):
        ws.cell(row=r, column=c, value=(r + c * 0.25) if c % 2 else 'patched %d' % c)
wb.save(sys.argv[2])
print('seconds=%.6f' % (time.monotonic() - start))
)";

bool Python(const char* script, const QStringList& args, std::string* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "python failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput().trimmed().toStdString();
    return true;
}

// Seconds for load, patch and save; negative on failure.
double PatchAndSave(const QString& source, const QString& target, int rows)
{
    const auto start = std::chrono::steady_clock::now();
    XlsxPackageOwner owner;
    if (!LoadXlsxPackage(owner, source) || !OpenSheetForPatch(*owner, 0)) {
        std::fprintf(stderr, "%s\n", XlsxPackageLastError(owner).toUtf8().constData());
        return -1;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c % 2 == 0)
                PatchNumberCell(*owner, r, c, r + 1 + (c + 1) * 0.25);
            else
                PatchInlineStringCell(*owner, r, c, QStringLiteral("patched %1").arg(c + 1));
        }
    }
    if (!SaveXlsxPackage(owner, target)) {
        std::fprintf(stderr, "%s\n", XlsxPackageLastError(owner).toUtf8().constData());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same edits through a workbook, as the application saves.
double WorkbookPatchAndSave(const QString& source, const QString& target, int rows)
{
    const auto start = std::chrono::steady_clock::now();
    XlsxWorkbook workbook;
    if (!workbook.Open(source)) {
        std::fprintf(stderr, "%s\n", workbook.LastError());
        return -1;
    }
    XlsxWorksheet* sheet = workbook.Sheet(0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c % 2 == 0)
                sheet->SetCellNumber(r, c, r + 1 + (c + 1) * 0.25);
            else
                sheet->SetCellText(r, c, QStringLiteral("patched %1").arg(c + 1));
        }
    }
    if (!workbook.Save(target)) {
        std::fprintf(stderr, "%s\n", workbook.LastError());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && (std::string(argv[1]) == "--patch" || std::string(argv[1]) == "--workbook")) {
        const auto run = std::string(argv[1]) == "--patch" ? PatchAndSave : WorkbookPatchAndSave;
        const double seconds =
            run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
        if (seconds < 0)
            return 1;
        std::printf("seconds=%.6f\n", seconds);
        return 0;
    }
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string self = bench::SelfPath();
    bench::ChildResult ours;
    bench::ChildResult oursWorkbook;
    for (int n : {rows / 4, rows / 2, rows}) {
        if (n < 1)
            continue;
        const QString source = dir.filePath(QStringLiteral("source%1.xlsx").arg(n));
        if (!Python(kMakeScript, {source, QString::number(n)}))
            return 1;
        const std::string target = dir.filePath(QStringLiteral("ours%1.xlsx").arg(n)).toStdString();
        ours = bench::RunChild({self, "--patch", source.toStdString(), target, std::to_string(n)});
        oursWorkbook = bench::RunChild({self, "--workbook", source.toStdString(), target, std::to_string(n)});
        if (!ours.ok || !oursWorkbook.ok)
            return 1;
        std::printf("%6d rows:", n);
        bench::PrintRun("ours, sheet document", ours);
        std::printf("%6d rows:", n);
        bench::PrintRun("ours, workbook save", oursWorkbook);
    }
    const QString source = dir.filePath(QStringLiteral("source%1.xlsx").arg(rows));
    const bench::ChildResult theirs =
        bench::RunChild({"/usr/bin/python3", "-c", kOpenpyxlScript, source.toStdString(),
                         dir.filePath(QStringLiteral("openpyxl.xlsx")).toStdString(), std::to_string(rows)});
    if (!theirs.ok)
        return 1;
    std::printf("%6d rows:", rows);
    bench::PrintRun("openpyxl", theirs);
    std::printf(
        "  openpyxl takes %.2f times as long as the workbook save, %.2f times as long as the sheet "
        "document (goal >= 5)\n",
        theirs.seconds / oursWorkbook.seconds, theirs.seconds / ours.seconds);
    return 0;
}
