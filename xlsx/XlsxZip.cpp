#include "xlsx/XlsxZip.h"

#include "platform/RegularFile.h"
#include "xlsx/XlsxText.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

void EndArchive(XlsxZipReader& reader)
{
    if (reader.archive) {
        zip_discard(reader.archive);  // also frees the buffer source
        reader.archive = nullptr;
    }
    reader.open = false;
}

bool IsDirectoryEntry(zip_t* archive, zip_uint64_t index, const char* name)
{
    const std::size_t len = name ? std::strlen(name) : 0;
    if (len > 0 && name[len - 1] == '/')
        return true;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0
        && (attributes & 0x10u) != 0)
        return true;
    return false;
}

// A growable block from a given allocator, handed over to a parser that takes ownership.
class BlockBuffer {
public:
    BlockBuffer(void* (*allocate)(std::size_t), void (*deallocate)(void*))
        : allocate_(allocate), deallocate_(deallocate)
    {}
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    ~BlockBuffer()
    {
        if (block_)
            deallocate_(block_);
    }
    void reserve(std::size_t n)
    {
        if (n <= capacity_)
            return;
        char* grown = static_cast<char*>(allocate_(n));
        if (!grown)
            throw std::bad_alloc();
        if (size_)
            std::memcpy(grown, block_, size_);
        if (block_)
            deallocate_(block_);
        block_ = grown;
        capacity_ = n;
    }
    void resize(std::size_t n)
    {  // no filling: the bytes are written right after
        reserve(n);
        size_ = n;
    }
    char* data() { return block_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void* release()
    {
        void* block = block_;
        block_ = nullptr;
        size_ = capacity_ = 0;
        return block;
    }

private:
    void* (*allocate_)(std::size_t);
    void (*deallocate_)(void*);
    char* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// How many bytes an entry may inflate to (its declared size when it has one) and how many to
// reserve up front; false for methods other than stored and deflate and for entries past the
// inflation limits.
bool EntryInflationLimit(const XlsxZipReader& reader, zip_uint64_t index, std::uint64_t& limit,
                         std::uint64_t& firstReserve)
{
    if (!reader.open || !reader.archive)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(reader.archive, index, ZIP_FL_ENC_RAW, &st) != 0)
        return false;
    if ((st.valid & ZIP_STAT_COMP_METHOD) != 0 && st.comp_method != ZIP_CM_STORE
        && st.comp_method != ZIP_CM_DEFLATE)
        return false;
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE)
        return false;
    const std::uint64_t remainingTotal =
        reader.inflatedTotal >= reader.totalLimit ? 0 : reader.totalLimit - reader.inflatedTotal;
    limit = std::min(reader.partLimit, remainingTotal);
    firstReserve = kReadChunk;
    if ((st.valid & ZIP_STAT_SIZE) != 0) {
        if (st.size > limit)
            return false;
        // More data than the directory declares is a damaged or hostile entry.
        limit = st.size;
        // Trust the declared size up front only as far as the compressed data could plausibly
        // inflate; a tiny hostile entry cannot make us allocate much.
        const std::uint64_t plausible = (st.valid & ZIP_STAT_COMP_SIZE) != 0
                                            ? std::max<std::uint64_t>(st.comp_size * 64, kReadChunk)
                                            : kReadChunk;
        firstReserve = std::min(limit, plausible);
    }
    return true;
}

