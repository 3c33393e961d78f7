/*
 * Builds an enhanced metafile (EMF) in memory and can save it. EmfCanvas is the drawing side: it
 * keeps the object table, the selected pen, brush and font, the modes and the current position,
 * works out bounds, and passes accepted calls on to EmfWriter. EmfWriter appends them as records
 * to one byte string and merges their bounds. The header comes first but depends on what follows,
 * so the constructor writes placeholders that Finish patches after the closing record. From then
 * on drawing calls add nothing.
 */
#include "platform/EmfWriter.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr std::uint32_t kEofSize = 20;

// Tells Poly whether the compact 16-bit record will do; a single coordinate of 32768 forces the
// 32-bit form on the whole shape.
bool Fits16(std::span<const EmfPoint> points)
{
    constexpr std::int32_t lo = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int16_t>::max();
    return std::all_of(points.begin(), points.end(),
                       [](const EmfPoint& p) { return p.x >= lo && p.x <= hi && p.y >= lo && p.y <= hi; });
}

// Rounds a byte count up to a multiple of 4, as record lengths must be: 6 becomes 8, 8 stays 8.
std::uint32_t Pad4(std::uint32_t n)
{
    return (n + 3u) & ~3u;
}

// A bounds figure computed in 64 bits and pinned to the 32 bits a rectangle holds, so that a
// pen's half width or a text cell added to a coordinate at the limits stays defined.
std::int32_t Pin32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t RoundHalfAway(double v)
{
    return static_cast<std::int32_t>(std::lround(v));
}

