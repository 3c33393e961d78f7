/*
 * Finds the session bundles in a folder by name, orders them newest first and removes those beyond
 * the configured limits. RemoveOldBundles makes one pass over that order, adding up count and
 * bytes of what it keeps, and takes a bundle's lock before deleting it. The outcome of each
 * attempted removal comes back as a text line for the caller to log.
 */
#include "session/BundleRetention.h"

#include "platform/FolderTree.h"
#include "session/BundleFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::uint64_t kBytesPerMb = 1024ull * 1024ull;

const QRegularExpression& BundleNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}_\\d{6}_\\d{3})(?:_(\\d{1,9}))?_日志$"));
    return pattern;
}

struct Bundle {
    QString name;
    QString sessionId;
    int number = 1;  // the "_<n>" of a second bundle of the same millisecond
};

// The ids consist of digit groups of fixed width, so comparing them as text compares their times.
// The numbers are compared as integers, which puts "_10" before "_9" as the newer one.
bool NewerFirst(const Bundle& a, const Bundle& b)
{
    if (a.sessionId != b.sessionId)
        return a.sessionId > b.sessionId;
    return a.number > b.number;
}

// The real folders of the folder with bundle names; a link is no folder here.
std::vector<Bundle> ListBundles(const QString& folder)
{
    std::vector<Bundle> bundles;
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = BundleNamePattern().match(name);
        if (!match.hasMatch())
            continue;
        struct stat st {};
        // QDir::Dirs also lists links to folders; lstat looks at the entry itself, so such a link
        // is passed over here.
        if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // The pattern allows at most nine digits, so toInt cannot overflow. A name without a
        // number counts as 1.
        const QString number = match.captured(2);
        bundles.push_back(Bundle{name, match.captured(1), number.isEmpty() ? 1 : number.toInt()});
    }
    std::sort(bundles.begin(), bundles.end(), NewerFirst);
    return bundles;
}

}  // namespace

bool IsBundleFolderName(const QString& name)
{
    return BundleNamePattern().match(name).hasMatch();
}

QStringList RemoveOldBundles(const QString& folder, const QString& keepName, const BundleRetention& limits)
{
    QStringList lines;
    if (!limits.qRemoveOldBundles || folder.isEmpty())
        return lines;
    std::vector<Bundle> bundles = ListBundles(folder);
    // The running bundle comes first whatever its name says, so it is never the one beyond a limit.
    std::stable_partition(bundles.begin(), bundles.end(),
                          [&keepName](const Bundle& b) { return b.name == keepName; });
    const auto path = [&folder](const Bundle& b) {
        return QFile::encodeName(folder + u'/' + b.name).toStdString();
    };
    std::int64_t kept = 0;
    std::uint64_t keptBytes = 0;
    bool removing = false;
    for (const Bundle& bundle : bundles) {
        const std::uint64_t bytes = platform::FolderTreeBytes(path(bundle));
        if (bundle.name != keepName) {
            // Once set, removing stays set for everything older. With keepTotalMb 100 and bundles
            // of 60, 50 and 10 MiB, the first is kept, the second would make 110 and goes, and the
            // third goes too although it would fit beside the first. A limit of zero or less is
            // off. The running bundle skips this test but still uses up count and bytes:
            // keepBundleCount 3 leaves it and two others.
            removing =
                removing || (limits.keepBundleCount > 0 && kept >= limits.keepBundleCount)
                || (limits.keepTotalMb > 0
                    && keptBytes + bytes > static_cast<std::uint64_t>(limits.keepTotalMb) * kBytesPerMb);
        }
        if (!removing) {
            ++kept;
            keptBytes += bytes;
            continue;
        }
        // Held while it is removed, so no program can take the bundle up meanwhile.
        BundleLock lock;
        if (!lock.TryTake(folder + u'/' + bundle.name)) {
            lines
                << QStringLiteral("Kept old session bundle in use by a running program: %1").arg(bundle.name);
            continue;
        }
        std::string why;
        if (platform::RemoveFolderTree(path(bundle), &why))
            lines << QStringLiteral("Removed old session bundle: %1 (%2 bytes)").arg(bundle.name).arg(bytes);
        else
            lines << QStringLiteral("Could not remove old session bundle: %1: %2")
                         .arg(bundle.name, QString::fromLocal8Bit(why.c_str()));
    }
    return lines;
}
