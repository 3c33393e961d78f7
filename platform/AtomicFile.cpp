#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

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

std::string ParentOf(const std::string& path)
{
    std::filesystem::path p(path);
    std::string parent = p.parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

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

}  // namespace

bool WriteFileAtomically(const std::string& target, const std::string& tempPath, std::string_view data,
                         std::string* error, AtomicWriteFailure* failure)
{
    return WriteFileAtomically(
        target, tempPath, [data](const std::function<bool(std::string_view)>& write) { return write(data); },
        error, failure);
}

bool WriteFileAtomically(const std::string& target, const std::string& tempPath,
                         const AtomicWriteProducer& produce, std::string* error, AtomicWriteFailure* failure)
{
    if (failure)
        *failure = AtomicWriteFailure::None;
    if (target.empty() || tempPath.empty() || target == tempPath)
        return Fail(error, failure, AtomicWriteFailure::InvalidPath, "invalid target or temporary path");
    // A stale temporary from a crashed run would make the exclusive create fail.
    struct stat st {};
    if (::lstat(tempPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(tempPath.c_str());

    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(error, failure, AtomicWriteFailure::CreateTemporary,
                    Reason("cannot create temporary file"));
    auto fail = [&](AtomicWriteFailure kind, const std::string& why) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return Fail(error, failure, kind, why);
    };
    bool written = true;
    int writeErrno = 0;
    bool produced = false;
    try {
        produced = produce([&](std::string_view piece) {
            if (written && !WriteAll(fd, piece)) {
                written = false;
                writeErrno = errno;
            }
            return written;
        });
    } catch (...) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        throw;
    }
    if (!written) {
        errno = writeErrno;
        return fail(AtomicWriteFailure::WriteTemporary, Reason("cannot write temporary file"));
    }
    if (!produced)
        return fail(AtomicWriteFailure::ProduceData, "cannot produce the data");
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(AtomicWriteFailure::SetPermissions, Reason("cannot set permissions"));
    }
    if (::fsync(fd) != 0)
        return fail(AtomicWriteFailure::FlushTemporary, Reason("cannot flush temporary file"));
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
    int dir = ::open(ParentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);  // best effort: the rename itself has succeeded
        ::close(dir);
    }
    return true;
}

std::string ResolveFileLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop <= 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
            if (n < 0)
                return current;  // vanished or unreadable: write the path itself
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.empty())
            return current;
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
    for (const std::string& lock : {".~lock." + name + "#", "~$" + name}) {
        if (std::filesystem::exists(dir / lock, ec))
            return true;
    }
    return false;
}

}  // namespace platform
