/*
 * Lets a test describe workbooks as rows of C++ values, has openpyxl turn them into real files,
 * runs the import over them and reads the outcome back through openpyxl instead of the program's
 * own reader. Data travels as JSON: sheet descriptions go to a Python script on stdin, and a dump
 * of cells, styles and widths comes back on stdout. A typical test writes a book, dumps it, lets
 * the program change the file, dumps it again and hands both views with the expected edits to the
 * comparison. Several helpers report failures as gtest expectations, so they belong inside a
 * running test.
 */
#pragma once
// Shared helpers of the masterdata tests: workbooks written by openpyxl at test time, flat ODS
// files for LibreOffice, and openpyxl's own view of a workbook for before/after comparisons.

#include "workbooks/EquipmentSheet.h"
#include "workbooks/MasterData.h"
#include "workbooks/ProductSheet.h"
#include "xlsx/XlsxWorkbook.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include "tests/common/OutsidePrograms.h"
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <ostream>
#include <vector>

// Stands in the global namespace because gtest finds PrintTo by argument-dependent lookup and
// QString is a global type; moved into mdt it would not be found and failed comparisons would lose
// their readable text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace mdt {

inline constexpr const char* kPython = "/usr/bin/python3";

// The import's warning about one cell: sheet, 1-based row, the record's name, the column's
// header, and what was wrong and done.
inline QString CellWarning(const QString& sheet, int sheetRow, const QString& name, const QString& column,
                           const QString& what)
{
    // The five texts go in with one arg call, which replaces the markers in a single pass. Chained
    // calls would look for markers again in the text already filled in, so a record name holding
    // "%5" would be replaced as well.
    return QStringLiteral("工作表 %1 第 %2 行（%3）%4 列：%5")
        .arg(sheet, QString::number(sheetRow), name, column, what);
}

// One worksheet for openpyxl: rows of JSON values (string, number, bool or null for no cell).
struct SheetSpec {
    // Takes the name and, if wanted, the rows; the formatting fields start empty and are filled in
    // afterwards by the tests that need them.
    SheetSpec(QString sheetName, std::vector<QJsonArray> sheetRows = {})
        : name(std::move(sheetName)), rows(std::move(sheetRows))
    {}
    QString name;
    // Position is the address: rows[0][0] is A1 and rows[2][3] is D3. A null keeps its place, so
    // the values after it stay in their columns.
    std::vector<QJsonArray> rows;
    QJsonObject widths;  // column letter -> width
    QStringList bold;  // cell references with a bold font
    QStringList filled;  // cell references with a solid fill
    // Formula cells ("=..." texts) -> the result stored with them (text or number), as a
    // spreadsheet program saves it; openpyxl itself stores none.
    QJsonObject cached;
};

// One cell of a row: a text, a number, a bool, or nullptr for no cell.
struct Cell {
    // The constructors are implicit on purpose, so that a braced row can mix texts, numbers, flags
    // and gaps, as in {1, u"Tank", nullptr, 12.5}.
    QJsonValue value;
    Cell(const char16_t* text) : value(QString::fromUtf16(text)) {}
    Cell(const QString& text) : value(text) {}
    Cell(double number) : value(number) {}
    // Needed beside the double and bool overloads: without it an int literal would convert equally
    // well to either and the call would be ambiguous.
    Cell(int number) : value(number) {}
    Cell(bool flag) : value(flag) {}
    // Without this exact match nullptr would convert to the text pointer above and be taken for a
    // text.
    Cell(std::nullptr_t) : value(QJsonValue::Null) {}
};

// Builds one sheet row in which the first value is column A. Trailing cells may simply be left
// out, and an empty list gives a blank row that still takes up its row number.
inline QJsonArray Row(std::initializer_list<Cell> cells)
{
    QJsonArray row;
    for (const Cell& c : cells)
        row.append(c.value);
    return row;
}

// Runs a Python script with `input` on stdin; false (with the reason in `output`) on failure.
inline bool RunPython(const QString& script, const QByteArray& input, const QStringList& args,
                      QByteArray& output)
{
    const hvtest::ProgramRun run = hvtest::RunPython(script, args, input);
    // Whatever the script printed comes first, then its error text or a note that it did not
    // finish, so a failing test shows how far it got. On success `output` holds stdout alone,
    // which the dump helpers parse as JSON.
    output = run.out;
    if (!run.ok())
        output += run.finished ? run.err : QByteArray("python did not finish");
    return run.ok();
}

