#pragma once
// The session's records and the two JSON files of a bundle: setting.json, the snapshot taken at
// the start, and manifest.json, the table of contents rewritten after every change.

#include "app/AppProfile.h"
#include "app/Settings.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// Why a file was copied into the bundle.
inline const QString kBundleKindMasterdata = QStringLiteral("masterdata");
inline const QString kBundleKindReplayLog = QStringLiteral("replay_log");
inline const QString kBundleKindSchedulerLayout = QStringLiteral("scheduler_layout");
inline const QString kBundleKindLayoutOpen = QStringLiteral("layout_open");
inline const QString kBundleKindLayoutSave = QStringLiteral("layout_save");

// The largest replay file a run reads; a larger one is refused and recorded without a copy.
inline constexpr std::uint64_t kMaxReplayFileBytes = 256ull * 1024 * 1024;

enum class BundleSide : std::uint8_t { Input, Output };

// One copied file.
struct BundleFileEntry {
    QString kind;
    QString originalPath;  // the source's absolute path with symbolic links resolved
    QString bundlePath;  // relative to the bundle folder, "/"-separated: inputs/masterdata.xlsx
    QString copiedAt;
    QString sourceSha256;  // empty when the source could not be read
    QString sha256;  // empty when the copy could not be read
    std::uint64_t sizeBytes = 0;
    std::int64_t lastWriteTicks = 0;  // nanoseconds since 1970-01-01 00:00:00 UTC
    bool hashError = false;  // a digest is empty
    bool hashMismatch = false;  // both digests present and different

    bool operator==(const BundleFileEntry&) const = default;
};

// Everything a session knows about itself, apart from its open log files.
struct SessionState {
    bool active = false;
    bool captureShots = false;
    bool displayEnvLogged = false;
    std::int32_t stepCount = 0;
    QString sessionId;
    QString appTitle;
    QString sourceType;
    QString sourceFile;
    QString createdAt;
    QString closedAt;
    QString buildInfo;
    QString displayEnv;
    QString bundleDir;
    std::map<QString, QString> inputPaths;  // source key -> bundle path, by exact UTF-16 units
    std::map<QString, QString> outputPaths;
    std::vector<BundleFileEntry> inputs;
    std::vector<BundleFileEntry> outputs;
};

void ResetSessionState(SessionState& state);

inline constexpr const char* kBundleVersion = "1.0";
inline const QString kReplayLogFileName = QStringLiteral("replay_log.txt");
inline const QString kDebugLogFileName = QStringLiteral("debug.log");
inline const QString kSnapshotFileName = QStringLiteral("setting.json");
inline const QString kManifestFileName = QStringLiteral("manifest.json");
inline const QString kShotsFolderName = QStringLiteral("shots");
inline const QString kInputsFolderName = QStringLiteral("inputs");
inline const QString kOutputsFolderName = QStringLiteral("outputs");

// The copy's name in its folder: the source's name, or with "_2", "_3", ... before the
// extension when taken (x.xlsx, x_2.xlsx). The stem "file" stands in for an empty stem.
// exists tells whether a name is taken.
template <class Exists>
QString PickBundleCopyName(const QString& sourceFileName, Exists exists);

// The entry as one manifest line: {"kind": "...", "originalPath": ..., ...}.
QString BundleEntryJson(const BundleFileEntry& entry);

// The texts of the two files without their byte-order mark.
struct SnapshotInputs {
    AppProfile profile;
    AppSettings settings;
    QString commandLine;
};
QString ComposeSessionSnapshot(const SessionState& state, const SnapshotInputs& inputs);
QString ComposeBundleManifest(const SessionState& state, const QString& settingsSha256);

// The compact rule and search objects of the snapshot, from the settings' solve values.
QString LayoutRuleProfileJson(const SolveOptions& rules);
QString LayoutSearchProfileJson(const SolveOptions& rules);

// The process's arguments as one line: each argument that holds a blank, a tab or a double
// quote stands in double quotes with its quotes preceded by a backslash.
QString JoinCommandLine(const QStringList& arguments);

// ---------------------------------------------------------------------------------------------

QString SplitCopyStem(const QString& fileName, QString& extension);

template <class Exists>
QString PickBundleCopyName(const QString& sourceFileName, Exists exists)
{
    QString extension;
    QString stem = SplitCopyStem(sourceFileName, extension);
    if (stem.isEmpty())
        stem = QStringLiteral("file");
    QString name = stem + extension;
    for (int n = 2; exists(name); ++n)
        name = stem + u'_' + QString::number(n) + extension;
    return name;
}
