/*
 * Exercises the path side of a replay on a real file system: where outputs go, where inputs are
 * looked up, and how a text file is put in place. Each test builds its folders under a temporary
 * root, calls the resolver or writer, then inspects the returned path or the disk. Nothing carries
 * over between tests.
 */
#include "session/ReplayPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    // An unopenable file gives an empty array, which still fails the comparisons below because
    // they expect content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(ReplayPaths, OutputNamesKeepOnlyTheLastComponent)
{
    QTemporaryDir dir;
    // Neither folder exists yet; these are only path strings.
    const ReplayFolders folders{dir.path() + "/runs", dir.path() + "/bundle"};
    const QString outputs = dir.path() + "/bundle/replay_outputs/";
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"sub\\plan.xlsx", "plan.xlsx"}, {"a/b/plan.xlsx", "plan.xlsx"}, {"", "replay_layout.xlsx"},
        {"x/..", "replay_layout.xlsx"},  {".", "replay_layout.xlsx"},    {"C:\\runs\\", "replay_layout.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveReplayOutputPath(c.file, folders), outputs + c.name) << c.file;
    EXPECT_TRUE(QFileInfo(outputs).isDir());
    // Private like the bundle around it.
    EXPECT_EQ(QFileInfo(outputs).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    // Guards the check above, which would also pass if the folder had no permission bits at all.
    EXPECT_EQ(QFileInfo(outputs).permissions() & QFile::ReadOwner, QFile::ReadOwner);
}

TEST(ReplayPaths, InputNamesAreFoundInTheReplayAndBundleFolders)
{
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const ReplayFolders folders{root + "/runs", root + "/bundle"};
    QDir().mkpath(root + "/runs/sub");
    QDir().mkpath(root + "/bundle/replay_outputs");
    QDir().mkpath(root + "/bundle/outputs");
    // Opening for writing is enough to create the empty files. kept.xlsx is put in two bundle
    // folders on purpose, to show that replay_outputs wins over outputs.
    for (const char* file : {"/runs/sub/a.xlsx", "/bundle/replay_outputs/saved.xlsx",
                             "/bundle/outputs/kept.xlsx", "/bundle/replay_outputs/kept.xlsx"})
        QFile(root + file).open(QIODevice::WriteOnly);
    EXPECT_EQ(ResolveReplayInputPath("", folders), "");
    EXPECT_EQ(ResolveReplayInputPath("sub\\a.xlsx", folders), root + "/runs/sub/a.xlsx");
    EXPECT_EQ(ResolveReplayInputPath("old\\saved.xlsx", folders), root + "/bundle/replay_outputs/saved.xlsx");
    EXPECT_EQ(ResolveReplayInputPath("kept.xlsx", folders), root + "/bundle/replay_outputs/kept.xlsx");
    EXPECT_EQ(ResolveReplayInputPath("none.xlsx", folders), root + "/runs/none.xlsx");
    EXPECT_EQ(ResolveReplayInputPath(root + "/runs/./sub/../sub/a.xlsx", folders), root + "/runs/sub/a.xlsx");
    QFile::link(root + "/runs/sub", root + "/link");
    // new.xlsx does not exist, yet the link in its parent path is still resolved to runs/sub.
    EXPECT_EQ(ResolveReplayInputPath(root + "/link/new.xlsx", folders), root + "/runs/sub/new.xlsx");
}

// The result copy replaces a link at its name instead of writing into the link's target, and
// makes no folder.
TEST(ReplayPaths, TextFileIsReplacedAtomicallyNeverThroughALink)
{
    QTemporaryDir dir;
    const QString victim = dir.path() + "/victim.txt";
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    // Closing flushes "keep" to disk, so the later read of the victim compares against stored
    // content.
    file.close();
    const QString target = dir.path() + "/result.json";
    ASSERT_TRUE(QFile::link(victim, target));
    EXPECT_TRUE(WriteUtf8TextFile(QStringLiteral("{é}\n"), target, ParentFolder::MustExist));
    // Writing through the link would have changed this file.
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(ReadAll(target), "\xEF\xBB\xBF{\xC3\xA9}\n");
    EXPECT_FALSE(WriteUtf8TextFile("x", dir.path() + "/no/such/r.json", ParentFolder::MustExist));
    // Checks the topmost missing folder, so even a partly created path is noticed.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/no"));
    EXPECT_TRUE(WriteUtf8TextFile("x", dir.path() + "/made/r.json", ParentFolder::Create));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
