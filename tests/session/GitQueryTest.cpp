/*
 * Checks how git is found, called and read for the build information. Some cases put a shell
 * script named git first on PATH and compare its call log with the expected argument lists; the
 * last two commit into temporary repositories with the installed git and skip without one. PATH
 * and the current directory belong to the whole process, so the scoped objects that change them
 * have to stay alive until the last query of their test. Folder names with shell syntax are paired
 * with a search for the files that syntax would create.
 */
#include "SessionTestSupport.h"

#include "../app/TestSupport.h"
#include "session/BuildInfo.h"
#include "session/GitQuery.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

using namespace hvtest;

namespace {

// A fake git first on PATH: it appends its argument list ("[arg]" each) to a log and answers
// rev-parse and status; in hang mode it writes its pid and sleeps.
struct FakeGit {
    // Declared first because log and pidFile are built from it. Members are destroyed in reverse
    // order, so path goes before the folder that PATH names.
    QTemporaryDir dir;
    QString log = dir.filePath(QStringLiteral("calls.log"));
    QString pidFile = dir.filePath(QStringLiteral("git.pid"));
    std::unique_ptr<ScopedEnv> path;

    explicit FakeGit(bool hang = false)
    {
        // The loop prints the arguments without a line break and the echo ends the line, so each
        // call is one line: git -C /t status logs [-C][/t][status]. Appending keeps the calls in
        // order.
        QString script =
            QStringLiteral(
                "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '%1'\necho >> '%1'\n")
                .arg(log);
        // exec replaces the shell with sleep under the same pid, so the pid in the file is that of
        // the process that hangs. The answers appended below are then never reached.
        if (hang)
            script += QStringLiteral("echo $$ > '%1'\nexec sleep 30\n").arg(pidFile);
        // All arguments are searched because options stand before the subcommand. Any other
        // subcommand, such as config, ends with 1. The status text starts with a space and ends
        // with an empty line, which gives the trimming something to remove.
        script += QStringLiteral(
            "for a in \"$@\"; do\n"
            "  case \"$a\" in\n"
            "    rev-parse) echo feedfacecafe; exit 0;;\n"
            "    status) printf ' M app/main.cpp\\n?? session/new.cpp\\n\\n'; exit 0;;\n"
            "  esac\n"
            "done\nexit 1\n");
        const QString git = dir.filePath(QStringLiteral("git"));
        WriteText(git, script.toUtf8());
        // Without the execute bit the PATH search would pass this file over and take the next git.
        QFile::setPermissions(git, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The old PATH stays behind the new folder: the script still has to find sleep there.
        path = std::make_unique<ScopedEnv>("PATH",
                                           (dir.path() + u':' + qEnvironmentVariable("PATH")).toStdString());
    }

    QStringList Calls() const { return Text(log).split(u'\n', Qt::SkipEmptyParts); }
};

QString ExpectedArgs(const QString& root, const QStringList& tail)
{
    // The options common to the logged queries, in order: no file system monitor is started,
    // status takes no optional lock on the index, and -C names the work tree. With root /t and the
    // tail {"status"} the line ends in [-C][/t][status].
    QString line = QStringLiteral("[-c][core.fsmonitor=false][--no-optional-locks][-C][%1]").arg(root);
    for (const QString& a : tail)
        line += u'[' + a + u']';
    return line;
}

QStringList FilesNamed(const QString& root, const QStringList& names)
{
    QStringList found;
    // Hidden entries are included so that a file created inside .git or another dot folder is
    // found too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (names.contains(it.fileName()))
            found << it.filePath();
    }
    return found;
}

// The real git in the tree, as a test's user; true when it exited with 0.
bool RunRealGit(const QString& tree, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(tree);
    // A commit needs an identity and the machine may have none configured, so each call brings its
    // own. These options must precede the subcommand.
    p.start(QStringLiteral("git"), QStringList{"-c", "user.name=t", "-c", "user.email=t@example.org"} + args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// A new repository in the tree with every file committed.
bool CommitAll(const QString& tree)
{
    return RunRealGit(tree, {"init", "-q"}) && RunRealGit(tree, {"add", "."})
           && RunRealGit(tree, {"commit", "-q", "-m", "start"});
}

}  // namespace

TEST(GitQuery, FindsTheWorkTreeAboveTheProgramFolderOnly)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/build/app"));
    WriteText(tree + QStringLiteral("/.git"), "gitdir: /elsewhere\n");  // a linked work tree's .git file
    // The answer is the folder that holds the .git file, not the path written in it.
    EXPECT_EQ(FindGitRoot(tree + QStringLiteral("/build/app")), tree);
    EXPECT_EQ(FindGitRoot(tree + QStringLiteral("/build/app/")), tree);
    EXPECT_EQ(FindGitRoot(tree), tree);

    // A work tree around the current directory says nothing about the program.
    const QString outside = dir.filePath(QStringLiteral("outside/bin"));
    QDir().mkpath(outside);
    // The current directory now lies inside the work tree, so resolving the empty path against it
    // would give tree instead of an empty answer.
    ScopedCwd cwd(std::filesystem::path((tree + QStringLiteral("/build")).toStdString()));
    // This also presumes that no folder above the temporary one holds a .git.
    EXPECT_EQ(FindGitRoot(outside), QString());
    EXPECT_EQ(FindGitRoot(QString()), QString());
}

TEST(GitQuery, OutputIsDecodedTrimmedAndCapped)
{
    // Trimming covers the whole output, so the first status line loses its leading space, while
    // line breaks between lines stay (see the two-line summary below).
    EXPECT_EQ(DecodeCommandOutput(" M app/a.cpp\r\n\n"), QStringLiteral("M app/a.cpp"));
    EXPECT_EQ(DecodeCommandOutput("\t\r\n "), QString());
    EXPECT_EQ(DecodeCommandOutput("?? \xE6\x96\xB9\xE6\xA1\x88.xlsx\n"), QStringLiteral("?? 方案.xlsx"));
    // Not UTF-8: every byte becomes the character of the same value.
    EXPECT_EQ(DecodeCommandOutput("M caf\xE9.txt"), QStringLiteral("M café.txt"));
    // The cut keeps 4000 characters and adds the dots, 4003 in all; exactly 4000 characters pass
    // unchanged.
    const QString capped = DecodeCommandOutput(QByteArray(5000, 'x'));
    EXPECT_EQ(capped, QString(4000, u'x') + QStringLiteral("..."));
    EXPECT_EQ(DecodeCommandOutput(QByteArray(4000, 'y')), QString(4000, u'y'));
}

// The work tree's folder name holds a command substitution and a double quote: with an argument
// list it reaches git as one argument and nothing runs.
TEST(GitQuery, AnArgumentListRunsNothingFromAFolderName)
{
    FakeGit fake;
    QTemporaryDir dir;
    // A command started from the folder name would run in the current directory, so its file would
    // land under dir, where the search at the end looks.
    ScopedCwd cwd(std::filesystem::path(dir.path().toStdString()));
    const QString tree = dir.filePath(QStringLiteral("plant $(touch pwned) `touch pwned` \"q\" & x"));
    QDir().mkpath(tree + QStringLiteral("/.git"));
    QDir().mkpath(tree + QStringLiteral("/build/app"));

    BuildInfoInputs inputs;
    // No such file is created: only its folder matters, two levels below the work tree's root.
    inputs.exePath = tree + QStringLiteral("/build/app/halvorsett");
    const QString json = BuildBuildInfoJson(inputs);

    // The calls are compared in order. The config query asks for the names of filter settings; the
    // fake fails it, so the status call carries no options beyond the common ones.
    EXPECT_EQ(
        fake.Calls(),
        QStringList({ExpectedArgs(tree, {"rev-parse", "--short=12", "HEAD"}),
                     ExpectedArgs(tree, {"config", "--null", "--name-only", "--get-regexp", "^filter\\."}),
                     ExpectedArgs(tree, QStringList{"status", "--short", "--ignore-submodules=all", "--"}
                                            + ProjectSourceFolders())}));
    const QJsonObject info = ParseObject(json);
    EXPECT_EQ(info.value(QStringLiteral("buildCommit")).toString(), QStringLiteral("feedfacecafe"));
    EXPECT_EQ(info.value(QStringLiteral("dirtySummary")).toString(),
              QStringLiteral("M app/main.cpp\n?? session/new.cpp"));
    EXPECT_EQ(info.value(QStringLiteral("gitRoot")).toString(), tree);
    // NUL is in the list because a redirection written for a Windows shell would create a file of
    // that name here.
    EXPECT_EQ(FilesNamed(dir.path(), {QStringLiteral("pwned"), QStringLiteral("NUL")}), QStringList());
    EXPECT_EQ(FilesNamed(fake.dir.path(), {QStringLiteral("pwned"), QStringLiteral("NUL")}), QStringList());
}

TEST(GitQuery, ACompiledCommitLeavesOnlyTheStatusQueries)
{
    FakeGit fake;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral(".git")));
    BuildInfoInputs inputs;
    inputs.build.commit = QStringLiteral("0123456789ab");
    inputs.exePath = dir.filePath(QStringLiteral("halvorsett"));
    const QJsonObject info = ParseObject(BuildBuildInfoJson(inputs));
    // An assertion, since the next two lines index the list. With the commit given, rev-parse is
    // not called and only config and status remain.
    ASSERT_EQ(fake.Calls().size(), 2);
    EXPECT_TRUE(fake.Calls()[0].contains(QStringLiteral("[config]")));
    EXPECT_TRUE(fake.Calls()[1].contains(QStringLiteral("[status]")));
    EXPECT_EQ(info.value(QStringLiteral("buildCommit")).toString(), QStringLiteral("0123456789ab"));

    // Outside any work tree git is never asked.
    QTemporaryDir bare;
    // With the commit cleared git would be needed again, yet the count stays at the 2 calls from
    // before because the new folder has no .git.
    inputs.build.commit.clear();
    inputs.exePath = bare.filePath(QStringLiteral("halvorsett"));
    const QString json = BuildBuildInfoJson(inputs);
    EXPECT_EQ(fake.Calls().size(), 2);
    EXPECT_EQ(ParseObject(json).value(QStringLiteral("buildCommit")).toString(), QStringLiteral("unknown"));
    EXPECT_FALSE(json.contains(QStringLiteral("gitRoot")));
    EXPECT_FALSE(json.contains(QStringLiteral("dirtySummary")));
}

