/*
 * Registers files with a running session and checks the copies in its bundle folder, the entries
 * kept in the session state and the names, JSON and command line written for them. OpenSession
 * starts a session in a sandbox and plants source files outside the bundle; RegisterBundleFile
 * then returns the path inside the bundle, or the original path when nothing was copied. Inputs
 * and outputs are kept apart, each with its own entries and copy names. The last three tests need
 * no session and check the helpers for names, profiles and quoting directly.
 */
#include "SessionTestSupport.h"

#include "../app/TestSupport.h"
#include "session/Sha256.h"

using namespace hvtest;

namespace {

struct OpenSession {
    // Has to stay the first member: the log is built from its context and the plant path from its
    // root, and members are initialised in the order of their declaration.
    SessionSandbox box;
    SessionLog log{box.Context()};
    QString plant = box.root + QStringLiteral("/plant");

    OpenSession()
    {
        EnsureGuiApplication();
        // EXPECT, not ASSERT: a failing ASSERT returns from the function with a value, which a
        // constructor cannot do.
        EXPECT_TRUE(log.StartSession(QStringLiteral("T"), QStringLiteral("Boot"), QString(),
                                     kBundleKindMasterdata, true));
    }
    QString Plant(const QString& name, const QByteArray& bytes = "xlsx bytes")
    {
        const QString path = plant + u'/' + name;
        WriteText(path, bytes);
        return path;
    }
    QString InBundle(const QString& relative) const { return log.GetSessionDir() + u'/' + relative; }
    QStringList DebugLines()
    {
        // Flushed first, so that lines still held by the log are in the file when it is read.
        log.Flush();
        return LogLines(InBundle(kDebugLogFileName));
    }
};

}  // namespace

