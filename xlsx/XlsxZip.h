#pragma once
// The zip container of a workbook package, through libzip: a package file with its parts
// indexed by name, read entry by entry as they are asked for, and a small in-memory zip writer.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;
struct zip_source;

// A package file may not be larger than what a signed 32-bit count holds.
inline constexpr std::uint64_t kXlsxMaxFileBytes = 0x7FFFFFFFu;
// Inflation limits against zip bombs: one part, and everything one reader inflates.
inline constexpr std::uint64_t kXlsxMaxPartBytes = 256ull << 20;
inline constexpr std::uint64_t kXlsxMaxInflatedTotal = 1024ull << 20;

// One package file. Create it with NewXlsxZipReader and hold it through the owning pointer.
// Opened from a path, the reader keeps the file open and reads only its directory and the
// entries asked for (a file replaced meanwhile is still read as it was opened; one written over
// in place fails its entries' checksums). Opened from bytes, it holds them unchanged.
struct XlsxZipReader {
    std::string fileBytes;  // only when opened from bytes
    zip* archive = nullptr;
    // Entry name with ASCII letters lower-cased -> zip entry index; folders are not indexed.
    std::map<std::string, int> partIndex;
    bool open = false;
    // Bytes inflated by this reader so far, and the limits it inflates under.
    std::uint64_t inflatedTotal = 0;
    std::uint64_t partLimit = kXlsxMaxPartBytes;
    std::uint64_t totalLimit = kXlsxMaxInflatedTotal;

    XlsxZipReader() = default;
    XlsxZipReader(const XlsxZipReader&) = delete;
    XlsxZipReader& operator=(const XlsxZipReader&) = delete;
    ~XlsxZipReader();
};

std::unique_ptr<XlsxZipReader> NewXlsxZipReader();

// Part names are compared with only 'A'..'Z' folded to lower case.
std::string FoldXlsxPartName(std::string_view name);

// Opens the file and indexes its entries from the directory at its end; nothing else is read,
// so junk in front of a zip or a large entry nobody asks for costs no memory. Errors: "cannot
// open file: ", "empty file: ", "xlsx file is too large: ", "failed to read file: ", "not a
// readable xlsx zip: " + path; "failed to read xlsx zip entry metadata"; "duplicate xlsx part
// name ignoring case: " + name; "failed to unzip xlsx part: " + name for an entry whose stored
// data alone passes the part limit, found in the directory.
bool OpenXlsxZipReader(XlsxZipReader& reader, const QString& path, QString& error);

// The same over bytes already in memory; `label` stands for the path in messages.
bool OpenXlsxZipReaderFromBytes(XlsxZipReader& reader, std::string bytes, const QString& label,
                                QString& error);

// Ends the archive and drops the bytes and the index.
void CloseXlsxZipReader(XlsxZipReader& reader);

// The part's uncompressed contents. Errors: "missing xlsx part: " + name,
// "failed to unzip xlsx part: " + name (also a part over the inflation limits or stored with
// a method other than stored/deflate).
bool ReadXlsxPartBytes(XlsxZipReader& reader, const std::string& partName, std::vector<unsigned char>& bytes,
                       QString& error);

// The same bytes unchanged in a string; the string is untouched on failure.
bool ReadXlsxPartText(XlsxZipReader& reader, const std::string& partName, std::string& text, QString& error);

// The same bytes in a block from `allocate`, for a parser that takes the block over; the caller
// owns it on success (free it with `deallocate`).
bool ReadXlsxPartBlock(XlsxZipReader& reader, const std::string& partName, void* (*allocate)(std::size_t),
                       void (*deallocate)(void*), void*& block, std::size_t& size, QString& error);

// One part inflated piece by piece, under the same limits as ReadXlsxPartBytes: a large part
// need not be held whole.
struct XlsxPartStream {
    XlsxZipReader* reader = nullptr;
    zip_file* file = nullptr;
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
    std::uint64_t sizeHint = 0;  // the declared size, as far as it is plausible

    XlsxPartStream() = default;
    XlsxPartStream(const XlsxPartStream&) = delete;
    XlsxPartStream& operator=(const XlsxPartStream&) = delete;
    ~XlsxPartStream();
};
// Errors as ReadXlsxPartBytes gives them.
bool OpenXlsxPartStream(XlsxZipReader& reader, const std::string& partName, XlsxPartStream& stream,
                        QString& error);
// Inflates up to `size` more bytes into `data`: their count, 0 at the end of the part, -1 when
// the part is damaged (a wrong checksum shows at its end) or passes the limits.
std::int64_t ReadXlsxPartStream(XlsxPartStream& stream, char* data, std::size_t size);

bool HasXlsxPart(const XlsxZipReader& reader, const std::string& partName);

// Directory walk for copying a package, in the order of the central directory.
struct XlsxZipEntry {
    std::string name;  // as stored (raw bytes)
    bool isDirectory = false;
    std::uint64_t uncompressedSize = 0;  // as declared
    int compressionMethod = 0;
};

