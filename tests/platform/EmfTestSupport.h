/*
 * Turns EMF bytes into a Walk that tests can query. WalkEmf reads each record through the
 * little-endian helpers, keeps the selected pen, brush and font, the text colour and the current
 * position as a player would, and copies that state into every Shape and TextOut it collects.
 * Faults gather in Walk::errors, so a test should check ok() before it relies on the lists. The
 * outside checks take the same bytes or files; UemfRefusedRecords alone tells a missing tool (-1)
 * from a bad result, the others answer both with an empty string or false.
 */
#pragma once
// Test-side reading of EMF bytes: a record walker of our own that checks the structure
// (header counts, sizes, object handles) and collects what was drawn, plus the outside checks
// (libUEMF's record checks, emf2svg-conv, LibreOffice). Shared by the platform and the
// workbook tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include "tests/common/OutsidePrograms.h"
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace emftest {

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

struct Point {
    std::int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Offset is the record's first byte in the file, so a test can go back to the bytes for fields the
// walk does not collect.
struct Record {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// One EXTTEXTOUTW with the state it was drawn in.
struct TextOut {
    QString text;
    Point reference;
    Rect clip;
    std::uint32_t options = 0;
    // One advance per UTF-16 unit of the text, so a surrogate pair takes two entries.
    std::vector<std::int32_t> dx;
    // GDI order keeps red in the lowest byte: pure red is 0x000000FF.
    std::uint32_t colour = 0;  // text colour (GDI order)
    QString face;
    std::int32_t fontHeight = 0;
    std::int32_t fontWeight = 0;
};

// One filled or outlined shape with the pen and brush it was drawn with.
struct Shape {
    // The EMF record type, which also tells whether box or points is filled.
    std::uint32_t type = 0;
    Rect box;  // ellipse, rectangle, fill rectangle
    std::vector<Point> points;  // polygon, polyline, line (from, to)
    std::uint32_t penColour = 0;
    std::int32_t penWidth = 0;
    bool nullPen = false;
    std::uint32_t brushColour = 0;
    bool nullBrush = false;
};

struct Walk {
    std::vector<std::string> errors;
    std::vector<Record> records;
    Rect bounds;
    Rect frame;
    std::uint32_t handles = 0;
    QString description;
    std::vector<TextOut> texts;
    std::vector<Shape> shapes;
    std::uint32_t createdObjects = 0;
    // The most created objects alive at one moment; stock objects do not count.
    std::uint32_t maxLiveObjects = 0;
    // Poly records by kind and coordinate width, so a test can tell which form the writer chose.
    std::uint32_t polyline16 = 0, polyline32 = 0, polygon16 = 0, polygon32 = 0;

    bool ok() const { return errors.empty(); }
    std::string errorText() const
    {
        std::string s;
        for (const auto& e : errors)
            s += e + "\n";
        return s;
    }
    int count(std::uint32_t type) const
    {
        int n = 0;
        for (const auto& r : records)
            n += r.type == type ? 1 : 0;
        return n;
    }
};

// Reads past the end give 0 instead of failing, so the walker can go on reading the fields of a
// short record and report it by its size.
inline std::uint32_t U32(const QByteArray& b, std::uint32_t at)
{
    if (at + 4 > static_cast<std::uint32_t>(b.size()))
        return 0;
    std::uint32_t v = 0;
    // Starts at the highest byte because EMF is little-endian: the bytes 20 45 4D 46 give
    // 0x464D4520.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
inline std::int32_t I32(const QByteArray& b, std::uint32_t at)
{
    return static_cast<std::int32_t>(U32(b, at));
}
inline std::uint16_t U16(const QByteArray& b, std::uint32_t at)
{
    if (at + 2 > static_cast<std::uint32_t>(b.size()))
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at])
                                      | (static_cast<unsigned char>(b[at + 1]) << 8));
}
// The cast brings back the sign: 0xFFFF is read as -1.
inline std::int16_t I16(const QByteArray& b, std::uint32_t at)
{
    return static_cast<std::int16_t>(U16(b, at));
}
inline Rect RectAt(const QByteArray& b, std::uint32_t at)
{
    return {I32(b, at), I32(b, at + 4), I32(b, at + 8), I32(b, at + 12)};
}
// Fixed-length fields such as a font face stop at the first NUL. Counted strings pass false and
// keep their NULs, as the header's description may hold them between its parts.
inline QString Utf16At(const QByteArray& b, std::uint32_t at, std::uint32_t units, bool stopAtNul)
{
    QString s;
    for (std::uint32_t i = 0; i < units; ++i) {
        const char16_t c = U16(b, at + 2 * i);
        if (stopAtNul && c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

// Walks the records and checks what every EMF we write must satisfy: the header's counts and
// sizes, sizes that are multiples of 4, lowest-free object indexes below the handle count,
// every object selected before it is deleted, no deleted or selected object used or deleted,
// EOF last. With requireAllDeleted, every object created must also be deleted before EOF.
inline Walk WalkEmf(const QByteArray& b, bool requireAllDeleted = true)
{
    Walk w;
    // Only notes the fault; the walk goes on, so one run can list several. Where the next record
    // can no longer be found, the caller of fail also breaks off.
    auto fail = [&w](const std::string& e) { w.errors.push_back(e); };
    const auto total = static_cast<std::uint32_t>(b.size());
    // 108 bytes is the header size that includes both extensions; everything read below up to
    // offset 108 relies on it.
    if (total < 108 || U32(b, 0) != 1) {
        fail("no EMR_HEADER at the start");
        return w;
    }
    if (U32(b, 40) != 0x464D4520)
        fail("bad signature");
    if (U32(b, 44) != 0x00010000)
        fail("bad version");
    if (U32(b, 48) != total)
        fail("header Bytes " + std::to_string(U32(b, 48)) + " != file size " + std::to_string(total));
    w.bounds = RectAt(b, 8);
    w.frame = RectAt(b, 24);
    w.handles = U16(b, 56);
    const std::uint32_t nDesc = U32(b, 60), offDesc = U32(b, 64);
    if (nDesc > 0) {
        // Offset and length count from the start of the header record, whose size is at byte 4.
        // The length is in UTF-16 units, hence the factor 2.
        if (offDesc < 108 || offDesc + 2 * nDesc > U32(b, 4))
            fail("description outside the header");
        w.description = Utf16At(b, offDesc, nDesc, false);
    }

    // Object table: index -> kind (1 pen, 2 brush, 3 font) plus what the object is.
    struct Obj {
        // The meaning of style depends on kind: a pen style for kind 1, a brush style for kind 2.
        int kind = 0;
        bool used = false;
        std::uint32_t colour = 0;
        std::int32_t width = 0;
        std::uint32_t style = 0;
        QString face;
        std::int32_t height = 0;
        std::int32_t weight = 0;
    };
    std::map<std::uint32_t, Obj> live;
    std::set<std::uint32_t> everDeleted;
    // The stock objects a device context starts with: black pen, white brush, system font. The
    // high bit marks a stock handle; without it the value is an index into live.
    std::uint32_t pen = 0x80000007, brush = 0x80000000, font = 0x8000000D;
    std::uint32_t textColour = 0;
    Point position;
    // Strips the high bit and sorts the stock number: 0 to 5 are brushes, 6 to 8 pens, 10 to 14,
    // 16 and 17 fonts. Any other gives 0, and selecting it leaves the current pen, brush and font
    // as they are.
    auto kindOfStock = [](std::uint32_t h) {
        const std::uint32_t n = h & 0x7FFFFFFF;
        if (n <= 5)
            return 2;
        if (n >= 6 && n <= 8)
            return 1;
        if ((n >= 10 && n <= 14) || n == 16 || n == 17)
            return 3;
        return 0;
    };
    // Copies the colours into the shape at once, because the index may be deleted and reused for
    // another object later in the file.
    auto penState = [&](Shape& s) {
        if (pen & 0x80000000) {
            s.nullPen = pen == 0x80000008;
            s.penColour = pen == 0x80000006 ? 0xFFFFFF : 0;
            s.penWidth = 1;
        } else {
            const Obj& o = live[pen];
            s.penColour = o.colour;
            s.penWidth = o.width;
            // Pen style 5 is the null pen; for brushes below, style 1 is the null brush.
            s.nullPen = o.style == 5;
        }
        if (brush & 0x80000000) {
            s.nullBrush = brush == 0x80000005;
            // Stock brushes 0 to 4 run from white to black. Entry 5 is the null brush, whose
            // colour has no meaning; nullBrush tells it apart.
            static const std::uint32_t stock[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0, 0};
            s.brushColour = stock[std::min<std::uint32_t>(brush & 0xFF, 5)];
        } else {
            const Obj& o = live[brush];
            s.brushColour = o.colour;
            s.nullBrush = o.style == 1;
        }
    };
    auto create = [&](std::uint32_t index, Obj o, std::uint32_t at) {
        if (index == 0)
            fail("object index 0 at " + std::to_string(at));
        if (live.count(index))
            fail("object index " + std::to_string(index) + " created while alive at " + std::to_string(at));
        // Index 0 stands for the metafile itself, so the search starts at 1. With 1, 2 and 3 alive
        // and 2 deleted, the next object must be 2, not 4.
        std::uint32_t lowest = 1;
        while (live.count(lowest))
            ++lowest;
        if (index != lowest)
            fail("object index " + std::to_string(index) + " is not the lowest free "
                 + std::to_string(lowest));
        // The header's count includes the reserved index 0: a count of 4 allows the indexes 1 to
        // 3.
        if (index >= w.handles)
            fail("object index " + std::to_string(index) + " not below the header's handle count");
        live[index] = o;
        ++w.createdObjects;
        w.maxLiveObjects = std::max<std::uint32_t>(w.maxLiveObjects, static_cast<std::uint32_t>(live.size()));
    };

    std::uint32_t at = 0;
    bool sawEof = false;
    while (at < total) {
        if (at + 8 > total) {
            fail("truncated record header");
            break;
        }
        Record r{U32(b, at), U32(b, at + 4), at};
        // The size is also the step to the next record. A size of 0 would keep the loop on the
        // same record for ever, so the walk stops here.
        if (r.size < 8 || r.size % 4 != 0) {
            fail("record size " + std::to_string(r.size) + " not a multiple of 4 at " + std::to_string(at));
            break;
        }
        if (at + r.size > total) {
            fail("record passes the end at " + std::to_string(at));
            break;
        }
        if (sawEof)
            fail("record after EMR_EOF");
        if (r.type == 1 && at != 0)
            fail("second header");
        // Listed before its content is checked, so that unknown types, the header and EOF count
        // towards the total compared with the header below.
        w.records.push_back(r);
        auto expectSize = [&](std::uint32_t n) {
            if (r.size != n)
                fail("record type " + std::to_string(r.type) + " size " + std::to_string(r.size)
                     + " != " + std::to_string(n));
        };
        switch (r.type) {
        case 14:
            expectSize(20);
            sawEof = true;
            // The last field of EOF repeats the record's own size, which lets a reader find the
            // record from the end of the file.
            if (U32(b, at + 16) != 20)
                fail("EOF SizeLast");
            break;
        case 17:
        case 18:
        case 24:
            expectSize(12);
            if (r.type == 24)
                textColour = U32(b, at + 8);
            break;
        case 38: {
            expectSize(28);
            Obj o;
            o.kind = 1;
            o.style = U32(b, at + 12);
            // The width is stored as a point, of which only x counts; the colour therefore follows
            // at 24, not at 20.
            o.width = I32(b, at + 16);
            o.colour = U32(b, at + 24);
            create(U32(b, at + 8), o, at);
            break;
        }
        case 39: {
            expectSize(24);
            Obj o;
            o.kind = 2;
            o.style = U32(b, at + 12);
            o.colour = U32(b, at + 16);
            create(U32(b, at + 8), o, at);
            break;
        }
        case 82: {
            // A minimum, not an exact size, since a font record may carry more after the part read
            // here. The font description starts at byte 12, with the weight 16 bytes and the face
            // 28 bytes into it.
            if (r.size < 12 + 320)
                fail("font record too short");
            Obj o;
            o.kind = 3;
            o.height = I32(b, at + 12);
            o.weight = I32(b, at + 28);
            o.face = Utf16At(b, at + 12 + 28, 32, true);
            create(U32(b, at + 8), o, at);
            break;
        }
        case 37: {
            expectSize(12);
            const std::uint32_t h = U32(b, at + 8);
            int kind = 0;
            if (h & 0x80000000)
                kind = kindOfStock(h);
            else if (live.count(h)) {
                kind = live[h].kind;
                // Remembered for the delete record, which reports an object that was created but
                // never selected.
                live[h].used = true;
            } else
                fail("select of object " + std::to_string(h)
                     + (everDeleted.count(h) ? " after deletion" : " never created"));
            if (kind == 1)
                pen = h;
            else if (kind == 2)
                brush = h;
            else if (kind == 3)
                font = h;
            else if (!(h & 0x80000000) && live.count(h))
                fail("select of unknown kind");
            break;
        }
        case 40: {
            expectSize(12);
            const std::uint32_t h = U32(b, at + 8);
            if (!live.count(h))
                fail("delete of object " + std::to_string(h) + " that is not alive");
            // Something else, such as a stock object, has to be selected in its place before an
            // object may be deleted.
            if (h == pen || h == brush || h == font)
                fail("delete of selected object " + std::to_string(h));
            // The count comes first because live[h] would create an entry for an unknown handle.
            if (live.count(h) && !live[h].used)
                fail("object " + std::to_string(h) + " deleted without being selected");
            live.erase(h);
            everDeleted.insert(h);
            break;
        }
        case 42:
        case 43: {
            expectSize(24);
            Shape s;
            s.type = r.type;
            s.box = RectAt(b, at + 8);
            penState(s);
            w.shapes.push_back(s);
            break;
        }
        case 76: {
            expectSize(100);
            // Only a pattern fill is accepted: it paints with the current brush and needs no
            // source bitmap, which is why the record is exactly 100 bytes long.
            if (U32(b, at + 40) != 0x00F00021)
                fail("BitBlt is not PATCOPY");
            Shape s;
            s.type = r.type;
            // The record holds a corner and a size, the box two corners: x 10, y 20, width 30 and
            // height 40 become 10, 20, 40, 60.
            s.box = {I32(b, at + 24), I32(b, at + 28), I32(b, at + 24) + I32(b, at + 32),
                     I32(b, at + 28) + I32(b, at + 36)};
            penState(s);
            w.shapes.push_back(s);
            break;
        }
        case 86:
        case 87:
        case 3:
        case 4: {
            const bool is16 = r.type == 86 || r.type == 87;
            const std::uint32_t n = U32(b, at + 24);
            // Three points take 28 + 12 = 40 bytes in the 16-bit form and 28 + 24 = 52 in the
            // 32-bit form.
            expectSize(28 + (is16 ? ((4 * n + 3) & ~3u) : 8 * n));
            Shape s;
            s.type = r.type;
            penState(s);
            bool fits = true;
            for (std::uint32_t i = 0; i < n; ++i) {
                Point p = is16 ? Point{I16(b, at + 28 + 4 * i), I16(b, at + 30 + 4 * i)}
                               : Point{I32(b, at + 28 + 8 * i), I32(b, at + 32 + 8 * i)};
                fits = fits && p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
                s.points.push_back(p);
            }
            // The 32-bit form is accepted only if at least one coordinate lies outside -32768 to
            // 32767; a record without points counts as fitting.
            if (!is16 && fits)
                fail("32-bit poly record where 16 bits fit");
            if (r.type == 86)
                ++w.polygon16;
            else if (r.type == 87)
                ++w.polyline16;
            else if (r.type == 3)
                ++w.polygon32;
            else
                ++w.polyline32;
            w.shapes.push_back(s);
            break;
        }
        case 27:
            expectSize(16);
            // Draws nothing, but sets the point from which the next line record starts.
            position = {I32(b, at + 8), I32(b, at + 12)};
            break;
        case 54: {
            expectSize(16);
            Shape s;
            s.type = r.type;
            penState(s);
            const Point to{I32(b, at + 8), I32(b, at + 12)};
            s.points = {position, to};
            // The end of a line is the start of the next, so a chain of line records needs a
            // single move before it. The shape must take the old position first.
            position = to;
            w.shapes.push_back(s);
            break;
        }
        case 84: {
            const std::uint32_t chars = U32(b, at + 44), offString = U32(b, at + 48), offDx = U32(b, at + 72);
            if (offString != 76)
                fail("text offString");
            // The advances start at a multiple of 4 after the text. Five characters take 10 bytes,
            // padded to 12, so offDx is 88 and the record 88 + 20 = 108 bytes long.
            if (offDx != 76 + ((2 * chars + 3) & ~3u))
                fail("text offDx");
            expectSize(offDx + 4 * chars);
            TextOut t;
            t.reference = {I32(b, at + 36), I32(b, at + 40)};
            t.options = U32(b, at + 52);
            t.clip = RectAt(b, at + 56);
            t.text = Utf16At(b, at + offString, chars, false);
            for (std::uint32_t i = 0; i < chars; ++i)
                t.dx.push_back(I32(b, at + offDx + 4 * i));
            t.colour = textColour;
            // With a stock font selected, the face stays empty and height and weight stay 0.
            if (!(font & 0x80000000) && live.count(font)) {
                t.face = live[font].face;
                t.fontHeight = live[font].height;
                t.fontWeight = live[font].weight;
            }
            w.texts.push_back(t);
            break;
        }
        case 1: break;
        default: fail("unexpected record type " + std::to_string(r.type));
        }
        at += r.size;
    }
    // Reached after a break as well, so a file cut short is usually reported a second time for its
    // missing EOF. Once sawEof is set, records has at least one entry and back() is valid.
    if (!sawEof)
        fail("no EMR_EOF");
    else if (w.records.back().type != 14)
        fail("EMR_EOF is not last");
    if (U32(b, 52) != w.records.size())
        fail("header Records " + std::to_string(U32(b, 52)) + " != " + std::to_string(w.records.size()));
    // Pass requireAllDeleted as false for files that may leave objects to be freed with the
    // metafile.
    if (requireAllDeleted && !live.empty())
        fail(std::to_string(live.size()) + " objects never deleted");
    return w;
}

// libUEMF's own record checks, loaded at run time so the program does not link it.
// Returns -1 when the library is missing, else the number of records it refused.
inline int UemfRefusedRecords(const QByteArray& bytes)
{
    using SafeFn = int (*)(const char*);
    // Looked up once per process. The library is never closed, as the function pointer stays in
    // use. A library without this function also leads to -1.
    static SafeFn safe = [] {
        void* lib = dlopen("libuemf.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr)
            lib = dlopen("libuemf.so", RTLD_NOW | RTLD_LOCAL);
        return lib == nullptr ? SafeFn{} : reinterpret_cast<SafeFn>(dlsym(lib, "U_emf_record_safe"));
    }();
    if (safe == nullptr)
        return -1;
    int refused = 0;
    std::uint32_t at = 0;
    const auto total = static_cast<std::uint32_t>(bytes.size());
    while (at + 8 <= total) {
        const std::uint32_t size = U32(bytes, at + 4);
        // Without a usable size the next record cannot be found, so the rest counts as one refusal
        // and the loop ends.
        if (size < 8 || at + size > total)
            return refused + 1;
        // Each record is checked in a buffer of its own, so a check cannot read past it unseen.
        QByteArray one = bytes.mid(at, size);
        if (safe(one.constData()) == 0)
            ++refused;
        at += size;
    }
    return refused;
}

inline QString FindProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// emf2svg-conv over the bytes; empty on failure.
inline QString EmfToSvg(const QByteArray& emf, const QString& keepAs = QString())
{
    const QString conv = FindProgram(QStringLiteral("emf2svg-conv"));
    if (conv.isEmpty())
        return {};
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString in = dir.filePath(QStringLiteral("in.emf")), out = dir.filePath(QStringLiteral("out.svg"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(emf) != emf.size())
        return {};
    // Flushes the buffered bytes to disk; the converter opens the file by name and would otherwise
    // see it incomplete.
    f.close();
    QProcess p;
    p.start(conv, {QStringLiteral("-i"), in, QStringLiteral("-o"), out});
    // A converter that did not start, ran longer than 60 seconds, crashed or returned an error
    // gives the same empty result.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QFile svg(out);
    if (!svg.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = svg.readAll();
    if (!keepAs.isEmpty()) {
        // QFile::copy does not overwrite, so an older copy has to go first. The copy is taken now
        // because the temporary folder disappears on return.
        QFile::remove(keepAs);
        QFile::copy(out, keepAs);
    }
    return QString::fromUtf8(data);
}

using hvtest::SofficeAvailable;

// LibreOffice converts every file (by default to PNG) into outDir, with a private profile;
// false when soffice is missing or did not finish.
inline bool RenderWithSoffice(const QStringList& emfFiles, const QString& outDir, QString* log = nullptr,
                              const QString& convertTo = QStringLiteral("png"))
{
    if (!SofficeAvailable())
        return false;
    const QStringList outputs = hvtest::SofficeConvert(convertTo, emfFiles, outDir, log);
    // Success means one output for each input; a single file that was not converted makes the
    // whole call false.
    return outputs.size() == emfFiles.size();
}

}  // namespace emftest
