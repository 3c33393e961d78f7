// Old bundles removed at start-up: the newest kept up to a count and a size, the running bundle
// always, and nothing that is not a real bundle folder, nor anything a link points to.

#include "SessionTestSupport.h"

#include "session/BundleFolder.h"
#include "session/BundleRetention.h"

#include <QDir>

#include <unistd.h>

using namespace hvtest;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A sessions folder with five old bundles of 1 MiB each (oldest first: b1 ... b5, b5 a second
// bundle of b4's millisecond), the running bundle, a link and a file with bundle names, an
// unrelated folder, and a folder outside that links point to.
struct SessionsFolder {
    QTemporaryDir tmp;
    QString root = tmp.path();
    QString folder = root + QStringLiteral("/tmp");
    QString outside = root + QStringLiteral("/outside");
    const QStringList old = {
        QStringLiteral("20250101_080000_000_日志"),   QStringLiteral("20250102_080000_000_日志"),
        QStringLiteral("20250103_080000_000_日志"),   QStringLiteral("20250104_080000_000_日志"),
        QStringLiteral("20250104_080000_000_2_日志"),
    };
    QString running = QStringLiteral("20250105_080000_000_日志");
    QString link = QStringLiteral("20240101_000000_000_日志");  // older than all, yet a link
    QString file = QStringLiteral("20240102_000000_000_日志");

    SessionsFolder()
    {
        WriteText(outside + QStringLiteral("/keep.txt"), "outside");
        for (const QString& name : old) {
            WriteText(folder + u'/' + name + QStringLiteral("/shots/0001.png"), QByteArray(kMiB, 'p'));
            // A link inside a bundle goes with the bundle; what it points to stays.
            EXPECT_EQ(
                ::symlink(QFile::encodeName(outside).constData(),
                          QFile::encodeName(folder + u'/' + name + QStringLiteral("/inputs")).constData()),
                0);
        }
        WriteText(folder + u'/' + running + QStringLiteral("/debug.log"), "");
        EXPECT_EQ(::symlink(QFile::encodeName(outside).constData(),
                            QFile::encodeName(folder + u'/' + link).constData()),
                  0);
        WriteText(folder + u'/' + file, "not a folder");
        WriteText(folder + QStringLiteral("/notes/readme.txt"), "mine");
    }

    QStringList Entries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }
};

}  // namespace

TEST(BundleRetention, BundleNames)
{
    for (const char* name :
         {"20250309_140507_042_日志", "20250309_140507_042_2_日志", "20250309_140507_042_17_日志"})
        EXPECT_TRUE(IsBundleFolderName(QString::fromUtf8(name))) << name;
    for (const char* name : {"20250309_140507_042", "20250309_140507_42_日志", "x20250309_140507_042_日志",
                             "20250309_140507_042_日志.bak", "20250309_140507_042__日志", "notes", ""})
        EXPECT_FALSE(IsBundleFolderName(QString::fromUtf8(name))) << name;
}

TEST(BundleRetention, TheOldestBeyondTheLimitsGoAndNothingElse)
{
    const struct {
        const char* name;
        BundleRetention limits;
        int removed;  // the oldest this many of the five old bundles
    } cases[] = {
        {"count", {true, 3, 0}, 3},  // the running one and the two newest stay
        {"count of one", {true, 1, 0}, 5},
        {"size", {true, 0, 3}, 3},  // 1 MiB each and a little more: two old ones fit with the running one
        {"both", {true, 5, 2}, 4},
        {"wide limits", {true, 100, 2048}, 0},
        {"no limits", {true, 0, 0}, 0},
        {"off", {false, 1, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionsFolder s;
        const QStringList lines = RemoveOldBundles(s.folder, s.running, c.limits);
        QStringList expected;
        for (int i = 0; i < c.removed; ++i)
            expected.prepend(s.old[i]);
        QStringList named;
        for (const QString& line : lines) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("Removed old session bundle: ")))
                << line.toStdString();
            EXPECT_TRUE(line.endsWith(QStringLiteral(" bytes)"))) << line.toStdString();
            named << line.section(u' ', 4, 4);
        }
        EXPECT_EQ(named, expected);  // newest first, as they were reached
        for (int i = 0; i < s.old.size(); ++i)
            EXPECT_EQ(QFileInfo::exists(s.folder + u'/' + s.old[i]), i >= c.removed)
                << s.old[i].toStdString();
        // The running bundle, the link (and where it points), the file and the other folder stay.
        EXPECT_TRUE(QFileInfo(s.folder + u'/' + s.running).isDir());
        EXPECT_TRUE(QFileInfo(s.folder + u'/' + s.link).isSymLink());
        EXPECT_EQ(Text(s.outside + QStringLiteral("/keep.txt")), QStringLiteral("outside"));
        EXPECT_TRUE(QFileInfo(s.folder + u'/' + s.file).isFile());
        EXPECT_TRUE(QFileInfo(s.folder + QStringLiteral("/notes/readme.txt")).isFile());
    }
}

