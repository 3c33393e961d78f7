#include "session/BundleFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr int kMaxSuffix = 1000;

}  // namespace

bool MakePrivateFolder(const QString& path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

bool MakePrivateFolderPath(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !MakePrivateFolderPath(parent))
        return false;
    return MakePrivateFolder(clean) || (errno == EEXIST && QFileInfo(clean).isDir());
}

std::optional<BundleFolder> CreateBundleFolder(const QStringList& bases, const QString& sessionId)
{
    for (const QString& base : bases) {
        if (base.isEmpty() || !MakePrivateFolderPath(base))
            continue;
        for (int n = 1; n <= kMaxSuffix; ++n) {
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
