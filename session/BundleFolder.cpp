/*
 * Creates private bundle folders and implements the lock that marks one as in use.
 * CreateBundleFolder tries the bases in order and lets mkdir itself decide whether a name is free,
 * so there is no gap between a check and the creation. BundleLock keeps the lock file's descriptor
 * in fd_ and the flock lasts as long as that descriptor is open.
 */
#include "session/BundleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxSuffix = 1000;

}  // namespace

bool MakePrivateFolder(const QString& path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

bool MakePrivateFolderPath(const QString& path)
{
    // Made absolute and clean first, so that the recursion through the parents ends at the root,
    // which is its own parent.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !MakePrivateFolderPath(parent))
        return false;
    // Another process may create the folder between the check above and this mkdir; EEXIST with a
    // folder there counts as success.
    return MakePrivateFolder(clean) || (errno == EEXIST && QFileInfo(clean).isDir());
}

std::optional<BundleFolder> CreateBundleFolder(const QStringList& bases, const QString& sessionId)
{
    for (const QString& base : bases) {
        if (base.isEmpty() || !MakePrivateFolderPath(base))
            continue;
        for (int n = 1; n <= kMaxSuffix; ++n) {
            // The first try uses the plain id, the second ends in "_2", up to "_1000". The id
            // returned includes the suffix, so it matches the folder's name.
            const QString id = n == 1 ? sessionId : sessionId + u'_' + QString::number(n);
            const QString path = QDir(base).absoluteFilePath(id + QStringLiteral("_日志"));
            if (MakePrivateFolder(path))
                return BundleFolder{QDir::cleanPath(path), id};
            if (errno != EEXIST)
                break;  // this base cannot hold a bundle: try the next one
        }
    }
    return std::nullopt;
}

namespace {

QByteArray LockPath(const QString& bundlePath)
{
    return QFile::encodeName(bundlePath + u'/' + kBundleLockFileName);
}

}  // namespace

bool BundleLock::HoldNew(const QString& bundlePath)
{
    Release();
    // O_EXCL makes an existing file or link under the name a failure, so a lock file is never
    // shared with an earlier holder.
    const int fd =
        ::open(LockPath(bundlePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool BundleLock::TryTake(const QString& bundlePath)
{
    Release();
    // O_NONBLOCK: a FIFO placed under the name must not block the open.
    const int fd = ::open(LockPath(bundlePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // True with nothing held: fd_ stays -1 and a later Release has nothing to close.
    if (fd < 0)
        return true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void BundleLock::Release()
{
    // Closing the descriptor drops the lock; the lock file itself stays in the bundle.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