TEST(GitQuery, AHangingGitIsEndedAtTheTimeout)
{
    FakeGit fake(/*hang=*/true);
    QTemporaryDir dir;
    EXPECT_EQ(RunGitCapture(dir.path(), {QStringLiteral("status")}, 300), QString());
    const pid_t pid = Text(fake.pidFile).trimmed().toInt();
    // A missing or unreadable pid gives 0, and kill(0, 0) would address the test's own process
    // group and succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. An ended child that was not yet waited for
    // still exists, so it has to be reaped as well.
    EXPECT_NE(::kill(pid, 0), 0) << "the hanging git still runs";

    BuildInfoInputs inputs;
    QDir().mkpath(dir.filePath(QStringLiteral(".git")));
    inputs.exePath = dir.filePath(QStringLiteral("halvorsett"));
    inputs.gitTimeoutMs = 300;
    const QJsonObject info = ParseObject(BuildBuildInfoJson(inputs));
    EXPECT_EQ(info.value(QStringLiteral("buildCommit")).toString(), QStringLiteral("unknown"));
    EXPECT_FALSE(info.contains(QStringLiteral("dirtySummary")));
}

TEST(GitQuery, MissingGitGivesEmptyAnswers)
{
    QTemporaryDir empty;
    // PATH holds nothing but an empty folder, so git cannot be started at all.
    ScopedEnv path("PATH", empty.path().toStdString());
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral(".git")));
    EXPECT_EQ(GitShortCommit(dir.path()), QString());
    EXPECT_EQ(GitDirtySummary(dir.path()), QString());
}

