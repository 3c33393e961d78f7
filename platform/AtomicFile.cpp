/*
 * Replaces files by filling a temporary sibling and renaming it over the target, and keeps
 * concurrent writers apart with a lock file. The temporary is written, given its permissions,
 * flushed and closed in that order before the rename. The write functions do not take the lock
 * themselves: a caller acquires FileWriteLock first, may then clear leftovers, and writes while
 * holding it. Holds within this process share one mutex-guarded table. A rename replaces a link
 * itself, so a path that may be a link goes through ResolveFileLinks beforehand.
 */
#include "AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Reads errno, so it has to run before another system call can change it.
std::string Reason(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Reports one failed step; always false, for the caller to return.
bool Fail(std::string* error, AtomicWriteFailure* failure, AtomicWriteFailure kind, const std::string& text)
{
    if (error)
        *error = text;
    if (failure)
        *failure = kind;
    return false;
}

// A bare file name has an empty parent, which open() would reject: "a.txt" gives "." and
// "out/a.txt" gives "out".
std::string ParentOf(const std::string& path)
{
    std::filesystem::path p(path);
    std::string parent = p.parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

// write() may take fewer bytes than asked, so the loop advances by what it took: with 60 of 100
// bytes taken, 40 remain for the next turn. On failure errno is left for the caller.
bool WriteAll(int fd, std::string_view data)
{
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Creates a temporary file beside the target under a name of this write's own: the process id
// keeps other programs' names apart, the counter this program's own writes; a name a crashed run
// left is passed over, never removed (it could be a live program's of the same id in another
// namespace). -1 with errno set on failure.
int CreateOwnTemporary(const std::string& target, std::string& tempPath)
{
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        tempPath = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name is worth another number; other errors go straight back to the caller.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

bool WriteFileAtomically(const std::string& target, const std::string& tempPath, std::string_view data,
                         std::string* error, AtomicWriteFailure* failure)
{
    return WriteFileAtomically(
        target, tempPath, [data](const std::function<bool(std::string_view)>& write) { return write(data); },
        error, failure);
}

bool WriteFileAtomically(const std::string& target, const std::string& givenTemp,
                         const AtomicWriteProducer& produce, std::string* error, AtomicWriteFailure* failure)
{
    if (failure)
        *failure = AtomicWriteFailure::None;
    if (target.empty() || target == givenTemp)
        return Fail(error, failure, AtomicWriteFailure::InvalidPath, "invalid target or temporary path");
    // Whatever stands at the temporary name is left alone: another program may be writing it.
    std::string ownTemp = givenTemp;
    int fd = ownTemp.empty()
                 ? CreateOwnTemporary(target, ownTemp)
                 : ::open(ownTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const std::string& tempPath = ownTemp;
    if (fd < 0)
        return Fail(error, failure, AtomicWriteFailure::CreateTemporary,
                    Reason("cannot create temporary file"));
    // Callers pass Reason(...) as an argument, so its errno text is built before close() and
    // unlink() run here. Usable only while fd is still open.
    auto fail = [&](AtomicWriteFailure kind, const std::string& why) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return Fail(error, failure, kind, why);
    };
    // Kept apart from the producer's own result, because a producer may ignore a false from write
    // and still return true.
    bool written = true;
    int writeErrno = 0;
    bool produced = false;
    try {
        produced = produce([&](std::string_view piece) {
            if (written && !WriteAll(fd, piece)) {
                written = false;
                // Saved at once, since the producer can make calls that change errno before it
                // returns.
                writeErrno = errno;
            }
            return written;
        });
    } catch (...) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        throw;
    }
    // Tested ahead of produced: a producer that stops because write returned false also reports
    // false, and the write error is the real cause.
    if (!written) {
        errno = writeErrno;
        return fail(AtomicWriteFailure::WriteTemporary, Reason("cannot write temporary file"));
    }
    if (!produced)
        return fail(AtomicWriteFailure::ProduceData, "cannot produce the data");
    struct stat old {};
    // Only an existing regular file lends its mode; a new file keeps 0644 as narrowed by the
    // umask.
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(AtomicWriteFailure::SetPermissions, Reason("cannot set permissions"));
    }
    // Flushed before the rename, so that after a power loss the target's name does not lead to
    // data that never reached the disk.
    if (::fsync(fd) != 0)
        return fail(AtomicWriteFailure::FlushTemporary, Reason("cannot flush temporary file"));
    // From here on failures go through Fail and not the lambda, which would close fd a second
    // time.
    if (::close(fd) != 0) {
        const std::string why = Reason("cannot close temporary file");
        ::unlink(tempPath.c_str());
        return Fail(error, failure, AtomicWriteFailure::CloseTemporary, why);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        const std::string why = Reason("cannot replace target");
        ::unlink(tempPath.c_str());
        return Fail(error, failure, AtomicWriteFailure::ReplaceTarget, why);
    }
    // The rename changes the folder, so the folder is synced as well to make the new name last
    // through a crash.
    int dir = ::open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // best effort: the rename itself has succeeded
        ::close(dir);
    }
    return true;
}

namespace {

// The locks this process holds, by lock file: a second hold of one is shared, not waited for.
struct HeldLock {
    // Owned by this table from Acquire until the last Release closes it.
    int fd = -1;
    int holds = 0;
};
std::mutex g_locksMutex;
std::map<std::string, HeldLock> g_locks;

}  // namespace

FileWriteLock::Result FileWriteLock::Acquire(const std::string& target, int waitMs, std::string* error)
{
    // An object holds at most one lock: acquiring again drops the earlier one first, even if the
    // new attempt then fails.
    Release();
    const std::string path = target + ".lock";
    {
        const std::lock_guard guard(g_locksMutex);
        // flock() belongs to an open file, not to the process, so a second open here would be
        // blocked by our own lock; the hold count is raised instead.
        if (auto held = g_locks.find(path); held != g_locks.end()) {
            ++held->second.holds;
            path_ = path;
            return Result::Held;
        }
    }
    // A negative wait counts as 0, and 0 still makes one attempt, as the deadline is tested after
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    while (true) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (error)
                *error = Reason("cannot make the lock file");
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us removes the file as it lets go: the lock counts only while the
            // name still names the file we locked.
            struct stat locked {};
            struct stat named {};
            if (::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0
                && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
                const std::lock_guard guard(g_locksMutex);
                g_locks[path] = HeldLock{fd, 1};
                path_ = path;
                return Result::Held;
            }
            ::close(fd);
            // The next turn opens the name afresh; keeping this lock would let another program
            // lock a new file of the same name beside us.
            continue;
        }
        const int why = errno;
        ::close(fd);
        if (why != EWOULDBLOCK && why != EINTR) {
            errno = why;
            if (error)
                *error = Reason("cannot lock the lock file");
            return Result::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return Result::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FileWriteLock::Release()
{
    if (path_.empty())
        return;
    // The mutex stays held through the removal, so no thread here can join a hold that is being
    // dropped.
    const std::lock_guard guard(g_locksMutex);
    const auto held = g_locks.find(path_);
    // With two holds the first Release only lowers the count to 1; the file goes with the second.
    // Unlinking comes before closing so that the name vanishes while the lock still stands.
    if (held != g_locks.end() && --held->second.holds == 0) {
        ::unlink(path_.c_str());  // still ours: whoever opened it since finds another file
        ::close(held->second.fd);
        g_locks.erase(held);
    }
    path_.clear();
}

namespace {

// The process id of a name `<pid>.<n>` (digits only on both sides), or 0 when it is no such name.
pid_t LeftoverPid(std::string_view rest)
{
    const std::size_t dot = rest.find('.');
    // At most nine digits are taken, so the number below cannot overflow. "1234.7" gives 1234;
    // "1234.", ".7" and "12.3.4" give 0.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size() || dot > 9)
        return 0;
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1)))
        return 0;
    long pid = 0;
    for (const char c : rest.substr(0, dot))
        pid = pid * 10 + (c - '0');
    return pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

std::vector<std::string> RemoveLeftoverTemporaries(const std::string& target)
{
    std::vector<std::string> removed;
    const std::string folder = ParentOf(target);
    const std::string fileName = std::filesystem::path(target).filename().string();
    const std::string prefix = fileName + ".tmp.";
    if (fileName.empty())
        return removed;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return removed;
    // On success dir owns dirFd; only when fdopendir() fails is it still ours to close.
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return removed;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const pid_t pid = LeftoverPid(name.substr(prefix.size()));
        if (pid == 0 || pid == ::getpid())
            continue;
        // A process of another user answers EPERM: it runs, and keeps its file.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        // The entry itself is examined, so a link with a matching name is left alone.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The path keeps the caller's spelling of the folder: "a.txt" yields "a.txt.tmp.12.3",
        // without a "./" in front.
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            removed.push_back(target.substr(0, target.size() - fileName.size()) + std::string(name));
    }
    ::closedir(dir);  // closes dirFd too
    return removed;
}

