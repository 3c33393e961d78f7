/*
 * Exercises the xlsx zip reader and writer with packages built in memory, files written by hand
 * and fixtures produced by a Python script. A reader is created, opened from bytes or a path, and
 * then asked for parts by name or entries by index; a writer is begun, given entries and finished
 * into a string, which is often reopened with the reader. Errors come back through a QString and
 * are compared word for word, so a changed message breaks these tests. Limits are fields set on
 * the reader, and memory and read volume are measured for the whole process.
 */
#include "ReadTestSupport.h"
#include "xlsx/XlsxCells.h"
#include "xlsx/XlsxWorkbook.h"
#include "xlsx/XlsxXml.h"
#include "xlsx/XlsxZip.h"
#include "tests/common/OutsidePrograms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include <QTemporaryDir>
#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace xread;

namespace {

// HV_SOURCE_DIR has to be a string literal macro from the build, since it is joined to the path at
// compile time.
const QString kScript = QStringLiteral(HV_SOURCE_DIR "/tests/xlsx/read/make_fixtures.py");

// Runs the script as a child process with the kind, the output path and then any extra arguments.
// The file is named after the kind, so asking for the same kind twice in one directory gives the
// same path. A failed run is recorded with the script's error output, but the path is still
// returned and the test goes on.
QString MakeFixture(const QTemporaryDir& dir, const QString& kind, const QStringList& extra = {})
{
    const QString out = dir.filePath(kind + QStringLiteral(".xlsx"));
    const ProcessResult r = Run(QStringLiteral("/usr/bin/python3"), QStringList{kScript, kind, out} + extra);
    EXPECT_TRUE(r.started && r.exitCode == 0) << r.err.toStdString();
    return out;
}

// The result of opening is dropped here, so a caller learns of failure from reader->open or from
// the error text. The reader is returned either way.
std::unique_ptr<XlsxZipReader> OpenBytes(const std::string& bytes, QString& error)
{
    auto reader = NewXlsxZipReader();
    OpenXlsxZipReaderFromBytes(*reader, bytes, QStringLiteral("mem.xlsx"), error);
    return reader;
}

// The text starts as a marker and the read's result is ignored. A caller that gets "untouched"
// back knows that the read failed and left its output alone, which an empty string could not show.
std::string PartText(XlsxZipReader& reader, const std::string& name, QString& error)
{
    std::string text = "untouched";
    ReadXlsxPartText(reader, name, text, error);
    return text;
}

// Bytes this process has read from files so far.
long long BytesReadSoFar()
{
    // Linux lists these counters as pairs of a name with a colon and a number. The rchar count
    // covers bytes returned by read calls even when they come from the page cache, so a warm cache
    // does not hide a read. If the counter can't be found the result is -1, which callers must
    // check before subtracting.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// Linux gives ru_maxrss in KiB. It is a high-water mark that does not fall when memory is freed,
// so a difference between two calls shows just the growth past the earlier peak.
long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// The two umlaut names are the UTF-8 forms of one letter in upper and lower case. If folding
// reached beyond ASCII they would collide as duplicates and the package would not open at all. A
// leading slash belongs to the name: the styles part is found with it and not without it.
TEST(ZipReader, PartNamesFoldOnlyAsciiLetters)
{
    QString error;
    auto reader = OpenBytes(BuildZip({{"XL/WORKBOOK.XML", "wb"},
                                      {"/xl/styles.xml", "st"},
                                      {"\xC3\x84.xml", "upper umlaut"},
                                      {"\xC3\xA4.xml", "lower umlaut"},
                                      {"xl/", ""}}),
                            error);
    ASSERT_TRUE(reader->open) << error.toStdString();
    EXPECT_EQ(PartText(*reader, "xl/workbook.xml", error), "wb");
    EXPECT_EQ(PartText(*reader, "Xl/Workbook.xml", error), "wb");
    EXPECT_EQ(PartText(*reader, "\xC3\x84.xml", error), "upper umlaut");
    EXPECT_EQ(PartText(*reader, "\xC3\xA4.xml", error), "lower umlaut");
    EXPECT_TRUE(HasXlsxPart(*reader, "/XL/STYLES.XML"));
    EXPECT_FALSE(HasXlsxPart(*reader, "xl/styles.xml"));
    EXPECT_FALSE(HasXlsxPart(*reader, "xl/"));  // folders are not parts

    // Cleared so that the message checked below must come from this read.
    error.clear();
    EXPECT_EQ(PartText(*reader, "/xl/workbook.xml", error), "untouched");
    EXPECT_EQ(error, QStringLiteral("missing xlsx part: /xl/workbook.xml"));

    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadXlsxPartBytes(*reader, "xl/workbook.xml", bytes, error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "wb");
}

// XL/A.xml folds to the same key as xl/a.xml, so neither could be looked up without ambiguity. In
// the package built in memory the message names the second entry, in its own spelling. The fixture
// shows the same refusal reaching the caller through XlsxWorkbook.
TEST(ZipReader, DuplicateNamesIgnoringCaseRefuseTheWholePackage)
{
    QString error;
    auto reader = OpenBytes(BuildZip({{"xl/a.xml", "1"}, {"XL/A.xml", "2"}}), error);
    EXPECT_FALSE(reader->open);
    EXPECT_EQ(error, QStringLiteral("duplicate xlsx part name ignoring case: XL/A.xml"));

    QTemporaryDir dir;
    XlsxWorkbook workbook;
    EXPECT_FALSE(workbook.Open(MakeFixture(dir, QStringLiteral("duplicate"))));
    EXPECT_STREQ(workbook.LastError(), "duplicate xlsx part name ignoring case: xl/a.xml");
}

TEST(ZipReader, FoldersByTrailingSlashOrAttributeAreNotIndexed)
{
    QTemporaryDir dir;
    auto reader = NewXlsxZipReader();
    QString error;
    ASSERT_TRUE(OpenXlsxZipReader(*reader, MakeFixture(dir, QStringLiteral("dirattr")), error));
    // Asked for without a trailing slash, so the name alone does not mark it as a folder.
    EXPECT_FALSE(HasXlsxPart(*reader, "xl/folder"));
    EXPECT_TRUE(HasXlsxPart(*reader, "xl/workbook.xml"));
}

TEST(ZipReader, FileErrorsNameThePath)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.xlsx"));
    const QString text = dir.filePath(QStringLiteral("notes.xlsx"));
    const QString ole = dir.filePath(QStringLiteral("encrypted.xlsx"));
    const QString missing = dir.filePath(QStringLiteral("missing.xlsx"));
    WriteBytes(empty, "");
    WriteBytes(text, "this is a plain text file\n");
    // An encrypted workbook is an OLE compound file, not a zip.
    std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Zero padding makes the file far longer than the smallest zip, so it is refused for its
    // content and not for being short.
    compound.resize(4096, '\0');
    WriteBytes(ole, compound);

    // Pairs a path with the message expected before it. A directory gives the same message as a
    // missing file, and an empty file has a message of its own instead of being called a bad zip.
    const std::vector<std::pair<QString, QString>> cases = {
        {empty, QStringLiteral("empty file: ")},
        {text, QStringLiteral("not a readable xlsx zip: ")},
        {ole, QStringLiteral("not a readable xlsx zip: ")},
        {missing, QStringLiteral("cannot open file: ")},
        {dir.path(), QStringLiteral("cannot open file: ")},
    };
    for (const auto& [path, message] : cases) {
        auto reader = NewXlsxZipReader();
        // Old text is put in first to show that a failure replaces the error instead of adding to
        // it.
        QString error = QStringLiteral("old");
        EXPECT_FALSE(OpenXlsxZipReader(*reader, path, error));
        EXPECT_EQ(error, message + path);
        XlsxWorkbook workbook;
        EXPECT_FALSE(workbook.Open(path));
        EXPECT_EQ(QString::fromUtf8(workbook.LastError()), message + path);
        EXPECT_EQ(workbook.SheetCount(), 0);
    }
}

TEST(ZipReader, FileOverTheSizeLimitSaysSoWithoutReadingIt)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.xlsx"));
    WriteBytes(huge, "PK");
    // Growing the file with truncate leaves a hole, so on file systems with sparse files it takes
    // almost no disk space. One byte over the limit is the smallest size that must be refused.
    ASSERT_EQ(truncate(huge.toLocal8Bit().constData(), static_cast<off_t>(kXlsxMaxFileBytes) + 1), 0);
    auto reader = NewXlsxZipReader();
    QString error;
    EXPECT_FALSE(OpenXlsxZipReader(*reader, huge, error));
    EXPECT_EQ(error, QStringLiteral("xlsx file is too large: ") + huge);
}