// Null entries are skipped, whole floats become ints, and a text such as "date:2020-01-31" becomes
// a real date cell. Formula results are patched in after the save by rewriting the zip, since
// openpyxl stores none. The sheet part is found by position, so the second sheet is sheet2.xml,
// and the assertion fails the whole run when a reference in `cached` does not match exactly one
// formula cell.
inline const QString kWriteScript = QStringLiteral(R"PY(
import datetime, json, re, sys, zipfile
from xml.sax.saxutils import escape
from openpyxl import Workbook
from openpyxl.styles import Font, PatternFill
spec = json.load(sys.stdin)

def store_results(path, sheets):
    # openpyxl writes a formula with an empty result; give each its result as a saved file has it.
    with zipfile.ZipFile(path) as z:
        parts = {name: z.read(name) for name in z.namelist()}
    for i, sh in enumerate(sheets, start=1):
        name = "xl/worksheets/sheet%d.xml" % i
        xml = parts[name].decode("utf-8")
        for ref, value in sh["cached"].items():
            kind = ' t="str"' if isinstance(value, str) else ""
            text = escape(value) if isinstance(value, str) else repr(value)
            xml, n = re.subn(r'<c r="%s"([^>]*)>(<f>.*?</f>)(<v\s*/>|<v>[^<]*</v>)?</c>' % ref,
                             lambda m: '<c r="%s"%s%s>%s<v>%s</v></c>' % (ref, m.group(1), kind, m.group(2), text), xml)
            assert n == 1, ref
        parts[name] = xml.encode("utf-8")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)

for book in spec["books"]:
    wb = Workbook()
    wb.remove(wb.active)
    for sh in book["sheets"]:
        ws = wb.create_sheet(sh["name"])
        for r, row in enumerate(sh["rows"], start=1):
            for c, v in enumerate(row, start=1):
                if v is None:
                    continue
                if isinstance(v, float) and v.is_integer() and abs(v) < 1e15:
                    v = int(v)
                if isinstance(v, str) and v.startswith("date:"):
                    v = datetime.date.fromisoformat(v[5:])
                ws.cell(row=r, column=c, value=v)
        for letter, w in sh["widths"].items():
            ws.column_dimensions[letter].width = w
        for ref in sh["bold"]:
            ws[ref].font = Font(bold=True)
        for ref in sh["filled"]:
            ws[ref].fill = PatternFill("solid", fgColor="FFEEAA")
    wb.save(book["path"])
    if any(sh["cached"] for sh in book["sheets"]):
        store_results(book["path"], book["sheets"])
)PY");

// Every book in one Python run (each start costs time).
inline bool WriteBooks(const std::vector<std::pair<QString, std::vector<SheetSpec>>>& books)
{
    // Builds {"books": [{"path", "sheets"}]}, the shape the write script reads from stdin. Books
    // are written in list order.
    QJsonArray list;
    for (const auto& [path, sheets] : books) {
        QJsonArray sheetList;
        for (const SheetSpec& sheet : sheets) {
            QJsonArray rows;
            for (const QJsonArray& row : sheet.rows)
                rows.append(row);
            // The script indexes these keys directly, so each has to be present even when its
            // value is empty; a missing one raises a KeyError and fails the run. A new field
            // therefore has to be added here and in the script together.
            sheetList.append(QJsonObject{{"name", sheet.name},
                                         {"rows", rows},
                                         {"widths", sheet.widths},
                                         {"bold", QJsonArray::fromStringList(sheet.bold)},
                                         {"filled", QJsonArray::fromStringList(sheet.filled)},
                                         {"cached", sheet.cached}});
        }
        list.append(QJsonObject{{"path", path}, {"sheets", sheetList}});
    }
    QByteArray output;
    // EXPECT and not ASSERT, because gtest's ASSERT macros can't be used in a function that
    // returns a value. The result is passed on so that the caller can stop its own test with
    // ASSERT_TRUE.
    const bool ok = RunPython(kWriteScript, QJsonDocument(QJsonObject{{"books", list}}).toJson(), {}, output);
    EXPECT_TRUE(ok) << output.toStdString();
    return ok;
}