std::string ResolveFileLinks(const std::string& path)
{
    std::string current = path;
    // Hops 0 to 40 let 40 links be followed and the file behind them still be examined.
    for (int hop = 0; hop <= 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
            if (n < 0)
                return current;  // vanished or unreadable: write the path itself
            // readlink() cuts silently, so a full buffer may hold a cut text: a 10-byte link fills
            // the first 10 bytes, the buffer grows to 20, and the second read proves it whole.
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.empty())
            return current;
        // A link "out/a" to "b.txt" continues as "out/b.txt".
        if (target.front() != '/')
            target = (std::filesystem::path(ParentOf(current)) / target).string();
        current = target;
    }
    return std::string();
}

bool HasOfficeLockFile(const std::string& path)
{
    std::filesystem::path p(path);
    const std::string name = p.filename().string();
    if (name.empty())
        return false;
    const std::filesystem::path dir = p.parent_path();
    std::error_code ec;
    // The error_code form does not throw; a check that fails counts as no lock file.
    for (const std::string& lock : {".~lock." + name + "#", "~$" + name}) {
        if (std::filesystem::exists(dir / lock, ec))
            return true;
    }
    return false;
}

// A path that cannot be examined gives the default identity, so two missing files compare equal.
FileIdentity ReadFileIdentity(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return FileIdentity{};
    const auto nanoseconds = [](const timespec& time) {
        // Widened before multiplying, so the product is formed in 64 bits: 2 s and 5 ns give
        // 2000000005.
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    return FileIdentity{true,
                        static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size),
                        nanoseconds(info.st_mtim),
                        nanoseconds(info.st_ctim)};
}

}  // namespace platform
