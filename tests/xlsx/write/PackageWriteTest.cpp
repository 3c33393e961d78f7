// Writing packages from nothing and from a source, and replacing the target atomically.

#include "WriteTestSupport.h"

#include "xlsx/XlsxPackage.h"
#include "platform/AtomicFile.h"
#include "xlsx/XlsxPackageWrite.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

using namespace wt;

namespace {

// Exercises the writing of packages and the file replacement beneath it on real files in temporary
// folders. WriteXlsxPackage is checked for order, fixed time stamps and name clashes,
// WriteFileAtomically for failures, links, killed writers and competing programs, and
// RewriteXlsxPackage for carrying a source's parts over with replacements. Tests that need a dying
// or competing writer fork children and judge them by their wait status. The script here checks
// every entry's checksum and prints name, compression method, date and unpacked length, one line
// per entry.
const char* kZipInfoScript = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    print(i.filename, i.compress_type, i.date_time[:3], len(z.read(i)), sep='|')
)";

}  // namespace

TEST(WriteXlsxPackage, WritesPartsInNameOrderAsDeflatedEntriesThatZipfileReads)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.xlsx"));
    // The names are given out of order. One has a letter outside ASCII, whose first UTF-8 byte,
    // C3, sorts after every ASCII letter, so that part must come last.
    XlsxPartTextMap parts{{"xl/b.xml", "<b/>"},
                          {"[Content_Types].xml", "<Types/>"},
                          {"xl/\xC3\xA4.xml", std::string(5000, 'x')},
                          {"xl/empty.xml", ""}};
    QString error;
    ASSERT_TRUE(WriteXlsxPackage(target, parts, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(EntryNames(target), (std::vector<std::string>{"[Content_Types].xml", "xl/b.xml", "xl/empty.xml",
                                                            "xl/\xC3\xA4.xml"}));
    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    // Method 8 is deflate, expected even for the empty part, and 1980 is the first year a zip time
    // stamp can hold. The last field is the unpacked length, for example 4 for "<b/>".
    EXPECT_EQ(RunPython(kZipInfoScript, {target}),
              "[Content_Types].xml|8|(1980, 1, 1)|8\n"
              "xl/b.xml|8|(1980, 1, 1)|4\n"
              "xl/empty.xml|8|(1980, 1, 1)|0\n"
              "xl/\xC3\xA4.xml|8|(1980, 1, 1)|5000\n");
    // Fixed time stamps: the same parts give the same bytes.
    const std::string first = ReadFile(target);
    // The second write goes over the file made by the first, so it also covers an existing target.
    ASSERT_TRUE(WriteXlsxPackage(target, parts, error));
    EXPECT_EQ(ReadFile(target), first);
}

TEST(WriteXlsxPackage, RefusesNamesEqualIgnoringCaseAndLeavesTargetAlone)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(WriteFile(target, "old"));
    QString error;
    // The two names are different keys in the map and clash only once case is ignored. The message
    // quotes the second of them as spelled.
    EXPECT_FALSE(WriteXlsxPackage(target, {{"XL/A.xml", "1"}, {"xl/a.xml", "2"}}, error));
    EXPECT_EQ(error.toStdString(), "duplicate xlsx part name ignoring case: xl/a.xml");
    EXPECT_EQ(ReadFile(target), "old");
}

TEST(WriteXlsxPackage, ArchiveWithoutEntriesIsAValidEmptyZip)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("empty.zip"));
    QString error;
    ASSERT_TRUE(WriteXlsxPackage(target, {}, error)) << error.toStdString();
    // A zip without entries is just its end-of-directory record, which takes 22 bytes when it has
    // no comment.
    EXPECT_EQ(ReadFile(target).size(), 22u);
    auto reader = NewXlsxZipReader();
    EXPECT_TRUE(OpenXlsxZipReader(*reader, target, error)) << error.toStdString();
    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    // With no entries the script's loop prints nothing, and testzip finds no bad entry.
    EXPECT_EQ(RunPython(kZipInfoScript, {target}), "");
}