// The four bytes of a value in little-endian order.
void PatchU32(std::string& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

void PatchI32(std::string& bytes, std::size_t at, std::int32_t v)
{
    PatchU32(bytes, at, static_cast<std::uint32_t>(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// EmfWriter

EmfWriter::EmfWriter(const EmfPictureInfo& info) : info_(info)
{
    // The resolution is a divisor here and in ExtTextOutW, so zero or less is replaced before its
    // first use.
    if (info_.referenceDpi <= 0) {
        info_.referenceDpi = 96;
    }
    const auto descriptionUnits = static_cast<std::uint32_t>(info_.description.size());
    // The description follows the fixed header as UTF-16: 5 units take 10 bytes, padded to 12.
    const std::uint32_t size = kEmfHeaderSize + Pad4(descriptionUnits * 2u);
    bytes_.reserve(16 * 1024);
    BeginRecord(emr::kHeader, size);
    PutRect({});  // bounds, patched at the end
    const double dpi = info_.referenceDpi;
    // The picture frame in 0.01 mm: 960 pixels at 96 dpi give 960 * 2540 / 96 = 25400, which is
    // 254 mm.
    PutRect(
        {0, 0, RoundHalfAway(info_.widthPx * 2540.0 / dpi), RoundHalfAway(info_.heightPx * 2540.0 / dpi)});
    PutU32(kEmfSignature);
    PutU32(kEmfVersion);
    PutU32(0);  // bytes, patched
    PutU32(0);  // records, patched
    PutU16(0);  // handles, patched
    PutU16(0);
    PutU32(descriptionUnits);
    PutU32(descriptionUnits > 0 ? kEmfHeaderSize : 0);
    PutU32(0);  // no palette entries
    PutI32(info_.deviceWidthPx);
    PutI32(info_.deviceHeightPx);
    // The device size in whole millimetres, and further down in micrometres: 1920 pixels at 96 dpi
    // are 508 mm and 508000 micrometres.
    PutI32(RoundHalfAway(info_.deviceWidthPx * 25.4 / dpi));
    PutI32(RoundHalfAway(info_.deviceHeightPx * 25.4 / dpi));
    PutU32(0);  // no pixel format
    PutU32(0);
    PutU32(0);  // no OpenGL records
    PutU32(static_cast<std::uint32_t>(RoundHalfAway(info_.deviceWidthPx * 25400.0 / dpi)));
    PutU32(static_cast<std::uint32_t>(RoundHalfAway(info_.deviceHeightPx * 25400.0 / dpi)));
    PutUtf16(info_.description, static_cast<int>(descriptionUnits));
    PadTo4();
    EndRecord();
}

// Records do not nest: EndRecord and PadTo4 both measure from the start noted here, so one record
// must be ended before the next begins. The size covers the whole record, these first 8 bytes
// included.
void EmfWriter::BeginRecord(std::uint32_t type, std::uint32_t size)
{
    recordStart_ = bytes_.size();
    recordSize_ = size;
    PutU32(type);
    PutU32(size);
}

void EmfWriter::EndRecord()
{
    // Every layout above is computed in advance; a mismatch is a programming error that
    // would corrupt every later record, so the record's own size is made the truth.
    const auto written = static_cast<std::uint32_t>(bytes_.size() - recordStart_);
    if (written != recordSize_) {
        PatchU32(bytes_, recordStart_ + 4, written);
    }
    // The header and the closing record count too; Finish writes the total into the header.
    ++recordCount_;
}

// The bytes are split by shifts, so the file is little-endian whatever the machine's own order.
void EmfWriter::PutU32(std::uint32_t v)
{
    char b[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    bytes_.append(b, 4);
}

void EmfWriter::PutI32(std::int32_t v)
{
    PutU32(static_cast<std::uint32_t>(v));
}

void EmfWriter::PutU16(std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    bytes_.append(b, 2);
}

void EmfWriter::PutI16(std::int16_t v)
{
    PutU16(static_cast<std::uint16_t>(v));
}

void EmfWriter::PutU8(std::uint8_t v)
{
    bytes_.push_back(static_cast<char>(v));
}

void EmfWriter::PutF32(float v)
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(bits);
}

void EmfWriter::PutRect(const EmfRect& r)
{
    PutI32(r.left);
    PutI32(r.top);
    PutI32(r.right);
    PutI32(r.bottom);
}

// Writes exactly the given number of units, with zeros after the text's end and nothing beyond the
// count, so fixed-width fields keep their length.
void EmfWriter::PutUtf16(const QString& text, int units)
{
    for (int i = 0; i < units; ++i) {
        PutU16(i < text.size() ? text.at(i).unicode() : 0);
    }
}

void EmfWriter::PadTo4()
{
    while ((bytes_.size() - recordStart_) % 4 != 0) {
        PutU8(0);
    }
}

void EmfWriter::IncludeBounds(const EmfRect& b)
{
    // An inverted rectangle stands for nothing visible; merging it would stretch the bounds to a
    // place where nothing was drawn.
    if (b.right < b.left || b.bottom < b.top) {
        return;
    }
    if (!haveBounds_) {
        bounds_ = b;
        haveBounds_ = true;
        return;
    }
    bounds_.left = std::min(bounds_.left, b.left);
    bounds_.top = std::min(bounds_.top, b.top);
    bounds_.right = std::max(bounds_.right, b.right);
    bounds_.bottom = std::max(bounds_.bottom, b.bottom);
}

void EmfWriter::SetMapMode(std::uint32_t mode)
{
    if (finished_)
        return;
    // 8 bytes of type and size plus one 4-byte value, as in the other one-value records below.
    BeginRecord(emr::kSetMapMode, 12);
    PutU32(mode);
    EndRecord();
}

void EmfWriter::SetBkMode(std::uint32_t mode)
{
    if (finished_)
        return;
    BeginRecord(emr::kSetBkMode, 12);
    PutU32(mode);
    EndRecord();
}

void EmfWriter::SetTextColor(EmfColour colour)
{
    if (finished_)
        return;
    BeginRecord(emr::kSetTextColor, 12);
    PutU32(colour);
    EndRecord();
}

void EmfWriter::CreatePen(std::uint32_t index, std::uint32_t style, std::int32_t width, EmfColour colour)
{
    if (finished_)
        return;
    BeginRecord(emr::kCreatePen, 28);
    PutU32(index);
    PutU32(style);
    PutI32(width);  // LogPen width is a point; only x counts
    PutI32(0);
    PutU32(colour);
    EndRecord();
}

void EmfWriter::CreateBrushIndirect(std::uint32_t index, std::uint32_t style, EmfColour colour,
                                    std::uint32_t hatch)
{
    if (finished_)
        return;
    BeginRecord(emr::kCreateBrushIndirect, 24);
    PutU32(index);
    PutU32(style);
    PutU32(colour);
    PutU32(hatch);
    EndRecord();
}

void EmfWriter::ExtCreateFontIndirectW(std::uint32_t index, const EmfLogFont& font)
{
    if (finished_)
        return;
    // The fixed-length LogFontPanose form, which every reader takes.
    BeginRecord(emr::kExtCreateFontIndirectW, 12 + kEmfLogFontPanoseSize);
    // The fields after the index add up to 20 + 8 + 64 + 128 + 64 + 24 + 12 = 320 bytes; the
    // declared size depends on that sum.
    PutU32(index);
    PutI32(font.height);
    PutI32(font.width);
    PutI32(font.escapement);
    PutI32(font.orientation);
    PutI32(font.weight);
    PutU8(font.italic);
    PutU8(font.underline);
    PutU8(font.strikeOut);
    PutU8(font.charSet);
    PutU8(font.outPrecision);
    PutU8(font.clipPrecision);
    PutU8(font.quality);
    PutU8(font.pitchAndFamily);
    // Cut to 31 units so that the 32nd is zero and ends the name.
    PutUtf16(font.faceName.left(31), 32);  // FaceName, NUL terminated
    PutUtf16(QString(), 64);  // FullName
    PutUtf16(QString(), 32);  // Style
    for (int i = 0; i < 6; ++i) {
        PutU32(0);  // Version, StyleSize, Match, Reserved, VendorId, Culture
    }
    for (int i = 0; i < 12; ++i) {
        PutU8(0);  // Panose (10) and padding (2)
    }
    EndRecord();
}

void EmfWriter::SelectObject(std::uint32_t handle)
{
    if (finished_)
        return;
    BeginRecord(emr::kSelectObject, 12);
    PutU32(handle);
    EndRecord();
}

void EmfWriter::DeleteObject(std::uint32_t index)
{
    if (finished_)
        return;
    BeginRecord(emr::kDeleteObject, 12);
    PutU32(index);
    EndRecord();
}

// Fills a rectangle with the brush selected at this point of the record stream: PATCOPY needs no
// source, so the source fields are left empty. The record takes a width and height, not right and
// bottom edges.
void EmfWriter::BitBltPatCopy(const EmfRect& rect, const EmfRect& bounds)
{
    if (finished_)
        return;
    BeginRecord(emr::kBitBlt, 100);
    PutRect(bounds);
    PutI32(rect.left);
    PutI32(rect.top);
    PutI32(Pin32(std::int64_t{rect.right} - rect.left));
    PutI32(Pin32(std::int64_t{rect.bottom} - rect.top));
    PutU32(kRopPatCopy);
    PutI32(0);  // xSrc
    PutI32(0);  // ySrc
    PutF32(1.0f);  // XformSrc: identity
    PutF32(0.0f);
    PutF32(0.0f);
    PutF32(1.0f);
    PutF32(0.0f);
    PutF32(0.0f);
    PutU32(0);  // BkColorSrc
    PutU32(0);  // UsageSrc
    PutU32(0);  // offBmiSrc: no source bitmap
    PutU32(0);
    PutU32(0);
    PutU32(0);
    EndRecord();
    IncludeBounds(bounds);
}

// The records of both shapes differ only in their type. The box goes into the record, while the
// bounds only feed the header's total.
void EmfWriter::Shape(std::uint32_t type, const EmfRect& box, const EmfRect& bounds)
{
    if (finished_)
        return;
    BeginRecord(type, 24);
    PutRect(box);
    EndRecord();
    IncludeBounds(bounds);
}

void EmfWriter::Ellipse(const EmfRect& box, const EmfRect& bounds)
{
    Shape(emr::kEllipse, box, bounds);
}

void EmfWriter::Rectangle(const EmfRect& box, const EmfRect& bounds)
{
    Shape(emr::kRectangle, box, bounds);
}

// Both layouts start with 28 bytes of type, size, bounds and point count; a point then takes 4
// bytes in the 16-bit form or 8 in the 32-bit one, so a triangle needs 40 or 52 bytes.
void EmfWriter::Poly(std::uint32_t type16, std::uint32_t type32, std::span<const EmfPoint> points,
                     const EmfRect& bounds)
{
    if (finished_)
        return;
    const auto count = static_cast<std::uint32_t>(points.size());
    if (Fits16(points)) {
        BeginRecord(type16, 28 + Pad4(count * 4));
        PutRect(bounds);
        PutU32(count);
        for (const EmfPoint& p : points) {
            PutI16(static_cast<std::int16_t>(p.x));
            PutI16(static_cast<std::int16_t>(p.y));
        }
    } else {
        BeginRecord(type32, 28 + count * 8);
        PutRect(bounds);
        PutU32(count);
        for (const EmfPoint& p : points) {
            PutI32(p.x);
            PutI32(p.y);
        }
    }
    PadTo4();
    EndRecord();
    IncludeBounds(bounds);
}

void EmfWriter::Polygon(std::span<const EmfPoint> points, const EmfRect& bounds)
{
    Poly(emr::kPolygon16, emr::kPolygon, points, bounds);
}

void EmfWriter::Polyline(std::span<const EmfPoint> points, const EmfRect& bounds)
{
    Poly(emr::kPolyline16, emr::kPolyline, points, bounds);
}

void EmfWriter::MoveToEx(EmfPoint point)
{
    if (finished_)
        return;
    BeginRecord(emr::kMoveToEx, 16);
    PutI32(point.x);
    PutI32(point.y);
    EndRecord();
}

// The record holds only the end point; the line starts at the position left by the records before
// it, so their order matters.
void EmfWriter::LineTo(EmfPoint point, const EmfRect& bounds)
{
    if (finished_)
        return;
    BeginRecord(emr::kLineTo, 16);
    PutI32(point.x);
    PutI32(point.y);
    EndRecord();
    IncludeBounds(bounds);
}

// Writes the text's units and then one advance per unit, each part found by its offset from the
// record's start. With 3 units the string at 76 takes 6 bytes padded to 8, the advances start at
// 84, and the record is 84 + 12 = 96 bytes long.
void EmfWriter::ExtTextOutW(EmfPoint reference, std::uint32_t options, const EmfRect& rect,
                            const QString& text, std::span<const std::int32_t> dx, const EmfRect& bounds)
{
    if (finished_)
        return;
    const auto chars = static_cast<std::uint32_t>(text.size());
    // The fixed part before the string, 8 + 16 + 4 + 8 + 8 + 4 + 4 + 4 + 16 + 4 bytes; a field
    // added below moves it.
    constexpr std::uint32_t offString = 76;
    const std::uint32_t offDx = offString + Pad4(chars * 2);
    BeginRecord(emr::kExtTextOutW, offDx + chars * 4);
    PutRect(bounds);
    PutU32(kGraphicsModeCompatible);
    // Page units (pixels of the reference device) to 0.01 mm.
    const float scale = static_cast<float>(2540.0 / info_.referenceDpi);
    PutF32(scale);
    PutF32(scale);
    PutI32(reference.x);
    PutI32(reference.y);
    PutU32(chars);
    PutU32(offString);
    PutU32(options);
    PutRect(rect);
    PutU32(offDx);
    PutUtf16(text, static_cast<int>(chars));
    PadTo4();
    for (std::uint32_t i = 0; i < chars; ++i) {
        // A missing advance becomes 0, so the number of entries still matches the size worked out
        // above.
        PutI32(i < dx.size() ? dx[i] : 0);
    }
    EndRecord();
    IncludeBounds(bounds);
}

// Ends the records and fills in the header. A second call finds finished_ set and returns the same
// bytes, without another closing record.
QByteArray EmfWriter::Finish(std::uint32_t handleCount)
{
    if (finished_) {
        return QByteArray(bytes_.data(), static_cast<qsizetype>(bytes_.size()));
    }
    BeginRecord(emr::kEof, kEofSize);
    PutU32(0);  // nPalEntries
    PutU32(16);  // offPalEntries: where entries would start
    PutU32(kEofSize);
    EndRecord();
    // Set once the closing record is in, which must stay the last; the drawing methods test it and
    // then write nothing.
    finished_ = true;

    const EmfRect b = haveBounds_ ? bounds_ : EmfRect{0, 0, -1, -1};
    // The bounds sit at byte 8, after the header's type and size; 48, 52 and 56 are where the
    // constructor put zeros for bytes, records and handles. A change to the header's fields has to
    // be followed here.
    PatchI32(bytes_, 8, b.left);
    PatchI32(bytes_, 12, b.top);
    PatchI32(bytes_, 16, b.right);
    PatchI32(bytes_, 20, b.bottom);
    PatchU32(bytes_, 48, static_cast<std::uint32_t>(bytes_.size()));
    PatchU32(bytes_, 52, recordCount_);
    // The field has 16 bits: a larger count is capped, not wrapped round to a small one.
    const std::uint32_t handles = std::min<std::uint32_t>(handleCount, 0xFFFF);
    bytes_[56] = static_cast<char>(handles & 0xFF);
    bytes_[57] = static_cast<char>((handles >> 8) & 0xFF);
    return QByteArray(bytes_.data(), static_cast<qsizetype>(bytes_.size()));
}

// ---------------------------------------------------------------------------------------------
// EmfCanvas

EmfCanvas::EmfCanvas(const EmfPictureInfo& info)
    : writer_(info),
      slots_(1),
      pen_(GetStockObject(StockObject::BlackPen)),
      brush_(GetStockObject(StockObject::WhiteBrush)),
      font_(GetStockObject(StockObject::SystemFont))
{}

// Stock handles carry a flag instead of a slot index; the methods below tell the two apart by it.
EmfHandle EmfCanvas::GetStockObject(StockObject object)
{
    return kStockObjectFlag | static_cast<std::uint32_t>(object);
}

// The index returned is also the handle callers get. Index 0 is never given out, which leaves 0
// free to mean failure. With 1 and 2 in use and 1 deleted, the next object gets 1 again while
// highestIndex_ stays 2.
std::uint32_t EmfCanvas::Allocate(Kind kind, std::int32_t size)
{
    // Lowest free index, as GDI fills its metafile object table.
    std::uint32_t index = 1;
    while (index < slots_.size() && slots_[index].kind != Kind::None) {
        ++index;
    }
    if (index == slots_.size()) {
        slots_.push_back({});
    }
    slots_[index] = {kind, size};
    highestIndex_ = std::max(highestIndex_, index);
    return index;
}

// Unknown stock numbers, 0 and indexes past the table come back as None, so callers can reject a
// handle before indexing slots_ with it.
EmfCanvas::Kind EmfCanvas::KindOf(EmfHandle handle) const
{
    if ((handle & kStockObjectFlag) != 0) {
        switch (static_cast<StockObject>(handle & ~kStockObjectFlag)) {
        case StockObject::WhiteBrush:
        case StockObject::LightGrayBrush:
        case StockObject::GrayBrush:
        case StockObject::DarkGrayBrush:
        case StockObject::BlackBrush:
        case StockObject::NullBrush: return Kind::Brush;
        case StockObject::WhitePen:
        case StockObject::BlackPen:
        case StockObject::NullPen: return Kind::Pen;
        case StockObject::OemFixedFont:
        case StockObject::AnsiFixedFont:
        case StockObject::AnsiVarFont:
        case StockObject::SystemFont:
        case StockObject::DeviceDefaultFont:
        case StockObject::SystemFixedFont:
        case StockObject::DefaultGuiFont: return Kind::Font;
        default: return Kind::None;
        }
    }
    if (handle == 0 || handle >= slots_.size()) {
        return Kind::None;
    }
    return slots_[handle].kind;
}

int EmfCanvas::liveObjectCount() const
{
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.kind != Kind::None; }));
}

EmfHandle EmfCanvas::CreatePen(std::uint32_t style, std::int32_t width, EmfColour colour)
{
    if (closed())
        return 0;
    // The slot keeps the width for working out bounds: 0 for a null pen, otherwise at least 1, as
    // a pen of width 0 still draws one pixel. The record gets the width as given.
    const std::uint32_t index = Allocate(Kind::Pen, style == kPenNull ? 0 : std::max(width, 1));
    writer_.CreatePen(index, style, width, colour);
    return index;
}

EmfHandle EmfCanvas::CreateSolidBrush(EmfColour colour)
{
    if (closed())
        return 0;
    const std::uint32_t index = Allocate(Kind::Brush, 0);
    writer_.CreateBrushIndirect(index, kBrushSolid, colour, 0);
    return index;
}

EmfHandle EmfCanvas::CreateFontIndirect(const EmfLogFont& font)
{
    if (closed())
        return 0;
    const std::uint32_t index = Allocate(Kind::Font, font.height);
    writer_.ExtCreateFontIndirectW(index, font);
    return index;
}

// Replaces the selection of the handle's own kind and returns the previous handle, so that the
// caller can restore it. An invalid handle changes nothing, writes no record and returns 0.
EmfHandle EmfCanvas::SelectObject(EmfHandle handle)
{
    if (closed())
        return 0;
    EmfHandle* slot = nullptr;
    switch (KindOf(handle)) {
    case Kind::Pen: slot = &pen_; break;
    case Kind::Brush: slot = &brush_; break;
    case Kind::Font: slot = &font_; break;
    case Kind::None: return 0;
    }
    const EmfHandle previous = *slot;
    *slot = handle;
    writer_.SelectObject(handle);
    return previous;
}

// Objects still selected are refused, so another of that kind has to be selected first. Deleting
// frees the slot for Allocate, and a handle kept by the caller may later name a different object.
bool EmfCanvas::DeleteObject(EmfHandle handle)
{
    if (closed() || (handle & kStockObjectFlag) != 0 || KindOf(handle) == Kind::None) {
        return false;
    }
    if (handle == pen_ || handle == brush_ || handle == font_) {
        return false;
    }
    slots_[handle] = {};
    writer_.DeleteObject(handle);
    return true;
}

// Returns the mode from before the call, as SetBkMode and SetTextColor do with theirs; once
// closed, state and records stay as they are.
std::uint32_t EmfCanvas::SetMapMode(std::uint32_t mode)
{
    const std::uint32_t previous = mapMode_;
    if (closed())
        return previous;
    mapMode_ = mode;
    writer_.SetMapMode(mode);
    return previous;
}

std::uint32_t EmfCanvas::SetBkMode(std::uint32_t mode)
{
    const std::uint32_t previous = bkMode_;
    if (closed())
        return previous;
    bkMode_ = mode;
    writer_.SetBkMode(mode);
    return previous;
}

EmfColour EmfCanvas::SetTextColor(EmfColour colour)
{
    const EmfColour previous = textColour_;
    if (closed())
        return previous;
    textColour_ = colour;
    writer_.SetTextColor(colour);
    return previous;
}

// How far the pen reaches past its centre line: widths 0 and 1 give 0, 3 gives 1, 4 gives 2.
std::int32_t EmfCanvas::PenHalfWidth() const
{
    std::int32_t width = 1;
    if ((pen_ & kStockObjectFlag) != 0) {
        width = pen_ == GetStockObject(StockObject::NullPen) ? 0 : 1;
    } else if (pen_ < slots_.size()) {
        width = slots_[pen_].size;
    }
    return width / 2;
}

// Right and bottom edges of a box are exclusive, those of bounds inclusive, hence the - 1. A box
// from 10 to 20 with a pen 3 wide covers 9 to 20. Swapped corners are put in order first.
EmfRect EmfCanvas::ShapeBounds(const EmfRect& box) const
{
    const std::int64_t h = PenHalfWidth();
    return {Pin32(std::int64_t{std::min(box.left, box.right)} - h),
            Pin32(std::int64_t{std::min(box.top, box.bottom)} - h),
            Pin32(std::int64_t{std::max(box.left, box.right)} - 1 + h),
            Pin32(std::int64_t{std::max(box.top, box.bottom)} - 1 + h)};
}

// Needs at least one point, as it reads the first. Points lie on the line itself, so no 1 is taken
// off: 10 to 20 with a pen 3 wide gives 9 to 21.
EmfRect EmfCanvas::PointsBounds(std::span<const EmfPoint> points) const
{
    EmfRect r{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const EmfPoint& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    const std::int64_t h = PenHalfWidth();
    return {Pin32(r.left - h), Pin32(r.top - h), Pin32(r.right + h), Pin32(r.bottom + h)};
}

bool EmfCanvas::FillRect(const EmfRect& rect, EmfHandle brush)
{
    if (closed() || KindOf(brush) != Kind::Brush) {
        return false;
    }
    // The fill takes whatever brush is selected, so the given one is selected just for this record
    // and the former put back afterwards.
    const EmfHandle previous = SelectObject(brush);
    writer_.BitBltPatCopy(rect, {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                                 Pin32(std::int64_t{std::max(rect.left, rect.right)} - 1),
                                 Pin32(std::int64_t{std::max(rect.top, rect.bottom)} - 1)});
    SelectObject(previous);
    return true;
}

bool EmfCanvas::Ellipse(const EmfRect& box)
{
    if (closed())
        return false;
    writer_.Ellipse(box, ShapeBounds(box));
    return true;
}

bool EmfCanvas::Rectangle(const EmfRect& box)
{
    if (closed())
        return false;
    writer_.Rectangle(box, ShapeBounds(box));
    return true;
}

bool EmfCanvas::Polygon(std::span<const EmfPoint> points)
{
    if (closed() || points.size() < 2)
        return false;
    writer_.Polygon(points, PointsBounds(points));
    return true;
}

bool EmfCanvas::Polyline(std::span<const EmfPoint> points)
{
    if (closed() || points.size() < 2)
        return false;
    writer_.Polyline(points, PointsBounds(points));
    return true;
}

bool EmfCanvas::MoveToEx(EmfPoint point, EmfPoint* previous)
{
    // Filled in even when the canvas is closed and the move is refused.
    if (previous != nullptr) {
        *previous = position_;
    }
    if (closed())
        return false;
    position_ = point;
    writer_.MoveToEx(point);
    return true;
}

bool EmfCanvas::LineTo(EmfPoint point)
{
    if (closed())
        return false;
    // Built before position_ moves on, as the bounds need the line's start as well as its end.
    const EmfPoint both[2] = {position_, point};
    writer_.LineTo(point, PointsBounds(both));
    position_ = point;
    return true;
}

bool EmfCanvas::ExtTextOut(EmfPoint reference, std::uint32_t options, const EmfRect& rect,
                           const QString& text, std::span<const std::int32_t> dx)
{
    // One advance per text unit is required; the writer would put 0 for missing ones and so place
    // characters on top of each other.
    if (closed() || dx.size() != static_cast<std::size_t>(text.size())) {
        return false;
    }
    std::int64_t advance = 0;
    for (std::int32_t d : dx) {
        advance += d;
    }
    std::int64_t fontHeight = 16;
    // The sign of a font height only tells how it is measured, so the magnitude counts: -20 gives
    // (60 + 1) / 2 = 30 rows, ending at reference.y + 29. Stock fonts are taken as 16.
    if ((font_ & kStockObjectFlag) == 0 && font_ < slots_.size()) {
        fontHeight = std::abs(std::int64_t{slots_[font_].size});
    }
    // The text cell: its advance across, about one and a half em down.
    EmfRect b{reference.x, reference.y, Pin32(reference.x + advance - 1),
              Pin32(std::int64_t{reference.y} + (fontHeight * 3 + 1) / 2 - 1)};
    // Clipped text cannot show outside rect, so the cell is cut to it; the exclusive right and
    // bottom edges lose 1 to become inclusive.
    if ((options & kEtoClipped) != 0) {
        b.left = std::max(b.left, rect.left);
        b.top = std::max(b.top, rect.top);
        b.right = std::min(b.right, Pin32(std::int64_t{rect.right} - 1));
        b.bottom = std::min(b.bottom, Pin32(std::int64_t{rect.bottom} - 1));
    }
    if (b.right < b.left || b.bottom < b.top) {
        b = {0, 0, -1, -1};  // nothing visible: no bounds
    }
    writer_.ExtTextOutW(reference, options, rect, text, dx, b);
    return true;
}

// One more than the highest index ever used, as the reserved index 0 counts too: pens at 1 and 2
// give 3, even after one is deleted.
QByteArray EmfCanvas::Close()
{
    return writer_.Finish(highestIndex_ + 1);
}

bool SaveEmfFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error != nullptr)
            *error = QStringLiteral("cannot create picture file: ") + file.errorString();
        return false;
    }
    // write() may only fill a buffer, so flush() has to succeed too before the save counts as
    // done. The message is built before close() and remove(), which can change the error text.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error != nullptr)
            *error = QStringLiteral("cannot write picture file: ") + file.errorString();
        file.close();
        file.remove();
        return false;
    }
    file.close();
    return true;
}

}  // namespace platform
