#pragma once
// A mold colour as a cell or a file writes it: "#RRGGBB" and the forms the masterdata holds. The
// import's colour step and the write-backs both read and write colours here.

#include <QString>

#include <cstdint>

// "#RRGGBB", "0xRRGGBB" or "AARRGGBB" forms (trimmed, either case) to 0xRRGGBB; false when the
// text names no colour.
bool ParseColourText(const QString& text, std::int32_t& colour);
// "#" and six upper-case hexadecimal digits.
QString FormatColourText(std::int32_t colour);