// Inflates one entry into `data` (empty on entry: a byte vector, a string or a block),
// refusing methods other than stored and deflate and anything past the inflation limits.
template <typename Container>
bool InflateEntry(XlsxZipReader& reader, zip_uint64_t index, Container& data)
{
    std::uint64_t limit = 0;
    std::uint64_t firstReserve = 0;
    if (!EntryInflationLimit(reader, index, limit, firstReserve))
        return false;
    zip_file_t* file = zip_fopen_index(reader.archive, index, 0);
    if (!file)
        return false;
    bool ok = true;
    try {
        const std::size_t capacityLimit = static_cast<std::size_t>(limit) + 1;
        data.reserve(std::min<std::size_t>(capacityLimit, static_cast<std::size_t>(firstReserve) + 1));
        std::size_t used = 0;
        for (;;) {
            // Ask for one byte past the limit so that an entry larger than declared is caught.
            const std::uint64_t room = limit + 1 - used;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, room));
            if (want == 0) {
                ok = false;
                break;
            }
            if (used + want > data.capacity())
                data.reserve(std::min(capacityLimit, std::max(data.capacity() * 2, used + want)));
            data.resize(used + want);
            const zip_int64_t n = zip_fread(file, data.data() + used, want);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            used += static_cast<std::size_t>(n);
            if (used > limit) {
                ok = false;
                break;
            }
        }
        data.resize(used);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    zip_fclose(file);
    if (!ok)
        return false;
    reader.inflatedTotal += data.size();
    return true;
}

// The index entry of a part, or a "missing xlsx part: " error.
bool FindPart(const XlsxZipReader& reader, const std::string& partName, zip_uint64_t& index, QString& error)
{
    const auto it = reader.open ? reader.partIndex.find(FoldXlsxPartName(partName)) : reader.partIndex.end();
    if (it == reader.partIndex.end()) {
        error = QStringLiteral("missing xlsx part: ") + Utf8ToWide(partName);
        return false;
    }
    index = static_cast<zip_uint64_t>(it->second);
    return true;
}

template <typename Container>
bool ReadPart(XlsxZipReader& reader, const std::string& partName, Container& out, QString& error)
{
    zip_uint64_t index = 0;
    if (!FindPart(reader, partName, index, error))
        return false;
    Container data;
    if (!InflateEntry(reader, index, data)) {
        error = QStringLiteral("failed to unzip xlsx part: ") + Utf8ToWide(partName);
        return false;
    }
    out = std::move(data);
    return true;
}

// The name of an entry whose stored data alone passes the part limit, found in the directory
// before anything is inflated; empty when there is none.
std::string OversizedStoredEntry(zip_t* archive, std::uint64_t partLimit)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t entry;
        zip_stat_init(&entry);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &entry) == 0
            && (entry.valid & ZIP_STAT_COMP_SIZE) != 0 && entry.comp_size > partLimit
            && entry.name != nullptr)
            return entry.name;
    }
    return std::string();
}

// Takes the opened archive into the reader and indexes its parts; false with the error when
// the directory cannot be read or two names differ only in ASCII case.
bool IndexArchive(XlsxZipReader& reader, zip_t* archive, QString& error)
{
    reader.archive = archive;
    reader.open = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > INT32_MAX) {
        EndArchive(reader);
        error = QStringLiteral("failed to read xlsx zip entry metadata");
        return false;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const auto index = static_cast<zip_uint64_t>(i);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0
            || st.name == nullptr) {
            EndArchive(reader);
            error = QStringLiteral("failed to read xlsx zip entry metadata");
            return false;
        }
        if (IsDirectoryEntry(archive, index, st.name))
            continue;
        const std::string stored(st.name);
        if (!reader.partIndex.emplace(FoldXlsxPartName(stored), static_cast<int>(i)).second) {
            EndArchive(reader);
            error = QStringLiteral("duplicate xlsx part name ignoring case: ") + Utf8ToWide(stored);
            return false;
        }
    }
    return true;
}

// The archive over an open descriptor, which it takes over (closed on failure too): libzip
// reads the directory from the end of the file and, later, only the entries asked for.
zip_t* OpenArchiveOverFile(int fd, std::uint64_t size, int& zipError)
{
    zipError = ZIP_ER_OPEN;
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source = zip_source_filep_create(file, 0, static_cast<zip_int64_t>(size), &zerr);
    if (!source) {
        std::fclose(file);
        zip_error_fini(&zerr);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &zerr);
    if (!archive) {
        zipError = zip_error_code_zip(&zerr);
        zip_source_free(source);  // closes the file
    }
    zip_error_fini(&zerr);
    return archive;
}

