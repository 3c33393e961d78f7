#pragma once
// Shared helpers of the package writing tests: private folders, files, outside judges
// (Python's openpyxl and zipfile, LibreOffice headless) and reading parts back.

#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxPackageWrite.h"
#include "xlsx/XlsxSave.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxXml.h"
#include "xlsx/XlsxZip.h"
#include "tests/common/Files.h"
#include "tests/common/OutsidePrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace wt {

using hvtest::ReadFile;
using hvtest::WriteFile;

using hvtest::PythonAvailable;
using hvtest::SofficeAvailable;

// Runs a Python script with arguments; stdout on exit code 0, otherwise a test failure.
inline std::string RunPython(const std::string& script, const QStringList& args = {})
{
    const hvtest::ProgramRun run = hvtest::RunPython(QString::fromStdString(script), args, {}, 180000);
    if (!run.ok())
        ADD_FAILURE() << "python failed: " << run.err.toStdString();
    return run.out.toStdString();
}

// Converts files with LibreOffice into `outDir`; returns the converted paths that exist.
inline std::vector<QString> SofficeConvert(const QString& format, const QStringList& files,
                                           const QString& outDir)
{
    const QStringList outputs = hvtest::SofficeConvert(format, files, outDir, nullptr, 240000);
    return std::vector<QString>(outputs.begin(), outputs.end());
}

// Uncompressed contents of one part of a package file; empty with a failure when missing.
inline std::string PartText(const QString& file, const std::string& part)
{
    auto reader = NewXlsxZipReader();
    QString error;
    std::string text;
    if (!OpenXlsxZipReader(*reader, file, error) || !ReadXlsxPartText(*reader, part, text, error)) {
        ADD_FAILURE() << error.toStdString();
    }
    return text;
}

inline bool ParsePart(const QString& file, const std::string& part, pugi::xml_document& doc)
{
    auto reader = NewXlsxZipReader();
    QString error;
    const bool ok = OpenXlsxZipReader(*reader, file, error) && ParseXlsxXmlPart(*reader, part, doc, error);
    if (!ok)
        ADD_FAILURE() << error.toStdString();
    return ok;
}

// Entry names in central-directory order.
inline std::vector<std::string> EntryNames(const QString& file)
{
    auto reader = NewXlsxZipReader();
    QString error;
    std::vector<std::string> names;
    if (!OpenXlsxZipReader(*reader, file, error)) {
        ADD_FAILURE() << error.toStdString();
        return names;
    }
    for (int i = 0; i < XlsxZipEntryCount(*reader); ++i) {
        XlsxZipEntry e;
        if (StatXlsxZipEntry(*reader, i, e))
            names.push_back(e.name);
    }
    return names;
}

// Element names of the children of the document element, in order.
inline std::vector<std::string> ChildNames(pugi::xml_node parent)
{
    std::vector<std::string> names;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            names.emplace_back(c.name());
    return names;
}

// A package whose open worksheet is the given XML, not backed by any file.
inline void OpenXml(XlsxPackage& package, const char* xml)
{
    package.sheetDoc.reset();
    ASSERT_TRUE(package.sheetDoc.load_string(xml, kXlsxXmlParseOptions));
    package.openPartName = "xl/worksheets/sheet1.xml";
    package.openSheetIndex = 0;
    package.dirty = true;
    InvalidateSheetRowIndex(package);
}

inline std::string Xml(const pugi::xml_node& node)
{
    struct W : pugi::xml_writer {
        std::string s;
        void write(const void* d, size_t n) override { s.append(static_cast<const char*>(d), n); }
    } w;
    node.print(w, "", pugi::format_raw);
    return w.s;
}

// Raw XML with the indentation of a serialised part (blank runs holding a line feed
// between two tags) taken out.
inline std::string Compact(const pugi::xml_node& node)
{
    const std::string raw = Xml(node);
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] == '>') {
            size_t j = i + 1;
            while (j < raw.size() && (raw[j] == ' ' || raw[j] == '\n'))
                ++j;
            out += '>';
            if (j < raw.size() && raw[j] == '<' && raw.find('\n', i) < j) {
                i = j;
            } else {
                i = i + 1;
            }
            continue;
        }
        out += raw[i++];
    }
    return out;
}

inline pugi::xml_node LastElement(pugi::xml_node parent, const char* name)
{
    pugi::xml_node last;
    for (pugi::xml_node c = parent.child(name); c; c = c.next_sibling(name))
        last = c;
    return last;
}

}  // namespace wt