TEST(ZipReader, EmptyZipOpensAndEveryReadIsMissing)
{
    const std::string bytes = BuildZip({});
    // A zip without entries is just its end-of-directory record, which is 22 bytes long when it
    // has no comment.
    EXPECT_EQ(bytes.size(), 22u);
    QString error;
    auto reader = OpenBytes(bytes, error);
    ASSERT_TRUE(reader->open) << error.toStdString();
    EXPECT_TRUE(reader->partIndex.empty());
    pugi::xml_document doc;
    EXPECT_FALSE(ParseXlsxXmlPart(*reader, "xl/workbook.xml", doc, error));
    EXPECT_EQ(error, QStringLiteral("missing xlsx part: xl/workbook.xml"));
}

TEST(ZipReader, XmlPartsKeepBlankTextAndReportMalformedXml)
{
    QString error;
    auto reader = OpenBytes(BuildZip({{"a.xml", "<t> </t>"}, {"bad.xml", "<a><b></a>"}}), error);
    ASSERT_TRUE(reader->open);
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXlsxXmlPart(*reader, "a.xml", doc, error));
    // By default pugixml drops text made up of blanks alone. Then first_child() would be an empty
    // node whose value is "", so this comparison fails if the parse option that keeps such text is
    // lost.
    EXPECT_STREQ(doc.child("t").first_child().value(), " ");
    EXPECT_FALSE(ParseXlsxXmlPart(*reader, "bad.xml", doc, error));
    EXPECT_EQ(error, QStringLiteral("failed to parse xlsx XML part: bad.xml"));
}