std::string EmptyZipArchive()
{
    // End of central directory record alone.
    std::string eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    return eocd;
}

}  // namespace

XlsxZipReader::~XlsxZipReader()
{
    EndArchive(*this);
}

std::unique_ptr<XlsxZipReader> NewXlsxZipReader()
{
    return std::make_unique<XlsxZipReader>();
}

std::string FoldXlsxPartName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

void CloseXlsxZipReader(XlsxZipReader& reader)
{
    EndArchive(reader);
    reader.fileBytes.clear();
    reader.fileBytes.shrink_to_fit();
    reader.partIndex.clear();
    reader.inflatedTotal = 0;
}

bool OpenXlsxZipReader(XlsxZipReader& reader, const QString& path, QString& error)
{
    CloseXlsxZipReader(reader);
    const std::string localPath = QFile::encodeName(path).toStdString();
    // A FIFO, a device or a folder is refused without being opened for reading.
    const int fd = platform::OpenRegularFile(localPath);
    if (fd < 0) {
        error = QStringLiteral("cannot open file: ") + path;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        error = QStringLiteral("failed to read file: ") + path;
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0) {
        ::close(fd);
        error = QStringLiteral("empty file: ") + path;
        return false;
    }
    // Only the directory is read here: the caps are decided from it before any entry is.
    int zipError = 0;
    zip_t* archive = OpenArchiveOverFile(fd, size, zipError);
    const std::string oversized = archive ? OversizedStoredEntry(archive, reader.partLimit) : std::string();
    if (!oversized.empty() || size > kXlsxMaxFileBytes || !archive) {
        if (archive)
            zip_discard(archive);
        if (!oversized.empty())
            error = QStringLiteral("failed to unzip xlsx part: ") + Utf8ToWide(oversized);
        else if (size > kXlsxMaxFileBytes)
            error = QStringLiteral("xlsx file is too large: ") + path;
        else if (zipError == ZIP_ER_READ)
            error = QStringLiteral("failed to read file: ") + path;
        else
            error = QStringLiteral("not a readable xlsx zip: ") + path;
        return false;
    }
    return IndexArchive(reader, archive, error);
}

bool OpenXlsxZipReaderFromBytes(XlsxZipReader& reader, std::string bytes, const QString& label,
                                QString& error)
{
    CloseXlsxZipReader(reader);
    if (bytes.empty()) {
        error = QStringLiteral("empty file: ") + label;
        return false;
    }
    if (bytes.size() > kXlsxMaxFileBytes) {
        error = QStringLiteral("xlsx file is too large: ") + label;
        return false;
    }
    reader.fileBytes = std::move(bytes);
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source =
        zip_source_buffer_create(reader.fileBytes.data(), reader.fileBytes.size(), 0, &zerr);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &zerr) : nullptr;
    zip_error_fini(&zerr);
    if (!archive) {
        if (source)
            zip_source_free(source);
        reader.fileBytes.clear();
        error = QStringLiteral("not a readable xlsx zip: ") + label;
        return false;
    }
    return IndexArchive(reader, archive, error);
}

bool ReadXlsxPartBytes(XlsxZipReader& reader, const std::string& partName, std::vector<unsigned char>& bytes,
                       QString& error)
{
    return ReadPart(reader, partName, bytes, error);
}

bool ReadXlsxPartText(XlsxZipReader& reader, const std::string& partName, std::string& text, QString& error)
{
    return ReadPart(reader, partName, text, error);
}

