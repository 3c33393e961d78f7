/*
 * Checks how typed values are read from JSON arguments, and how replay file names turn into paths
 * and text files. The reader test parses one literal and queries it key by key, passing a default
 * that a wrong conversion would not produce. The path tests each work in their own temporary
 * folder, removed when the test ends, so they share no state and can run in any order.
 */
#include "solver/JsonReaders.h"
#include "session/ReplayPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QJsonObject Parse(const char* text)
{
    // Malformed text yields an empty object rather than an error, so a typo in a literal shows up
    // as every reader returning its default.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QByteArray ReadAll(const QString& path)
{
    // Opened without text mode, so a byte order mark and line ends arrive as stored. A file that
    // cannot be opened reads the same as an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Every kind mismatch gives the default; numbers written as strings are not numbers, and an integer
// is never rounded or clamped into another one.
TEST(ReplayArgs, ReadersTakeOnlyTheirOwnKind)
{
    const QJsonObject args = Parse(R"({"n":5,"s":"5","f":2.5,"big":3000000000,"b":true,"len":12.5,
        "lenS":"12.5","exp":1e30,"o":{"a":1},"arr":[500,"x",1200.5,null],"neg":-3,"negf":-3.9})");
    const QJsonObject none;
    EXPECT_EQ(JsonGetInt(args, "n", -1), 5);
    EXPECT_EQ(JsonGetInt(args, "s", -1), -1);
    EXPECT_EQ(JsonGetInt(args, "f", -1), -1);
    // 3000000000 is past 2147483647, the largest 32-bit signed value, so the default comes back
    // instead of a wrapped number.
    EXPECT_EQ(JsonGetInt(args, "big", -1), -1);
    EXPECT_EQ(JsonGetInt(args, "neg", 0), -3);
    // The default 0 differs from both -3 (truncated) and -4 (rounded), so either conversion would
    // be caught.
    EXPECT_EQ(JsonGetInt(args, "negf", 0), 0);
    EXPECT_EQ(JsonGetInt(none, "n", 7), 7);
    EXPECT_DOUBLE_EQ(JsonGetDouble(args, "f", 0), 2.5);
    EXPECT_DOUBLE_EQ(JsonGetDouble(args, "s", 9), 9);
    EXPECT_TRUE(JsonGetBool(args, "b", false));
    EXPECT_FALSE(JsonGetBool(args, "n", false));
    // Lengths are scaled by 1000 into whole units: 12.5 becomes 12500.
    EXPECT_EQ(JsonGetLengthUm(args, "len", -1), 12500);
    EXPECT_EQ(JsonGetLengthUm(args, "lenS", -1), -1);
    EXPECT_EQ(JsonGetLengthUm(args, "exp", -1), -1);  // out of the length range
    EXPECT_EQ(JsonGetLengthUm(args, "missing", -1), -1);
    EXPECT_EQ(JsonGetString(args, "s", "d"), "5");
    // The string reader is more lenient than the others: numbers, booleans and objects come back
    // as their compact JSON text.
    EXPECT_EQ(JsonGetString(args, "n", "d"), "5");
    EXPECT_EQ(JsonGetString(args, "b", "d"), "true");
    EXPECT_EQ(JsonGetString(args, "o", "d"), R"({"a":1})");
    EXPECT_EQ(JsonGetString(args, "missing", "d"), "d");
    EXPECT_TRUE(JsonGetObject(args, "o").has_value());
    EXPECT_FALSE(JsonGetObject(args, "arr").has_value());
    EXPECT_FALSE(JsonGetObject(none, "o").has_value());
    const std::optional<QJsonArray> array = JsonGetArray(args, "arr");
    ASSERT_TRUE(array.has_value());
    // Entries that are not numbers are dropped without a placeholder, so 1200.5 moves from index 2
    // to index 1.
    EXPECT_EQ(JsonGetLengthArray(*array), (std::vector<Length>{500000, 1200500}));
    EXPECT_FALSE(JsonGetArray(args, "o").has_value());
}

TEST(ReplayPaths, OutputNamesKeepOnlyTheLastComponent)
{
    QTemporaryDir dir;
    const ReplayFolders folders{dir.path() + "/runs", dir.path() + "/bundle"};
    const QString outputs = dir.path() + "/bundle/replay_outputs/";
    // Both slash kinds separate components. When the last one is empty, "." or "..", as in "x/.."
    // or a name ending in a backslash, the fixed default name is used.
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"sub\\plan.xlsx", "plan.xlsx"}, {"a/b/plan.xlsx", "plan.xlsx"}, {"", "replay_layout.xlsx"},
        {"x/..", "replay_layout.xlsx"},  {".", "replay_layout.xlsx"},    {"C:\\runs\\", "replay_layout.xlsx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveReplayOutputPath(c.file, folders), outputs + c.name) << c.file;
    // The test never creates this folder, so resolving a name must have done it.
    EXPECT_TRUE(QFileInfo(outputs).isDir());
    // Private like the bundle around it.
    EXPECT_EQ(QFileInfo(outputs).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_EQ(QFileInfo(outputs).permissions() & QFile::ReadOwner, QFile::ReadOwner);
}

TEST(ReplayPaths, InputNamesAreFoundInTheReplayAndBundleFolders)
{
    QTemporaryDir dir;
    // The resolver returns paths with links resolved, so the expected root must be canonical too,
    // in case the temporary folder is itself reached through a link.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const ReplayFolders folders{root + "/runs", root + "/bundle"};
    QDir().mkpath(root + "/runs/sub");
    QDir().mkpath(root + "/bundle/replay_outputs");
    QDir().mkpath(root + "/bundle/outputs");
    for (const char* file : {"/runs/sub/a.xlsx", "/bundle/replay_outputs/saved.xlsx",
                             "/bundle/outputs/kept.xlsx", "/bundle/replay_outputs/kept.xlsx"})
        QFile(root + file).open(QIODevice::WriteOnly);
    EXPECT_EQ(ResolveReplayInputPath("", folders), "");
    EXPECT_EQ(ResolveReplayInputPath("sub\\a.xlsx", folders), root + "/runs/sub/a.xlsx");
    // There is no runs/old/saved.xlsx, so the last component alone is looked up in the bundle.
    EXPECT_EQ(ResolveReplayInputPath("old\\saved.xlsx", folders), root + "/bundle/replay_outputs/saved.xlsx");
    EXPECT_EQ(ResolveReplayInputPath("kept.xlsx", folders), root + "/bundle/replay_outputs/kept.xlsx");
    // A name found nowhere still gives a path in the replay folder, not an empty string.
    EXPECT_EQ(ResolveReplayInputPath("none.xlsx", folders), root + "/runs/none.xlsx");
    EXPECT_EQ(ResolveReplayInputPath(root + "/runs/./sub/../sub/a.xlsx", folders), root + "/runs/sub/a.xlsx");
    QFile::link(root + "/runs/sub", root + "/link");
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
    file.close();
    const QString target = dir.path() + "/result.json";
    ASSERT_TRUE(QFile::link(victim, target));
    EXPECT_TRUE(WriteUtf8TextFile(QStringLiteral("{é}\n"), target, ParentFolder::MustExist));
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    // Three bytes of byte order mark come first, then é as the two bytes C3 A9, and the line end
    // stays a single LF.
    EXPECT_EQ(ReadAll(target), "\xEF\xBB\xBF{\xC3\xA9}\n");
    EXPECT_FALSE(WriteUtf8TextFile("x", dir.path() + "/no/such/r.json", ParentFolder::MustExist));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/no"));
    EXPECT_TRUE(WriteUtf8TextFile("x", dir.path() + "/made/r.json", ParentFolder::Create));
    // Just victim.txt and result.json: listing hidden files too would expose a leftover temporary
    // file, while made/r.json lies one level down.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