// The explicit length of the UTF-16 text is 2 bytes of mark plus 8 characters of 2 bytes, 18 in
// all. Without it the string would end at its first zero byte.
TEST(ZipReader, XmlPartsInOtherEncodingsAndEmptyParts)
{
    // UTF-16LE with a byte-order mark, and Latin-1 by its declaration.
    const std::string utf16("\xFF\xFE<\0t\0>\0\xE4\0<\0/\0t\0>\0", 18);
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xE4</t>";
    QString error;
    auto reader = OpenBytes(BuildZip({{"u16.xml", utf16}, {"l1.xml", latin1}, {"empty.xml", ""}}), error);
    ASSERT_TRUE(reader->open);
    for (const char* part : {"u16.xml", "l1.xml"}) {
        pugi::xml_document doc;
        ASSERT_TRUE(ParseXlsxXmlPart(*reader, part, doc, error)) << part;
        // Both inputs hold the character E4, which becomes the two UTF-8 bytes C3 A4 once the
        // parser has converted it.
        EXPECT_STREQ(doc.child("t").text().get(), "\xC3\xA4") << part;
    }
    pugi::xml_document doc;
    EXPECT_FALSE(ParseXlsxXmlPart(*reader, "empty.xml", doc, error));
    EXPECT_EQ(error, QStringLiteral("failed to parse xlsx XML part: empty.xml"));
    // An empty part is a successful read but not valid XML. The text starts as "x" so that the
    // check below proves it was emptied, not just left alone.
    std::string text = "x";
    EXPECT_TRUE(ReadXlsxPartText(*reader, "empty.xml", text, error));
    EXPECT_TRUE(text.empty());
}

