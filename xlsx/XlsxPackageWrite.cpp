#include "xlsx/XlsxPackageWrite.h"

#include "platform/AtomicFile.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetSettings.h"
#include "xlsx/XlsxSheetStream.h"
#include "xlsx/XlsxSheetXml.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxZip.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr int kWriteLockWaitMs = 5000;

std::mutex g_saveNotesMutex;
std::function<void(const QString&)> g_saveNotes;

void NoteSave(const QString& line)
{
    const std::lock_guard guard(g_saveNotesMutex);
    if (g_saveNotes)
        g_saveNotes(line);
}

}  // namespace

void SetXlsxSaveNotes(std::function<void(const QString&)> note)
{
    const std::lock_guard guard(g_saveNotesMutex);
    g_saveNotes = std::move(note);
}

bool WriteXlsxPart(XlsxZipWriter& writer, const std::string& name, const std::string& text, QString& error)
{
    // Every caller keeps the text until the archive is finished.
    if (!AddXlsxZipEntryUnowned(writer, name, text)) {
        error = QStringLiteral("failed to write xlsx part: ") + Utf8ToWide(name);
        return false;
    }
    return true;
}

bool WriteFileAtomically(const QString& target, std::string_view data, QString& error)
{
    return WriteFileAtomically(
        target, [data](const std::function<bool(std::string_view)>& write) { return write(data); }, error);
}

bool WriteFileAtomically(const QString& target, const platform::AtomicWriteProducer& produce, QString& error)
{
    const std::string given = QFile::encodeName(target).toStdString();
    // A link stays a link: the new contents go to the file it names.
    const std::string path = given.empty() ? given : platform::ResolveFileLinks(given);
    if (path.empty()) {
        error = QStringLiteral("cannot write file: ") + target;
        return false;
    }
    // Linux does not stop us from replacing a workbook a spreadsheet program has open.
    if (platform::HasOfficeLockFile(given) || platform::HasOfficeLockFile(path)) {
        error = QStringLiteral("failed to replace file: ") + target;
        return false;
    }
    // Another program replacing the same file waits for us or we for it, a few seconds at most: the
    // file then holds the layout of whoever reported success last, never a mix of two temporaries.
    platform::FileWriteLock lock;
    switch (lock.Acquire(path, kWriteLockWaitMs)) {
    case platform::FileWriteLock::Result::Held: break;
    case platform::FileWriteLock::Result::Busy:
        error = QStringLiteral("file is being written by another program: ") + target;
        return false;
    case platform::FileWriteLock::Result::Failed:
        error = QStringLiteral("cannot write file: ") + target;
        return false;
    }
    // No other save can be under way now: a temporary file of a process that has ended is a
    // crashed save's, and would stay beside the workbook for good.
    for (const std::string& leftover : platform::RemoveLeftoverTemporaries(path))
        NoteSave(QStringLiteral("Removed the temporary file a crashed save left: ")
                 + QFile::decodeName(QByteArray::fromStdString(leftover)));
    platform::AtomicWriteFailure failure = platform::AtomicWriteFailure::None;
    if (platform::WriteFileAtomically(path, std::string(), produce, nullptr, &failure))
        return true;
    if (failure == platform::AtomicWriteFailure::ReplaceTarget) {
        error = QStringLiteral("failed to replace file: ") + target;
    } else if (failure == platform::AtomicWriteFailure::CreateTemporary
               || failure == platform::AtomicWriteFailure::InvalidPath) {
        error = QStringLiteral("cannot write file: ") + target;
    } else {
        error = QStringLiteral("failed to write file: ") + target;
    }
    return false;
}

