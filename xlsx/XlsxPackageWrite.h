#pragma once
// Writing a package: a new zip archive built in memory, then moved over the target file
// atomically.

#include "platform/AtomicFile.h"
#include "xlsx/XlsxParts.h"
#include "xlsx/XlsxZip.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct XlsxZipReader;
struct XlsxZipWriter;

// Adds one text part, which must stay unchanged until the writer is finished (it is not
// copied); on failure error = "failed to write xlsx part: " + name.
bool WriteXlsxPart(XlsxZipWriter& writer, const std::string& name, const std::string& text, QString& error);

// Writes a package from nothing, the parts in the map's order, and replaces the target.
bool WriteXlsxPackage(const QString& target, const XlsxPartTextMap& parts, QString& error);

// Copies the source package into a new archive with the overrides applied (an override
// replaces the source entry of the same name ignoring ASCII case, or is added after all
// source entries) and replaces the target. Entries named in `removed` (compared ignoring
// ASCII case) are left out.
bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, const std::set<std::string>& removed,
                        QString& error);
// The same with parts made while they are written; an entry of a made part's name is replaced
// by it.
bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, const std::set<std::string>& removed,
                        const XlsxMadePartMap& made, QString& error);
// The same with binary overrides whose deflating was started ahead (DeflateXlsxEntryAhead), by
// part name folded to ASCII lower case; the futures taken are left invalid.
bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, const std::set<std::string>& removed,
                        const XlsxMadePartMap& made, XlsxDeflatedAheadMap& deflatedAhead, QString& error);
bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, QString& error);
bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        QString& error);

// Writes `data` to a temporary file of its own beside the target and moves it over the target; a
// target that is a symbolic link is followed, so the file it names is replaced and the link kept.
// The target's writer lock (platform::FileWriteLock) is held meanwhile, waited for up to 5 s; under
// it the temporary files crashed saves left beside the target are removed.
// Errors: "cannot write file: ", "failed to write file: ", "failed to replace file: " or "file is
// being written by another program: " followed by the target path. A target held open by a
// spreadsheet program (its lock file stands beside it) is not replaced.
bool WriteFileAtomically(const QString& target, std::string_view data, QString& error);
// The same with data produced while it is written (a producer's failure: "failed to write file: ").
bool WriteFileAtomically(const QString& target, const platform::AtomicWriteProducer& produce, QString& error);