TEST(WriteFileAtomically, FailuresLeaveTargetAndNoTemporary)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.xlsx"));
    const QString temp = target + QStringLiteral(".tmp");
    QString error;

    // A file at the old shared temporary name may be another program's write under way: it is
    // left alone, and the new content arrives through a temporary of this write's own.
    ASSERT_TRUE(WriteFile(target, "old"));
    ASSERT_TRUE(WriteFile(temp, "another program's"));
    ASSERT_TRUE(WriteFileAtomically(target, "new", error)) << error.toStdString();
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ReadFile(temp), "another program's");
    // Must go before the cases below: they list "*.tmp*" in this same folder and would take it for
    // a temporary left behind.
    ASSERT_TRUE(QFile::remove(temp));

    // The old file's permission bits are kept.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(target, "newer", error));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // One way for the replacement to fail: a label for the trace, the path to write and the exact
    // message expected.
    struct Case {
        const char* what;
        QString target;
        QString message;
    };
    const QString folder = dir.filePath(QStringLiteral("folder.xlsx"));
    // Creates folder.xlsx with a folder inside it; a rename cannot put a file in the place of a
    // folder.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/book.xlsx"));
    const QString locked = dir.filePath(QStringLiteral("locked.xlsx"));
    ASSERT_TRUE(WriteFile(locked, "locked old"));
    // LibreOffice keeps a lock file of this name beside a document it has open. The writer must
    // respect it and leave locked.xlsx as it was.
    ASSERT_TRUE(WriteFile(dir.filePath(QStringLiteral(".~lock.locked.xlsx#")), "lock"));
    const std::vector<Case> cases = {
        {"non-empty folder", folder, QStringLiteral("failed to replace file: ") + folder},
        {"missing folder", missing, QStringLiteral("cannot write file: ") + missing},
        {"open in a spreadsheet program", locked, QStringLiteral("failed to replace file: ") + locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read only for a regular file; the folder and the missing path have no contents to
        // compare.
        const std::string before = QFileInfo(c.target).isFile() ? ReadFile(c.target) : std::string();
        QString err;
        EXPECT_FALSE(WriteFileAtomically(c.target, "payload", err));
        EXPECT_EQ(err, c.message);
        // Hidden and system entries are listed as well, so a dot file could not escape notice. The
        // lock file made above ends in "#" and so does not match "*.lock". For the missing folder
        // the list is simply empty.
        EXPECT_EQ(QDir(QFileInfo(c.target).path())
                      .entryList({QStringLiteral("*.tmp*"), QStringLiteral("*.lock")},
                                 QDir::AllEntries | QDir::Hidden | QDir::System),
                  QStringList());
        if (QFileInfo(c.target).isFile()) {
            EXPECT_EQ(ReadFile(c.target), before);
        }
    }
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

// A target that is a symbolic link stays one: the file it names gets the new contents, through
// any chain of links, absolute or relative; the temporary file lies beside that file.
TEST(WriteFileAtomically, LinksAreWrittenThroughAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("links"))));
    const QString real = dir.filePath(QStringLiteral("real/book.xlsx"));
    ASSERT_TRUE(WriteFile(real, "old"));
    // Stores the link text exactly as given, so a relative one is resolved from the folder the
    // link lies in, not from the current folder.
    auto link = [&dir](const char* name, const char* to) {
        const QString at = dir.filePath(QString::fromUtf8(name));
        EXPECT_EQ(::symlink(to, QFile::encodeName(at).constData()), 0) << name;
        return at;
    };
    const QString absolute = link("links/absolute.xlsx", QFile::encodeName(real).constData());
    const QString relative = link("links/relative.xlsx", "../real/book.xlsx");
    // Two steps: chained.xlsx leads to links/relative.xlsx, whose own text "../real/book.xlsx"
    // must then be resolved from links, not from the folder of chained.xlsx.
    const QString chained = link("chained.xlsx", "links/relative.xlsx");
    // The file it names does not exist yet; its folder does.
    const QString dangling = link("links/dangling.xlsx", "../real/later.xlsx");
    // Names itself, so following it never reaches a file.
    const QString loop = link("links/loop.xlsx", "loop.xlsx");

    QString error;
    int round = 0;
    for (const QString& through : {absolute, relative, chained}) {
        // A different text each round, so what the previous round left in the file cannot pass for
        // this one's write.
        const std::string payload = "round " + std::to_string(++round);
        ASSERT_TRUE(WriteFileAtomically(through, payload, error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(through).isSymLink()) << through.toStdString();
        EXPECT_EQ(ReadFile(real), payload);
    }
    // Writing through the link creates the file it names, and the link stays.
    ASSERT_TRUE(WriteFileAtomically(dangling, "created", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("real/later.xlsx"))), "created");

    EXPECT_FALSE(WriteFileAtomically(loop, "never", error));
    // The message names the link that was passed in, since there is no final file to name.
    EXPECT_EQ(error, QStringLiteral("cannot write file: ") + loop);
    EXPECT_TRUE(QFileInfo(loop).isSymLink());

    // No temporary file is left in either folder.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("book.xlsx"), QStringLiteral("later.xlsx")}));
    // Four links were made here: absolute, relative, dangling and loop; chained lies one folder
    // up. QDir::System is needed because Qt counts broken links as system entries.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("links"))).entryList(QDir::Files | QDir::System).size(), 4);
}

