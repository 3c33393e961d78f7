/*
 * Builds an xlsx archive in memory and puts it in place of the target file. A new package is made
 * from a map of texts; a rewrite walks the source's entries in order, replaces, drops or copies
 * each, and then adds the overrides that matched none. Both end in FinishAndReplace, which closes
 * the archive before WriteFileAtomically is called, so a failure while building leaves the target
 * alone. The shorter public overloads pass empty collections on to the longer ones, and running
 * out of memory comes back as an error text.
 */
#include "xlsx/XlsxPackageWrite.h"

#include "platform/AtomicFile.h"
#include "xlsx/XlsxText.h"
#include "xlsx/XlsxZip.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr int kWriteLockWaitMs = 5000;

}  // namespace

bool WriteXlsxPart(XlsxZipWriter& writer, const std::string& name, const std::string& text, QString& error)
{
    // Every caller keeps the text until the archive is finished.
    if (!AddXlsxZipEntryUnowned(writer, name, text)) {
        error = QStringLiteral("failed to write xlsx part: ") + Utf8ToWide(name);
        return false;
    }
    return true;
}

// The one-piece case of the producer form below. The lambda copies the view and not the bytes, so
// the caller's data must stay in place until this returns.
bool WriteFileAtomically(const QString& target, std::string_view data, QString& error)
{
    return WriteFileAtomically(
        target, [data](const std::function<bool(std::string_view)>& write) { return write(data); }, error);
}

// The order matters: links are resolved first, so that the lock, the cleaning and the write all
// work on the same path, and the lock is held before leftovers are removed, as they could
// otherwise belong to a save still running.
bool WriteFileAtomically(const QString& target, const platform::AtomicWriteProducer& produce, QString& error)
{
    const std::string given = QFile::encodeName(target).toStdString();
    // A link stays a link: the new contents go to the file it names.
    const std::string path = given.empty() ? given : platform::ResolveFileLinks(given);
    // Catches both an empty target, which skipped the link lookup, and a link lookup that gave no
    // path.
    if (path.empty()) {
        error = QStringLiteral("cannot write file: ") + target;
        return false;
    }
    // Linux does not stop us from replacing a workbook a spreadsheet program has open.
    if (platform::HasOfficeLockFile(given) || platform::HasOfficeLockFile(path)) {
        // Either name can carry the lock file: a program that opened the workbook through a link
        // may leave it beside the link instead of beside the file.
        error = QStringLiteral("failed to replace file: ") + target;
        return false;
    }
    // Another program replacing the same file waits for us or we for it, a few seconds at most: the
    // file then holds the layout of whoever reported success last, never a mix of two temporaries.
    platform::FileWriteLock lock;
    // Two saves that reach one file through different links meet at the same lock, because it is
    // taken on the resolved path. Only Held goes on; the lock object then lives to the end of the
    // function and so covers the write.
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
    platform::RemoveLeftoverTemporaries(path);
    platform::AtomicWriteFailure failure = platform::AtomicWriteFailure::None;
    if (platform::WriteFileAtomically(path, std::string(), produce, nullptr, &failure))
        return true;
    // A failed replacement gets the same text as a workbook locked by a spreadsheet program, and a
    // bad path or temporary file the same as an unresolved path. Whatever else stops the write
    // falls to the general text.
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
    // The producer above reads from the writer's buffer, so the writer may be discarded only after
    // the write has returned, whether it succeeded or not.
    DiscardXlsxZipWriter(writer);
    return ok;
}

bool WriteXlsxPackageImpl(const QString& target, const XlsxPartTextMap& parts, QString& error)
{
    // "xl/Styles.xml" and "xl/styles.xml" name the same part to a reader of the package, so such a
    // pair is refused before an archive is begun.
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
    // The entries refer to the texts in `parts` without copying them, so the map must stay
    // unchanged until FinishAndReplace returns.
    for (const auto& [name, text] : parts) {
        if (!WriteXlsxPart(writer, name, text, error))
            return false;
    }
    return FinishAndReplace(writer, target, error);
}

// A binary override, from its stream deflated ahead where there is one.
bool AddBinaryOverride(XlsxZipWriter& writer, const std::string& name,
                       const std::vector<unsigned char>& bytes, XlsxDeflatedAheadMap& deflatedAhead)
{
    // Moving the stream out leaves its entry in the map, so valid() is asked as well. Two source
    // entries whose names fold alike would both come here, and one that finds no stream left is
    // added from the plain bytes. The deflated form is also told the size of the bytes before
    // compression.
    if (const auto a = deflatedAhead.find(FoldXlsxPartName(name));
        a != deflatedAhead.end() && a->second.valid())
        return AddXlsxZipEntryDeflated(writer, name, bytes.size(), std::move(a->second));
    return AddXlsxZipEntryUnowned(writer, name, XlsxBytesView(bytes));
}