// The reader is reused without being closed in between, so the second opening has to replace the
// name index of the first.
TEST(ZipReader, OpeningAgainForgetsTheFirstPackage)
{
    QString error;
    auto reader = OpenBytes(BuildZip({{"first.xml", "1"}}), error);
    ASSERT_TRUE(
        OpenXlsxZipReaderFromBytes(*reader, BuildZip({{"second.xml", "2"}}), QStringLiteral("b"), error));
    EXPECT_FALSE(HasXlsxPart(*reader, "first.xml"));
    EXPECT_EQ(PartText(*reader, "second.xml", error), "2");
}

// Indexes follow the order in which the entries were added and count folders too, so "dir/" takes
// index 1 even though it can't be found as a part. Names keep their spelling here, unlike the
// folded lookup by name.
TEST(ZipReader, EntryWalkGivesNamesSizesAndBytesInDirectoryOrder)
{
    QString error;
    auto reader = OpenBytes(BuildZip({{"b.xml", "bee"}, {"dir/", ""}, {"A.xml", ""}}), error);
    ASSERT_EQ(XlsxZipEntryCount(*reader), 3);
    XlsxZipEntry entry;
    ASSERT_TRUE(StatXlsxZipEntry(*reader, 0, entry));
    EXPECT_EQ(entry.name, "b.xml");
    EXPECT_EQ(entry.uncompressedSize, 3u);
    ASSERT_TRUE(StatXlsxZipEntry(*reader, 1, entry));
    EXPECT_TRUE(entry.isDirectory);
    ASSERT_TRUE(StatXlsxZipEntry(*reader, 2, entry));
    EXPECT_EQ(entry.name, "A.xml");
    // Filled beforehand to show that reading an empty entry clears the buffer.
    std::vector<unsigned char> bytes{1, 2};
    ASSERT_TRUE(ReadXlsxZipEntryBytes(*reader, 2, bytes, error));
    EXPECT_TRUE(bytes.empty());
    // With three entries, index 3 is the first one past the end and must be reported as a failure.
    EXPECT_FALSE(StatXlsxZipEntry(*reader, 3, entry));
}

TEST(ZipReader, WriterOutputIsReproducible)
{
    const Entries entries = {{"[Content_Types].xml", "<Types/>"},
                             {"xl/workbook.xml", std::string(5000, 'x')}};
    const std::string a = BuildZip(entries);
    const std::string b = BuildZip(entries);
    EXPECT_EQ(a, b);
    // The 5000 equal characters alone would pass this bound if they were stored without
    // compression.
    EXPECT_LT(a.size(), 1000u);  // deflated
}