TEST(BundleFiles, RegisterBundleFileCases)
{
    OpenSession s;
    const QString a = s.Plant(QStringLiteral("a/plan.xlsx"), "first plan");
    const QString b = s.Plant(QStringLiteral("b/plan.xlsx"), "second plan");
    // Differs from the first file by case alone, so this test needs a file system that tells the
    // two names apart.
    const QString upper = s.Plant(QStringLiteral("a/PLAN.xlsx"), "upper plan");
    QFile::link(a, s.plant + QStringLiteral("/alias.xlsx"));
    QDir().mkpath(s.plant + QStringLiteral("/folder.xlsx"));
    const QString noStem = s.Plant(QStringLiteral(".xlsx"), "hidden");

    struct Case {
        QString path;
        QString kind;
        BundleSide side;
        QString expected;
        int inputs;
        int outputs;
    };
    const QString missing = s.plant + QStringLiteral("/missing.xlsx");
    // The rows run in order on one session and the last two numbers are running totals, so a row
    // moved or added shifts those after it. A file is known by the place its path leads to: the
    // link and the path with dots find the first entry again. A missing or empty path comes back
    // unchanged and adds no entry. The same file may be an input and an output, and
    // "outputs/plan.xlsx" needs no number although "inputs/plan.xlsx" exists.
    const Case cases[] = {
        {a, kBundleKindLayoutOpen, BundleSide::Input, QStringLiteral("inputs/plan.xlsx"), 1, 0},
        {a, kBundleKindLayoutOpen, BundleSide::Input, QStringLiteral("inputs/plan.xlsx"), 1,
         0},  // once per side
        {b, kBundleKindLayoutOpen, BundleSide::Input, QStringLiteral("inputs/plan_2.xlsx"), 2,
         0},  // same name
        {upper, kBundleKindLayoutOpen, BundleSide::Input, QStringLiteral("inputs/PLAN.xlsx"), 3,
         0},  // case variant
        {s.plant + QStringLiteral("/alias.xlsx"), kBundleKindLayoutOpen, BundleSide::Input,
         QStringLiteral("inputs/plan.xlsx"), 3, 0},  // a link to a known file is that file
        {s.plant + QStringLiteral("/a/../a/./plan.xlsx"), kBundleKindLayoutOpen, BundleSide::Input,
         QStringLiteral("inputs/plan.xlsx"), 3, 0},
        {missing, kBundleKindLayoutOpen, BundleSide::Input, missing, 3, 0},
        {QString(), kBundleKindLayoutOpen, BundleSide::Input, QString(), 3, 0},
        {a, kBundleKindLayoutSave, BundleSide::Output, QStringLiteral("outputs/plan.xlsx"), 3,
         1},  // input and output
        {a, kBundleKindLayoutSave, BundleSide::Output, QStringLiteral("outputs/plan.xlsx"), 3, 1},
        {s.plant + QStringLiteral("/folder.xlsx"), kBundleKindLayoutSave, BundleSide::Output,
         s.plant + QStringLiteral("/folder.xlsx"), 3, 2},  // recorded, nothing copied
        {s.plant + QStringLiteral("/folder.xlsx"), kBundleKindLayoutSave, BundleSide::Output,
         s.plant + QStringLiteral("/folder.xlsx"), 3, 2},
        {noStem, kBundleKindLayoutSave, BundleSide::Output, QStringLiteral("outputs/.xlsx"), 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.log.RegisterBundleFile(c.path, c.kind, c.side), c.expected) << c.path.toStdString();
        EXPECT_EQ(s.log.State().inputs.size(), std::size_t(c.inputs)) << c.path.toStdString();
        EXPECT_EQ(s.log.State().outputs.size(), std::size_t(c.outputs)) << c.path.toStdString();
    }
    EXPECT_EQ(ReadFile(s.InBundle(QStringLiteral("inputs/plan.xlsx"))), "first plan");
    EXPECT_EQ(ReadFile(s.InBundle(QStringLiteral("inputs/plan_2.xlsx"))), "second plan");
    EXPECT_EQ(ReadFile(s.InBundle(QStringLiteral("inputs/PLAN.xlsx"))), "upper plan");
    EXPECT_EQ(ReadFile(s.InBundle(QStringLiteral("outputs/plan.xlsx"))), "first plan");

    const BundleFileEntry& first = s.log.State().inputs[0];
    EXPECT_EQ(first.kind, kBundleKindLayoutOpen);
    EXPECT_EQ(first.originalPath, a);
    // A fixed time, the same in every entry and log line of these tests.
    EXPECT_EQ(first.copiedAt, QStringLiteral("2025-03-09_14:05:07"));
    EXPECT_EQ(first.sourceSha256, Sha256BytesHex("first plan"));
    // The digest of the copy equals that of its source, which is why no mismatch is set below.
    EXPECT_EQ(first.sha256, first.sourceSha256);
    EXPECT_EQ(first.sizeBytes, 10u);
    // The write time is counted in nanoseconds; the same time in seconds or milliseconds would
    // fall far below this bound.
    EXPECT_GT(first.lastWriteTicks, 1600000000LL * 1000000000LL);
    EXPECT_FALSE(first.hashError);
    EXPECT_FALSE(first.hashMismatch);

    // A folder is recorded, not copied: no copy named, no digests, a hash error, no size.
    EXPECT_FALSE(QFileInfo::exists(s.InBundle(QStringLiteral("outputs/folder.xlsx"))));
    // Second of the outputs: the plan was registered before it, and its own second registration
    // added nothing.
    const BundleFileEntry& folder = s.log.State().outputs[1];
    EXPECT_EQ(folder.sourceSha256, QString());
    EXPECT_EQ(folder.sha256, QString());
    EXPECT_TRUE(folder.hashError);
    EXPECT_FALSE(folder.hashMismatch);
    EXPECT_EQ(folder.sizeBytes, 0u);
    // Empty digests and a mismatch that is false are left out of the JSON, while the empty bundle
    // path and the zero size are written.
    EXPECT_EQ(
        BundleEntryJson(folder),
        QStringLiteral(
            R"({"kind": "layout_save", "originalPath": "%1", "bundlePath": "", )"
            R"("copiedAt": "2025-03-09_14:05:07", "sizeBytes": 0, "lastWriteTicks": %2, "hashError": true})")
            .arg(folder.originalPath)
            .arg(folder.lastWriteTicks));
    EXPECT_EQ(s.DebugLines(), QStringList());  // a missing path is no failure
}

TEST(BundleFiles, ARelativePathIsTakenFromTheCurrentFolder)
{
    OpenSession s;
    s.Plant(QStringLiteral("work/plan.xlsx"));
    ScopedCwd cwd(std::filesystem::path((s.plant + QStringLiteral("/work")).toStdString()));
    // The relative name is resolved against the current folder at the time of the call, and the
    // entry keeps the absolute path, so a later change of folder does not alter what it refers to.
    EXPECT_EQ(s.log.RegisterBundleOutput(QStringLiteral("plan.xlsx"), kBundleKindLayoutSave),
              QStringLiteral("outputs/plan.xlsx"));
    EXPECT_EQ(s.log.State().outputs[0].originalPath, s.plant + QStringLiteral("/work/plan.xlsx"));
}