// The real git on a real work tree whose name a shell would run: the changes of the project's
// source folders are listed, those elsewhere are not.
TEST(GitQuery, RealGitListsChangesOfTheSourceFolders)
{
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        GTEST_SKIP() << "git is not installed";
    QTemporaryDir dir;
    ScopedCwd cwd(std::filesystem::path(dir.path().toStdString()));
    const QString tree = dir.filePath(QStringLiteral("w $(touch pwned) \"q\""));
    QDir().mkpath(tree + QStringLiteral("/app"));
    QDir().mkpath(tree + QStringLiteral("/notes"));
    WriteText(tree + QStringLiteral("/app/a.cpp"), "1\n");
    WriteText(tree + QStringLiteral("/notes/n.txt"), "1\n");
    ASSERT_TRUE(CommitAll(tree));
    EXPECT_EQ(GitDirtySummary(tree), QString());
    WriteText(tree + QStringLiteral("/app/a.cpp"), "2\n");
    WriteText(tree + QStringLiteral("/notes/n.txt"), "2\n");
    EXPECT_EQ(GitDirtySummary(tree), QStringLiteral("M app/a.cpp"));
    // --short=12 sets a minimum; git prints more digits only when 12 are ambiguous, which a
    // repository with one commit does not reach.
    EXPECT_EQ(GitShortCommit(tree).size(), 12);
    EXPECT_EQ(FilesNamed(dir.path(), {QStringLiteral("pwned"), QStringLiteral("NUL")}), QStringList());
}

