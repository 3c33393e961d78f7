#pragma once
// A millimetre number read from JSON turned into a whole number of micrometres.

#include "model/Length.h"

// A number of millimetres as written by a JSON writer (1e-7, 885.1752209732256) to whole
// micrometres, halves away from zero; exact on the number's shortest decimal form. False for a
// value that is not finite or whose micrometres do not fit a Length.
bool LengthFromMillimetreNumber(double millimetres, Length& value);