// A writer killed mid-save leaves the old file and its temporary; the next save, holding the writer
// lock (so no other save is under way), removes the temporary of the ended process.
TEST(WriteFileAtomically, WriterKilledBeforeTheMoveLeavesTheOldFileAndTheNextSaveItsTemporary)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.xlsx"));
    const std::string old(4096, 'o');
    ASSERT_TRUE(WriteFile(target, old));
    // 8 MiB, well past the 1 MiB limit set in the child, so the write is cut off before all of it
    // is on disk.
    const std::string big(8 << 20, 'n');

    // The limit and the signal setting are made in a child process, so the test program itself
    // keeps running without them.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit kills the writer with SIGXFSZ in the middle of writing.
        struct rlimit lim {
            1 << 20, 1 << 20
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::signal(SIGXFSZ, SIG_DFL);
        QString error;
        WriteFileAtomically(target, big, error);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got as far as _exit(0) would count as exited, not signaled; that would mean the
    // limit never struck.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was expected to be killed";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadFile(target), old);
    // The name carries the writer's process id, so the child's pid picks out its file. The last
    // field is left open, as the test does not depend on its number.
    const QStringList left =
        QDir(dir.path())
            .entryList({QStringLiteral("book.xlsx.tmp.") + QString::number(child) + QStringLiteral(".*")},
                       QDir::Files);
    ASSERT_EQ(left.size(), 1);  // what the crash left
    const QString leftover = dir.filePath(left[0]);

    QString error;
    // waitpid has already collected the child, so its pid no longer stands for a process and the
    // leftover counts as that of an ended one.
    const bool saved = WriteFileAtomically(target, "after", error);
    ASSERT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(ReadFile(target), "after");
    EXPECT_FALSE(QFileInfo::exists(leftover));
    // Hidden files are listed too, so nothing else the save may have used can remain beside the
    // workbook.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("book.xlsx")});
}

// Only a regular file at exactly `<target>.tmp.<pid>.<n>` of an ended process is a crashed save's:
// a live process's (this one's, a child's) may still be written, and other names, other targets'
// files, links (and what they point to) and folders are someone else's.
TEST(WriteFileAtomically, OnlyTheTemporariesOfEndedProcessesAreRemoved)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(WriteFile(target, "old"));
    // A child that exits at once and is waited for gives a pid that was real but belongs to no
    // running process.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // Keeps the second child alive for as long as needed: it blocks in read until the last write
    // end of the pipe is closed. The child closes its own copy of that end first, or it would
    // never see the end of the pipe.
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        ::close(hold[1]);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(hold[0], &byte, 1);  // until the parent lets go
        ::_exit(0);
    }
    ::close(hold[0]);

    const QString dead = QString::number(ended);
    // Both have the dead pid and a number, one with a single digit and one with two.
    const QStringList removed = {QStringLiteral("book.xlsx.tmp.%1.3").arg(dead),
                                 QStringLiteral("book.xlsx.tmp.%1.12").arg(dead)};
    // Each of these misses in some way: the process is alive, the name belongs to another target,
    // or a field is missing, malformed or followed by more text. "xbook.xlsx" shows that the
    // target's name must match from the start. victim.txt is what the link made below points to,
    // so its contents would show a write through that link.
    const QStringList kept = {
        QStringLiteral("book.xlsx.tmp.%1.7").arg(::getpid()),  // this program's own
        QStringLiteral("book.xlsx.tmp.%1.0").arg(live),  // a running child's
        QStringLiteral("other.xlsx.tmp.%1.0").arg(dead),  // another workbook's
        QStringLiteral("xbook.xlsx.tmp.%1.0").arg(dead),
        QStringLiteral("book.xlsx.tmp.%1").arg(dead),  // not the pattern
        QStringLiteral("book.xlsx.tmp.%1.0.bak").arg(dead),
        QStringLiteral("book.xlsx.tmp.%1.x").arg(dead),
        QStringLiteral("book.xlsx.tmp.-%1.0").arg(dead),
        QStringLiteral("book.xlsx.tmp..0"),
        QStringLiteral("book.xlsx.tmp"),
        QStringLiteral("victim.txt"),
    };
    for (const QString& name : removed + kept)
        ASSERT_TRUE(WriteFile(dir.filePath(name), "left")) << name.toStdString();
    // Link and folder have names that fit the pattern and the dead pid; only their file type keeps
    // them from being removed.
    const QString link = QStringLiteral("book.xlsx.tmp.%1.5").arg(dead);
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("victim.txt")), dir.filePath(link)));
    const QString folder = QStringLiteral("book.xlsx.tmp.%1.6").arg(dead);
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));

    QString error;
    // Runs while the second child is still blocked, so its pid is live. The result is stored and
    // checked only after the child is let go and waited for, since a failing ASSERT would leave
    // the test before that.
    const bool saved = WriteFileAtomically(target, "new", error);
    ::close(hold[1]);
    ASSERT_EQ(::waitpid(live, nullptr, 0), live);
    ASSERT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(ReadFile(target), "new");
    for (const QString& name : removed)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(ReadFile(dir.filePath(name)), "left") << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(link)).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(folder)).isDir());
}

