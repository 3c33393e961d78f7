#pragma once
// Shared helpers of the workbook saving tests: private folders, files, small images made in
// memory, outside judges (openpyxl, LibreOffice, poppler) and reading parts back.

#include "platform/EmfWriter.h"
#include "xlsx/XlsxWorkbook.h"
#include "xlsx/XlsxXml.h"
#include "xlsx/XlsxZip.h"
#include "tests/xlsx/write/WriteTestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bt {

using wt::ReadFile;
using wt::WriteFile;

inline bool WriteFile(const QString& path, const QByteArray& data)
{
    return WriteFile(path, std::string(data.constData(), static_cast<size_t>(data.size())));
}

inline QStringList FolderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A workbook object that is deleted with the scope.
using WorkbookPtr = std::unique_ptr<XlsxWorkbook>;
inline WorkbookPtr NewWorkbook()
{
    return WorkbookPtr(NewXlsxWorkbook());
}

inline std::string LastError(XlsxWorkbook& w)
{
    return w.LastError();
}

// ---- images ----

inline std::uint32_t Crc32(const QByteArray& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBe32(QByteArray& out, std::uint32_t v)
{
    out.append(static_cast<char>(v >> 24)).append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
}

// An RGB PNG of one colour with a darker filled disc in the middle.
inline QByteArray MakePng(int width, int height, std::uint32_t rgb = 0x3366CC)
{
    QByteArray raw;
    raw.reserve((width * 3 + 1) * height);
    const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 3.0;
    for (int y = 0; y < height; ++y) {
        raw.append('\0');
        for (int x = 0; x < width; ++x) {
            const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
            const std::uint32_t c = disc ? 0x202020 : rgb;
            raw.append(static_cast<char>(c >> 16))
                .append(static_cast<char>(c >> 8))
                .append(static_cast<char>(c));
        }
    }
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&out](const char* type, const QByteArray& data) {
        PutBe32(out, static_cast<std::uint32_t>(data.size()));
        QByteArray typed(type, 4);
        typed += data;
        out += typed;
        PutBe32(out, Crc32(typed));
    };
    QByteArray ihdr;
    PutBe32(ihdr, static_cast<std::uint32_t>(width));
    PutBe32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.append('\x08').append('\x02').append('\0').append('\0').append('\0');
    chunk("IHDR", ihdr);
    chunk("IDAT", qCompress(raw, 9).mid(4));  // qCompress puts a length before the zlib stream
    chunk("IEND", QByteArray());
    return out;
}

// An EMF picture of the given size: a filled background and a large disc, as the layout
// pictures are drawn.
inline QByteArray MakeEmf(int width, int height)
{
    platform::EmfPictureInfo info;
    info.widthPx = width;
    info.heightPx = height;
    platform::EmfCanvas canvas(info);
    canvas.SetMapMode(platform::kMapModeText);
    const platform::EmfHandle background = canvas.CreateSolidBrush(platform::EmfColourFromRgb(0xE8F0FF));
    canvas.FillRect({0, 0, width, height}, background);
    canvas.DeleteObject(background);
    const platform::EmfHandle brush = canvas.CreateSolidBrush(platform::EmfColourFromRgb(0x1040A0));
    const platform::EmfHandle pen =
        canvas.CreatePen(platform::kPenSolid, 3, platform::EmfColourFromRgb(0x000000));
    const platform::EmfHandle oldBrush = canvas.SelectObject(brush);
    const platform::EmfHandle oldPen = canvas.SelectObject(pen);
    const int r = std::min(width, height) * 2 / 5;
    canvas.Ellipse({width / 2 - r, height / 2 - r, width / 2 + r, height / 2 + r});
    canvas.SelectObject(oldBrush);
    canvas.SelectObject(oldPen);
    canvas.DeleteObject(brush);
    canvas.DeleteObject(pen);
    return canvas.Close();
}

// ---- outside judges ----

// The package tests' judges and part readers serve here too.
using wt::EntryNames;
using wt::ParsePart;
using wt::PartText;
using wt::PythonAvailable;
using wt::RunPython;
using wt::SofficeAvailable;
using wt::SofficeConvert;

// ---- parts ----

inline bool HasPart(const QString& file, const std::string& part)
{
    auto reader = NewXlsxZipReader();
    QString error;
    return OpenXlsxZipReader(*reader, file, error) && HasXlsxPart(*reader, part);
}

}  // namespace bt
