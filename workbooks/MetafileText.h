#pragma once
// Text boxes of the metafile pictures. An EMF has no record for a formatted text box, so the
// box is laid out here (single line aligned in the box, or word-wrapped lines, CJK included)
// and each line goes out as one clipped EXTTEXTOUTW with its advances. The font the records
// name is the pictures' own face; the advances are measured with an installed font of the
// same kind, since the named face is rarely present here.

#include "platform/EmfWriter.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// DrawTextW format flags used by the pictures.
inline constexpr std::uint32_t kDtLeft = 0x0;
inline constexpr std::uint32_t kDtTop = 0x0;
inline constexpr std::uint32_t kDtCenter = 0x1;
inline constexpr std::uint32_t kDtRight = 0x2;
inline constexpr std::uint32_t kDtVCenter = 0x4;
inline constexpr std::uint32_t kDtBottom = 0x8;
inline constexpr std::uint32_t kDtWordBreak = 0x10;
inline constexpr std::uint32_t kDtSingleLine = 0x20;

// Picture size of both layout pictures, in pixels.
inline constexpr std::int32_t kLayoutPictureWidth = 1500;
inline constexpr std::int32_t kLayoutPictureHeight = 980;

// The face written into every font record of the pictures.
QString MetafileFontFace();
// The installed family whose metrics stand in for that face (a CJK sans-serif when one is
// installed); empty when no Qt Gui application runs and an estimate is used instead.
QString MetafileMeasureFamily();

// The font record of one text box: CreateFontW with the given height (negative: character
// height in pixels), bold or normal, outline precision, ClearType, Swiss family.
platform::EmfLogFont MetafileLogFont(std::int32_t height, bool bold);

// A laid-out line: its text and advances only as far as they reach into the box.
struct MetafileTextLine {
    QString text;
    std::vector<std::int32_t> dx;  // one advance per UTF-16 unit; 0 on a low surrogate
    platform::EmfPoint origin;  // top left of the text cell of the first unit kept
    std::int32_t width = 0;  // of the whole line, also where it runs past the box
};

struct MetafileTextLayout {
    std::int32_t lineHeight = 0;
    std::vector<MetafileTextLine> lines;  // only lines that reach into the box
};

// Lays the text out in rect with the given DrawTextW format: single line (line breaks count
// as blanks) placed left, centred or right and at the top, centre or bottom; or, with
// kDtWordBreak, lines broken at explicit breaks and at line-break opportunities (spaces,
// between CJK ideographs), a word wider than the box kept whole and clipped. Lines wholly
// outside the box are dropped, and of the others only what reaches into the box is kept; an
// empty box gives no line. Time grows linearly with the text's length.
MetafileTextLayout LayoutMetafileText(const QString& text, const platform::EmfRect& rect,
                                      std::int32_t fontHeight, bool bold, std::uint32_t format);

// Draws a text box: creates the font, selects it, sets the colour and transparent background,
// writes one clipped line record per laid-out line, selects the old font back, deletes its
// own. Does nothing without a canvas.
void DrawTextBox(platform::EmfCanvas* canvas, const platform::EmfRect& rect, const QString& text,
                 platform::EmfColour colour, std::int32_t fontHeight, bool bold, std::uint32_t format);

// The metafile canvas of both layout pictures: 1500 x 980 pixels on the fixed 96 dpi
// reference device, description "Brasswickloft Halvorsett", NUL, "Layout View", NUL, NUL;
// MM_TEXT, transparent background mode and a white background filled in.
std::unique_ptr<platform::EmfCanvas> CreateEmfCanvas();