namespace {

// The finished archive goes from libzip's buffer straight into the file, never copied whole.
bool FinishAndReplace(XlsxZipWriter& writer, const QString& target, QString& error)
{
    if (!CloseXlsxZipWriter(writer)) {
        error = QStringLiteral("failed to finalize xlsx zip writer");
        return false;
    }
    const bool ok = WriteFileAtomically(
        target,
        [&writer](const std::function<bool(std::string_view)>& write) {
            return ReadXlsxZipWriterOutput(writer, write);
        },
        error);
    DiscardXlsxZipWriter(writer);
    return ok;
}

bool WriteXlsxPackageImpl(const QString& target, const XlsxPartTextMap& parts, QString& error)
{
    std::set<std::string> seen;
    for (const auto& [name, text] : parts) {
        if (!seen.insert(FoldXlsxPartName(name)).second) {
            error = QStringLiteral("duplicate xlsx part name ignoring case: ") + Utf8ToWide(name);
            return false;
        }
    }
    XlsxZipWriter writer;
    if (!BeginXlsxZipWriter(writer)) {
        error = QStringLiteral("failed to initialize xlsx zip writer");
        return false;
    }
    for (const auto& [name, text] : parts) {
        if (!WriteXlsxPart(writer, name, text, error))
            return false;
    }
    return FinishAndReplace(writer, target, error);
}

bool RewriteXlsxPackageImpl(XlsxZipReader& source, const QString& target,
                            const XlsxPartTextMap& textOverrides, const XlsxPartBytesMap& binaryOverrides,
                            const std::set<std::string>& removed, const XlsxMadePartMap& made, QString& error)
{
    std::map<std::string, const std::string*> texts;
    for (const auto& [name, text] : textOverrides) {
        if (!texts.emplace(FoldXlsxPartName(name), &text).second) {
            error = QStringLiteral("duplicate xlsx text override ignoring case: ") + Utf8ToWide(name);
            return false;
        }
    }
    std::map<std::string, const std::vector<unsigned char>*> binaries;
    for (const auto& [name, bytes] : binaryOverrides) {
        const std::string folded = FoldXlsxPartName(name);
        if (texts.count(folded) || !binaries.emplace(folded, &bytes).second) {
            error = QStringLiteral("duplicate xlsx override ignoring case: ") + Utf8ToWide(name);
            return false;
        }
    }
    std::set<std::string> removedFolded;
    for (const std::string& name : removed)
        removedFolded.insert(FoldXlsxPartName(name));

    XlsxZipWriter writer;
    if (!BeginXlsxZipWriter(writer)) {
        error = QStringLiteral("failed to initialize xlsx zip writer");
        return false;
    }
    std::set<std::string> written;
    const int count = XlsxZipEntryCount(source);
    for (int i = 0; i < count; ++i) {
        XlsxZipEntry entry;
        if (!StatXlsxZipEntry(source, i, entry)) {
            error = QStringLiteral("failed to read xlsx zip entry metadata");
            return false;
        }
        if (entry.isDirectory)
            continue;
        const std::string folded = FoldXlsxPartName(entry.name);
        if (auto m = made.find(folded); m != made.end() && !removedFolded.count(folded)) {
            if (!AddXlsxZipEntryProduced(writer, entry.name, m->second.size, m->second.open)) {
                error = QStringLiteral("failed to write xlsx part: ") + Utf8ToWide(entry.name);
                return false;
            }
        } else if (auto b = binaries.find(folded); b != binaries.end()) {
            const auto& bytes = *b->second;
            const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (!AddXlsxZipEntryUnowned(writer, entry.name, data)) {
                error = QStringLiteral("failed to write xlsx binary override: ") + Utf8ToWide(entry.name);
                return false;
            }
        } else if (auto t = texts.find(folded); t != texts.end()) {
            if (!WriteXlsxPart(writer, entry.name, *t->second, error))
                return false;
        } else if (removedFolded.count(folded)) {
            continue;  // dropped on purpose; an override of that name is written as new below
        } else {
            std::vector<unsigned char> bytes;
            if (!ReadXlsxZipEntryBytes(source, i, bytes, error)) {
                error = QStringLiteral("failed to unzip xlsx part: ") + Utf8ToWide(entry.name);
                return false;
            }
            if (!AddXlsxZipEntry(writer, entry.name, std::move(bytes))) {
                error = QStringLiteral("failed to copy xlsx zip entry: ") + Utf8ToWide(entry.name);
                return false;
            }
        }
        written.insert(folded);
    }
    for (const auto& [name, text] : textOverrides) {
        if (written.count(FoldXlsxPartName(name)))
            continue;
        if (!WriteXlsxPart(writer, name, text, error))
            return false;
    }
    for (const auto& [name, bytes] : binaryOverrides) {
        if (written.count(FoldXlsxPartName(name)))
            continue;
        const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!AddXlsxZipEntryUnowned(writer, name, data)) {
            error = QStringLiteral("failed to write new xlsx binary part: ") + Utf8ToWide(name);
            return false;
        }
    }
    return FinishAndReplace(writer, target, error);
}

QString OutOfMemory(const QString& target)
{
    return QStringLiteral("out of memory writing xlsx file: ") + target;
}

}  // namespace

// The whole archive is built in memory; running out of it is a failure like any other.
bool WriteXlsxPackage(const QString& target, const XlsxPartTextMap& parts, QString& error)
{
    try {
        return WriteXlsxPackageImpl(target, parts, error);
    } catch (const std::bad_alloc&) {
        error = OutOfMemory(target);
        return false;
    }
}

bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, const std::set<std::string>& removed,
                        QString& error)
{
    return RewriteXlsxPackage(source, target, textOverrides, binaryOverrides, removed, {}, error);
}

bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, const std::set<std::string>& removed,
                        const XlsxMadePartMap& made, QString& error)
{
    try {
        return RewriteXlsxPackageImpl(source, target, textOverrides, binaryOverrides, removed, made, error);
    } catch (const std::bad_alloc&) {
        error = OutOfMemory(target);
        return false;
    }
}

bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, QString& error)
{
    return RewriteXlsxPackage(source, target, textOverrides, binaryOverrides, {}, error);
}

bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        QString& error)
{
    return RewriteXlsxPackage(source, target, textOverrides, {}, {}, error);
}

bool FlushSheetXml(XlsxPackage& package)
{
    if (!package.dirty)
        return true;
    if (package.sheetDocDeferred) {
        // Only cell values were patched: they are written as the text streams through, as a
        // workbook save writes them. The stream leaves alone a part that is open.
        package.dirty = false;
        if (StreamSheetCellEdits(package, package.openSheetIndex, package.heldCells)
            == XlsxStreamPatch::Patched) {
            package.sheetDocDeferred = false;
            package.heldCells.clear();
            return true;
        }
        package.dirty = true;
        SheetDocument(package);
    }
    if (!package.sheetDocFailure.isEmpty()) {
        // Nothing of the sheet is written back, and the save must not pass for a whole one.
        package.error = package.sheetDocFailure;
        package.sheetDocFailure.clear();
        package.dirty = false;
        return false;
    }
    pugi::xml_document& doc = package.sheetDoc;
    if (doc.child("worksheet")) {
        pugi::xml_node data = GetOrInsertWorksheetChild(doc, "sheetData");
        for (pugi::xml_node row = data.child("row"); row; row = row.next_sibling("row")) {
            std::vector<pugi::xml_node> cells;
            bool ordered = true;
            std::int32_t previous = INT32_MIN;
            for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
                const std::int32_t key = CellColumnKey(c);
                if (key < previous)
                    ordered = false;
                previous = key;
                cells.push_back(c);
            }
            if (ordered)
                continue;
            // Cells sorted by column, then every other child in its order. Moving keeps the
            // row element itself, so the row index stays valid.
            std::vector<pugi::xml_node> others;
            for (pugi::xml_node n = row.first_child(); n; n = n.next_sibling()) {
                if (!(n.type() == pugi::node_element && std::string_view(n.name()) == "c"))
                    others.push_back(n);
            }
            SortRowCells(cells);
            for (pugi::xml_node c : cells)
                row.append_move(c);
            for (pugi::xml_node n : others)
                row.append_move(n);
        }
        UpdateSheetDimension(doc);
    }
    // A worksheet goes without indentation: a sheet of a million cells would grow to several
    // times its size, and a reader keeping blank text (as this one does) holds every blank.
    // Patches seldom grow a sheet by a quarter; room made up front and never written costs
    // no memory, while a text grown step by step is copied and its pages touched again.
    const std::uint64_t expected = package.openPartBytes + package.openPartBytes / 4;
    SetTextOverride(
        package, package.openPartName,
        SerializeXmlDocument(doc, XlsxXmlLayout::Compact,
                             static_cast<std::size_t>(std::min<std::uint64_t>(expected, kXlsxMaxPartBytes))));
    package.dirty = false;
    return true;
}