int XlsxZipEntryCount(const XlsxZipReader& reader);
// False when the directory record cannot be read.
bool StatXlsxZipEntry(const XlsxZipReader& reader, int index, XlsxZipEntry& entry);
// Inflates one entry by index, with the same limits and messages as ReadXlsxPartBytes.
bool ReadXlsxZipEntryBytes(XlsxZipReader& reader, int index, std::vector<unsigned char>& bytes,
                           QString& error);

// zlib's own default: saving a large sheet at the best level takes about a third longer for
// files a few percent smaller.
inline constexpr int kXlsxDeflateLevel = 6;

// A zip archive built in memory. Entries come out in the order added, deflated at
// kXlsxDeflateLevel by default (large ones on threads of their own), with a fixed modification
// time so that equal input gives equal output.
struct XlsxZipWriter {
    zip_source* source = nullptr;
    zip* archive = nullptr;
    // Entry data stays alive until the archive is finished.
    std::vector<std::unique_ptr<std::string>> kept;
    std::vector<std::vector<unsigned char>> keptBytes;
    bool closed = false;  // finished: the archive can be read out
    bool closedEmpty = false;

    XlsxZipWriter() = default;
    XlsxZipWriter(const XlsxZipWriter&) = delete;
    XlsxZipWriter& operator=(const XlsxZipWriter&) = delete;
    ~XlsxZipWriter();
};

bool BeginXlsxZipWriter(XlsxZipWriter& writer);
// Adds one entry named exactly as passed (UTF-8); the data is copied. Deflated at `level`
// (1 to 9); level 0 stores the entry uncompressed.
bool AddXlsxZipEntry(XlsxZipWriter& writer, const std::string& name, std::string_view data,
                     int level = kXlsxDeflateLevel);
// The same without a copy: the writer takes the bytes over.
bool AddXlsxZipEntry(XlsxZipWriter& writer, const std::string& name, std::vector<unsigned char>&& data,
                     int level = kXlsxDeflateLevel);
// The same without a copy of data the caller keeps unchanged until the writer is finished or
// released (a package's overrides, which outlive the rewrite).
bool AddXlsxZipEntryUnowned(XlsxZipWriter& writer, const std::string& name, std::string_view data,
                            int level = kXlsxDeflateLevel);
// Entry data made while the archive is written (so that it is never held whole), read once
// from its start for each time libzip opens it.
class XlsxEntryProducer {
public:
    virtual ~XlsxEntryProducer() = default;
    // Up to `size` more bytes into `data`: their count, 0 at the end, -1 on failure.
    virtual std::int64_t Read(char* data, std::size_t size) = 0;
};
using XlsxEntryProducerFactory = std::function<std::unique_ptr<XlsxEntryProducer>()>;

// Adds an entry of exactly `size` bytes whose data `open` makes at zip_close; a producer that
// fails or gives another count than `size` makes the archive fail.
bool AddXlsxZipEntryProduced(XlsxZipWriter& writer, const std::string& name, std::uint64_t size,
                             XlsxEntryProducerFactory open, int level = kXlsxDeflateLevel);
// A part's bytes as the text-like view the writer takes.
inline std::string_view XlsxBytesView(const std::vector<unsigned char>& bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A part's data deflated as libzip deflates it (a raw stream), with its check sum.
struct XlsxDeflated {
    std::string bytes;
    std::uint32_t crc = 0;
};
// Streams deflated ahead, by part name folded to ASCII lower case.
using XlsxDeflatedAheadMap = std::map<std::string, std::future<XlsxDeflated>>;
// How a part is deflated: as one stream, the same as libzip's own (a part that may also be streamed
// into the archive must be), or, from half a mebibyte on, in pieces on several threads at once (a
// picture: never streamed, and the longest part of a large layout's save).
enum class XlsxDeflateSplit { Whole, InPieces };
// Starts deflating data on a thread of its own where that pays (64 KiB or more, at the default
// level); an invalid future otherwise. Data deflated in pieces is never left to libzip: where no
// thread is to be had, it is deflated on the calling thread. The data stays unchanged until the
// future is done with.
std::future<XlsxDeflated> DeflateXlsxEntryAhead(std::string_view data, int level = kXlsxDeflateLevel,
                                                XlsxDeflateSplit split = XlsxDeflateSplit::Whole);
// Adds an entry of `size` bytes whose stream the future gives; libzip copies it as it is, and the
// archive is the same byte for byte as with the data added to be deflated.
bool AddXlsxZipEntryDeflated(XlsxZipWriter& writer, const std::string& name, std::uint64_t size,
                             std::future<XlsxDeflated> deflated);
// Finishes the archive, which then stays in the writer to be read out; entry data is released.
// False (and the writer released) when libzip cannot finish it.
bool CloseXlsxZipWriter(XlsxZipWriter& writer);
// Hands a closed writer's archive to `write` piece by piece; false when it cannot be read or
// `write` returns false.
bool ReadXlsxZipWriterOutput(XlsxZipWriter& writer, const std::function<bool(std::string_view)>& write);
// Finishes the archive into `out` and releases the writer. An archive without entries is a
// valid empty zip.
bool FinishXlsxZipWriter(XlsxZipWriter& writer, std::string& out);
// Releases an unfinished writer (also done by its destructor).
void DiscardXlsxZipWriter(XlsxZipWriter& writer);