// A large entry is deflated on a thread of its own and its stream handed to libzip: the archive
// is the one libzip makes deflating every entry itself (a produced entry is never deflated ahead),
// and an archive given up while its entries are still being deflated leaves nothing behind.
TEST(ZipWriter, EntriesDeflatedAheadMakeTheSameArchive)
{
    std::string large;
    // The number in each cell varies with i, so the text compresses but is not one trivial repeat.
    // It stops at the first cell that reaches 300000 bytes.
    for (int i = 0; large.size() < 300000; ++i)
        large += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 1000) + "</v></c>";
    struct Case {
        const char* what;
        std::size_t size;
    };
    // The sizes lie below, at and above the point where deflating ahead begins, and the archive
    // must come out the same in all three cases.
    for (const Case& c :
         {Case{"short", 1000}, Case{"at the threshold", 64 * 1024}, Case{"large", large.size()}}) {
        SCOPED_TRACE(c.what);
        const std::string data = large.substr(0, c.size);
        // Builds the same two-entry archive with b.xml given either as a whole string or through a
        // producer. The data is captured by reference and the producer holds a view into it, so it
        // has to outlive the writer, as it does here.
        auto build = [&data](bool produced) {
            XlsxZipWriter writer;
            std::string out;
            EXPECT_TRUE(BeginXlsxZipWriter(writer));
            EXPECT_TRUE(AddXlsxZipEntry(writer, "a.xml", "<a/>"));
            if (produced) {
                struct Whole : XlsxEntryProducer {
                    std::string_view left;
                    std::int64_t Read(char* to, std::size_t size) override
                    {
                        // Hands out at most the requested size and moves the view forward. Once
                        // the view is empty n is 0, which is how the end of the data is reported.
                        const std::size_t n = std::min(size, left.size());
                        std::memcpy(to, left.data(), n);
                        left.remove_prefix(n);
                        return static_cast<std::int64_t>(n);
                    }
                };
                EXPECT_TRUE(AddXlsxZipEntryProduced(writer, "b.xml", data.size(), [&data] {
                    auto p = std::make_unique<Whole>();
                    p->left = data;
                    return p;
                }));
            } else {
                EXPECT_TRUE(AddXlsxZipEntry(writer, "b.xml", data));
            }
            EXPECT_TRUE(FinishXlsxZipWriter(writer, out));
            return out;
        };
        const std::string ahead = build(false);
        EXPECT_EQ(ahead, build(true));
        QString error;
        auto reader = OpenBytes(ahead, error);
        EXPECT_EQ(PartText(*reader, "b.xml", error), data);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // The first round gives up the archive explicitly, the second by destroying the writer. The
    // text is declared outside the loop, so it is still there for work in progress on the entry
    // that does not own its data.
    for (const bool discard : {true, false}) {
        XlsxZipWriter writer;
        ASSERT_TRUE(BeginXlsxZipWriter(writer));
        ASSERT_TRUE(AddXlsxZipEntry(writer, "b.xml", large));
        ASSERT_TRUE(AddXlsxZipEntryUnowned(writer, "c.xml", large));
        if (discard)
            DiscardXlsxZipWriter(writer);  // else the writer's end gives them up
    }
    XlsxZipWriter writer;
    ASSERT_TRUE(BeginXlsxZipWriter(writer));
    // A default-constructed future has no result behind it, and calling get() on it is undefined,
    // so the writer has to refuse it first.
    EXPECT_FALSE(AddXlsxZipEntryDeflated(writer, "d.xml", 10, std::future<XlsxDeflated>()));

    // More large parts than threads are started for: the rest are deflated in their turn, and
    // every part reads back.
    Entries many;
    // The last part starts at 39 * 4000 = 156000 and ends at 226000, inside the text, so no part
    // is cut short. At 70000 bytes they all pass the 64 KiB threshold.
    for (int i = 0; i < 40; ++i)
        many.push_back(
            {"p" + std::to_string(i) + ".xml", large.substr(static_cast<std::size_t>(i) * 4000, 70000)});
    QString error;
    auto reader = OpenBytes(BuildZip(many), error);
    for (const auto& [name, data] : many)
        EXPECT_EQ(PartText(*reader, name, error), data) << name;
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// Records of a metafile's sort, 2.6 MB: a few kinds, coordinates that vary.
std::string LargePicture()
{
    std::string picture;
    // A record is six 32-bit words, 24 bytes, so the loop ends after 108334 records with 2600016
    // bytes. The large product wraps modulo 2^32, which is defined for unsigned values, and
    // repeated calls give the same bytes.
    for (std::uint32_t i = 0; picture.size() < 2600000; ++i) {
        const std::uint32_t words[] = {86, 28, i * 2654435761u % 9973, i % 700, (i * 7) % 1300, i / 3};
        picture.append(reinterpret_cast<const char*>(words), sizeof words);
    }
    return picture;
}

std::uint32_t Crc(const std::string& data)
{
    // The inner call with a null buffer returns zlib's starting value. The _z form takes a size_t
    // length, so the size is not narrowed.
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// Passes the writer a stream still being deflated, together with the uncompressed size, which the
// writer is told separately. The picture must stay alive until the archive is finished, because
// the deflating works from the caller's string.
std::string ArchiveOfPicture(const std::string& picture)
{
    XlsxZipWriter writer;
    std::string archive;
    EXPECT_TRUE(BeginXlsxZipWriter(writer));
    EXPECT_TRUE(AddXlsxZipEntryDeflated(
        writer, "xl/media/image1.emf", picture.size(),
        DeflateXlsxEntryAhead(picture, kXlsxDeflateLevel, XlsxDeflateSplit::InPieces)));
    EXPECT_TRUE(FinishXlsxZipWriter(writer, archive));
    return archive;
}

// A layout's picture of half a mebibyte or more is deflated in pieces on several threads: the
// stream is the same whether it got a thread of its own or was deflated on the calling thread (more
// pictures than cores at once), libzip reads the data back with its check sum, and a smaller
// picture stays one stream, as libzip makes it.
TEST(ZipWriter, LargePicturesDeflatedInPiecesAreOneStreamOnAnyThread)
{
    const std::string picture = LargePicture();
    // hardware_concurrency() may return 0 when the count is unknown. The floor of 2 then still
    // gives five streams at once, and otherwise there are three more than the cores reported.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::future<XlsxDeflated>> streams;
    for (unsigned i = 0; i < cores + 3; ++i)
        streams.push_back(DeflateXlsxEntryAhead(picture, kXlsxDeflateLevel, XlsxDeflateSplit::InPieces));
    std::vector<XlsxDeflated> deflated;
    // All streams are started before the first one is waited for, so that they compete for
    // threads. A future's result can be taken once, hence the move into a second list.
    for (std::future<XlsxDeflated>& stream : streams) {
        ASSERT_TRUE(stream.valid());
        deflated.push_back(stream.get());
    }
    for (const XlsxDeflated& d : deflated) {
        EXPECT_EQ(d.crc, Crc(picture));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(d.bytes == deflated.front().bytes);
    }
    EXPECT_LT(deflated.front().bytes.size(), picture.size() / 2);

    QString error;
    auto reader = OpenBytes(ArchiveOfPicture(picture), error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_TRUE(PartText(*reader, "xl/media/image1.emf", error) == picture);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // 400000 bytes is under half a mebibyte (524288), so asking for pieces must give the same
    // bytes as the default call.
    const std::string smaller = picture.substr(0, 400000);
    EXPECT_TRUE(DeflateXlsxEntryAhead(smaller, kXlsxDeflateLevel, XlsxDeflateSplit::InPieces).get().bytes
                == DeflateXlsxEntryAhead(smaller).get().bytes);
}

// Python's zipfile, another reader, takes the stream the pieces make, check sum and all.
TEST(ZipWriter, PythonReadsAPictureDeflatedInPieces)
{
    if (!hvtest::PythonAvailable())
        GTEST_SKIP() << "python3 missing";
    const std::string picture = LargePicture();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.zip"));
    WriteBytes(path, ArchiveOfPicture(picture));
    // testzip() reads the entries back and returns None when their check sums hold, so the
    // expected line is "None", the length and the CRC. The CRC computed here with zlib must equal
    // the one Python computes from the inflated data.
    const hvtest::ProgramRun run =
        hvtest::RunPython(QStringLiteral("import sys, zipfile, zlib\n"
                                         "z = zipfile.ZipFile(sys.argv[1])\n"
                                         "data = z.read('xl/media/image1.emf')\n"
                                         "print(z.testzip(), len(data), zlib.crc32(data))\n"),
                          {path});
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed().toStdString(),
              "None " + std::to_string(picture.size()) + " " + std::to_string(Crc(picture)));
}

TEST(ZipReader, OtherCompressionMethodsAreRefused)
{
    QTemporaryDir dir;
    XlsxWorkbook workbook;
    // The package fails as a whole when the workbook needs the sheet, and the message names that
    // part instead of the compression method.
    EXPECT_FALSE(workbook.Open(MakeFixture(dir, QStringLiteral("bzip2"))));
    EXPECT_STREQ(workbook.LastError(), "failed to unzip xlsx part: xl/worksheets/sheet1.xml");
}

TEST(ZipReader, ZipBombsFailWithoutExhaustingMemory)
{
    QTemporaryDir dir;
    const QString bomb = MakeFixture(dir, QStringLiteral("bomb"), {QStringLiteral("1024")});
    const QString lying = MakeFixture(dir, QStringLiteral("lying"), {QStringLiteral("64")});
    // Past the part limit by its stored bytes alone: refused before the file is read whole.
    const QString stored = MakeFixture(dir, QStringLiteral("stored"), {QStringLiteral("320")});
    // Taken after the fixtures are made. The script runs in a child process, whose memory
    // RUSAGE_SELF does not count.
    const long before = PeakRssKiB();
    for (const QString& path : {bomb, lying, stored}) {
        XlsxWorkbook workbook;
        EXPECT_FALSE(workbook.Open(path));
        EXPECT_STREQ(workbook.LastError(), "failed to unzip xlsx part: xl/worksheets/sheet1.xml");
        EXPECT_EQ(workbook.SheetCount(), 0);
    }
    // Neither part was inflated into memory beyond what its directory declares.
    EXPECT_LT(PeakRssKiB() - before, 64 * 1024);
}

// The directory is looked at before the file is read: an entry whose stored bytes pass the
// part limit refuses the package; one that only inflates past it is refused when read.
TEST(ZipReader, StoredBytesPastThePartLimitRefuseThePackageAtOpening)
{
    struct Case {
        const char* what;
        int level;  // 0: stored
        bool opens;
    };
    QTemporaryDir dir;
    for (const Case& c : {Case{"stored", 0, false}, Case{"deflated", 6, true}}) {
        SCOPED_TRACE(c.what);
        XlsxZipWriter writer;
        ASSERT_TRUE(BeginXlsxZipWriter(writer));
        ASSERT_TRUE(AddXlsxZipEntry(writer, "small.xml", "<a/>"));
        // The 5000 bytes pass the limit of 4000 set below. Stored, they do so in the directory
        // already; deflated, a run of one letter shrinks to far less, so the limit is met only
        // while inflating.
        ASSERT_TRUE(AddXlsxZipEntry(writer, "large.xml", std::string(5000, 'a'), c.level));
        std::string bytes;
        ASSERT_TRUE(FinishXlsxZipWriter(writer, bytes));
        const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".xlsx"));
        WriteBytes(path, bytes);

        auto reader = NewXlsxZipReader();
        // Must be set before opening, since the stored sizes are checked against it there.
        reader->partLimit = 4000;
        QString error;
        EXPECT_EQ(OpenXlsxZipReader(*reader, path, error), c.opens);
        if (!c.opens) {
            EXPECT_EQ(error, QStringLiteral("failed to unzip xlsx part: large.xml"));
            // Shows that the refusal came without the file's content being kept in the reader.
            EXPECT_TRUE(reader->fileBytes.empty());
            continue;
        }
        std::string text;
        EXPECT_TRUE(ReadXlsxPartText(*reader, "small.xml", text, error));
        // The large part fails alone: the package is open and its small part has just been read.
        EXPECT_FALSE(ReadXlsxPartText(*reader, "large.xml", text, error));
        EXPECT_EQ(error, QStringLiteral("failed to unzip xlsx part: large.xml"));
    }
}