bool ReadXlsxPartBlock(XlsxZipReader& reader, const std::string& partName, void* (*allocate)(std::size_t),
                       void (*deallocate)(void*), void*& block, std::size_t& size, QString& error)
{
    zip_uint64_t index = 0;
    if (!FindPart(reader, partName, index, error))
        return false;
    BlockBuffer data(allocate, deallocate);
    if (!InflateEntry(reader, index, data)) {
        error = QStringLiteral("failed to unzip xlsx part: ") + Utf8ToWide(partName);
        return false;
    }
    data.reserve(1);  // a block even for an empty part
    size = data.size();
    block = data.release();
    return true;
}

XlsxPartStream::~XlsxPartStream()
{
    if (file)
        zip_fclose(file);
}

bool OpenXlsxPartStream(XlsxZipReader& reader, const std::string& partName, XlsxPartStream& stream,
                        QString& error)
{
    zip_uint64_t index = 0;
    if (!FindPart(reader, partName, index, error))
        return false;
    std::uint64_t firstReserve = 0;
    if (stream.file || !EntryInflationLimit(reader, index, stream.limit, firstReserve)
        || !(stream.file = zip_fopen_index(reader.archive, index, 0))) {
        error = QStringLiteral("failed to unzip xlsx part: ") + Utf8ToWide(partName);
        return false;
    }
    stream.reader = &reader;
    stream.sizeHint = firstReserve;
    stream.used = 0;
    return true;
}

std::int64_t ReadXlsxPartStream(XlsxPartStream& stream, char* data, std::size_t size)
{
    if (!stream.file)
        return -1;
    // One byte past the limit is asked for, so that an entry larger than declared is caught.
    const std::uint64_t room = stream.limit + 1 - stream.used;
    const zip_int64_t n = zip_fread(stream.file, data, std::min<std::uint64_t>(size, room));
    if (n < 0 || stream.used + static_cast<std::uint64_t>(n) > stream.limit)
        return -1;
    stream.used += static_cast<std::uint64_t>(n);
    if (n == 0)
        stream.reader->inflatedTotal += stream.used;
    return n;
}

bool HasXlsxPart(const XlsxZipReader& reader, const std::string& partName)
{
    return reader.partIndex.count(FoldXlsxPartName(partName)) != 0;
}

int XlsxZipEntryCount(const XlsxZipReader& reader)
{
    if (!reader.open || !reader.archive)
        return 0;
    const zip_int64_t count = zip_get_num_entries(reader.archive, 0);
    return count < 0 ? 0 : static_cast<int>(std::min<zip_int64_t>(count, INT32_MAX));
}

bool StatXlsxZipEntry(const XlsxZipReader& reader, int index, XlsxZipEntry& entry)
{
    if (!reader.open || !reader.archive || index < 0)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_stat_index(reader.archive, i, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0
        || st.name == nullptr)
        return false;
    entry.name = st.name;
    entry.isDirectory = IsDirectoryEntry(reader.archive, i, st.name);
    entry.uncompressedSize = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
    entry.compressionMethod = (st.valid & ZIP_STAT_COMP_METHOD) != 0 ? st.comp_method : 0;
    return true;
}

bool ReadXlsxZipEntryBytes(XlsxZipReader& reader, int index, std::vector<unsigned char>& bytes,
                           QString& error)
{
    XlsxZipEntry entry;
    if (!StatXlsxZipEntry(reader, index, entry)) {
        error = QStringLiteral("failed to read xlsx zip entry metadata");
        return false;
    }
    std::vector<unsigned char> data;
    if (!InflateEntry(reader, static_cast<zip_uint64_t>(index), data)) {
        error = QStringLiteral("failed to unzip xlsx part: ") + Utf8ToWide(entry.name);
        return false;
    }
    bytes = std::move(data);
    return true;
}

XlsxZipWriter::~XlsxZipWriter()
{
    DiscardXlsxZipWriter(*this);
}

void DiscardXlsxZipWriter(XlsxZipWriter& writer)
{
    if (writer.archive) {
        zip_discard(writer.archive);
        writer.archive = nullptr;
    }
    if (writer.source) {
        zip_source_free(writer.source);  // drops the reference kept for reading the result
        writer.source = nullptr;
    }
    writer.kept.clear();
    writer.keptBytes.clear();
    writer.closed = false;
    writer.closedEmpty = false;
}

