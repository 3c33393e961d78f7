#include "platform/AtomicFile.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::HasOfficeLockFile;
using platform::WriteFileAtomically;

namespace {

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Spit(const fs::path& p, const std::string& s)
{
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace

TEST(AtomicFile, ReplacesTargetKeepsModeAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const fs::path target = fs::path(dir.path().toStdString()) / "book.xlsx";
    Spit(target, "old");
    ::chmod(target.c_str(), 0600);

    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, std::string(), "new data", &error)) << error;
    EXPECT_EQ(Slurp(target), "new data");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file at a named temporary may be another program's write under way: it is never removed, and
// the write fails instead. Without a name the write takes one of its own, passing over any taken.
TEST(AtomicFile, ATakenTemporaryIsLeftToItsWriter)
{
    QTemporaryDir dir;
    const fs::path target = fs::path(dir.path().toStdString()) / "book.xlsx";
    Spit(target, "old");
    Spit(target.string() + ".tmp", "another program's");
    Spit(target.string() + ".tmp." + std::to_string(::getpid()) + ".0", "a crashed run's");
    std::string error;
    platform::AtomicWriteFailure failure = platform::AtomicWriteFailure::None;
    EXPECT_FALSE(WriteFileAtomically(target, target.string() + ".tmp", "new", &error, &failure));
    EXPECT_EQ(failure, platform::AtomicWriteFailure::CreateTemporary);
    EXPECT_EQ(Slurp(target.string() + ".tmp"), "another program's");
    EXPECT_EQ(Slurp(target), "old");
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(WriteFileAtomically(target, std::string(), "new " + std::to_string(round), &error))
            << error;
    EXPECT_EQ(Slurp(target), "new 2");
    EXPECT_EQ(Slurp(target.string() + ".tmp"), "another program's");
    EXPECT_EQ(Slurp(target.string() + ".tmp." + std::to_string(::getpid()) + ".0"), "a crashed run's");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 3);
}

// The writer lock: another holder makes it busy for as long as it holds it; this process's own
// holds share it; the last hold to let go removes the lock file; a folder at its name fails it.
TEST(AtomicFile, TheWriterLockIsSharedWithinAProgramAndExclusiveBetweenPrograms)
{
    using Result = platform::FileWriteLock::Result;
    QTemporaryDir dir;
    const std::string target = (fs::path(dir.path().toStdString()) / "book.xlsx").string();
    {
        // Another program, started before any lock is taken (a fork shares a held lock).
        int held[2];
        int tried[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(tried), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Busy while the parent holds it, then held once it let go.
            char byte = 0;
            bool ok = ::read(held[0], &byte, 1) == 1;
            platform::FileWriteLock other;
            ok = ok && other.Acquire(target, 50) == Result::Busy;
            ok = ok && ::write(tried[1], &byte, 1) == 1;
            ok = ok && other.Acquire(target, 5000) == Result::Held;
            other.Release();
            ::_exit(ok ? 0 : 1);
        }
        platform::FileWriteLock first;
        platform::FileWriteLock second;
        ASSERT_EQ(first.Acquire(target, 0), Result::Held);
        EXPECT_EQ(second.Acquire(target, 0), Result::Held);
        second.Release();
        EXPECT_TRUE(fs::exists(target + ".lock"));
        char byte = 0;
        ASSERT_EQ(::write(held[1], &byte, 1), 1);
        ASSERT_EQ(::read(tried[0], &byte, 1), 1);
        ::usleep(100 * 1000);
        first.Release();
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const int fd : {held[0], held[1], tried[0], tried[1]})
            ::close(fd);
    }
    EXPECT_FALSE(fs::exists(target + ".lock"));
    fs::create_directory(target + ".lock");
    platform::FileWriteLock blocked;
    std::string error;
    EXPECT_EQ(blocked.Acquire(target, 0, &error), Result::Failed);
    EXPECT_FALSE(error.empty());
}

TEST(AtomicFile, FailureLeavesTargetUntouched)
{
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    // Parent of the target is a regular file: nothing can be created there.
    Spit(base / "file", "x");
    std::string error;
    platform::AtomicWriteFailure failure = platform::AtomicWriteFailure::None;
    EXPECT_FALSE(WriteFileAtomically((base / "file" / "t").string(), (base / "file" / "t.tmp").string(),
                                     "data", &error, &failure));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(failure, platform::AtomicWriteFailure::CreateTemporary);

    // Rename fails when the target is a non-empty directory; the temporary must go away.
    fs::create_directories(base / "dir" / "inner");
    EXPECT_FALSE(
        WriteFileAtomically((base / "dir").string(), (base / "dir.tmp").string(), "data", &error, &failure));
    EXPECT_EQ(failure, platform::AtomicWriteFailure::ReplaceTarget);
    EXPECT_TRUE(error.starts_with("cannot replace target")) << error;
    EXPECT_FALSE(WriteFileAtomically("same", "same", "data", &error, &failure));
    EXPECT_EQ(failure, platform::AtomicWriteFailure::InvalidPath);
    EXPECT_TRUE(fs::is_directory(base / "dir" / "inner"));
    EXPECT_FALSE(fs::exists(base / "dir.tmp"));
}

TEST(AtomicFile, ProducedDataIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const fs::path target = fs::path(dir.path().toStdString()) / "book.xlsx";
    const std::string temp = target.string() + ".tmp";
    Spit(target, "old");
    std::string error;
    platform::AtomicWriteFailure failure = platform::AtomicWriteFailure::None;
    // A producer that stops half-way, or throws, leaves the old file and no temporary.
    EXPECT_FALSE(WriteFileAtomically(
        target, temp, [](const auto& write) { return write("half of ") && false; }, &error, &failure));
    EXPECT_EQ(failure, platform::AtomicWriteFailure::ProduceData);
    EXPECT_THROW(WriteFileAtomically(target, temp,
                                     [](const auto& write) -> bool {
                                         write("half of ");
                                         throw std::bad_alloc();
                                     }),
                 std::bad_alloc);
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_FALSE(fs::exists(temp));

    ASSERT_TRUE(WriteFileAtomically(
        target, temp, [](const auto& write) { return write("new ") && write("") && write("data"); }, &error))
        << error;
    EXPECT_EQ(Slurp(target), "new data");
    EXPECT_FALSE(fs::exists(temp));
}

TEST(AtomicFile, TemporaryIsNeverFollowedThroughALink)
{
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    Spit(base / "victim", "keep");
    // A link at the temporary name is neither written through nor removed: the write fails.
    fs::create_symlink(base / "victim", base / "t.tmp");
    EXPECT_FALSE(WriteFileAtomically((base / "t").string(), (base / "t.tmp").string(), "data"));
    EXPECT_EQ(Slurp(base / "victim"), "keep");
    EXPECT_TRUE(fs::is_symlink(base / "t.tmp"));
    EXPECT_FALSE(fs::exists(base / "t"));
}

TEST(AtomicFile, OfficeLockFiles)
{
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    const fs::path book = base / "masterdata.xlsx";
    Spit(book, "x");
    EXPECT_FALSE(HasOfficeLockFile(book));
    Spit(base / ".~lock.masterdata.xlsx#", "");
    EXPECT_TRUE(HasOfficeLockFile(book));
    fs::remove(base / ".~lock.masterdata.xlsx#");
    Spit(base / "~$masterdata.xlsx", "");
    EXPECT_TRUE(HasOfficeLockFile(book));
}
