#pragma once
// The build-information object that names the program behind a session bundle: account and
// version, source commit and local changes, compile stamps, the program file. It holds the
// program's path and git state and nothing else of the machine (no environment).

#include <QString>

#include <cstdint>
#include <optional>

// What the build compiled in. The commit and build time come from the build system (empty when
// it had none); compiledAt is the compiler's "Mmm dd yyyy hh:mm:ss".
struct BuildConstants {
    QString commit;
    QString buildTimeUtc;
    QString compiledAt;
};

BuildConstants CompiledBuildConstants();

struct BuildInfoInputs {
    QString accountId;
    QString accountVersion;
    QString appTitle;
    BuildConstants build;
    QString exePath;
    int gitTimeoutMs = 3000;
};

// The compact JSON object, keys: accountId, accountVersion, appTitle, buildCommit, buildDirty,
// buildDirtySource, [dirtySummary], [buildTimeUtc], compiledAt, exePath, [exeSizeBytes],
// [exeLastWriteTicks], [gitRoot]. git is asked only when the program lies in a work tree: for the
// commit when none is compiled in ("unknown" when that fails too) and for the local changes.
QString BuildBuildInfoJson(const BuildInfoInputs& inputs);

// The program's own absolute path.
QString GetExePath();

// Size and last write time of a file; a member is empty when it cannot be read. The size is
// known only for a regular file (0 when nothing exists at the path).
struct FileStamp {
    std::optional<std::uint64_t> sizeBytes;
    std::optional<std::int64_t> lastWriteTicks;  // nanoseconds since 1970-01-01 00:00:00 UTC
};

FileStamp ReadFileStamp(const QString& path);