bool BeginXlsxZipWriter(XlsxZipWriter& writer)
{
    DiscardXlsxZipWriter(writer);
    zip_error_t zerr;
    zip_error_init(&zerr);
    writer.source = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!writer.source) {
        zip_error_fini(&zerr);
        return false;
    }
    zip_source_keep(writer.source);  // stays ours after zip_close
    writer.archive = zip_open_from_source(writer.source, ZIP_TRUNCATE, &zerr);
    zip_error_fini(&zerr);
    if (!writer.archive) {
        zip_source_free(writer.source);  // the reference zip_open_from_source did not take
        DiscardXlsxZipWriter(writer);
        return false;
    }
    return true;
}

namespace {

// One callback for our libzip sources: each answers Open, Read, Close and Stat (its sizes and
// method in a stat with the buffer source's time and encryption set), and the rest as the buffer
// source does (plain file attributes), so that an entry comes out as one added from memory. No
// exception leaves it: libzip is C.
template <typename Source>
zip_int64_t SourceCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* ctx = static_cast<Source*>(state);
    try {
        switch (cmd) {
        case ZIP_SOURCE_OPEN: return ctx->Open() ? 0 : -1;
        case ZIP_SOURCE_READ: return ctx->Read(static_cast<char*>(data), static_cast<std::size_t>(len));
        case ZIP_SOURCE_CLOSE: ctx->Close(); return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &ctx->error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->mtime = 0;
            st->encryption_method = ZIP_EM_NONE;
            st->valid = ZIP_STAT_MTIME | ZIP_STAT_ENCRYPTION_METHOD;
            return ctx->Stat(*st) ? static_cast<zip_int64_t>(sizeof(*st)) : -1;
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
            if (len < sizeof(zip_file_attributes_t)) {
                zip_error_set(&ctx->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            zip_file_attributes_init(static_cast<zip_file_attributes_t*>(data));
            return sizeof(zip_file_attributes_t);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&ctx->error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&ctx->error);
            delete ctx;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_OPEN,
                                                  ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: zip_error_set(&ctx->error, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    } catch (...) {
        zip_error_set(&ctx->error, ZIP_ER_MEMORY, 0);
        return -1;
    }
}

// One produced entry's libzip source: stored as the buffer source stores its data, made anew
// each time libzip opens it.
struct ProducedSource {
    XlsxEntryProducerFactory open;
    std::uint64_t size = 0;
    std::uint64_t done = 0;
    std::unique_ptr<XlsxEntryProducer> producer;
    zip_error_t error;

    bool Open()
    {
        done = 0;
        producer = open();
        if (!producer)
            zip_error_set(&error, ZIP_ER_OPEN, 0);
        return producer != nullptr;
    }
    zip_int64_t Read(char* data, std::size_t len)
    {
        if (!producer) {
            zip_error_set(&error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        const std::int64_t n = producer->Read(data, len);
        if (n < 0 || done + static_cast<std::uint64_t>(n) > size || (n == 0 && len > 0 && done != size)) {
            zip_error_set(&error, ZIP_ER_READ, 0);
            return -1;
        }
        done += static_cast<std::uint64_t>(n);
        return n;
    }
    void Close() { producer.reset(); }
    bool Stat(zip_stat_t& st)
    {
        st.size = size;
        st.comp_size = size;
        st.comp_method = ZIP_CM_STORE;
        st.valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
        return true;
    }
};

// Data this long or longer (a layout's picture, a large sheet) is deflated on a thread of its own,
// while libzip writes the entries before it.
constexpr std::size_t kDeflateAheadBytes = 64 * 1024;

z_stream RawDeflater(int level)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    return z;
}

// Deflates `data` into `out` from `z`, ending with `flush`; `z` is ended either way.
void DeflateInto(z_stream& z, std::string_view data, int flush, std::string& out)
{
    try {
        // A full flush's empty block and the end's bits fit in the margin.
        out.resize(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&z, flush);
    const bool whole =
        flush == Z_FINISH ? done == Z_STREAM_END : done == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    const auto written = static_cast<std::size_t>(z.total_out);
    deflateEnd(&z);
    if (!whole)
        throw std::bad_alloc();
    out.resize(written);
}

// A picture this long or longer (a large layout's) is deflated in pieces of kDeflatePieceBytes at
// once, each primed with the 32 KiB before it and ended with a sync flush, so that the pieces
// joined are one stream: a picture of a thousand copies took 60 ms to deflate on one thread, the
// longest part of its save. The pieces do not depend on the threads, so neither does the archive.
constexpr std::size_t kDeflatePieceBytes = 256 * 1024;
constexpr std::size_t kDeflateInPiecesFrom = 2 * kDeflatePieceBytes;
constexpr std::size_t kDeflateWindow = std::size_t{1} << MAX_WBITS;

XlsxDeflated DeflateInPieces(std::string_view data, int level)
{
    const std::size_t pieces = (data.size() + kDeflatePieceBytes - 1) / kDeflatePieceBytes;
    std::vector<std::string> out(pieces);
    std::vector<uLong> crcs(pieces);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t p; (p = next.fetch_add(1)) < pieces;) {
            const std::size_t from = p * kDeflatePieceBytes;
            const std::string_view piece = data.substr(from, kDeflatePieceBytes);
            z_stream z = RawDeflater(level);
            if (from > 0) {
                const std::size_t primed = std::min(from, kDeflateWindow);
                if (deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(data.data() + from - primed),
                                         static_cast<uInt>(primed))
                    != Z_OK) {
                    deflateEnd(&z);
                    throw std::bad_alloc();
                }
            }
            DeflateInto(z, piece, p + 1 == pieces ? Z_FINISH : Z_SYNC_FLUSH, out[p]);
            crcs[p] =
                crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(piece.data()), piece.size());
        }
    };
    // The calling thread deflates too, so the pieces are done however many helpers start.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::future<void>> helpers;
    for (std::size_t h = 1; h < std::min<std::size_t>(pieces, cores); ++h) {
        try {
            helpers.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            break;
        }
    }
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
        next.store(pieces);  // the helpers take no more
    }
    for (std::future<void>& helper : helpers) {
        try {
            helper.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    XlsxDeflated whole;
    std::size_t total = 0;
    for (const std::string& piece : out)
        total += piece.size();
    whole.bytes.reserve(total);
    uLong crc = crc32_z(0L, Z_NULL, 0);
    for (std::size_t p = 0; p < pieces; ++p) {
        whole.bytes += out[p];
        const std::size_t length = std::min(kDeflatePieceBytes, data.size() - p * kDeflatePieceBytes);
        crc = crc32_combine(crc, crcs[p], static_cast<z_off_t>(length));
    }
    whole.crc = static_cast<std::uint32_t>(crc);
    return whole;
}

bool InPieces(std::string_view data, XlsxDeflateSplit split)
{
    return split == XlsxDeflateSplit::InPieces && data.size() >= kDeflateInPiecesFrom;
}

// As libzip deflates (raw stream, its memory level, the level asked, fed to the end): libzip then
// copies the stream as it is and the archive is the same byte for byte. Or in pieces (above).
XlsxDeflated DeflateRaw(std::string_view data, int level, XlsxDeflateSplit split)
{
    if (InPieces(data, split))
        return DeflateInPieces(data, level);
    XlsxDeflated out;
    out.crc = static_cast<std::uint32_t>(
        crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
    z_stream z = RawDeflater(level);
    DeflateInto(z, data, Z_FINISH, out.bytes);
    out.bytes.shrink_to_fit();
    return out;
}

// One entry deflated ahead: its stream, once its thread has finished, read out as it is; libzip
// takes the sizes and check sum from the stat and copies it without deflating it again. Freed
// with its archive: one discarded before its close waits for the thread, which reads data the
// writer releases next.
struct DeflatedAheadSource {
    std::uint64_t size = 0;
    std::future<XlsxDeflated> deflating;
    XlsxDeflated deflated;
    bool ready = false;
    std::size_t done = 0;
    zip_error_t error;

    bool Wait()
    {
        if (!ready && deflating.valid()) {
            deflated = deflating.get();
            ready = true;
        }
        if (!ready)
            zip_error_set(&error, ZIP_ER_INTERNAL, 0);
        return ready;
    }
    bool Open()
    {
        done = 0;
        return Wait();
    }
    zip_int64_t Read(char* data, std::size_t len)
    {
        const std::size_t n = std::min(len, deflated.bytes.size() - done);
        std::memcpy(data, deflated.bytes.data() + done, n);
        done += n;
        return static_cast<zip_int64_t>(n);
    }
    void Close() {}
    bool Stat(zip_stat_t& st)
    {
        if (!Wait())
            return false;
        st.size = size;
        st.comp_size = deflated.bytes.size();
        st.comp_method = ZIP_CM_DEFLATE;
        st.crc = deflated.crc;
        st.valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        return true;
    }
};

// Adds a source made for the writer as entry `name`: compression as asked, the fixed time.
bool AddSourceEntry(XlsxZipWriter& writer, const std::string& name, zip_source_t* entry, int level)
{
    const zip_int64_t index = zip_file_add(writer.archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    const bool store = level <= 0;
    if (zip_set_file_compression(writer.archive, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : static_cast<zip_uint32_t>(std::min(level, 9)))
        != 0)
        return false;
    // 1980-01-01 00:00, the first DOS date: the output never depends on the clock.
    if (zip_file_set_dostime(writer.archive, i, 0, (1 << 5) | 1, 0) != 0)
        return false;
    return true;
}

// Adds one of our sources (its state made with new) as entry `name`; the archive owns it from here.
template <typename Source>
bool AddOwnSourceEntry(XlsxZipWriter& writer, const std::string& name, Source* ctx, int level)
{
    zip_error_init(&ctx->error);
    zip_source_t* entry = zip_source_function(writer.archive, SourceCallback<Source>, ctx);
    if (!entry) {
        zip_error_fini(&ctx->error);
        delete ctx;
        return false;
    }
    return AddSourceEntry(writer, name, entry, level);
}

}  // namespace

bool AddXlsxZipEntryProduced(XlsxZipWriter& writer, const std::string& name, std::uint64_t size,
                             XlsxEntryProducerFactory open, int level)
{
    if (!writer.archive || !open)
        return false;
    auto* ctx = new (std::nothrow) ProducedSource();
    if (!ctx)
        return false;
    ctx->open = std::move(open);
    ctx->size = size;
    return AddOwnSourceEntry(writer, name, ctx, level);
}

std::future<XlsxDeflated> DeflateXlsxEntryAhead(std::string_view data, int level, XlsxDeflateSplit split)
{
    // Another level would need the header flags libzip writes for it.
    if (data.size() < kDeflateAheadBytes || level != kXlsxDeflateLevel
        || data.size() > std::numeric_limits<uInt>::max() / 2)
        return {};
    // A package of many large parts starts no more threads than there are cores; the rest are
    // deflated by libzip in their turn.
    static std::atomic<unsigned> running{0};
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    // Data deflated in pieces is never left to libzip, whose one stream would differ from the
    // pieces': without a thread of its own it is deflated here and now.
    const auto now = [data, level, split] {
        std::promise<XlsxDeflated> done;
        try {
            done.set_value(DeflateRaw(data, level, split));
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        return done.get_future();
    };
    if (running.fetch_add(1) >= cores) {
        running.fetch_sub(1);
        return InPieces(data, split) ? now() : std::future<XlsxDeflated>();
    }
    try {
        return std::async(std::launch::async, [data, level, split] {
            struct Done {
                ~Done() { running.fetch_sub(1); }
            } done;
            return DeflateRaw(data, level, split);
        });
    } catch (const std::exception&) {
        running.fetch_sub(1);
        // No thread to be had: libzip deflates it in its turn.
        return InPieces(data, split) ? now() : std::future<XlsxDeflated>();
    }
}

bool AddXlsxZipEntryDeflated(XlsxZipWriter& writer, const std::string& name, std::uint64_t size,
                             std::future<XlsxDeflated> deflated)
{
    if (!writer.archive || !deflated.valid())
        return false;
    auto* ctx = new (std::nothrow) DeflatedAheadSource();
    if (!ctx)
        return false;
    ctx->size = size;
    ctx->deflating = std::move(deflated);
    return AddOwnSourceEntry(writer, name, ctx, kXlsxDeflateLevel);
}

bool AddXlsxZipEntryUnowned(XlsxZipWriter& writer, const std::string& name, std::string_view data, int level)
{
    if (!writer.archive)
        return false;
    if (std::future<XlsxDeflated> ahead = DeflateXlsxEntryAhead(data, level); ahead.valid())
        return AddXlsxZipEntryDeflated(writer, name, data.size(), std::move(ahead));
    zip_source_t* entry = zip_source_buffer(writer.archive, data.data(), data.size(), 0);
    if (!entry)
        return false;
    return AddSourceEntry(writer, name, entry, level);
}

bool AddXlsxZipEntry(XlsxZipWriter& writer, const std::string& name, std::string_view data, int level)
{
    if (!writer.archive)
        return false;
    try {
        writer.kept.push_back(std::make_unique<std::string>(data));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return AddXlsxZipEntryUnowned(writer, name, *writer.kept.back(), level);
}

bool AddXlsxZipEntry(XlsxZipWriter& writer, const std::string& name, std::vector<unsigned char>&& data,
                     int level)
{
    if (!writer.archive)
        return false;
    try {
        writer.keptBytes.push_back(std::move(data));  // moving keeps the block where it is
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::vector<unsigned char>& kept = writer.keptBytes.back();
    return AddXlsxZipEntryUnowned(writer, name, XlsxBytesView(kept), level);
}

bool CloseXlsxZipWriter(XlsxZipWriter& writer)
{
    if (!writer.archive || !writer.source || writer.closed)
        return false;
    writer.closedEmpty = zip_get_num_entries(writer.archive, 0) == 0;
    if (zip_close(writer.archive) != 0) {
        DiscardXlsxZipWriter(writer);
        return false;
    }
    writer.archive = nullptr;
    writer.closed = true;
    // The entries' data is in the archive now.
    writer.kept.clear();
    writer.keptBytes.clear();
    return true;
}

bool ReadXlsxZipWriterOutput(XlsxZipWriter& writer, const std::function<bool(std::string_view)>& write)
{
    if (!writer.closed || !writer.source)
        return false;
    if (writer.closedEmpty)
        return write(EmptyZipArchive());
    if (zip_source_open(writer.source) != 0)
        return false;
    std::vector<char> chunk(kReadChunk);
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_source_read(writer.source, chunk.data(), chunk.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0 || !write(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) {
            ok = n == 0;
            break;
        }
    }
    zip_source_close(writer.source);
    return ok;
}

bool FinishXlsxZipWriter(XlsxZipWriter& writer, std::string& out)
{
    if (!CloseXlsxZipWriter(writer))
        return false;
    std::string result;
    bool ok = false;
    try {
        ok = ReadXlsxZipWriterOutput(writer, [&result](std::string_view piece) {
            result.append(piece);
            return true;
        });
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    DiscardXlsxZipWriter(writer);
    if (!ok)
        return false;
    out = std::move(result);
    return true;
}
