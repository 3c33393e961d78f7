#include "session/GitQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <optional>
#include <utility>
#include <vector>

QStringList ProjectSourceFolders()
{
    return {QStringLiteral("app"),     QStringLiteral("model"),     QStringLiteral("solver"),
            QStringLiteral("xlsx"),    QStringLiteral("workbooks"), QStringLiteral("drawing"),
            QStringLiteral("ui"),      QStringLiteral("session"),   QStringLiteral("resources"),
            QStringLiteral("platform")};
}

QString FindGitRoot(const QString& programFolder)
{
    if (programFolder.isEmpty())
        return {};
    QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    for (;;) {
        // An entry that cannot be examined counts as no ".git" entry.
        if (QFileInfo::exists(folder + QStringLiteral("/.git")))
            return folder;
        const QString parent = QFileInfo(folder).path();
        if (parent.isEmpty() || parent == folder)
            return {};
        folder = parent;
    }
}

QString DecodeCommandOutput(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    text = text.mid(begin, end - begin);
    if (text.size() > kCommandOutputMaxChars)
        text = text.left(kCommandOutputMaxChars) + QStringLiteral("...");
    return text;
}

namespace {

// One git run: whether it ended in time, its exit code and its output.
struct GitRun {
    bool ended = false;
    int exitCode = -1;
    QByteArray out;
};

// `config` holds settings given to git through its environment, over every file's.
GitRun RunGit(const QString& workTree, const QStringList& arguments, int timeoutMs,
              const std::vector<std::pair<QString, QString>>& config = {})
{
    QProcess git;
    git.setProgram(QStringLiteral("git"));
    // fsmonitor would run a program named by the repository's own configuration.
    QStringList all{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"),
                    QStringLiteral("--no-optional-locks"), QStringLiteral("-C"), workTree};
    all += arguments;
    git.setArguments(all);
    // The query is about the tree found, whatever repository the caller's environment names.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_COMMON_DIR"})
        environment.remove(QString::fromLatin1(name));
    if (!config.empty()) {
        environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(config.size()));
        for (std::size_t i = 0; i < config.size(); ++i) {
            environment.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(i), config[i].first);
            environment.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(i), config[i].second);
        }
    }
    git.setProcessEnvironment(environment);
    git.setStandardInputFile(QProcess::nullDevice());
    git.setStandardErrorFile(QProcess::nullDevice());
    git.start(QIODevice::ReadOnly);
    if (!git.waitForStarted(timeoutMs) || !git.waitForFinished(timeoutMs)) {
        git.kill();
        git.waitForFinished(1000);
        return {};
    }
    if (git.exitStatus() != QProcess::NormalExit)
        return {};
    return GitRun{true, git.exitCode(), git.readAllStandardOutput()};
}

// Settings that switch off every content filter the configuration names (its "clean", "smudge"
// and "process" commands), so that a status hashing a changed file runs none of them. Empty
// without filters; nothing when the names cannot be listed or passed on whole.
std::optional<std::vector<std::pair<QString, QString>>> FiltersOff(const QString& workTree, int timeoutMs)
{
    const GitRun listed =
        RunGit(workTree,
               {QStringLiteral("config"), QStringLiteral("--null"), QStringLiteral("--name-only"),
                QStringLiteral("--get-regexp"), QStringLiteral("^filter\\.")},
               timeoutMs);
    if (!listed.ended || (listed.exitCode != 0 && listed.exitCode != 1))  // 1: no such setting
        return std::nullopt;
    std::vector<std::pair<QString, QString>> off;
    QStringList drivers;
    for (const QByteArray& key : listed.out.split('\0')) {
        const qsizetype dot = key.lastIndexOf('.');
        if (key.isEmpty() || dot <= 7)
            continue;
        const QString driver = QString::fromUtf8(key.mid(7, dot - 7));
        if (driver.toUtf8() != key.mid(7, dot - 7))
            return std::nullopt;  // git would not find the driver under the name given back
        if (drivers.contains(driver))
            continue;
        drivers << driver;
        for (const char* command : {"clean", "smudge", "process"})
            off.emplace_back(QStringLiteral("filter.") + driver + u'.' + QLatin1String(command), QString());
        off.emplace_back(QStringLiteral("filter.") + driver + QStringLiteral(".required"),
                         QStringLiteral("false"));
    }
    return off;
}

}  // namespace

QString RunGitCapture(const QString& workTree, const QStringList& arguments, int timeoutMs)
{
    const GitRun run = RunGit(workTree, arguments, timeoutMs);
    if (!run.ended || run.exitCode != 0)
        return {};
    return DecodeCommandOutput(run.out);
}

QString GitShortCommit(const QString& workTree, int timeoutMs)
{
    return RunGitCapture(workTree,
                         {QStringLiteral("rev-parse"), QStringLiteral("--short=12"), QStringLiteral("HEAD")},
                         timeoutMs);
}

QString GitDirtySummary(const QString& workTree, int timeoutMs)
{
    const std::optional<std::vector<std::pair<QString, QString>>> filtersOff =
        FiltersOff(workTree, timeoutMs);
    if (!filtersOff)
        return {};
    // A submodule's status runs in a git of its own, under that module's configuration.
    QStringList arguments{QStringLiteral("status"), QStringLiteral("--short"),
                          QStringLiteral("--ignore-submodules=all"), QStringLiteral("--")};
    arguments += ProjectSourceFolders();
    const GitRun run = RunGit(workTree, arguments, timeoutMs, *filtersOff);
    if (!run.ended || run.exitCode != 0)
        return {};
    return DecodeCommandOutput(run.out);
}
