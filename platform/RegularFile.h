#pragma once
// Files a user names or places (replay and handoff files, workbooks, pictures, settings): only a
// regular file is read. A FIFO would block the reader for ever and a device never ends, so what
// stands at the path is looked at without opening it, and a read opens without blocking.

#include <QString>

#include <cstdint>
#include <string>

namespace platform {

// What stands at a path, symbolic links followed.
enum class FileKind : std::uint8_t {
    Missing,
    Regular,
    Folder,
    Special,  // a FIFO, a device or a socket
    Unknown,  // the path could not be examined (no access to a folder on the way, ...)
};

// Looks at the path with stat only: never opens it, so it cannot block.
FileKind StatFileKind(const std::string& path);
FileKind StatFileKind(const QString& path);

// True for a regular file; otherwise false with the reason ("no such file", "is a folder",
// "is not a regular file (a FIFO, a device or a socket)" or "cannot examine file: <errno text>").
bool CheckRegularFile(const std::string& path, std::string* reason = nullptr);
bool CheckRegularFile(const QString& path, QString* reason = nullptr);

// Why ReadRegularFile failed; callers choose their message by it, never by the text.
enum class FileReadFailure : std::uint8_t {
    None = 0,
    NotRegular,  // missing, a folder or a special file
    Open,
    TooLarge,
    Read,
};

// Opens a regular file for reading without blocking: checked with stat first, opened with
// O_NONBLOCK and checked again on the descriptor (the file may have been swapped meanwhile). The
// descriptor, which the caller closes, or -1 with a short English reason and the failure kind.
int OpenRegularFile(const std::string& path, std::string* error = nullptr,
                    FileReadFailure* failure = nullptr);

// Reads a whole regular file of at most `maxBytes`, opened as above. False with a short English
// reason and the failure kind (each when given); `out` is then unchanged.
bool ReadRegularFile(const std::string& path, std::string& out, std::uint64_t maxBytes,
                     std::string* error = nullptr, FileReadFailure* failure = nullptr);

// A regular file read one line at a time, opened as OpenRegularFile does: memory follows the
// longest line, not the file. A line ends at LF, which is not part of it (a CR before it stays).
class RegularFileLines {
public:
    enum class Next : std::uint8_t {
        Line,
        End,
        TooLong,  // the line holds more than the limit; nothing more is read
        Failed,  // a read error, or the file grew past its limit
    };

    RegularFileLines() = default;
    ~RegularFileLines();
    RegularFileLines(const RegularFileLines&) = delete;
    RegularFileLines& operator=(const RegularFileLines&) = delete;

    // Opens the file; one larger than maxFileBytes is refused (TooLarge) before anything is read.
    // False with a short English reason and the failure kind (each when given).
    bool Open(const std::string& path, std::uint64_t maxFileBytes, std::string* error = nullptr,
              FileReadFailure* failure = nullptr);
    // The next line in `line`; Failed with the reason in `error` (when given).
    Next ReadLine(std::string& line, std::size_t maxLineBytes, std::string* error = nullptr);

private:
    bool Refill(std::string* error);

    int fd_ = -1;
    std::uint64_t maxFileBytes_ = 0;
    std::uint64_t readBytes_ = 0;
    std::string buffer_;
    std::size_t begin_ = 0;
    bool atEnd_ = false;
};

}  // namespace platform
