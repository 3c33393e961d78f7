/*
 * Checks that only regular files are opened and read, with a limit on the file and, for
 * RegularFileLines, on each line as well. The tests build real files, folders, links and FIFOs in
 * a temporary folder and compare the result of each call with its reported failure and with what
 * it left in the output string. Whole reads either fill the output or leave it untouched, while
 * line reads hand out the good lines before they stop. A watchdog is set up around the calls that
 * meet a FIFO or a device, since a mistake there could wait for ever.
 */
#include "platform/RegularFile.h"

#include "../common/Watchdog.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using platform::CheckRegularFile;
using platform::FileKind;
using platform::FileReadFailure;
using platform::ReadRegularFile;
using platform::StatFileKind;

namespace {

void Spit(const fs::path& p, const std::string& s)
{
    // The stream is a temporary and closes at the end of the statement, so the bytes are written
    // out before the caller reads the file.
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace

// Nothing here may block: a FIFO without a writer and /dev/zero are refused before any read.
TEST(RegularFile, OnlyARegularFileIsReadAndNothingBlocks)
{
    QTemporaryDir dir;
    const fs::path base(dir.path().toStdString());
    Spit(base / "plain", "abc");
    // No process opens the other end, so a plain open for reading would hang here.
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    fs::create_directory(base / "folder");
    fs::create_symlink(base / "fifo", base / "link_to_fifo");
    fs::create_symlink(base / "plain", base / "link_to_plain");

    // Links count as what they point to. A path below a plain file is Missing just like an absent
    // name, and both report NotRegular as their failure, so the failure alone does not tell an
    // absent file from a special one.
    const struct {
        std::string path;
        FileKind kind;
        FileReadFailure failure;
    } cases[] = {
        {(base / "plain").string(), FileKind::Regular, FileReadFailure::None},
        {(base / "link_to_plain").string(), FileKind::Regular, FileReadFailure::None},
        {(base / "missing").string(), FileKind::Missing, FileReadFailure::NotRegular},
        {(base / "plain/below").string(), FileKind::Missing, FileReadFailure::NotRegular},
        {(base / "folder").string(), FileKind::Folder, FileReadFailure::NotRegular},
        {(base / "fifo").string(), FileKind::Special, FileReadFailure::NotRegular},
        {(base / "link_to_fifo").string(), FileKind::Special, FileReadFailure::NotRegular},
        {"/dev/zero", FileKind::Special, FileReadFailure::NotRegular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        hvtest::Watchdog watchdog(c.path);
        EXPECT_EQ(StatFileKind(c.path), c.kind);
        std::string reason;
        EXPECT_EQ(CheckRegularFile(c.path, &reason), c.kind == FileKind::Regular);
        EXPECT_EQ(reason.empty(), c.kind == FileKind::Regular) << reason;
        // Both start with values that the call must not leave by accident: the failure has to be
        // reset to None on success, and the text has to survive a refusal.
        std::string out = "untouched";
        FileReadFailure failure = FileReadFailure::Read;
        EXPECT_EQ(ReadRegularFile(c.path, out, 1024, nullptr, &failure), c.kind == FileKind::Regular);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(out, c.kind == FileKind::Regular ? "abc" : "untouched");
    }
    QString reason;
    // The QString overload gives a reason worded for the user, which is compared in full here.
    EXPECT_FALSE(CheckRegularFile(QString::fromStdString((base / "fifo").string()), &reason));
    EXPECT_EQ(reason, QStringLiteral("is not a regular file (a FIFO, a device or a socket)"));
}

TEST(RegularFile, AFileOverTheLimitIsRefusedWhole)
{
    QTemporaryDir dir;
    const fs::path big = fs::path(dir.path().toStdString()) / "big";
    Spit(big, std::string(2048, 'a'));
    std::string out = "untouched", error;
    FileReadFailure failure = FileReadFailure::None;
    // 2048 bytes against a limit of 1024: the first 1024 are not handed out as a partial result.
    EXPECT_FALSE(ReadRegularFile(big.string(), out, 1024, &error, &failure));
    EXPECT_EQ(failure, FileReadFailure::TooLarge);
    EXPECT_EQ(out, "untouched");
    ASSERT_TRUE(ReadRegularFile(big.string(), out, 4096, &error));
    EXPECT_EQ(out.size(), 2048u);
}

// Lines come one at a time whatever their length against the read blocks (64 KiB); a line past
// the limit stops the reading without holding more than the limit and a block.
TEST(RegularFile, LinesComeOneAtATimeWithALimitPerLine)
{
    using platform::RegularFileLines;
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "lines";
    const std::string longLine(200000, 'x');  // spans four blocks
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::vector<std::string> lines;
        RegularFileLines::Next last;
    } cases[] = {
        {"empty", "", 10, {}, RegularFileLines::Next::End},
        {"no final LF", "a\nbc", 10, {"a", "bc"}, RegularFileLines::Next::End},
        {"final LF and blanks", "a\n\n\r\n", 10, {"a", "", "\r"}, RegularFileLines::Next::End},
        {"a line at the limit", "abc\nd", 3, {"abc", "d"}, RegularFileLines::Next::End},
        {"a line past the limit", "abc\nabcd\ne\n", 3, {"abc"}, RegularFileLines::Next::TooLong},
        {"a last line past the limit", "abc\nabcd", 3, {"abc"}, RegularFileLines::Next::TooLong},
        {"long lines across blocks",
         longLine + "\n" + longLine,
         longLine.size(),
         {longLine, longLine},
         RegularFileLines::Next::End},
        {"a long line past the limit",
         "a\n" + longLine,
         longLine.size() - 1,
         {"a"},
         RegularFileLines::Next::TooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(file, c.text);
        RegularFileLines reader;
        // The limit on the file is 1 MiB, well above the largest text here (two long lines and an
        // LF, 400001 bytes), so just the limit per line is at work.
        ASSERT_TRUE(reader.Open(file.string(), 1 << 20));
        std::vector<std::string> lines;
        std::string line;
        RegularFileLines::Next next;
        // End and TooLong both leave the loop, so the last result has to be checked as well to
        // tell a complete file from one cut short.
        while ((next = reader.ReadLine(line, c.limit)) == RegularFileLines::Next::Line)
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(next, c.last);
    }

    // A file over its limit is refused before any line; a FIFO is never opened.
    Spit(file, "abc\n");
    RegularFileLines reader;
    FileReadFailure failure = FileReadFailure::None;
    // "abc\n" is 4 bytes, one over the limit: the LF counts for the file, though not for a line.
    EXPECT_FALSE(reader.Open(file.string(), 3, nullptr, &failure));
    EXPECT_EQ(failure, FileReadFailure::TooLarge);
    const fs::path fifo = fs::path(dir.path().toStdString()) / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    hvtest::Watchdog watchdog("fifo");
    // The same reader is used again after a failed Open, and the failure must change from TooLarge
    // to NotRegular.
    EXPECT_FALSE(reader.Open(fifo.string(), 1 << 20, nullptr, &failure));
    EXPECT_EQ(failure, FileReadFailure::NotRegular);
}
