#pragma once
// Atomic replacement of a file: the data goes to a temporary sibling first and is moved
// over the target only when fully on disk, so a failure never leaves the target half written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The step an atomic write failed at; callers choose their message by it, never by the text.
enum class AtomicWriteFailure : std::uint8_t {
    None = 0,
    InvalidPath,  // "invalid target or temporary path"
    CreateTemporary,  // "cannot create temporary file: <errno text>"
    WriteTemporary,  // "cannot write temporary file: ..."
    SetPermissions,  // "cannot set permissions: ..."
    FlushTemporary,  // "cannot flush temporary file: ..."
    CloseTemporary,  // "cannot close temporary file: ..."
    ReplaceTarget,  // "cannot replace target: ..."
    ProduceData,  // "cannot produce the data"
};

// Writes `data` to `tempPath` (created exclusively, never through a link), syncs it, gives it
// the permission bits of an existing target, renames it over `target` and syncs the folder.
// On failure returns false with a short English reason in `error` and the failed step in
// `failure` (each when given); the target is then unchanged and no temporary file remains.
// A file already at `tempPath` fails the write (CreateTemporary): it may be another program's.
// An empty `tempPath` takes a temporary name of this write's own beside the target
// (`<target>.tmp.<pid>.<n>`), which no other write, of this program or another, can take.
bool WriteFileAtomically(const std::string& target, const std::string& tempPath, std::string_view data,
                         std::string* error = nullptr, AtomicWriteFailure* failure = nullptr);

// Hands the data over piece by piece to `write`, which is false once writing failed; false
// from the producer itself fails the write as ProduceData.
using AtomicWriteProducer = std::function<bool(const std::function<bool(std::string_view)>& write)>;

// The same with data that is produced while it is written, so that it need not be held whole.
bool WriteFileAtomically(const std::string& target, const std::string& tempPath,
                         const AtomicWriteProducer& produce, std::string* error = nullptr,
                         AtomicWriteFailure* failure = nullptr);

// The advisory lock of a file's writers, so that two programs never replace one file at the same
// time: `<target>.lock` beside it, flock()ed while held and removed when let go. Taken again by
// the same process (a save within a handoff that holds it) it is shared, not waited for.
class FileWriteLock {
public:
    FileWriteLock() = default;
    ~FileWriteLock() { Release(); }
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;

    enum class Result : std::uint8_t { Held, Busy, Failed };
    // Busy when another program still holds it after `waitMs` milliseconds; Failed (with the reason
    // in `error`) when the lock file cannot be made, a folder standing at its name for one.
    Result Acquire(const std::string& target, int waitMs, std::string* error = nullptr);
    void Release();
    bool Held() const { return !path_.empty(); }

private:
    std::string path_;
};

// Removes what crashed saves left beside `target`: regular files named exactly
// `<target>.tmp.<pid>.<n>` whose process no longer runs (a live one may still be writing it, and
// links and other names are never touched). Only for a writer holding the target's FileWriteLock,
// so that no other save is under way. The paths removed, in the folder's order.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& target);

// The file a path names once symbolic links at its end are followed (relative links are taken
// from the folder of the link), so that a replacement goes to the link's target and the link
// stays. A path that is no link comes back unchanged; a dangling link gives the path it points
// to. Empty for a chain of more than 40 links (a loop).
std::string ResolveFileLinks(const std::string& path);

// What stands at a path, to tell whether another program wrote or replaced the file since it was
// read: a write changes its size or change times, a replacement its inode. stat() follows links.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;  // the status change, which no program can set back

    bool operator==(const FileIdentity&) const = default;
};
FileIdentity ReadFileIdentity(const std::string& path);

// True when a spreadsheet program holds the file open: its lock file stands beside it
// (".~lock.<name>#" or "~$<name>").
bool HasOfficeLockFile(const std::string& path);

}  // namespace platform
