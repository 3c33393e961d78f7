/*
 * Records a run as a bundle folder in which steps appear in the order they happened. StartSession
 * must succeed first; until then, and after EndSession, the logging calls return without effect. A
 * step takes the next number from state_.stepCount, goes to the step log on the calling thread and
 * then queues a fresh manifest. Copies, digests, pictures and debug lines pass through writer_,
 * whose queue order lets a manifest see the entries queued before it. The calling thread touches
 * writtenInputs_, writtenOutputs_ and debugLogStream_ after a flush, because queued tasks use
 * them.
 */
#include "session/SessionLog.h"

#include "model/JsonText.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "session/BundleFolder.h"
#include "session/BundleRetention.h"
#include "session/Sha256.h"
#include "session/ShotNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The UTF-8 mark EF BB BF, put once at the head of both logs and of each text that WriteBundleText
// writes.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// The C locale keeps ASCII digits and ":" whatever the user's locale says.
QString StampText(const QDateTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd_hh:mm:ss"));
}

// A key needs a value: an empty payload inserted raw would leave "args": with nothing after it and
// make the whole record unreadable as JSON.
QString JsonOrEmptyObject(const QString& json)
{
    return json.isEmpty() ? QStringLiteral("{}") : json;
}

// Gives null when the file cannot be opened, which WriteLogLine takes as "no log", so callers need
// no check of their own. Unbuffered hands each write to the system at once, so lines already
// written survive a crash of the program.
std::unique_ptr<QFile> OpenLog(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return nullptr;
    file->write(kByteOrderMark);
    file->flush();
    return file;
}

// Writes a whole bundle file (byte-order mark and the text) by atomic replacement, so a run that
// dies while writing still leaves the previous complete file; skipped when it cannot be written.
void WriteBundleText(const QString& path, const QString& text)
{
    const QByteArray bytes = kByteOrderMark + text.toUtf8();
    const std::string target = QFile::encodeName(path).toStdString();
    platform::WriteFileAtomically(target, std::string(), std::string_view(bytes.constData(), bytes.size()));
}

// Converts by way of the bytes Qt itself uses for file names, so std::filesystem opens the same
// file as QFile does, also for names outside ASCII.
std::filesystem::path FsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString BundleCopyFailed(const std::error_code& error)
{
    return QStringLiteral("Bundle copy failed: ") + QString::fromLocal8Bit(error.message());
}

}  // namespace

QString FallbackSessionsFolder()
{
    return QDir(SettingsBaseFolder()).absoluteFilePath(QStringLiteral("Velmar/Halvorsett/sessions"));
}

// Leaves now, gitTimeoutMs, writing and signalled at their defaults: system clock, 3000 ms, worker
// thread, never signalled. A caller that wants pictures dropped on a termination signal has to set
// signalled before building the SessionLog. The application object must exist already, since the
// arguments are read from it.
SessionContext ProgramSessionContext(const AppProfile& profile, const AppSettings& settings)
{
    SessionContext context;
    context.profile = profile;
    context.settings = settings;
    context.programPath = GetExePath();
    context.commandLine = JoinCommandLine(QCoreApplication::arguments());
    context.build = CompiledBuildConstants();
    context.fallbackFolder = FallbackSessionsFolder();
    return context;
}

// Replaces one character by one blank, so the length stays: "a", CR, LF, "b" becomes "a", two
// blanks, "b". The line and paragraph separators are named apart because Unicode does not class
// them as control characters; U+0085 is one and falls under the category test.
QString SanitizeCommentText(const QString& text)
{
    QString clean = text;
    for (QChar& c : clean) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return clean;
}

// Text and LF go out in a single write, so a line is not handed over in two pieces.
void WriteLogLine(QFile* stream, const QString& line)
{
    if (!stream || !stream->isOpen())
        return;
    QByteArray bytes = line.toUtf8();
    bytes += '\n';
    stream->write(bytes);
    stream->flush();
}

// The initializers of writer_ read context_, not the parameter, which has been moved from by then.
// This relies on context_ being declared before writer_ in the class.
SessionLog::SessionLog(SessionContext context)
    : context_(std::move(context)), writer_(context_.writing, context_.signalled)
{}

