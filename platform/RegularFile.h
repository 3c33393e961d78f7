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

}  // namespace platform
