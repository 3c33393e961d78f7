#pragma once
// A product row's size text ("Ø85*110", "约 120 x 80 x 60 cm (两件)"): which of its parts are the
// sizes, and the same text with other sizes written over them, every other part kept.
//
// A text is read as sizes only when every part of it is one of these:
// - numbers, with "." or a decimal comma followed by one or two digits ("12,5");
// - separators "*", "x", "X", "×" between them, blanks around anything;
// - a round marker before the first number: "Ø", "ø", "Φ", "φ" or "直径";
// - "H" right before the last number, marking the height ("Φ100 H50", "120x80xH60");
// - one unit after numbers (any case): "mm", "cm", "m", "in", "inch", "inches", the units written
//   out ("millimetres", "meter"...), "\"", "″", "毫米", "厘米", "公分", "米", "英寸"; centimetres
//   when none;
// - at the start, a label ending in a colon with no digit in it ("尺寸：", "Size (mm):"), then an
//   "about" word: "ca", "ca.", "approx", "approx.", "约", "大约", "~", "≈";
// - at the end, one remark in brackets with no digit in it: "(...)", "[...]", "【...】".
// A unit word in the label or the remark ("(mm)", "Size in inches:") is the unit of the numbers;
// "in" there is a unit only where no other word follows it ("Size in mm" is millimetres). A label
// or remark naming another unit than the numbers', two units, or a length unit the import does not
// read ("ft", "dm", "英尺") is not read; nor is a remark holding a number ("(2 pcs)").
// Full-width characters read as their ASCII forms ("１２０＊８０" is 120*80).

#include "model/Length.h"
#include "model/Records.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// Why a size text is not read as sizes.
enum class SizeTextFault : std::uint8_t {
    None,
    UnknownPart,  // a part that is none of the above ("K2", "No.3", "12O", "-5", "120-130")
    NoSeparator,  // two numbers with only blanks between them
    TooManySizes,  // more than three numbers
    MixedUnits,  // numbers in two units, or a label or remark naming another unit
    UnknownUnit,  // a length unit the import does not read ("ft", "dm")
    RemarkNumber,  // a remark in brackets holding a number
    OutOfRange,  // a number past the largest mold size (kMaxMoldSizeMm)
    ZeroSize,  // a number that gives no length ("0", "0.00001")
};

enum class SizeTextUnit : std::uint8_t {
    Centimetre,
    Millimetre,
    Metre,
    Inch,
};

struct SizeTextReading {
    std::vector<Length> sizes;  // the numbers taken as sizes, in order (0 for one out of range)
    std::vector<std::pair<qsizetype, qsizetype>> spans;  // where each number stands: start, length
    SizeTextFault fault = SizeTextFault::None;
    // The part not read (UnknownPart), the unit (UnknownUnit), the remark (RemarkNumber) or the
    // number (OutOfRange, ZeroSize), as written.
    QString part;
    bool roundMarker = false;
    qsizetype markerAt = 0;  // the round marker, or where one would stand
    qsizetype markerLength = 0;
    SizeTextUnit unit = SizeTextUnit::Centimetre;
    bool plain = true;  // nothing but a marker, numbers, separators and blanks
};

SizeTextReading ReadSizeText(const QString& text);

// What happens to the round marker when sizes are written into a text.
enum class RoundMarkerEdit : std::uint8_t {
    Keep,
    Add,
    Remove,
};

// `text` with `sizes` written over the numbers `reading` took, in the text's unit (with a decimal
// comma or full-width digits where the number replaced had them), every other part as it was.
// Empty when the reading has a fault or took another count of numbers.
QString WriteSizesIntoText(const QString& text, const SizeTextReading& reading,
                           const std::vector<Length>& sizes, RoundMarkerEdit marker = RoundMarkerEdit::Keep);

// One decimal token in centimetres to micrometres, appended when it is a valid length (zero
// included); the token is emptied either way. False, with nothing appended, when the token is
// a number beyond the largest sheet length (a bad value of its row); a token that is no plain
// decimal is dropped and gives true.
bool ParseSizeTokenCm(QString& token, std::vector<Length>& sizes);