TEST(ZipReader, InflationLimitsPerPartAndPerReader)
{
    QString error;
    auto reader =
        OpenBytes(BuildZip({{"a.xml", std::string(1000, 'a')}, {"b.xml", std::string(1001, 'b')}}), error);
    // The limits are consulted at each read, so setting them after opening still works. A part of
    // exactly 1000 bytes passes and one of 1001 does not.
    reader->partLimit = 1000;
    reader->totalLimit = 2500;
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(ReadXlsxPartBytes(*reader, "b.xml", bytes, error));
    EXPECT_EQ(error, QStringLiteral("failed to unzip xlsx part: b.xml"));
    EXPECT_TRUE(ReadXlsxPartBytes(*reader, "a.xml", bytes, error));
    EXPECT_EQ(bytes.size(), 1000u);
    EXPECT_TRUE(ReadXlsxPartBytes(*reader, "a.xml", bytes, error));
    bytes.assign(3, 7);
    // Reading the same part again counts again: two reads make 2000, and a third would make 3000,
    // over the 2500 allowed. Failed reads add nothing, so the total stays at 2000.
    EXPECT_FALSE(ReadXlsxPartBytes(*reader, "a.xml", bytes, error));  // 3000 bytes in all
    EXPECT_EQ(bytes.size(), 3u);  // untouched on failure
    EXPECT_EQ(reader->inflatedTotal, 2000u);
}