// One book through the batch form. Python is started on each call, so a test that needs several
// books is quicker with WriteBooks.
inline bool WriteBook(const QString& path, const std::vector<SheetSpec>& sheets)
{
    return WriteBooks({{path, sheets}});
}

// A cell is dumped as a pair of kind and value: "b", "n" or "s". The bool test has to come before
// the number test, because a Python bool is also an int and TRUE would otherwise show up as the
// number 1. Numbers go through float, so 120 and 120.0 compare equal. The book is loaded without
// data_only, so a formula appears as its own text and not as its stored result. Styles are listed
// for styled cells, with or without a value.
inline const QString kDumpScript = QStringLiteral(R"PY(
import json, sys
from openpyxl import load_workbook
out = {}
for path in sys.argv[1:]:
    wb = load_workbook(path)
    book = {"sheetnames": wb.sheetnames, "sheets": {}}
    for ws in wb.worksheets:
        cells, styles = {}, {}
        for row in ws.iter_rows():
            for cell in row:
                v = cell.value
                if v is not None:
                    if isinstance(v, bool):
                        cells[cell.coordinate] = ["b", v]
                    elif isinstance(v, (int, float)):
                        cells[cell.coordinate] = ["n", float(v)]
                    else:
                        cells[cell.coordinate] = ["s", str(v)]
                if cell.has_style:
                    fill = cell.fill.fgColor.rgb if cell.fill is not None and cell.fill.fill_type else None
                    styles[cell.coordinate] = [bool(cell.font.b), str(fill), cell.number_format]
        widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
        book["sheets"][ws.title] = {"cells": cells, "styles": styles, "widths": widths,
                                    "state": ws.sheet_state}
    out[path] = book
print(json.dumps(out))
)PY");

// openpyxl's view of a workbook: sheet names, and per sheet its cells, styles and widths.
inline QJsonObject DumpBook(const QString& path)
{
    // The script uses the path argument as the key, so the result is looked up with exactly the
    // string that was passed in. When the run fails, its output does not parse as the expected
    // JSON and the caller gets an empty object besides the recorded failure.
    QByteArray output;
    const bool ok = RunPython(kDumpScript, QByteArray(), {path}, output);
    EXPECT_TRUE(ok) << output.toStdString();
    return QJsonDocument::fromJson(output).object().value(path).toObject();
}

// The same for several workbooks in one Python run: path -> view.
inline QJsonObject DumpBooks(const QStringList& paths)
{
    // Each view has to be taken out with the same path string that was passed here; the result is
    // keyed by it.
    QByteArray output;
    const bool ok = RunPython(kDumpScript, QByteArray(), paths, output);
    EXPECT_TRUE(ok) << output.toStdString();
    return QJsonDocument::fromJson(output).object();
}

// Gives the ["s", text] pair of the dump script, so expected cells can be compared with dumped
// ones directly.
inline QJsonArray TextCell(const QString& text)
{
    return QJsonArray{"s", text};
}
// Gives the ["n", value] pair of the dump script. The kind is part of the comparison: a number
// saved as text does not match.
inline QJsonArray NumberCell(double value)
{
    return QJsonArray{"n", value};
}

// Cell edits a write-back is expected to make: sheet name -> reference -> [kind, value].
using BookEdits = std::map<QString, std::map<QString, QJsonArray>>;

