/*
 * Gathers what identifies the running program, from compiled-in constants, the executable's file
 * stamp and the git checkout around it, and writes it as one JSON object. BuildBuildInfoJson draws
 * the sources together and leaves out several values that could not be found, so a reader has to
 * expect absent keys.
 */
#include "session/BuildInfo.h"

#include "model/JsonText.h"
#include "session/BuildStamp.h"
#include "session/GitQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

BuildConstants CompiledBuildConstants()
{
    // __DATE__ and __TIME__ tell when this source file was compiled; a rebuild that recompiles
    // only other files leaves them unchanged.
    return {QString::fromLatin1(HV_BUILD_COMMIT), QString::fromLatin1(HV_BUILD_TIME_UTC),
            QString::fromLatin1(__DATE__ " " __TIME__)};
}

QString GetExePath()
{
    const QString path = QCoreApplication::applicationFilePath();
    // An empty path would otherwise become the current folder's path below.
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

FileStamp ReadFileStamp(const QString& path)
{
    FileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // A missing file counts as size 0 without a time; other stat errors set neither value.
        if (errno == ENOENT)
            stamp.sizeBytes = 0;
        return stamp;
    }
    if (S_ISREG(info.st_mode))
        stamp.sizeBytes = static_cast<std::uint64_t>(info.st_size);
    // Nanoseconds since the Unix epoch: 2 s and 5 ns give 2000000005.
    stamp.lastWriteTicks =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return stamp;
}

QString BuildBuildInfoJson(const BuildInfoInputs& inputs)
{
    const QString root = FindGitRoot(QFileInfo(inputs.exePath).path());
    QString commit = inputs.build.commit;
    // The compiled-in commit wins; git is asked only when that is empty and a root was found.
    if (commit.isEmpty() && !root.isEmpty())
        commit = GitShortCommit(root, inputs.gitTimeoutMs);
    if (commit.isEmpty())
        commit = QStringLiteral("unknown");
    const QString dirty = root.isEmpty() ? QString() : GitDirtySummary(root, inputs.gitTimeoutMs);

    JsonObjectText json;
    json.AddString("accountId", inputs.accountId)
        .AddString("accountVersion", inputs.accountVersion)
        .AddString("appTitle", inputs.appTitle)
        .AddString("buildCommit", commit)
        .AddBool("buildDirty", false)
        .AddString("buildDirtySource", QStringLiteral("macro"));
    if (!dirty.isEmpty())
        json.AddString("dirtySummary", dirty);
    if (!inputs.build.buildTimeUtc.isEmpty())
        json.AddString("buildTimeUtc", inputs.build.buildTimeUtc);
    json.AddString("compiledAt", inputs.build.compiledAt).AddString("exePath", inputs.exePath);
    const FileStamp exe = ReadFileStamp(inputs.exePath);
    if (exe.sizeBytes)
        json.Add("exeSizeBytes", *exe.sizeBytes);
    if (exe.lastWriteTicks)
        json.Add("exeLastWriteTicks", *exe.lastWriteTicks);
    if (!root.isEmpty())
        json.AddString("gitRoot", root);
    return json.Text();
}