// Opening reads the directory at the end of the file and then only the entries asked for: a
// large entry nobody reads, or junk in front of the zip, is never read into memory.
TEST(ZipReader, OpeningReadsTheDirectoryAndOnlyTheEntriesAskedFor)
{
    QTemporaryDir dir;
    const QString stored = MakeFixture(dir, QStringLiteral("stored"), {QStringLiteral("64")});
    // A gigabyte of zeros (a hole, so the disk holds nothing of it), then a small zip.
    const QString junk = dir.filePath(QStringLiteral("junk.xlsx"));
    {
        const std::string zip = BuildZip({{"xl/workbook.xml", "<workbook/>"}});
        const int fd = ::open(junk.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Writing at this offset puts the zip behind the hole. The offsets recorded inside a zip
        // count from its own start, so here they are a gibibyte short of the real positions.
        const off_t hole = off_t{1} << 30;
        ASSERT_EQ(::pwrite(fd, zip.data(), zip.size(), hole), static_cast<ssize_t>(zip.size()));
        ::close(fd);
    }
    constexpr long long kMiB = 1 << 20;
    struct Case {
        QString path;
        bool opens;
        QString error;
    };
    for (const Case& c : {Case{stored, true, QString()},
                          Case{junk, false, QStringLiteral("not a readable xlsx zip: ") + junk}}) {
        SCOPED_TRACE(c.path.toStdString());
        const long long before = BytesReadSoFar();
        // The counter returns -1 when it is unavailable, and the difference below would then mean
        // nothing.
        ASSERT_GE(before, 0);
        auto reader = NewXlsxZipReader();
        QString error;
        EXPECT_EQ(OpenXlsxZipReader(*reader, c.path, error), c.opens);
        EXPECT_EQ(error, c.error);
        if (c.opens) {
            std::string text;
            EXPECT_TRUE(ReadXlsxPartText(*reader, "xl/workbook.xml", text, error));
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix.
            EXPECT_EQ(text.rfind("<workbook", 0), 0u);
        }
        // One mebibyte is far below both the 64 MiB sheet and the gibibyte of junk, so reading
        // either one whole would fail here.
        EXPECT_LT(BytesReadSoFar() - before, kMiB);
    }
    // The stored sheet is still read when asked for, from the open file.
    auto reader = NewXlsxZipReader();
    QString error;
    ASSERT_TRUE(OpenXlsxZipReader(*reader, stored, error));
    XlsxPartStream stream;
    ASSERT_TRUE(OpenXlsxPartStream(*reader, "xl/worksheets/sheet1.xml", stream, error));
    std::vector<char> buffer(kMiB);
    long long total = 0;
    // A positive result is the number of bytes delivered. Both the end and a negative result stop
    // the loop, so a stream that breaks off early shows up as a total that is too small.
    for (std::int64_t n; (n = ReadXlsxPartStream(stream, buffer.data(), buffer.size())) > 0;)
        total += n;
    EXPECT_EQ(total, 64 * kMiB);
}