// Two programs replacing one file at once, many times: each write goes through a temporary of its
// own under the file's writer lock, so none fails for the other's sake or removes the other's
// temporary, and a program that holds the lock around its save (as a handoff does) finds its own
// bytes in the file when the save reports success.
TEST(WriteFileAtomically, TwoProgramsSavingOneFileNeverTakeTheOthersBytes)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.xlsx"));
    constexpr int kSaves = 50;
    // Runs all saves of one program and returns how many went wrong. Every byte of a payload is
    // the program's mark, so a file shows whose save it came from.
    const auto save = [&target](char mark) {
        const std::string payload(16 * 1024, mark);
        int faults = 0;
        for (int i = 0; i < kSaves; ++i) {
            QString error;
            platform::FileWriteLock hold;
            // Even rounds take the lock themselves, odd ones leave locking to the save. In an even
            // round the save must also succeed while its own process already holds the lock.
            const bool held = i % 2 == 0;
            if (held
                && hold.Acquire(QFile::encodeName(target).toStdString(), 5000)
                       != platform::FileWriteLock::Result::Held) {
                ++faults;
                continue;
            }
            // The file is read back only when the lock is held. Without it the other program may
            // have replaced the file right after this save, which is no fault.
            if (!WriteFileAtomically(target, payload, error) || (held && ReadFile(target) != payload))
                ++faults;
        }
        return faults;
    };
    pid_t children[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
        // Both children are started before either is waited for, so that their saves overlap.
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        // An exit status keeps only 8 bits, so 256 faults would come back as 0. The cap prevents
        // that should kSaves be raised.
        if (children[k] == 0)
            ::_exit(std::min(save(k == 0 ? 'a' : 'b'), 100));
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that failed or found the other's bytes";
    }
    // Which program saves last is open, but the file must be entirely one payload; a mixture of
    // both marks matches neither string.
    const std::string last = ReadFile(target);
    EXPECT_TRUE(last == std::string(16 * 1024, 'a') || last == std::string(16 * 1024, 'b'));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("book.xlsx")});
}

TEST(WriteFileAtomically, AShortWriteIsReportedAndCleanedUp)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(WriteFile(target, "old"));
    // 4 MiB against the child's limit of 1 MiB. The signal is ignored this time, so the writer
    // lives on to handle the error itself.
    const std::string big(4 << 20, 'n');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Past the file size limit a write fails with EFBIG, like a full disk.
        struct rlimit lim {
            1 << 20, 1 << 20
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::signal(SIGXFSZ, SIG_IGN);
        QString error;
        // Failed checks inside the child would not reach the parent's test result, so they are
        // sent back as bits of the exit status. A wrong message together with a changed target
        // gives 2 + 8 = 10.
        int code = 0;
        if (WriteFileAtomically(target, big, error))
            code |= 1;
        if (error != QStringLiteral("failed to write file: ") + target)
            code |= 2;
        if (QFileInfo::exists(target + QStringLiteral(".tmp")))
            code |= 4;
        if (ReadFile(target) != "old")
            code |= 8;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 succeeded, 2 wrong message, 4 temporary left, 8 target changed";
}