bool RewriteXlsxPackageImpl(XlsxZipReader& source, const QString& target,
                            const XlsxPartTextMap& textOverrides, const XlsxPartBytesMap& binaryOverrides,
                            const std::set<std::string>& removed, const XlsxMadePartMap& made,
                            XlsxDeflatedAheadMap& deflatedAhead, QString& error)
{
    // Folded name to a pointer into the caller's map: the loop over the source can look names up
    // without folding every key each time, and no text is copied.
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
        // A name may have one new content only, so a binary override must not meet a text override
        // either.
        if (texts.count(folded) || !binaries.emplace(folded, &bytes).second) {
            error = QStringLiteral("duplicate xlsx override ignoring case: ") + Utf8ToWide(name);
            return false;
        }
    }
    // Folded again because the public overloads accept names in any spelling.
    std::set<std::string> removedFolded;
    for (const std::string& name : removed)
        removedFolded.insert(FoldXlsxPartName(name));

    XlsxZipWriter writer;
    if (!BeginXlsxZipWriter(writer)) {
        error = QStringLiteral("failed to initialize xlsx zip writer");
        return false;
    }
    // Folded names that got an entry in the source loop; the two loops after it use this to find
    // the overrides still to be added.
    std::set<std::string> written;
    const int count = XlsxZipEntryCount(source);
    for (int i = 0; i < count; ++i) {
        XlsxZipEntry entry;
        if (!StatXlsxZipEntry(source, i, entry)) {
            error = QStringLiteral("failed to read xlsx zip entry metadata");
            return false;
        }
        // Folder entries are not carried over; the parts' own names hold their paths.
        if (entry.isDirectory)
            continue;
        const std::string folded = FoldXlsxPartName(entry.name);
        // The first match decides: made part, binary override, text override, removal, plain copy.
        // A removal cancels a made part but not an override, which is asked for earlier and
        // written in the source entry's place. Each keeps the source's spelling of the name. Made
        // parts are looked up only here, so they stand in for source entries and are not added as
        // new ones.
        if (auto m = made.find(folded); m != made.end() && !removedFolded.count(folded)) {
            if (!AddXlsxZipEntryProduced(writer, entry.name, m->second.size, m->second.open)) {
                error = QStringLiteral("failed to write xlsx part: ") + Utf8ToWide(entry.name);
                return false;
            }
        } else if (auto b = binaries.find(folded); b != binaries.end()) {
            if (!AddBinaryOverride(writer, entry.name, *b->second, deflatedAhead)) {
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
            // These bytes belong to this step alone, so the writer takes them over, while
            // overrides outlive the archive and go in unowned.
            if (!AddXlsxZipEntry(writer, entry.name, std::move(bytes))) {
                error = QStringLiteral("failed to copy xlsx zip entry: ") + Utf8ToWide(entry.name);
                return false;
            }
        }
        // Directories and dropped parts have left through `continue`, so only names really written
        // are noted.
        written.insert(folded);
    }
    // Suppose the source holds "xl/worksheets/sheet1.xml" and the overrides are
    // "xl/Worksheets/Sheet1.xml" and "xl/drawings/drawing1.xml". The first was written above under
    // the source's spelling and is skipped here; the second matched nothing and is added under its
    // own.
    for (const auto& [name, text] : textOverrides) {
        if (written.count(FoldXlsxPartName(name)))
            continue;
        if (!WriteXlsxPart(writer, name, text, error))
            return false;
    }
    for (const auto& [name, bytes] : binaryOverrides) {
        if (written.count(FoldXlsxPartName(name)))
            continue;
        if (!AddBinaryOverride(writer, name, bytes, deflatedAhead)) {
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
    // The try also covers writing the file, which runs inside the call. Only std::bad_alloc
    // becomes an error text; other exceptions pass through.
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
    // A named map is needed, because the parameter is a non-const reference: streams are moved out
    // of it. Being empty, it sends each binary override in from its plain bytes.
    XlsxDeflatedAheadMap none;
    return RewriteXlsxPackage(source, target, textOverrides, binaryOverrides, removed, made, none, error);
}

// The form that the other overloads end in. It changes the caller's deflatedAhead, since streams
// that are used are moved out.
bool RewriteXlsxPackage(XlsxZipReader& source, const QString& target, const XlsxPartTextMap& textOverrides,
                        const XlsxPartBytesMap& binaryOverrides, const std::set<std::string>& removed,
                        const XlsxMadePartMap& made, XlsxDeflatedAheadMap& deflatedAhead, QString& error)
{
    try {
        return RewriteXlsxPackageImpl(source, target, textOverrides, binaryOverrides, removed, made,
                                      deflatedAhead, error);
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
    // Six arguments select the form with removed names directly, passing by the one that takes
    // only binary overrides.
    return RewriteXlsxPackage(source, target, textOverrides, {}, {}, error);
}