// A status hashes a file whose time stamp changed, through the clean filter or the filter process
// that the tree's attributes pick: with the build information's query neither runs, and the change
// is still listed.
TEST(GitQuery, TheTreesFiltersRunNoProgram)
{
    if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        GTEST_SKIP() << "git is not installed";
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("w"));
    const QString ran = dir.filePath(QStringLiteral("ran"));
    WriteText(tree + QStringLiteral("/app/a.cpp"), "1\n");
    WriteText(tree + QStringLiteral("/app/b.cpp"), "1\n");
    // One driver has a clean command, the other a process command. The second name has a dot and
    // capitals, so filter.Odd.Name.process must be split at its last dot and keep its case.
    WriteText(tree + QStringLiteral("/.gitattributes"), "a.cpp filter=evil\nb.cpp filter=Odd.Name\n");
    const auto git = [&tree](const QStringList& args) { return RunRealGit(tree, args); };
    // Committed before the filters are configured, so that adding the files does not run them.
    ASSERT_TRUE(CommitAll(tree));
    const QString touch = QStringLiteral("touch '%1'; cat").arg(ran);
    ASSERT_TRUE(git({"config", "filter.evil.clean", touch}));
    // With required set, git fails when the clean filter gives no result, so switching off the
    // command alone would not do.
    ASSERT_TRUE(git({"config", "filter.evil.required", "true"}));
    ASSERT_TRUE(git({"config", "filter.Odd.Name.process", QStringLiteral("touch '%1'").arg(ran)}));
    const auto restamp = [&tree](std::int64_t secondsAgo) {
        for (const char* name : {"/app/a.cpp", "/app/b.cpp"}) {
            QFile file(tree + QLatin1String(name));
            // ReadWrite does not truncate: the content stays as committed and only the time stamp
            // differs from the index, which makes git hash the file.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                             QFileDevice::FileModificationTime);
        }
    };
    // The fixture is sound: a plain status does run the tree's program.
    restamp(100);
    git({"status", "--short"});
    ASSERT_TRUE(QFileInfo::exists(ran));
    QFile::remove(ran);

    // The plain status may have stored the first stamps in the index. Another stamp forces a new
    // hash; without it the filters would not be reached and the last check would prove nothing.
    restamp(200);
    WriteText(tree + QStringLiteral("/app/c.cpp"), "new\n");
    // a.cpp and b.cpp are hashed again but hold their committed content, so only the new file is
    // listed.
    EXPECT_EQ(GitDirtySummary(tree), QStringLiteral("?? app/c.cpp"));
    EXPECT_FALSE(QFileInfo::exists(ran));
}
