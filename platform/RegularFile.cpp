/*
 * Turns a path into a regular file's bytes, whole or line by line, and keeps folders, FIFOs and
 * devices out. Both readers go through OpenWithinLimit, which lets OpenRegularFile do the stat,
 * open and fstat sequence and then compares the size with the caller's limit. The limit is counted
 * again while reading, because the file can grow after that look. Failures pass through Fail,
 * which fills the error text and the failure kind where the caller gave a place for them.
 * RegularFileLines keeps its descriptor and buffer between calls, so Open has to succeed before
 * ReadLine yields lines.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileKind KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    return FileKind::Special;
}

std::string KindReason(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing: return "no such file";
    case FileKind::Folder: return "is a folder";
    case FileKind::Special: return "is not a regular file (a FIFO, a device or a socket)";
    case FileKind::Regular: return std::string();
    case FileKind::Unknown: break;
    }
    return "cannot examine file";
}

// Reports one failure; always false, for the caller to return.
bool Fail(std::string* error, FileReadFailure* failure, FileReadFailure kind, const std::string& text)
{
    if (error)
        *error = text;
    if (failure)
        *failure = kind;
    return false;
}

std::string ErrnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

FileKind StatFileKind(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return KindOfMode(st.st_mode);
    // ENOTDIR means that an earlier part of the path is not a folder, as in notes.txt/page, so
    // nothing can stand there. Other errors, such as EACCES, prove neither presence nor absence.
    return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Unknown;
}

FileKind StatFileKind(const QString& path)
{
    return StatFileKind(QFile::encodeName(path).toStdString());
}

bool CheckRegularFile(const std::string& path, std::string* reason)
{
    errno = 0;
    const FileKind kind = StatFileKind(path);
    if (kind == FileKind::Regular)
        return true;
    if (reason)
        *reason = kind == FileKind::Unknown ? ErrnoText("cannot examine file") : KindReason(kind);
    return false;
}

bool CheckRegularFile(const QString& path, QString* reason)
{
    std::string why;
    if (CheckRegularFile(QFile::encodeName(path).toStdString(), &why))
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(why.c_str());
    return false;
}

int OpenRegularFile(const std::string& path, std::string* error, FileReadFailure* failure)
{
    if (failure)
        *failure = FileReadFailure::None;
    std::string reason;
    if (!CheckRegularFile(path, &reason)) {
        Fail(error, failure, FileReadFailure::NotRegular, reason);
        return -1;
    }
    // Without O_NONBLOCK a FIFO swapped in after the check would block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Fail(error, failure, FileReadFailure::Open, ErrnoText("cannot open file"));
        return -1;
    }
    // Opening a FIFO for reading with O_NONBLOCK succeeds even without a writer, so a valid
    // descriptor alone says nothing about the kind of file behind it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(error, failure, FileReadFailure::NotRegular, KindReason(FileKind::Special));
        return -1;
    }
    return fd;
}

namespace {

// OpenRegularFile, refusing a file larger than maxBytes; -1 on failure.
int OpenWithinLimit(const std::string& path, std::uint64_t maxBytes, std::uint64_t& size, std::string* error,
                    FileReadFailure* failure)
{
    const int fd = OpenRegularFile(path, error, failure);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        Fail(error, failure, FileReadFailure::Read, ErrnoText("cannot read file"));
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    if (size > maxBytes) {
        ::close(fd);
        Fail(error, failure, FileReadFailure::TooLarge, "file is too large");
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::string& out, std::uint64_t maxBytes, std::string* error,
                     FileReadFailure* failure)
{
    std::uint64_t size = 0;
    const int fd = OpenWithinLimit(path, maxBytes, size, error, failure);
    if (fd < 0)
        return false;
    std::string data;
    // Only saves reallocations: the loop below runs until read returns 0, whatever size fstat
    // reported.
    data.reserve(static_cast<std::size_t>(size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The text is built before close, which may overwrite errno.
            const std::string why = ErrnoText("cannot read file");
            ::close(fd);
            return Fail(error, failure, FileReadFailure::Read, why);
        }
        if (n == 0)
            break;
        // Checked before appending, so data never outgrows the limit: with maxBytes 100000 and
        // 65536 bytes held, a read of 34464 still fits and one of 34465 is refused.
        if (data.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return Fail(error, failure, FileReadFailure::TooLarge, "file is too large");
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

RegularFileLines::~RegularFileLines()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RegularFileLines::Open(const std::string& path, std::uint64_t maxFileBytes, std::string* error,
                            FileReadFailure* failure)
{
    std::uint64_t size = 0;
    const int fd = OpenWithinLimit(path, maxFileBytes, size, error, failure);
    if (fd < 0)
        return false;
    // The old file is given up only once the new one is open, so a failed Open leaves the previous
    // one readable from where it stood.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    maxFileBytes_ = maxFileBytes;
    readBytes_ = 0;
    buffer_.clear();
    begin_ = 0;
    atEnd_ = false;
    return true;
}

// Reads the next block behind what is left of the buffer; false on a read error or past the limit.
bool RegularFileLines::Refill(std::string* error)
{
    // Dropping the consumed bytes moves the rest to the front, so a buffer position taken before
    // this call is too high by the old begin_.
    buffer_.erase(0, begin_);
    begin_ = 0;
    constexpr std::size_t kBlock = 65536;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kBlock);
    ssize_t n = -1;
    do {
        n = ::read(fd_, buffer_.data() + kept, kBlock);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // Takes back the room made for the block; its zero bytes would otherwise pass for file
        // content.
        buffer_.resize(kept);
        return Fail(error, nullptr, FileReadFailure::Read, ErrnoText("cannot read file"));
    }
    buffer_.resize(kept + static_cast<std::size_t>(n));
    readBytes_ += static_cast<std::uint64_t>(n);
    // Only an empty read marks the end; a short one is followed by another.
    atEnd_ = n == 0;
    if (readBytes_ > maxFileBytes_)
        return Fail(error, nullptr, FileReadFailure::TooLarge, "file is too large");
    return true;
}

RegularFileLines::Next RegularFileLines::ReadLine(std::string& line, std::size_t maxLineBytes,
                                                  std::string* error)
{
    line.clear();
    if (fd_ < 0)
        return Next::End;
    std::size_t searched = begin_;
    for (;;) {
        const std::size_t lf = buffer_.find('\n', searched);
        const std::size_t length = (lf == std::string::npos ? buffer_.size() : lf) - begin_;
        // Without an LF, length is the part held so far, so an overlong line is caught without
        // reading to its end. begin_ stays put, and the next call meets the same line again.
        if (length > maxLineBytes)
            return Next::TooLong;
        if (lf != std::string::npos) {
            line.assign(buffer_, begin_, length);
            begin_ = lf + 1;
            return Next::Line;
        }
        if (atEnd_) {
            // A file ending in LF has nothing left here, so no empty line is added: "a\nb\n" and
            // "a\nb" both give two lines.
            if (length == 0)
                return Next::End;
            line.assign(buffer_, begin_, length);  // the last line has no LF
            begin_ = buffer_.size();
            return Next::Line;
        }
        // With begin_ at 10 and 65536 bytes held, 65526 remain after the shift, so the search
        // resumes at the first new byte instead of scanning a long line again.
        searched = buffer_.size() - begin_;  // Refill moves what is left to the front
        if (!Refill(error))
            return Next::Failed;
    }
}

}  // namespace platform
