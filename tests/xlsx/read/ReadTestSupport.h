/*
 * Turns strings into xlsx packages for the tests. WorksheetXml and Sst make single parts,
 * MiniPackage joins them with the workbook and its relationships, and BuildZip packs the entries
 * into bytes that a test opens directly or puts on disk with WriteBytes. The text is inserted
 * without XML escaping, so callers escape it themselves or pass broken XML on purpose. Run starts
 * outside programs and decodes their output as UTF-8, and RunPython goes through it.
 */
#pragma once
// Helpers of the reading tests: packages built in memory, files in a private folder, and
// outside programs (python3 with openpyxl, LibreOffice) run with an argument list.

#include "xlsx/XlsxZip.h"
#include "tests/common/OutsidePrograms.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace xread {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Gives an empty string if the writer cannot begin or refuses an entry. Entries are added in the
// order given.
inline std::string BuildZip(const Entries& entries)
{
    XlsxZipWriter writer;
    std::string out;
    if (!BeginXlsxZipWriter(writer))
        return out;
    for (const auto& [name, data] : entries)
        if (!AddXlsxZipEntry(writer, name, data))
            return std::string();
    FinishXlsxZipWriter(writer, out);
    return out;
}

inline void WriteBytes(const QString& path, const std::string& bytes)
{
    // Binary mode keeps newline bytes in the zip unchanged. The temporary stream closes at the end
    // of the statement, so the file can be opened right after the call.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

inline std::string ReadBytes(const QString& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A sheet with empty xml is still listed in the workbook and its relationships but gets no part,
// which is how a test makes a missing worksheet.
struct MiniSheet {
    std::string name;
    std::string xml;  // the whole worksheet part
    std::string target;  // relationship target; "worksheets/sheetN.xml" when empty
};

// The second argument goes behind sheetData, where elements such as mergeCells belong.
inline std::string WorksheetXml(const std::string& sheetDataInner, const std::string& after = "")
{
    return std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"><sheetData>"
           + sheetDataInner + "</sheetData>" + after + "</worksheet>";
}

// A small package: workbook, its relationships, the sheets and optionally shared strings.
inline Entries MiniPackage(const std::vector<MiniSheet>& sheets, const std::string& sharedStrings = "")
{
    std::string workbook = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    Entries entries;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // A custom target changes only the relationship. The part itself is stored as
        // xl/worksheets/sheetN.xml in either case, with N counting from 1, so the target must lead
        // there if the sheet is to be found.
        const std::string target =
            sheets[i].target.empty() ? "worksheets/sheet" + n + ".xml" : sheets[i].target;
        workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels +=
            "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"" + target + "\"/>";
        if (!sheets[i].xml.empty())
            entries.emplace_back("xl/worksheets/sheet" + n + ".xml", sheets[i].xml);
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    entries.emplace_back("xl/workbook.xml", workbook);
    entries.emplace_back("xl/_rels/workbook.xml.rels", rels);
    // No relationship is written for this part, so a reader has to find it by its usual path.
    if (!sharedStrings.empty())
        entries.emplace_back("xl/sharedStrings.xml", sharedStrings);
    return entries;
}

// A cell of type "s" refers to an item by its position here, starting at 0.
inline std::string Sst(const std::vector<std::string>& items)
{
    std::string s = std::string("<sst xmlns=\"") + kMain + "\">";
    for (const auto& item : items)
        s += "<si><t>" + item + "</t></si>";
    return s + "</sst>";
}

// The defaults describe a program that did not run, so an unfilled result can't pass for success.
struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// The default timeout is five minutes.
inline ProcessResult Run(const QString& program, const QStringList& args, int timeoutMs = 300000)
{
    const hvtest::ProgramRun run = hvtest::RunProgram(program, args, {}, timeoutMs);
    ProcessResult r;
    r.started = run.started;
    r.exitCode = run.exitCode;
    r.out = QString::fromUtf8(run.out);
    r.err = QString::fromUtf8(run.err);
    return r;
}

// The extra arguments follow the script text, so Python sees them from sys.argv[1] on.
inline ProcessResult RunPython(const QString& script, const QStringList& args = {})
{
    return Run(hvtest::kPython, QStringList{QStringLiteral("-c"), script} + args);
}

}  // namespace xread
