#include "session/GitQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>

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

QString RunGitCapture(const QString& workTree, const QStringList& arguments, int timeoutMs)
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
    git.setProcessEnvironment(environment);
    git.setStandardInputFile(QProcess::nullDevice());
    git.setStandardErrorFile(QProcess::nullDevice());
    git.start(QIODevice::ReadOnly);
    if (!git.waitForStarted(timeoutMs)) {
        git.kill();
        git.waitForFinished(1000);
        return {};
    }
    if (!git.waitForFinished(timeoutMs)) {
        git.kill();
        git.waitForFinished(1000);
        return {};
    }
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return {};
    return DecodeCommandOutput(git.readAllStandardOutput());
}

QString GitShortCommit(const QString& workTree, int timeoutMs)
{
    return RunGitCapture(workTree,
                         {QStringLiteral("rev-parse"), QStringLiteral("--short=12"), QStringLiteral("HEAD")},
                         timeoutMs);
}

QString GitDirtySummary(const QString& workTree, int timeoutMs)
{
    QStringList arguments{QStringLiteral("status"), QStringLiteral("--short"), QStringLiteral("--")};
    arguments += ProjectSourceFolders();
    return RunGitCapture(workTree, arguments, timeoutMs);
}
