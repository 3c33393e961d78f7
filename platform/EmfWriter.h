#pragma once
// Enhanced metafiles without GDI: a writer of EMF records and, over it, a canvas that
// behaves like a GDI metafile device context (object handles, selection, current position),
// so drawing code reads like the GDI calls it stands for. The bytes stay in memory until the
// caller saves them.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct EmfPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const EmfPoint&) const = default;
};

// Left, top, right, bottom as GDI takes them (right and bottom exclusive for shapes).
struct EmfRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const EmfRect&) const = default;
};

// Record types written here.
namespace emr {
inline constexpr std::uint32_t kHeader = 1;
inline constexpr std::uint32_t kPolygon = 3;
inline constexpr std::uint32_t kPolyline = 4;
inline constexpr std::uint32_t kEof = 14;
inline constexpr std::uint32_t kSetMapMode = 17;
inline constexpr std::uint32_t kSetBkMode = 18;
inline constexpr std::uint32_t kSetTextColor = 24;
inline constexpr std::uint32_t kMoveToEx = 27;
inline constexpr std::uint32_t kSelectObject = 37;
inline constexpr std::uint32_t kCreatePen = 38;
inline constexpr std::uint32_t kCreateBrushIndirect = 39;
inline constexpr std::uint32_t kDeleteObject = 40;
inline constexpr std::uint32_t kEllipse = 42;
inline constexpr std::uint32_t kRectangle = 43;
inline constexpr std::uint32_t kLineTo = 54;
inline constexpr std::uint32_t kBitBlt = 76;
inline constexpr std::uint32_t kExtCreateFontIndirectW = 82;
inline constexpr std::uint32_t kExtTextOutW = 84;
inline constexpr std::uint32_t kPolygon16 = 86;
inline constexpr std::uint32_t kPolyline16 = 87;
}  // namespace emr

inline constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t kEmfVersion = 0x00010000;
inline constexpr std::uint32_t kEmfHeaderSize = 108;  // with both header extensions
inline constexpr std::uint32_t kEmfLogFontPanoseSize = 320;

// Stock objects are named by this bit plus their GDI number.
inline constexpr std::uint32_t kStockObjectFlag = 0x80000000;
enum class StockObject : std::uint32_t {
    WhiteBrush = 0,
    LightGrayBrush = 1,
    GrayBrush = 2,
    DarkGrayBrush = 3,
    BlackBrush = 4,
    NullBrush = 5,
    WhitePen = 6,
    BlackPen = 7,
    NullPen = 8,
    OemFixedFont = 10,
    AnsiFixedFont = 11,
    AnsiVarFont = 12,
    SystemFont = 13,
    DeviceDefaultFont = 14,
    DefaultPalette = 15,
    SystemFixedFont = 16,
    DefaultGuiFont = 17,
};

inline constexpr std::uint32_t kPenSolid = 0;  // PS_SOLID
inline constexpr std::uint32_t kPenNull = 5;  // PS_NULL
inline constexpr std::uint32_t kBrushSolid = 0;  // BS_SOLID
inline constexpr std::uint32_t kBrushNull = 1;  // BS_NULL
inline constexpr std::uint32_t kMapModeText = 1;  // MM_TEXT
inline constexpr std::uint32_t kBkTransparent = 1;  // TRANSPARENT
inline constexpr std::uint32_t kBkOpaque = 2;  // OPAQUE
inline constexpr std::uint32_t kEtoOpaque = 0x2;
inline constexpr std::uint32_t kEtoClipped = 0x4;
inline constexpr std::uint32_t kRopPatCopy = 0x00F00021;
inline constexpr std::uint32_t kGraphicsModeCompatible = 1;

inline constexpr std::int32_t kFontWeightNormal = 400;
inline constexpr std::int32_t kFontWeightBold = 700;
inline constexpr std::uint8_t kDefaultCharset = 1;
inline constexpr std::uint8_t kOutOutlinePrecis = 8;
inline constexpr std::uint8_t kClipDefaultPrecis = 0;
inline constexpr std::uint8_t kClearTypeQuality = 5;
inline constexpr std::uint8_t kFamilySwiss = 0x20;  // FF_SWISS with DEFAULT_PITCH

// A colour as GDI takes it: 0x00BBGGRR.
using EmfColour = std::uint32_t;
constexpr EmfColour EmfColourFromRgb(std::uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The logical font of CreateFontW; the face name is cut to 31 UTF-16 units.
struct EmfLogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = kFontWeightNormal;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = kDefaultCharset;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    QString faceName;
};

// What the header says about the picture and the reference device. The default reference
// device is a fixed 1920 x 1080 screen at 96 dpi, so the output never depends on the display.
struct EmfPictureInfo {
    std::int32_t widthPx = 0;
    std::int32_t heightPx = 0;
    std::int32_t referenceDpi = 96;
    std::int32_t deviceWidthPx = 1920;
    std::int32_t deviceHeightPx = 1080;
    QString description;  // may hold NULs; written as given, with no NUL added
};

// Low level: one method per record, each laid out as the published EMF format defines it.
// Finish() appends EMR_EOF and patches the header (bounds, sizes, counts).
class EmfWriter {
public:
    explicit EmfWriter(const EmfPictureInfo& info);