namespace {

constexpr const char* kCalcChainType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";

// A patch replaced or removed a formula: the calculation chain now names cells without
// formulas, which spreadsheet programs report as damage. They rebuild it when it is absent.
bool DropCalcChain(XlsxPackage& package)
{
    static const std::string kRels = "xl/_rels/workbook.xml.rels";
    static const std::string kTypes = "[Content_Types].xml";
    std::set<std::string> chains;
    if (HasPackagePart(package, "xl/calcChain.xml"))
        chains.insert("xl/calcchain.xml");
    if (HasPackagePart(package, kRels)) {
        pugi::xml_document rels;
        if (!ReadPackageXmlPartForPatch(package, kRels, XlsxXmlVocabulary::PackageRelationships, rels))
            return false;
        pugi::xml_node root = rels.child("Relationships");
        bool changed = false;
        for (pugi::xml_node r = root.child("Relationship"); r;) {
            pugi::xml_node next = r.next_sibling("Relationship");
            if (std::string_view(r.attribute("Type").value()) == kCalcChainType) {
                std::string target = r.attribute("Target").value();
                target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
                chains.insert(FoldXlsxPartName(NormalizePartPath(target)));
                root.remove_child(r);
                changed = true;
            }
            r = next;
        }
        if (changed)
            StoreXmlPart(package, kRels, rels);
    }
    if (chains.empty())
        return true;
    for (const std::string& part : chains)
        RemovePackagePart(package, part);
    if (HasPackagePart(package, kTypes)) {
        pugi::xml_document types;
        if (!ReadPackageXmlPart(package, kTypes, types))
            return false;
        pugi::xml_node root = types.child("Types");
        bool changed = false;
        for (pugi::xml_node o = root.child("Override"); o;) {
            pugi::xml_node next = o.next_sibling("Override");
            std::string name = FoldXlsxPartName(o.attribute("PartName").value());
            if (!name.empty() && name[0] == '/')
                name.erase(0, 1);
            if (chains.count(name)) {
                root.remove_child(o);
                changed = true;
            }
            o = next;
        }
        if (changed)
            StoreXmlPart(package, kTypes, types);
    }
    return true;
}

// Sees a formula element (an "f" start tag under any prefix) in text handed over piece by
// piece.
class FormulaTagFinder {
public:
    bool Feed(std::string_view text)
    {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end && !found_) {
            if (!inName_) {
                p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
                if (!p)
                    break;
                ++p;
                inName_ = true;
                localLength_ = 0;
                continue;
            }
            const char c = *p++;
            if (c == ':') {
                localLength_ = 0;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/') {
                inName_ = false;
                found_ = localLength_ == 1 && localIsF_;
            } else {
                localIsF_ = localLength_ == 0 && c == 'f';
                ++localLength_;
            }
        }
        return found_;
    }

private:
    bool inName_ = false;
    std::size_t localLength_ = 0;
    bool localIsF_ = false;
    bool found_ = false;
};

// Whether a worksheet as it will be saved holds a formula. A part that cannot be read counts
// as holding one: asking for a recalculation is the safe side.
bool SheetHoldsFormula(XlsxPackage& package, const std::string& part)
{
    FormulaTagFinder finder;
    if (const std::string* text = FindTextOverride(package, part))
        return finder.Feed(*text);
    std::vector<char> buffer(64 * 1024);
    const auto made = package.madeParts.find(FoldXlsxPartName(part));
    if (made != package.madeParts.end()) {
        const std::unique_ptr<XlsxEntryProducer> producer = made->second.open ? made->second.open() : nullptr;
        if (!producer)
            return true;
        for (;;) {
            const std::int64_t n = producer->Read(buffer.data(), buffer.size());
            if (n <= 0)
                return n < 0;
            if (finder.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
                return true;
        }
    }
    if (!HasXlsxPart(*package.reader, part))
        return false;
    // The look is not a reading the inflation budget is kept for: the copy still has it all.
    const std::uint64_t inflatedBefore = package.reader->inflatedTotal;
    bool holds = true;
    {
        XlsxPartStream stream;
        QString error;
        if (OpenXlsxPartStream(*package.reader, part, stream, error)) {
            for (;;) {
                const std::int64_t n = ReadXlsxPartStream(stream, buffer.data(), buffer.size());
                if (n <= 0) {
                    holds = n < 0;
                    break;
                }
                if (finder.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
                    break;
            }
        }
    }
    package.reader->inflatedTotal = inflatedBefore;
    return holds;
}

bool PackageHoldsFormula(XlsxPackage& package)
{
    for (const XlsxSheetListEntry& sheet : package.sheets) {
        if (!sheet.partPath.empty() && SheetHoldsFormula(package, sheet.partPath))
            return true;
    }
    return false;
}

}  // namespace

bool SaveXlsxPackage(XlsxPackageOwner& owner, const QString& target)
{
    if (!owner)
        return false;
    XlsxPackage& package = *owner;
    if (!package.reader || !package.reader->open) {
        if (package.error.isEmpty())
            package.error = QStringLiteral("not a readable xlsx zip: ") + package.sourcePath;
        return false;
    }
    try {
        if (!FlushSheetXml(package))
            return false;
        if (package.formulaDropped && !DropCalcChain(package))
            return false;
        // Without a formula there is nothing to recalculate, and the flag only makes spreadsheet
        // programs ask to save a workbook nobody changed.
        if (package.cellsChanged && PackageHoldsFormula(package) && !PatchFullCalcOnLoad(package))
            return false;
    } catch (const std::bad_alloc&) {
        package.error = QStringLiteral("out of memory writing xlsx file: ") + target;
        return false;
    }
    return RewriteXlsxPackage(*package.reader, target, package.textOverrides, package.binaryOverrides,
                              package.removedParts, package.madeParts, package.error);
}