TEST(BundleFiles, AFailedCopyIsLoggedAndTriedAgainLater)
{
    OpenSession s;
    const QString plan = s.Plant(QStringLiteral("plan.xlsx"));
    const QString outputs = s.InBundle(kOutputsFolderName);
    QDir(outputs).removeRecursively();
    // A plain file now holds the name of the outputs folder, so the copy cannot be placed there.
    WriteText(outputs, "a file where the folder would be");
    EXPECT_EQ(s.log.RegisterBundleOutput(plan, kBundleKindLayoutSave), plan);
    // No entry is kept after a failed copy. An entry would make the next call take the file for
    // registered, and the copy would not be tried again.
    EXPECT_TRUE(s.log.State().outputs.empty());
    EXPECT_EQ(s.DebugLines(),
              QStringList{QStringLiteral("2025-03-09_14:05:07: Bundle copy failed: File exists")});

    QFile::remove(outputs);
    // The outputs folder is gone at this point, so registering has to create it again before it
    // copies.
    EXPECT_EQ(s.log.RegisterBundleOutput(plan, kBundleKindLayoutSave), QStringLiteral("outputs/plan.xlsx"));
    EXPECT_EQ(s.log.State().outputs.size(), 1u);
}

TEST(BundleFiles, CopyNames)
{
    // Whole names are compared. "x.xlsx" and "x_2.xlsx" are taken, so the number goes on to 3, and
    // it is put before the last dot: "a.tar.gz" becomes "a.tar_2.gz". An empty name falls back to
    // "file", which is free although "file.xlsx" is not.
    const QStringList taken{"x.xlsx", "x_2.xlsx", "file.xlsx", "a.tar.gz", "noext"};
    const auto exists = [&taken](const QString& name) { return taken.contains(name); };
    EXPECT_EQ(PickBundleCopyName(QStringLiteral("x.xlsx"), exists), QStringLiteral("x_3.xlsx"));
    EXPECT_EQ(PickBundleCopyName(QStringLiteral("y.xlsx"), exists), QStringLiteral("y.xlsx"));
    EXPECT_EQ(PickBundleCopyName(QStringLiteral("a.tar.gz"), exists), QStringLiteral("a.tar_2.gz"));
    EXPECT_EQ(PickBundleCopyName(QStringLiteral("noext"), exists), QStringLiteral("noext_2"));
    EXPECT_EQ(PickBundleCopyName(QStringLiteral(".xlsx"), exists), QStringLiteral(".xlsx"));
    EXPECT_EQ(PickBundleCopyName(QString(), exists), QStringLiteral("file"));
}

TEST(BundleFiles, SnapshotProfiles)
{
    AppSettings settings;
    settings.solve.searchMode = SearchMode::Fast;
    EXPECT_TRUE(LayoutSearchProfileJson(settings.solve).startsWith(QStringLiteral(R"({"mode":"fast",)")));
    settings.solve.searchMode = SearchMode::Deep;
    EXPECT_TRUE(LayoutSearchProfileJson(settings.solve).startsWith(QStringLiteral(R"({"mode":"deep",)")));
    // A value outside the enum, as a damaged setting could hold, is written as the fast mode.
    settings.solve.searchMode = static_cast<SearchMode>(7);
    EXPECT_TRUE(LayoutSearchProfileJson(settings.solve).startsWith(QStringLiteral(R"({"mode":"fast",)")));

    struct Case {
        Length minimum;
        Length target;
        const char* tail;
    };
    // Lengths are in thousandths of a millimetre: 150500 is written as 150.5 and 1 as 0.001.
    // Negative values become 0 and a target below the minimum is raised to it, so 200000 and
    // 150000 give 200 for both. The last field repeats the target after these corrections, not the
    // minimum.
    const Case cases[] = {
        {200000, 150000,
         R"("moldToMoldClearance":{"minMm":200,"targetMm":200},"minimumMoldToMoldClearanceMm":200})"},
        {150500, 180250,
         R"("moldToMoldClearance":{"minMm":150.5,"targetMm":180.25},"minimumMoldToMoldClearanceMm":180.25})"},
        {-5000, -1000, R"("moldToMoldClearance":{"minMm":0,"targetMm":0},"minimumMoldToMoldClearanceMm":0})"},
        {-5000, 1,
         R"("moldToMoldClearance":{"minMm":0,"targetMm":0.001},"minimumMoldToMoldClearanceMm":0.001})"},
    };
    for (const Case& c : cases) {
        settings.solve.clearanceMin = c.minimum;
        settings.solve.clearanceTarget = c.target;
        EXPECT_TRUE(LayoutRuleProfileJson(settings.solve).endsWith(QString::fromLatin1(c.tail))) << c.tail;
        // The comparison above sees just the end of the text, so the whole is parsed as well to
        // show that it is one JSON object.
        ParseObject(LayoutRuleProfileJson(settings.solve));
    }
}

TEST(BundleFiles, CommandLineQuotesArgumentsWithBlanks)
{
    // Quotes go around an argument with a blank, with a quote in it, which is also escaped, or
    // with nothing in it. Without them the empty argument would vanish from the line.
    EXPECT_EQ(JoinCommandLine({"/opt/h/halvorsett", "--replay", "/data/my plan.txt", "a\"b", ""}),
              QStringLiteral(R"(/opt/h/halvorsett --replay "/data/my plan.txt" "a\"b" "")"));
}