    void SetMapMode(std::uint32_t mode);
    void SetBkMode(std::uint32_t mode);
    void SetTextColor(EmfColour colour);
    void CreatePen(std::uint32_t index, std::uint32_t style, std::int32_t width, EmfColour colour);
    void CreateBrushIndirect(std::uint32_t index, std::uint32_t style, EmfColour colour, std::uint32_t hatch);
    void ExtCreateFontIndirectW(std::uint32_t index, const EmfLogFont& font);
    void SelectObject(std::uint32_t handle);
    void DeleteObject(std::uint32_t index);
    // A PATCOPY block transfer without source: fills rect with the selected brush.
    void BitBltPatCopy(const EmfRect& rect, const EmfRect& bounds);
    void Ellipse(const EmfRect& box, const EmfRect& bounds);
    void Rectangle(const EmfRect& box, const EmfRect& bounds);
    // The 16-bit form when every coordinate fits a signed 16-bit value, else the 32-bit one.
    void Polygon(std::span<const EmfPoint> points, const EmfRect& bounds);
    void Polyline(std::span<const EmfPoint> points, const EmfRect& bounds);
    void MoveToEx(EmfPoint point);
    void LineTo(EmfPoint point, const EmfRect& bounds);
    // Text at reference (top left with the default text alignment); dx holds one advance per
    // UTF-16 unit of text.
    void ExtTextOutW(EmfPoint reference, std::uint32_t options, const EmfRect& rect, const QString& text,
                     std::span<const std::int32_t> dx, const EmfRect& bounds);

    // Ends the picture; the writer takes no more records afterwards.
    QByteArray Finish(std::uint32_t handleCount);

    bool finished() const { return finished_; }
    std::uint32_t recordCount() const { return recordCount_; }

private:
    void BeginRecord(std::uint32_t type, std::uint32_t size);
    void PutU32(std::uint32_t v);
    void PutI32(std::int32_t v);
    void PutU16(std::uint16_t v);
    void PutI16(std::int16_t v);
    void PutU8(std::uint8_t v);
    void PutF32(float v);
    void PutRect(const EmfRect& r);
    void PutUtf16(const QString& text, int units);  // exactly `units` UTF-16 units, NUL padded
    void PadTo4();
    void IncludeBounds(const EmfRect& bounds);
    void EndRecord();
    void Shape(std::uint32_t type, const EmfRect& box, const EmfRect& bounds);
    void Poly(std::uint32_t type16, std::uint32_t type32, std::span<const EmfPoint> points,
              const EmfRect& bounds);

    EmfPictureInfo info_;
    // Records go out four bytes at a time: a plain string appends them inline.
    std::string bytes_;
    std::size_t recordStart_ = 0;
    std::uint32_t recordSize_ = 0;
    std::uint32_t recordCount_ = 0;
    bool haveBounds_ = false;
    EmfRect bounds_;
    bool finished_ = false;
};

// A GDI object handle as the canvas hands it out: an index of the metafile's object table,
// or a stock object (kStockObjectFlag set). 0 is no object.
using EmfHandle = std::uint32_t;

// A metafile device context: object creation with lowest-free table indexes, selection that
// returns the object it replaces, deletion that refuses a selected object, and the drawing
// calls. The default objects are the white brush, the black pen and the system font.
class EmfCanvas {
public:
    explicit EmfCanvas(const EmfPictureInfo& info);

    EmfHandle CreatePen(std::uint32_t style, std::int32_t width, EmfColour colour);
    EmfHandle CreateSolidBrush(EmfColour colour);
    EmfHandle CreateFontIndirect(const EmfLogFont& font);
    static EmfHandle GetStockObject(StockObject object);
    // Returns the object it replaces in the same slot, or 0 when the handle is not a live object.
    EmfHandle SelectObject(EmfHandle handle);
    // False (and nothing written) for a stock, unknown or selected object.
    bool DeleteObject(EmfHandle handle);

    std::uint32_t SetMapMode(std::uint32_t mode);
    std::uint32_t SetBkMode(std::uint32_t mode);
    EmfColour SetTextColor(EmfColour colour);

    // FillRect: the brush is selected for one PATCOPY transfer, then the previous one again.
    bool FillRect(const EmfRect& rect, EmfHandle brush);
    bool Ellipse(const EmfRect& box);
    bool Rectangle(const EmfRect& box);
    bool Polygon(std::span<const EmfPoint> points);  // at least 2 points
    bool Polyline(std::span<const EmfPoint> points);  // at least 2 points
    bool MoveToEx(EmfPoint point, EmfPoint* previous = nullptr);
    bool LineTo(EmfPoint point);
    // dx must hold one advance per UTF-16 unit of text, else nothing is drawn.
    bool ExtTextOut(EmfPoint reference, std::uint32_t options, const EmfRect& rect, const QString& text,
                    std::span<const std::int32_t> dx);

    // The finished metafile; the canvas draws nothing more afterwards.
    QByteArray Close();

    bool closed() const { return writer_.finished(); }
    EmfHandle selectedPen() const { return pen_; }
    EmfHandle selectedBrush() const { return brush_; }
    EmfHandle selectedFont() const { return font_; }
    EmfPoint currentPosition() const { return position_; }
    int liveObjectCount() const;

private:
    enum class Kind : std::uint8_t { None, Pen, Brush, Font };
    struct Slot {
        Kind kind = Kind::None;
        std::int32_t size = 0;  // pen width or font height, for the bounds
    };

    std::uint32_t Allocate(Kind kind, std::int32_t size);
    Kind KindOf(EmfHandle handle) const;
    std::int32_t PenHalfWidth() const;
    EmfRect ShapeBounds(const EmfRect& box) const;
    EmfRect PointsBounds(std::span<const EmfPoint> points) const;

    EmfWriter writer_;
    std::vector<Slot> slots_;  // index 0 is reserved by the format
    std::uint32_t highestIndex_ = 0;
    EmfHandle pen_;
    EmfHandle brush_;
    EmfHandle font_;
    std::uint32_t mapMode_ = kMapModeText;
    std::uint32_t bkMode_ = kBkOpaque;
    EmfColour textColour_ = 0;
    EmfPoint position_;
};

// Writes the bytes to path in place (a picture is scratch output, not a document).
bool SaveEmfFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace platform
