#include "platform/AtomicFile.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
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
    Spit(target.string() + ".tmp", "stale");  // a crashed run's leftover

    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, target.string() + ".tmp", "new data", &error)) << error;
    EXPECT_EQ(Slurp(target), "new data");
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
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
    // A link at the temporary name is removed, not written through.
    fs::create_symlink(base / "victim", base / "t.tmp");
    ASSERT_TRUE(WriteFileAtomically((base / "t").string(), (base / "t.tmp").string(), "data"));
    EXPECT_EQ(Slurp(base / "victim"), "keep");
    EXPECT_EQ(Slurp(base / "t"), "data");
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
