#pragma once
// The session bundle of one run: a folder with the step log (replay_log.txt), the debug log,
// copies of the files the run read and wrote with their digests, the settings snapshot, the
// manifest and the screenshots of logged steps.
//
// Step log format (one record version, read back by the replay):
//   - UTF-8 with a byte-order mark, every line ending in one LF, flushed at once;
//   - comment lines start with "# " ("# [" for the session start) and are for people; every
//     control character in them is written as a blank, so no text can start a line of its own;
//   - every record is one compact JSON object on one line, after its own comment line, keyed
//     "v", "stepId", "timestamp", "type", then the keys of its type (SessionStart, DisplayEnv,
//     UiOp, SessionEnd); U+0085, U+2028 and U+2029 in it are written as \u escapes. A note is a
//     comment line only and takes no step number.
// Time stamps are local time "yyyy-MM-dd_hh:mm:ss" with ":" on every locale; the session id is
// "yyyyMMdd_hhmmss_zzz", with "_2", "_3", ... added when a bundle of that name exists.
//
// Every failure inside stays inside: a log that cannot be opened stays closed (steps still
// count), a failed copy or screenshot becomes a debug.log line, and a session whose folder
// cannot be made anywhere stays inactive.
//
// Threads: every call comes from the window's thread, which writes the step log itself. Encoding
// a step's picture, copying and hashing files, the snapshot, the manifest and debug.log are
// written by the bundle's one writer thread in the order asked for (BundleWriter.h); Flush,
// EndSession and the destructor wait for them.

#include "app/AppProfile.h"
#include "app/Settings.h"
#include "model/JsonText.h"
#include "session/BuildInfo.h"
#include "session/BundleFolder.h"
#include "session/BundleFiles.h"
#include "session/BundleWriter.h"
#include "session/DisplayEnv.h"

#include <QDateTime>
#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QFile;

// What a session reads of the program around it.
struct SessionContext {
    AppProfile profile;
    AppSettings settings;
    QString programPath;  // the program file; its folder's "tmp" holds the bundles
    QString commandLine;
    BuildConstants build;
    QString fallbackFolder;  // used when the program folder's "tmp" cannot hold a bundle
    std::function<QDateTime()> now;  // local time; the system clock when empty
    int gitTimeoutMs = 3000;
    BundleWriting writing = BundleWriting::Worker;
    // True once a termination signal ends the run: step pictures not yet encoded are left out of
    // the bundle (debug.log names them). Read on the writer thread too; empty for never.
    std::function<bool()> signalled;
};

// The context of the running program: the profile and settings it started with, its own path and
// arguments, and <per-user data folder>/Velmar/Halvorsett/sessions as the fallback.
SessionContext ProgramSessionContext(const AppProfile& profile, const AppSettings& settings);

// <base>/Velmar/Halvorsett/sessions for the settings' base folder.
QString FallbackSessionsFolder();

// Writes one line: UTF-8, one LF, flushed. Nothing for a closed or missing file.
void WriteLogLine(QFile* stream, const QString& line);

// The text with every control character (and the Unicode line and paragraph separators)
// replaced by a blank.
QString SanitizeCommentText(const QString& text);

class SessionLog {
public:
    explicit SessionLog(SessionContext context);
    ~SessionLog();

    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Opens a new bundle (ending an open one first with the state {}), then removes the oldest
    // bundles beside it beyond the settings' limits (debug.log names them). sourceFile is copied in
    // as an input of inputKind (a FIFO, a device or a folder is recorded without a copy). False when no bundle folder could be made; the session then
    // stays inactive and logs nothing.
    bool StartSession(const QString& appTitle, const QString& sourceType, const QString& sourceFile,
                      const QString& inputKind, bool captureShots);
    // Writes the SessionEnd record with the state text ({} when empty), waits until the bundle
    // is complete on disk and closes the logs. Does nothing when no session is active. After a
    // termination signal the pictures not yet encoded are left out and debug.log names them.
    void EndSession(const QString& stateText);

    // At most once per session.
    void LogDisplayEnv(const DisplayEnvironment& env);
    void LogDisplayEnv(QWindow* form) { LogDisplayEnv(ReadDisplayEnvironment(form)); }

    // One UiOp record (args and state inserted as they are; {} when empty). When shots are on
    // and a picture is given (taken by the caller; its PNG is encoded on the writer thread),
    // its bytes are saved as shots/<UiOpShotName>; no bytes save nothing.
    void LogUiOp(const QString& op, const QString& argsJson, const QString& summary,
                 const std::function<QByteArray()>& picturePng, const QString& stateJson);
    void LogReplayNote(const QString& text);
    void LogDebug(const QString& text);

    // Copies the file into the bundle's inputs or outputs folder once per side and path and
    // returns the copy's bundle-relative path; the path unchanged when nothing was copied.
    QString RegisterBundleFile(const QString& path, const QString& kind, BundleSide side);
    QString RegisterBundleInput(const QString& path, const QString& kind)
    {
        return RegisterBundleFile(path, kind, BundleSide::Input);
    }
    QString RegisterBundleOutput(const QString& path, const QString& kind)
    {
        return RegisterBundleFile(path, kind, BundleSide::Output);
    }

    // Waits until everything asked for so far is written.
    void Flush() { writer_.Flush(); }

    QString FormatNowStamp() const;
    QString GetSessionDir() const { return state_.bundleDir; }
    bool IsSessionActive() const { return state_.active; }
    // True while a session is open that takes a picture of each step.
    bool CapturesShots() const { return state_.active && state_.captureShots; }
    // The session's build information, built first when still empty.
    QString GetBuildInfoJson();
    // The whole state, the entries of the copies included: waits for the writer first.
    const SessionState& State();
    const SessionContext& Context() const { return context_; }

    // Both are written by the writer thread from the state as it is at the call.
    void WriteSessionSnapshot();
    void WriteBundleManifest();

private:
    QDateTime Now() const;
    void WriteComment(const QString& stamp, const QString& text);
    void WriteRecord(const QString& line);
    void SaveShot(std::int32_t step, const QString& op, const QString& stamp,
                  const std::function<QByteArray()>& picturePng);
    JsonObjectText RecordHead(std::int32_t step, const QString& stamp, const char* type) const;
    // Queues one debug.log line.
    void PostDebugLine(const QString& line);
    // Queues the digests and the entry of a new copy.
    void PostCopyEntry(BundleFileEntry entry, BundleSide side, const QString& copyPath);

    SessionContext context_;
    // The window thread's state; State() fills its lists of copies from the writer's two below.
    SessionState state_;
    std::unique_ptr<QFile> replayLogStream_;
    std::unique_ptr<QFile> debugLogStream_;  // written by the writer thread only
    // The copies' entries with their digests; the writer thread's own until it is flushed.
    std::vector<BundleFileEntry> writtenInputs_;
    std::vector<BundleFileEntry> writtenOutputs_;
    // Each output's size and last write when it was copied: a file written again since (a save-back
    // at close) is copied again, so the bundle holds every version the run wrote.
    std::map<QString, std::pair<std::optional<std::uint64_t>, std::optional<std::int64_t>>> outputStamps_;
    // Held from the bundle's creation to the next session or the program's end.
    BundleLock lock_;
    // Last member: it is stopped first, and its remaining writes still find everything above.
    BundleWriter writer_;
};
