#pragma once
// The one check of every save that replaces a file the program read: a save never writes over a
// file another program changed since this one read or wrote it, unless the user said so. What a
// file was when it was read is kept by its path; the check and the save run under the file's
// writer lock, so no other program's save comes between them.

#include "model/UiLanguage.h"
#include "platform/AtomicFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Whether a save may replace a file that changed since it was read.
enum class ChangedFile : std::uint8_t {
    Refuse,
    Overwrite,  // the user was asked and said so
};

enum class GuardedSave : std::uint8_t {
    Saved,
    Changed,  // the file changed since it was read: nothing was written
    Busy,  // another program is writing it: nothing was written
    Failed,  // the save itself failed (its own message)
};

enum class FileGuardText : std::uint8_t {
    Changed,  // %1 the file
    OverwriteQuestion,  // %1 the file
    Busy,  // %1 the file
};

template <>
std::span<const UiTextRow<FileGuardText>> UiTextTable<FileGuardText>();

class FileGuard {
public:
    // The file at the path, as it is now, is what the program read.
    void Remember(const QString& path);
    // The file at the path as it was before a read that has just taken place (taken before it).
    void Remember(const QString& path, const platform::FileIdentity& before);
    // What a file is now, for Remember after a read.
    static platform::FileIdentity Identify(const QString& path);
    // Whether the file changed since the program read or wrote it; false for a file it never read.
    bool ChangedSinceRead(const QString& path) const;
    // Runs `save` (false when it failed) under the file's writer lock once the file is found as it
    // was read (or with Overwrite), then remembers what the save left.
    GuardedSave Save(const QString& path, ChangedFile changed, const std::function<bool()>& save);

private:
    static std::string Key(const QString& path);
    std::map<std::string, platform::FileIdentity> read_;
};