// Defined here because the header only forward-declares QFile, and destroying the unique_ptr
// members needs the full type. It writes no SessionEnd record; that takes a call to EndSession.
SessionLog::~SessionLog() = default;

// The flush has to come before the two lists are read, as the writer thread appends to them. The
// result refers to the live state, so later calls on the session change what the caller sees.
const SessionState& SessionLog::State()
{
    writer_.Flush();
    state_.inputs = writtenInputs_;
    state_.outputs = writtenOutputs_;
    return state_;
}

QDateTime SessionLog::Now() const
{
    return context_.now ? context_.now() : QDateTime::currentDateTime();
}

QString SessionLog::FormatNowStamp() const
{
    return StampText(Now());
}

// The result is kept in state_.buildInfo, so the manifest queued after each step reuses it instead
// of gathering the information again.
QString SessionLog::GetBuildInfoJson()
{
    if (state_.buildInfo.isEmpty()) {
        BuildInfoInputs inputs;
        inputs.accountId = context_.profile.accountCode;
        inputs.accountVersion = context_.profile.versionLabel;
        inputs.appTitle = context_.profile.windowCaption;
        inputs.build = context_.build;
        inputs.exePath = context_.programPath;
        inputs.gitTimeoutMs = context_.gitTimeoutMs;
        state_.buildInfo = BuildBuildInfoJson(inputs);
    }
    return state_.buildInfo;
}

void SessionLog::WriteComment(const QString& stamp, const QString& text)
{
    WriteLogLine(replayLogStream_.get(),
                 QStringLiteral("# ") + stamp + QStringLiteral(": ") + SanitizeCommentText(text));
}

// Records are one line whatever their payloads hold: a raw line break in a trusted payload is
// not valid JSON anyway and must not split the record. The Unicode line breaks, which many readers
// split lines at, can only stand inside strings and are written as escapes there.
void SessionLog::WriteRecord(const QString& line)
{
    QString record = line;
    record.replace(u'\r', u' ').replace(u'\n', u' ');
    // Each of these becomes six plain characters, a backslash, "u" and four hex digits, which a
    // JSON reader turns back into the original character. The payload keeps its meaning, unlike CR
    // and LF above, which become blanks.
    record.replace(QChar(0x2028), QStringLiteral("\\u2028"))
        .replace(QChar(0x2029), QStringLiteral("\\u2029"))
        .replace(QChar(0x0085), QStringLiteral("\\u0085"));
    WriteLogLine(replayLogStream_.get(), record);
}

// Step and stamp come from the caller, so a record carries the same time as the comment line above
// it. The caller adds the keys of its type to the returned object and takes the text.
JsonObjectText SessionLog::RecordHead(std::int32_t step, const QString& stamp, const char* type) const
{
    JsonObjectText record;
    record.Add("v", 1)
        .Add("stepId", step)
        .AddString("timestamp", stamp)
        .AddString("type", QString::fromLatin1(type));
    return record;
}

