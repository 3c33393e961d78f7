/*
 * Turns file names recorded in a replay into paths on this machine, and writes text files by
 * atomic replacement. Both resolvers turn backslashes into slashes first, so a name splits the
 * same way whichever system recorded it. Reading then searches candidate folders, while writing
 * keeps just the last component, so a recorded folder never decides where output lands. No state
 * is kept between calls; results depend on what exists on disk at that moment.
 */
#include "session/ReplayPaths.h"

#include "platform/AtomicFile.h"
#include "session/BundleFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

const QString kReplayOutputs = QStringLiteral("replay_outputs");

QString Slashes(const QString& file)
{
    QString text = file;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

bool IsAbsoluteName(const QString& slashed)
{
    if (slashed.startsWith(QLatin1Char('/')))
        return true;  // also two separators (a network name)
    // The size test comes first because it guards the indexing. "C:/a.xlsx" passes, while
    // "C:a.xlsx" has no separator after the colon and counts as relative.
    return slashed.size() >= 3 && slashed[0].isLetter() && slashed[0].unicode() < 128
           && slashed[1] == QLatin1Char(':') && slashed[2] == QLatin1Char('/');
}

// Existing leading components resolved (links followed), the rest appended as written.
QString WeaklyCanonical(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    QString head = clean;
    QString tail;
    // Moves components from head to tail until head exists. With only /data/run present,
    // "/data/run/new/a.xlsx" gives the tail "new/a.xlsx", appended to the canonical form of
    // /data/run.
    while (!head.isEmpty()) {
        const QFileInfo info(head);
        if (info.exists()) {
            const QString canonical = info.canonicalFilePath();
            if (!canonical.isEmpty())
                return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + tail);
            break;
        }
        const qsizetype cut = head.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            break;
        tail = tail.isEmpty() ? head.mid(cut + 1) : head.mid(cut + 1) + QLatin1Char('/') + tail;
        head = head.left(cut);
        if (head.isEmpty())
            head = QStringLiteral("/");
        // Cutting "/" yields "/" again, so without this stop a root that does not exist would loop
        // forever.
        if (head == QStringLiteral("/") && !QFileInfo(head).exists())
            break;
    }
    return clean;
}

QString Join(const QString& folder, const QString& name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

}  // namespace

QString ReplayPathLastComponent(const QString& file)
{
    const QString slashed = Slashes(file);
    // Without a separator lastIndexOf gives -1, so mid(0) returns the whole name; a trailing
    // separator gives an empty one.
    return slashed.mid(slashed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ResolveReplayInputPath(const QString& file, const ReplayFolders& folders)
{
    if (file.isEmpty())
        return file;
    const QString slashed = Slashes(file);
    if (IsAbsoluteName(slashed))
        return WeaklyCanonical(slashed);
    const QString first = Join(folders.replayFolder, slashed);
    QStringList candidates{first};
    if (!folders.sessionDir.isEmpty()) {
        const QString last = ReplayPathLastComponent(slashed);
        candidates << Join(folders.sessionDir, slashed);
        // An empty component would make the candidate the folder itself, which may exist and win.
        if (!last.isEmpty()) {
            candidates << Join(folders.sessionDir + QLatin1Char('/') + kReplayOutputs, last);
            candidates << Join(folders.sessionDir + QStringLiteral("/outputs"), last);
        }
    }
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return WeaklyCanonical(candidate);
    }
    return WeaklyCanonical(first);
}

QString ResolveReplayOutputPath(const QString& file, const ReplayFolders& folders)
{
    QString name = ReplayPathLastComponent(file);
    // Joined to the folder, these would name the folder itself or its parent instead of a file.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("replay_layout.xlsx");
    const QString base = folders.sessionDir.isEmpty() ? folders.replayFolder : folders.sessionDir;
    const QString folder = Join(base, kReplayOutputs);
    MakePrivateFolderPath(folder);  // private like the bundle it lies in
    return Join(folder, name);
}

bool WriteUtf8TextFile(const QString& text, const QString& path, ParentFolder parent)
{
    const QFileInfo info(path);
    if (parent == ParentFolder::Create)
        QDir().mkpath(info.absolutePath());
    else if (!QFileInfo(info.absolutePath()).isDir())
        return false;
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    // The temporary lies beside the target because a rename replaces atomically only within one
    // file system; the UUID keeps concurrent writers apart.
    const QString temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
                         + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    return platform::WriteFileAtomically(QFile::encodeName(info.absoluteFilePath()).toStdString(),
                                         QFile::encodeName(temp).toStdString(),
                                         std::string_view(bytes.constData(), std::size_t(bytes.size())));
}