// The running bundle is kept even when it alone is beyond the limits or its name sorts first.
TEST(BundleRetention, TheRunningBundleIsNeverRemoved)
{
    SessionsFolder s;
    const QString oldest = s.old[0];
    const QStringList lines = RemoveOldBundles(s.folder, oldest, {true, 1, 0});
    EXPECT_EQ(lines.size(), 5);
    EXPECT_TRUE(QFileInfo(s.folder + u'/' + oldest).isDir());
    EXPECT_FALSE(QFileInfo::exists(s.folder + u'/' + s.running));
}

// At start-up the removals are written into the new bundle's debug.log.
TEST(BundleRetention, StartSessionRemovesOldBundlesAndLogsThem)
{
    SessionSandbox box;
    SessionContext context = box.Context();
    context.settings.bundles = {true, 2, 0};
    const QString tmp = box.programFolder + QStringLiteral("/tmp/");
    for (const char* name :
         {"20250101_080000_000_日志", "20250102_080000_000_日志", "20250103_080000_000_日志"})
        WriteText(tmp + QString::fromUtf8(name) + QStringLiteral("/debug.log"), "old");
    SessionLog log(context);
    ASSERT_TRUE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                 kBundleKindMasterdata, false));
    EXPECT_EQ(QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("20250103_080000_000_日志"),
                           QStringLiteral("20250309_140507_042_日志")}));
    log.Flush();  // debug.log is written by the bundle's writer
    const QStringList debug = LogLines(log.GetSessionDir() + u'/' + kDebugLogFileName);
    ASSERT_EQ(debug.size(), 2);
    EXPECT_TRUE(debug[0].startsWith(
        QStringLiteral("2025-03-09_14:05:07: Removed old session bundle: 20250102_080000_000_日志 (")));
    EXPECT_TRUE(debug[1].startsWith(
        QStringLiteral("2025-03-09_14:05:07: Removed old session bundle: 20250101_080000_000_日志 (")));
    log.EndSession(QString());
}

// A bundle whose lock a running program holds is kept beyond every limit; once the lock is let go
// the next retention removes it.
TEST(BundleRetention, ABundleInUseByARunningProgramIsKept)
{
    SessionsFolder s;
    const QString held = s.old[0];
    BundleLock lock;
    ASSERT_TRUE(lock.HoldNew(s.folder + u'/' + held));
    const QStringList lines = RemoveOldBundles(s.folder, s.running, {true, 1, 0});
    EXPECT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.last(), QStringLiteral("Kept old session bundle in use by a running program: ") + held);
    EXPECT_TRUE(QFileInfo(s.folder + u'/' + held).isDir());
    EXPECT_FALSE(QFileInfo::exists(s.folder + u'/' + s.old[1]));

    lock.Release();
    const QStringList later = RemoveOldBundles(s.folder, s.running, {true, 1, 0});
    ASSERT_EQ(later.size(), 1);
    EXPECT_TRUE(later[0].startsWith(QStringLiteral("Removed old session bundle: ") + held));
    EXPECT_FALSE(QFileInfo::exists(s.folder + u'/' + held));
}