// The order matters: the old session is closed and drained, the new folder is made and locked,
// active is set, the logs are opened, and only then is anything logged or copied in. LogDebug and
// RegisterBundleFile do nothing while active is false or, for LogDebug, while its stream is
// missing.
bool SessionLog::StartSession(const QString& appTitle, const QString& sourceType, const QString& sourceFile,
                              const QString& inputKind, bool captureShots)
{
    if (state_.active)
        EndSession(QStringLiteral("{}"));
    writer_.Flush();  // nothing of an earlier bundle may still be on its way
    ResetSessionState(state_);
    writtenInputs_.clear();
    writtenOutputs_.clear();
    outputStamps_.clear();
    replayLogStream_.reset();
    debugLogStream_.reset();
    lock_.Release();

    // One clock reading gives both the session id, with milliseconds, and createdAt, so the two
    // agree to the second.
    const QDateTime start = Now();
    QStringList bases;
    if (!context_.programPath.isEmpty())
        bases << QFileInfo(context_.programPath).absolutePath() + QStringLiteral("/tmp");
    bases << context_.fallbackFolder;
    const std::optional<BundleFolder> folder =
        CreateBundleFolder(bases, QLocale::c().toString(start, QStringLiteral("yyyyMMdd_hhmmss_zzz")));
    if (!folder)
        return false;
    // At once: another run's retention may look at the folder from now on.
    const bool locked = lock_.HoldNew(folder->path);
    // Taken at once, since later calls may overwrite errno; the message can be logged only after
    // debug.log is open.
    const int lockError = errno;

    state_.active = true;
    state_.captureShots = captureShots;
    state_.sessionId = folder->sessionId;
    state_.appTitle = appTitle;
    state_.sourceType = sourceType;
    state_.createdAt = StampText(start);
    state_.bundleDir = folder->path;
    GetBuildInfoJson();

    const QDir bundle(state_.bundleDir);
    // A folder that could not be made here does not stop the session: RegisterBundleFile tries
    // again when it needs inputs or outputs.
    for (const QString& sub : {kInputsFolderName, kOutputsFolderName, kShotsFolderName})
        MakePrivateFolder(bundle.absoluteFilePath(sub));
    replayLogStream_ = OpenLog(bundle.absoluteFilePath(kReplayLogFileName));
    debugLogStream_ = OpenLog(bundle.absoluteFilePath(kDebugLogFileName));
    if (!locked)
        LogDebug(QStringLiteral("Could not lock the session bundle against removal: ")
                 + QString::fromLocal8Bit(std::strerror(lockError)));
    // Runs after this bundle is locked and its debug.log is open, so the lines about removed
    // bundles have somewhere to go.
    for (const QString& line :
         RemoveOldBundles(QFileInfo(state_.bundleDir).absolutePath(), QFileInfo(state_.bundleDir).fileName(),
                          context_.settings.bundles))
        LogDebug(line);

    // From here on sourceFile is the copy's path inside the bundle, or the path as given when
    // nothing was copied. It is set before the snapshot and the SessionStart record, which are
    // both composed after it.
    state_.sourceFile = RegisterBundleFile(sourceFile, inputKind, BundleSide::Input);
    WriteSessionSnapshot();
    WriteBundleManifest();

    const QString stamp = FormatNowStamp();
    const std::int32_t step = ++state_.stepCount;
    // The source file's name can hold a line break, so the text is sanitized here too; otherwise
    // the rest of the name would start a line that is neither comment nor record.
    WriteLogLine(replayLogStream_.get(),
                 QStringLiteral("# [") + stamp + QStringLiteral("] Session Start: ")
                     + SanitizeCommentText(sourceType + QStringLiteral(" - ") + state_.sourceFile));
    WriteRecord(RecordHead(step, stamp, "SessionStart")
                    .AddString("sourceType", sourceType)
                    .AddString("sourceFile", state_.sourceFile)
                    .AddString("bundleVersion", QString::fromLatin1(kBundleVersion))
                    .AddString("account", context_.profile.accountCode)
                    .AddString("accountVersion", context_.profile.versionLabel)
                    .AddString("appTitle", appTitle)
                    .Add("buildInfo", GetBuildInfoJson())
                    .Text());
    // The manifest queued before the record gives the bundle one early; this second one is
    // composed from the state with the SessionStart step counted.
    WriteBundleManifest();
    return true;
}

