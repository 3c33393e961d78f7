#pragma once
// The hand-built JSON texts of logged steps: one quoting rule, one fixed-decimal number form and
// the rectangle object of one placed copy.

#include "model/Records.h"

#include <QString>

#include <cstdint>

// A double quote, the text with quote, backslash and control units escaped, a double quote. Each
// UTF-16 unit is handled on its own: units from 0x20 up stand unchanged.
QString QuoteJsonString(const QString& text);

// Fixed notation with exactly `decimals` digits after the point, "." whatever the locale; a value
// that is not finite is written as 0 with those decimals.
QString FormatFixedNumber(double value, std::int32_t decimals);

// {"moldIndex":I,"xUm":X,"yUm":Y,"wUm":W,"hUm":H,"rot90":R}: the lengths are millimetre texts (at
// most three decimals) although the keys say micrometres, as stored step files have them.
QString BuildRectJson(const PlacedMold& copy);