// The workbook after equals the one before with exactly `edits` applied; the styles of the
// written cells are left out of the comparison.
inline void ExpectBookChangedBy(const QJsonObject& before, const QJsonObject& after, const BookEdits& edits)
{
    // The edits are applied to a copy of the earlier view and the two views must then be equal as
    // a whole. Sheet names, widths, sheet states, styles of unwritten cells and untouched sheets
    // are thus compared as well, without being listed by the caller. With no edits at all the two
    // views must match completely.
    QJsonObject expected = before;
    QJsonObject actual = after;
    QJsonObject expectedSheets = expected["sheets"].toObject();
    QJsonObject actualSheets = actual["sheets"].toObject();
    for (const auto& [sheetName, cells] : edits) {
        QJsonObject e = expectedSheets[sheetName].toObject();
        QJsonObject a = actualSheets[sheetName].toObject();
        QJsonObject eCells = e["cells"].toObject();
        QJsonObject eStyles = e["styles"].toObject();
        QJsonObject aStyles = a["styles"].toObject();
        for (const auto& [ref, value] : cells) {
            // An empty array as the expected value means that the cell must be gone afterwards;
            // any other pair replaces the old cell or adds a new one.
            if (value.isEmpty())
                eCells.remove(ref);
            else
                eCells[ref] = value;
            // Dropped on both sides, because a written cell may gain or lose a style entry. A test
            // that cares about the style of a written cell has to compare it separately.
            eStyles.remove(ref);
            aStyles.remove(ref);
        }
        // The toObject calls above returned copies, so the changed parts are put back from the
        // inside out; without this the edits and the dropped styles would have no effect on the
        // comparison.
        e["cells"] = eCells;
        e["styles"] = eStyles;
        a["styles"] = aStyles;
        expectedSheets[sheetName] = e;
        actualSheets[sheetName] = a;
    }
    expected["sheets"] = expectedSheets;
    actual["sheets"] = actualSheets;
    EXPECT_EQ(expected, actual) << "expected:\n"
                                << QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString()
                                << "\nactual:\n"
                                << QJsonDocument(actual).toJson(QJsonDocument::Compact).toStdString();
}

// Gives an empty array when the file cannot be opened, which looks the same as an empty file.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// QFile::copy refuses to overwrite, so an earlier target is removed first. This lets a loop use
// the same file name for each of its cases.
inline bool CopyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

using WorkbookPtr = std::unique_ptr<XlsxWorkbook>;

// The pointer from the factory passes into the unique_ptr, which closes the book when it goes out
// of scope. A failed open is recorded as a test failure, but the book object is still returned.
inline WorkbookPtr OpenBook(const QString& path)
{
    WorkbookPtr book(NewXlsxWorkbook());
    EXPECT_TRUE(book->Open(path)) << book->LastError();
    return book;
}

// Runs one sheet import over sheet `index` of the workbook.
inline MasterData ImportProducts(const QString& path, int index = 0)
{
    // The sheet is borrowed from the book, so `book` has to stay alive until the import is done.
    // The helper does not set workbookPath; a test that writes back sets it afterwards. The index
    // counts from 0, and a missing sheet records a failure and gives empty master data.
    MasterData md;
    WorkbookPtr book = OpenBook(path);
    if (XlsxWorksheet* sheet = book->Sheet(index))
        ImportProductSheet(*sheet, md);
    else
        ADD_FAILURE() << "no sheet " << index;
    return md;
}

// Here too index 0 is the default, so a book with products on its first sheet needs index 1 for
// its equipment.
inline MasterData ImportEquipment(const QString& path, int index = 0)
{
    MasterData md;
    WorkbookPtr book = OpenBook(path);
    if (XlsxWorksheet* sheet = book->Sheet(index))
        ImportEquipmentSheet(*sheet, md);
    else
        ADD_FAILURE() << "no sheet " << index;
    return md;
}