// A second call finds active false and returns, so a session gets one SessionEnd record. state_
// keeps the bundle folder's path and lock_ stays held, so the closed bundle can still be found and
// remains locked until the next StartSession.
void SessionLog::EndSession(const QString& stateText)
{
    if (!state_.active)
        return;
    const QString stamp = FormatNowStamp();
    const std::int32_t step = ++state_.stepCount;
    WriteComment(stamp, QStringLiteral("Session End"));
    WriteRecord(
        RecordHead(step, stamp, "SessionEnd").Add("stateFingerprint", JsonOrEmptyObject(stateText)).Text());
    // Set before the manifest is queued, because the manifest works on a copy of the state taken
    // at that moment.
    state_.closedAt = stamp;
    if (writer_.EndedBySignal()) {
        // Queued last, after every picture was written or left out.
        const QString head = stamp + QStringLiteral(": ");
        // The names are asked for inside the task, not here: pictures still waiting in the queue
        // have not been decided on yet. The time in head is the stamp of the SessionEnd record.
        writer_.Post([this, head] {
            const std::vector<std::string> names = writer_.LeftOutPictures();
            if (names.empty())
                return;
            QStringList shots;
            for (const std::string& name : names)
                shots << kShotsFolderName + u'/' + QString::fromStdString(name);
            WriteLogLine(
                debugLogStream_.get(),
                head
                    + QStringLiteral("The run was ended by a termination signal: %1 step %2 not yet "
                                     "written left out of the bundle: %3")
                          .arg(names.size())
                          .arg(names.size() == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
                          .arg(shots.join(QStringLiteral(", "))));
        });
    }
    WriteBundleManifest();
    // Must come before the streams are closed: queued tasks, the line on left-out pictures among
    // them, still write through debugLogStream_.
    writer_.FlushAtNormalPriority();
    debugLogStream_.reset();
    replayLogStream_.reset();
    state_.active = false;
}

// The text is kept in state_ as well as in the record, so the manifest queued below is composed
// with it.
void SessionLog::LogDisplayEnv(const DisplayEnvironment& env)
{
    if (!state_.active || state_.displayEnvLogged)
        return;
    const QString stamp = FormatNowStamp();
    state_.displayEnv = BuildDisplayEnvJson(env);
    const std::int32_t step = ++state_.stepCount;
    WriteComment(stamp, QStringLiteral("DisplayEnv"));
    WriteRecord(RecordHead(step, stamp, "DisplayEnv").Add("display", state_.displayEnv).Text());
    state_.displayEnvLogged = true;
    WriteBundleManifest();
}

// The record is written before the picture is queued, so the step stays in the log even if its
// picture fails or is left out. argsJson and stateJson must be valid JSON, as they are not quoted
// or checked here; op and summary are plain text.
void SessionLog::LogUiOp(const QString& op, const QString& argsJson, const QString& summary,
                         const std::function<QByteArray()>& picturePng, const QString& stateJson)
{
    if (!state_.active)
        return;
    const QString stamp = FormatNowStamp();
    const std::int32_t step = ++state_.stepCount;
    WriteComment(stamp, summary);
    WriteRecord(RecordHead(step, stamp, "UiOp")
                    .AddString("op", op)
                    .Add("args", JsonOrEmptyObject(argsJson))
                    .Add("stateFingerprint", JsonOrEmptyObject(stateJson))
                    .AddString("summary", summary)
                    .Text());
    if (state_.captureShots && picturePng)
        SaveShot(step, op, stamp, picturePng);
    WriteBundleManifest();
}

// A failure is stamped with its step's time: the writer thread never reads the clock.
void SessionLog::SaveShot(std::int32_t step, const QString& op, const QString& stamp,
                          const std::function<QByteArray()>& picturePng)
{
    const QString name = UiOpShotName(step, op);
    const QString path = QDir(state_.bundleDir).absoluteFilePath(kShotsFolderName + u'/' + name);
    const QString failed = stamp + QStringLiteral(": Capture shot failed.");
    // The function is copied into the task and runs later on the writer thread, so it must own all
    // it reads and not reach into the window. The bare file name is passed along so that
    // EndSession can list the picture if it is left out.
    writer_.PostPicture(name.toStdString(), [this, path, failed, picturePng] {
        const QByteArray png = picturePng();
        if (png.isEmpty())
            return;
        QFile file(path);
        // A short write counts as a failure just as a failed open does: the result, -1 included,
        // must equal the full size. The line goes straight to debug.log because this code already
        // runs as a writer task.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size())
            WriteLogLine(debugLogStream_.get(), failed);
    });
}

void SessionLog::PostDebugLine(const QString& line)
{
    writer_.Post([this, line] { WriteLogLine(debugLogStream_.get(), line); });
}

void SessionLog::LogReplayNote(const QString& text)
{
    if (!state_.active || !replayLogStream_ || text.isEmpty())
        return;
    WriteComment(FormatNowStamp(), text);
}

// The stamp is taken at the call, so a line shows when the event happened even if the queue is
// long. Lines with no session or no debug.log are dropped.
void SessionLog::LogDebug(const QString& text)
{
    if (!state_.active || !debugLogStream_ || text.isEmpty())
        return;
    PostDebugLine(FormatNowStamp() + QStringLiteral(": ") + SanitizeCommentText(text));
}

// Tells files apart by resolved path, so a link and its target count as one file, and relative
// paths start from the current folder. It returns a bundle-relative path such as inputs/plan.xlsx,
// or the given path when there is no copy. A failed copy is not remembered, so the next call for
// that file tries again.
QString SessionLog::RegisterBundleFile(const QString& path, const QString& kind, BundleSide side)
{
    if (!state_.active || path.isEmpty())
        return path;
    const QFileInfo source(QDir::current().absoluteFilePath(path));
    const QString canonical = source.canonicalFilePath();
    // The canonical path is empty when the file does not exist; the cleaned absolute path then
    // stands in, so an input copied earlier and deleted since can still be found.
    const QString key = canonical.isEmpty() ? QDir::cleanPath(source.absoluteFilePath()) : canonical;
    // Each side has its own list: a workbook opened and later saved gets one copy in inputs and
    // another in outputs.
    auto& paths = side == BundleSide::Input ? state_.inputPaths : state_.outputPaths;
    // Read before the copy is made, so a write that lands during or after copying makes the next
    // call see a different stamp and copy again.
    const FileStamp now = side == BundleSide::Output ? ReadFileStamp(key) : FileStamp{};
    const std::pair stamp{now.sizeBytes, now.lastWriteTicks};
    if (const auto known = paths.find(key); known != paths.end()) {
        const auto copied = outputStamps_.find(key);
        // An input keeps its first copy even when the file changes later. An output is compared:
        // registered at 8,000 bytes and again unchanged, it gives the same path; saved again at
        // 8,200 bytes, it falls through and is copied anew. An output recorded without a copy has
        // no stamp and returns here too.
        if (side == BundleSide::Input || copied == outputStamps_.end() || copied->second == stamp)
            return known->second;
    }
    if (canonical.isEmpty())
        return path;  // nothing exists there

    const QString folderName = side == BundleSide::Input ? kInputsFolderName : kOutputsFolderName;
    const QDir bundle(state_.bundleDir);
    BundleFileEntry entry;
    entry.kind = kind;
    entry.originalPath = key;
    entry.copiedAt = FormatNowStamp();
    // Only a regular file is copied and hashed: a FIFO would block the run and a device never ends.
    // Anything else, and a replay file too large to be read, is recorded without a copy or digests.
    const bool tooLarge =
        kind == kBundleKindReplayLog && ReadFileStamp(key).sizeBytes.value_or(0) > kMaxReplayFileBytes;
    if (tooLarge)
        LogDebug(QStringLiteral("Not copied into the bundle, larger than a replay file may be: ") + key);
    if (tooLarge || !platform::CheckRegularFile(key)) {
        // Remembers the file under its own path, so later calls return early and the manifest
        // lists it once. The empty copy path tells PostCopyEntry to take no digests.
        paths[key] = path;
        PostCopyEntry(std::move(entry), side, QString());
        WriteBundleManifest();
        return path;
    }
    QString folder = bundle.absoluteFilePath(folderName);
    // A file written again keeps its name, in a folder of its own (outputs/2/plan.xlsx): a replay
    // saves a step's file under the copy's name, and the workbook records the name it was saved as.
    if (paths.count(key)) {
        // Takes the first number whose folder lacks this file name: the second version of
        // plan.xlsx goes to outputs/2, the third to outputs/3. A numbered folder that another file
        // already uses is shared.
        for (std::int32_t n = 2;; ++n) {
            const QString again = folder + u'/' + QString::number(n);
            if (!QFileInfo::exists(again + u'/' + QFileInfo(key).fileName())) {
                // The outer folder is made first if it is missing; the numbered one inside it is
                // made by the check after this loop.
                if (!QFileInfo(folder).isDir() && !MakePrivateFolder(folder)) {
                    LogDebug(BundleCopyFailed(std::error_code(errno, std::generic_category())));
                    return path;
                }
                folder = again;
                break;
            }
        }
    }
    if (!QFileInfo(folder).isDir() && !MakePrivateFolder(folder)) {
        LogDebug(BundleCopyFailed(std::error_code(errno, std::generic_category())));
        return path;
    }
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately and such a name also counts as taken.
    const QString name = PickBundleCopyName(QFileInfo(key).fileName(), [&folder](const QString& candidate) {
        return QFileInfo(folder + u'/' + candidate).exists()
               || QFileInfo(folder + u'/' + candidate).isSymLink();
    });
    const QString copy = folder + u'/' + name;
    // The copy's outcome decides the path the caller logs, so this waits for it; digests and the
    // manifest follow without waiting.
    std::error_code error;
    // The task holds references to locals of this call, which is sound only because the flush
    // below waits for it before they go out of scope.
    writer_.Post([&error, &key, &copy] {
        std::filesystem::copy_file(FsPath(key), FsPath(copy),
                                   std::filesystem::copy_options::overwrite_existing, error);
    });
    writer_.Flush();
    if (error) {
        LogDebug(BundleCopyFailed(error));
        return path;
    }
    const QString relative = bundle.relativeFilePath(copy);
    paths[key] = relative;
    // Stored after the copy succeeded, so the stamp belongs to a version the bundle really holds.
    if (side == BundleSide::Output)
        outputStamps_[key] = stamp;
    entry.bundlePath = relative;
    PostCopyEntry(std::move(entry), side, copy);
    WriteBundleManifest();
    return relative;
}

// Callers queue a manifest right after this, and since tasks run in order, that manifest already
// contains the new entry.
void SessionLog::PostCopyEntry(BundleFileEntry entry, BundleSide side, const QString& copyPath)
{
    writer_.Post([this, entry = std::move(entry), side, copyPath]() mutable {
        if (!copyPath.isEmpty()) {  // no copy: no digests
            entry.sourceSha256 = Sha256FileHex(entry.originalPath);
            entry.sha256 = Sha256FileHex(copyPath);
        }
        // With either digest missing the entry has hashError and not hashMismatch; a mismatch
        // needs two digests that differ. The source is hashed after the copy, so a file changed in
        // between shows up as a mismatch.
        entry.hashError = entry.sourceSha256.isEmpty() || entry.sha256.isEmpty();
        entry.hashMismatch = !entry.hashError && entry.sourceSha256 != entry.sha256;
        const FileStamp stamp = ReadFileStamp(entry.originalPath);
        // Size and time are those of the original when this task runs; 0 stands for a value that
        // could not be read.
        entry.sizeBytes = stamp.sizeBytes.value_or(0);
        entry.lastWriteTicks = stamp.lastWriteTicks.value_or(0);
        (side == BundleSide::Input ? writtenInputs_ : writtenOutputs_).push_back(std::move(entry));
    });
}

// The text is composed on the calling thread, so the task holds only finished text and never reads
// state_ while it changes.
void SessionLog::WriteSessionSnapshot()
{
    if (state_.bundleDir.isEmpty())
        return;
    const SnapshotInputs inputs{context_.profile, context_.settings, context_.commandLine};
    const QString path = QDir(state_.bundleDir).absoluteFilePath(kSnapshotFileName);
    const QString text = ComposeSessionSnapshot(state_, inputs);
    writer_.Post([path, text] { WriteBundleText(path, text); });
}

// Tests the folder and not active. The whole file is composed again each time and replaces the one
// before, so the last queued call decides what stays on disk.
void SessionLog::WriteBundleManifest()
{
    if (state_.bundleDir.isEmpty())
        return;
    GetBuildInfoJson();
    // The state as it is now; the copies' entries are the writer's, complete up to this point.
    SessionState now = state_;
    // State() may have filled these lists earlier; they are emptied so the task does not carry old
    // entries along before it puts in the writer's own.
    now.inputs.clear();
    now.outputs.clear();
    writer_.Post([this, now = std::move(now)]() mutable {
        now.inputs = writtenInputs_;
        now.outputs = writtenOutputs_;
        const QDir bundle(now.bundleDir);
        // Hashes the snapshot as it is on disk at this point of the queue, so WriteSessionSnapshot
        // has to be called before the first manifest, as StartSession does.
        const QString settingsSha256 = Sha256FileHex(bundle.absoluteFilePath(kSnapshotFileName));
        WriteBundleText(bundle.absoluteFilePath(kManifestFileName),
                        ComposeBundleManifest(now, settingsSha256));
    });
}
