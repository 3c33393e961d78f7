/*
 * Makes the large workbook by writing a Python script next to it and running that as a child
 * process.
 */
#include "bench/GrowMasterdata.h"

#include "bench/BenchChild.h"

#include <QFile>

#include <string>

namespace {

// Copy i scales each whole number in row[8] by 0.8 to 1.196, with 10 as the floor: for i = 1 the
// factor is 0.948 and 100 becomes 95.
const char kGrowScript[] = R"(
import re, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['Products']
rows = [list(r) for r in ws.iter_rows(min_row=2, values_only=True) if r[0] is not None]
want = int(sys.argv[3])
i = 0
while len(rows) + i < want:
    row = list(rows[i % len(rows)])
    f = 0.8 + 0.4 * ((i * 37) % 100) / 100.0
    row[0] = len(rows) + i + 1
    row[2] = '%s v%d' % (row[2], i + 1)
    row[8] = re.sub(r'\d+', lambda m: str(max(10, int(round(int(m.group(0)) * f)))), str(row[8]))
    ws.append(row)
    i += 1
wb.save(sys.argv[2])
)";

}  // namespace

bool GrowMasterdata(const QString& path, int molds)
{
    const QString script = path + QStringLiteral(".py");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(kGrowScript) < 0)
        return false;
    // Closing flushes the script before python reads it.
    file.close();
    const bench::ChildResult run =
        bench::RunChild({"/usr/bin/python3", script.toStdString(), kSampleMasterdata.toStdString(),
                         path.toStdString(), std::to_string(molds)});
    return run.ok && QFile::exists(path);
}
