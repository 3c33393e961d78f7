// Opening a 10,000 x 20 sheet written by openpyxl and reading every cell, next to openpyxl's
// own load_workbook on the same file: time and peak memory of both, each in its own process.
//
// usage: xlsx_read_bench [rows] [columns]
#include "xlsx/XlsxWorkbook.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ChildResult {
    bool ok = false;
    double seconds = 0;  // as the child measured it
    long peakKiB = 0;
    std::string output;
};

// Runs a program, collects its stdout, its exit status and its peak resident memory.
ChildResult RunChild(const std::vector<std::string>& args) {
    ChildResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.peakKiB = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const char* t = std::strstr(result.output.c_str(), "seconds=");
    if (t) result.seconds = std::strtod(t + 8, nullptr);  // our own output, "C" numbers
    return result;
}

int ReadOurs(const char* path) {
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
    const int lastRow = sheet->parsedCells.cells.empty() ? -1 : CellKeyRow(sheet->parsedCells.cells.rbegin()->first);
    for (int r = 0; r <= lastRow; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int type = sheet->CellType(r, c);
            if (type == 1) sum += sheet->CellNumber(r, c);
            else if (type == 2) texts += sheet->CellText(r, c).size();
            if (type != 0) ++cells;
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
wb = openpyxl.load_workbook(sys.argv[1])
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadOurs(argv[2]);
    const std::string rows = argc > 1 ? argv[1] : "10000";
    const std::string columns = argc > 2 ? argv[2] : "20";

    QTemporaryDir dir;
    const std::string book = dir.filePath(QStringLiteral("big.xlsx")).toStdString();
    const ChildResult made = RunChild({"/usr/bin/python3", HV_SOURCE_DIR "/tests/xlsx/read/make_fixtures.py",
                                       "big", book, rows, columns});
    if (!made.ok) {
        std::fprintf(stderr, "could not write the workbook with openpyxl\n");
        return 1;
    }
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return 1;
    self[len] = '\0';

    const ChildResult ours = RunChild({self, "--read", book});
    const ChildResult theirs = RunChild({"/usr/bin/python3", "-c", kOpenpyxlRead, book});
    if (!ours.ok || !theirs.ok) {
        std::fprintf(stderr, "a reader failed\nours: %s\nopenpyxl: %s\n", ours.output.c_str(),
                     theirs.output.c_str());
        return 1;
    }
    std::printf("sheet %s x %s written by openpyxl\n", rows.c_str(), columns.c_str());
    std::printf("  xlsx reader: %8.3f s  peak %7.1f MiB   %s", ours.seconds, ours.peakKiB / 1024.0, ours.output.c_str());
    std::printf("  openpyxl   : %8.3f s  peak %7.1f MiB   %s", theirs.seconds, theirs.peakKiB / 1024.0,
                theirs.output.c_str());
    std::printf("  time ratio %.2f (target < 1), memory ratio %.2f (target <= 2)\n", ours.seconds / theirs.seconds,
                static_cast<double>(ours.peakKiB) / static_cast<double>(theirs.peakKiB));
    return 0;
}