// Also escapes the double quote, which matters because the sheet name is put inside a quoted
// attribute.
inline QString XmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// A flat ODS spreadsheet of the same sheets, for LibreOffice to convert.
inline bool WriteFlatOds(const QString& path, const std::vector<SheetSpec>& sheets)
{
    // Takes only the names and rows of the specs: widths, fonts, fills and stored formula results
    // are left out, and a text starting with "=" or "date:" is written as plain text.
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
        "<office:body><office:spreadsheet>\n");
    for (const SheetSpec& sheet : sheets) {
        xml += QStringLiteral("<table:table table:name=\"%1\">\n").arg(XmlEscaped(sheet.name));
        for (const QJsonArray& row : sheet.rows) {
            xml += QStringLiteral("<table:table-row>");
            for (const QJsonValue& v : row) {
                if (v.isString()) {
                    xml += QStringLiteral(
                               "<table:table-cell "
                               "office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>")
                               .arg(XmlEscaped(v.toString()));
                } else if (v.isBool()) {
                    xml +=
                        QStringLiteral(
                            "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"%1\"/>")
                            .arg(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
                } else if (v.isDouble()) {
                    // Seventeen significant digits are enough for a double to be read back as
                    // exactly the same value.
                    const QString number = QString::number(v.toDouble(), 'g', 17);
                    xml += QStringLiteral(
                               "<table:table-cell office:value-type=\"float\" "
                               "office:value=\"%1\"><text:p>%1</text:p></table:table-cell>")
                               .arg(number);
                } else {
                    // A gap still needs an element of its own, or the cells after it would move
                    // one column to the left.
                    xml += QStringLiteral("<table:table-cell/>");
                }
            }
            xml += QStringLiteral("</table:table-row>\n");
        }
        xml += QStringLiteral("</table:table>\n");
    }
    xml += QStringLiteral("</office:spreadsheet></office:body></office:document>\n");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(xml.toUtf8()) > 0;
}

// LibreOffice converts a file to xlsx in `outDir`; the output path, empty when none appeared.
inline QString ConvertWithLibreOffice(const QString& source, const QString& outDir)
{
    const QStringList outputs =
        hvtest::SofficeConvert(QStringLiteral("xlsx"), {source}, outDir, nullptr, 240000);
    return outputs.isEmpty() ? QString() : outputs.first();
}

// A workbook whose sheet list is empty (openpyxl always writes at least one sheet).
inline bool WriteSheetlessBook(const QString& path)
{
    // Writes by hand the four parts of a small package: content types, the package relationship to
    // the workbook, a workbook with an empty sheets element, and the workbook's own relationships,
    // which are empty.
    const QString script = QStringLiteral(R"PY(
import sys, zipfile
ns = "http://schemas.openxmlformats.org/"
parts = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="' + ns + 'package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + ns + 'package/2006/relationships">'
        '<Relationship Id="rId1" Type="' + ns + 'officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="' + ns + 'spreadsheetml/2006/main"><sheets/></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="' + ns + 'package/2006/relationships"/>',
}
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
)PY");
    QByteArray output;
    const bool ok = RunPython(script, QByteArray(), {path}, output);
    EXPECT_TRUE(ok) << output.toStdString();
    return ok;
}

// Makes a folder refuse new files while it lives: no write permission, and for root, whom
// permissions do not stop, the immutable flag where the file system has one. `Active` tells
// whether the folder really refuses a new file.
class ReadOnlyFolder {
public:
    // The steps depend on their order: the old permissions are saved before they are changed, the
    // immutable flag follows for root, and only then does the probe test what the folder does in
    // practice. An instance should be declared after the temporary directory that holds the
    // folder, so that it is destroyed first and the directory can be removed.
    explicit ReadOnlyFolder(QString path) : path_(std::move(path))
    {
        permissions_ = QFile::permissions(path_);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        if (::geteuid() == 0)
            immutable_ = SetImmutable(true);
        const QString probe = path_ + QStringLiteral("/.probe");
        QFile file(probe);
        // The probe decides, and not the success of the steps before it, since their effect
        // depends on the user and the file system. If the probe file can be made, it is deleted
        // again so the folder's listing stays as it was.
        active_ = !file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!active_) {
            file.close();
            QFile::remove(probe);
        }
    }
    ~ReadOnlyFolder()
    {
        // The flag has to go first: Linux refuses a permission change on an immutable folder, so
        // the other order would leave it without write permission.
        if (immutable_)
            SetImmutable(false);
        QFile::setPermissions(path_, permissions_);
    }
    // A copy would restore the folder a second time, possibly while the original still relies on
    // it being closed.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Active() const { return active_; }

private:
    // Reads the folder's flags, changes the one bit and writes them back, so that its other flags
    // survive. Gives false when the folder cannot be opened, the file system has no such flags or
    // the process may not change them.
    bool SetImmutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString path_;
    QFileDevice::Permissions permissions_;
    // Set when the flag was really applied, so the destructor does not try to clear it otherwise.
    bool immutable_ = false;
    bool active_ = false;
};

}  // namespace mdt