namespace {

// A source package made by Python, with folder entries and a capitalised part name.
QString MakeSource(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("source.xlsx"));
    // The order of the entries matters, since the rewrite is expected to keep it. The long app.xml
    // is the part that no override touches.
    RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<Types/>')
    z.writestr(zipfile.ZipInfo('xl/'), '')
    z.writestr('xl/Workbook.xml', '<workbook>old</workbook>')
    z.writestr(zipfile.ZipInfo('xl/media/'), '')
    z.writestr('xl/media/image1.png', b'\x89PNG old bytes')
    z.writestr('docProps/app.xml', '<Properties>kept</Properties>' * 50)
    z.writestr('xl/calcChain.xml', '<calcChain/>')
)",
              {path});
    return path;
}

}  // namespace

TEST(RewriteXlsxPackage, ReplacesByFoldedNameKeepsOrderAndAppendsNewParts)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    auto reader = NewXlsxZipReader();
    QString error;
    ASSERT_TRUE(OpenXlsxZipReader(*reader, source, error)) << error.toStdString();

    const QString target = dir.filePath(QStringLiteral("out.xlsx"));
    // The first name differs from the source's "xl/Workbook.xml" only in case, so it replaces that
    // part and the source's spelling is kept. The second matches nothing and is added.
    XlsxPartTextMap texts{{"xl/workbook.xml", "<workbook>new</workbook>"},
                          {"xl/worksheets/sheet9.xml", "<worksheet/>"}};
    // Empty bytes replace the image with a part of length 0; they do not remove it.
    XlsxPartBytesMap bins{{"XL/MEDIA/IMAGE1.PNG", {}}, {"xl/media/image2.emf", {1, 2, 3}}};
    // The list after the byte parts names what to leave out, again ignoring case:
    // "XL/calcchain.xml" drops "xl/calcChain.xml".
    ASSERT_TRUE(RewriteXlsxPackage(*reader, target, texts, bins, {"XL/calcchain.xml"}, error))
        << error.toStdString();
    // The source's order without its two folder entries and the dropped calcChain, then the new
    // text part, then the new byte part.
    EXPECT_EQ(
        EntryNames(target),
        (std::vector<std::string>{"[Content_Types].xml", "xl/Workbook.xml", "xl/media/image1.png",
                                  "docProps/app.xml", "xl/worksheets/sheet9.xml", "xl/media/image2.emf"}));
    EXPECT_EQ(PartText(target, "xl/Workbook.xml"), "<workbook>new</workbook>");
    EXPECT_EQ(PartText(target, "xl/media/image1.png"), "");
    EXPECT_EQ(PartText(target, "xl/media/image2.emf"), std::string("\x01\x02\x03"));
    // Compares the unpacked contents of the part carried over from the source.
    EXPECT_EQ(PartText(target, "docProps/app.xml"), PartText(source, "docProps/app.xml"));

    // The reader stays usable: saving over the source itself works.
    ASSERT_TRUE(RewriteXlsxPackage(*reader, source, texts, error)) << error.toStdString();
    // Only texts were passed this time, and the result is read back from the path the reader was
    // opened on.
    EXPECT_EQ(PartText(source, "xl/Workbook.xml"), "<workbook>new</workbook>");
    EXPECT_FALSE(QFileInfo::exists(source + QStringLiteral(".tmp")));
}

TEST(RewriteXlsxPackage, DuplicateOverridesFailBeforeWriting)
{
    if (!PythonAvailable())
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const QString source = MakeSource(dir);
    auto reader = NewXlsxZipReader();
    QString error;
    ASSERT_TRUE(OpenXlsxZipReader(*reader, source, error));
    const QString target = dir.filePath(QStringLiteral("out.xlsx"));

    // The source has no styles part, so the clash lies between the overrides alone: first two
    // texts, then a text and a byte part. The messages differ, "text override" for the first and
    // "override" for the second.
    EXPECT_FALSE(
        RewriteXlsxPackage(*reader, target, {{"XL/STYLES.XML", "a"}, {"xl/styles.xml", "b"}}, error));
    EXPECT_EQ(error.toStdString(), "duplicate xlsx text override ignoring case: xl/styles.xml");
    EXPECT_FALSE(
        RewriteXlsxPackage(*reader, target, {{"XL/STYLES.XML", "a"}}, {{"xl/styles.xml", {1}}}, error));
    EXPECT_EQ(error.toStdString(), "duplicate xlsx override ignoring case: xl/styles.xml");
    // Neither refused call may have created the target.
    EXPECT_FALSE(QFileInfo::exists(target));
}
