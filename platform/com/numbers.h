// The C library's number readers on UTF-16 text, always with the rules of the
// "C" locale: "." is the decimal point whatever locale the process has set, and
// the process's locale is neither read nor changed.
#pragma once

// The standard library's own wcstod is named (std::wcstod) before the UTF-16
// overload below is declared, so that the standard headers keep seeing only theirs.
#include <cwchar>

#include "com/types.h"

// As the C `wcstod`: skips leading white space, reads the longest prefix that is a
// decimal or hexadecimal floating-point number, an infinity or a NaN, and points
// *end (when given) just after it, or at `text` when there is none (the answer is
// then 0). Out of range gives +-HUGE_VAL or a value near zero, with errno ERANGE.
// A null text reads as the empty text.
// It keeps C++ linkage: under its plain name it would take the place of the C
// library's own wcstod (on wchar_t) for the whole process.
double wcstod(const char16_t* text, char16_t** end);

extern "C" {

// As the C `_wtoi` / `_wtol`: skips leading white space, reads an optional sign and
// decimal digits, and answers their value (0 when there are none). A value beyond
// the result's range answers its nearest limit. A null text gives 0.
int _wtoi(const char16_t* text);
LONG _wtol(const char16_t* text);

}  // extern "C"
