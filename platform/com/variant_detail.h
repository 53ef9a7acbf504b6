// Shared by the VARIANT and SAFEARRAY sources only (not a public header): the
// types a VARIANT may hold, reading through a reference, and the exact decimal
// numbers and texts of the conversion rules (see variant_convert.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "com/variant.h"

namespace com::variant_detail {

// True for the types a VARIANT may hold: a value type, VT_ARRAY of one (or of
// VT_VARIANT), and VT_BYREF to either.
bool IsValidVariantType(VARTYPE type);
// The bytes a value of a base type takes as an array element or behind a
// reference; 0 for types that are neither.
size_t ValueSize(VARTYPE baseType);
// A copy of `source` that owns nothing: the value itself, or for VT_BYREF the
// referenced value (one level; a reference to a VARIANT that is itself a
// reference gives E_INVALIDARG, as does a null reference). Never to be cleared.
HRESULT Dereference(const VARIANT& source, VARIANT& view);
// The text of a VT_BSTR value (a null BSTR is the empty text).
std::u16string_view TextOf(const VARIANT& value);
// An owning copy of `source` in `copy`: strings and arrays duplicated, interfaces
// AddRef'ed, references copied as references. `copy` holds nothing on failure.
HRESULT CopyValue(const VARIANT& source, VARIANT& copy);

// An exact decimal number: (-1)^negative x digits x 10^exponent, the digits
// without leading or trailing zeros (empty for zero, which is never negative).
struct ExactNumber {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
  bool IsZero() const { return digits.empty(); }
};

// A value read as a number: exact, or binary floating-point (R4, R8, DATE).
struct Number {
  bool binary = false;
  bool single = false;  // a binary value that was an R4: its shortest digits are the float's
  double value = 0;
  ExactNumber exact;
};
// The number a value (not a reference) stands for by the conversion rules:
// EMPTY is 0, VT_BOOL -1 or 0, a text is read by the number-text rule
// (DISP_E_TYPEMISMATCH when it is none), and other types give DISP_E_TYPEMISMATCH.
HRESULT ReadNumber(const VARIANT& value, Number& out);

// magnitude x 10^-scale.
ExactNumber ExactFromInteger(bool negative, unsigned __int128 magnitude, int scale = 0);
// A finite double or float through its own shortest text (0.1 is exactly 0.1,
// and so is 0.1f).
ExactNumber ExactFromShortest(double value);
ExactNumber ExactFromShortest(float value);
// The exact binary value of a finite double (0.1 is 0.1000000000000000055...).
ExactNumber ExactFromBinary(double value);
// Reads the number text of the conversion rules; false for any other text.
bool ParseNumberText(std::u16string_view text, ExactNumber& out);
// value x 10^scale rounded half to even; false when the result needs more than 128 bits.
bool RoundToInteger(const ExactNumber& value, int scale, unsigned __int128& magnitude);
// The nearest double / float; infinite beyond their range.
double ToDouble(const ExactNumber& value);
float ToFloat(const ExactNumber& value);
// Negative, zero or positive as a is below, equal to or above b.
int Compare(const ExactNumber& a, const ExactNumber& b);
// Rounds to an integral value, halves to the even neighbour.
double RoundHalfEven(double value);

// The number texts of the conversion rules: the shortest digits that read back,
// in fixed notation when the power of ten of the first digit lies between -7 and
// 21 (both excluded), else as d.ddde+X / d.ddde-X.
std::u16string NumberText(const ExactNumber& value);
std::u16string ShortestText(double value);
std::u16string ShortestText(float value);

// OLE dates run from 0100-01-01 to 9999-12-31: the whole days -657434 to
// 2958465, and for either the times of that day, which before 1899-12-30 lie
// below the whole day (-657434.5 is 0100-01-01 12:00). So a DATE is in range
// strictly between the two limits.
inline constexpr double kDateFloor = -657435.0;
inline constexpr double kDateLimit = 2958466.0;
bool IsDateInRange(double date);
// "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" when the time (to the second) is
// midnight; false for a date out of range or not a number, and for one strictly
// between -1 and 0, which names no day of its own.
bool DateText(DATE date, std::u16string& text);
// Reads the form DateText writes, blanks around it allowed: S_OK,
// DISP_E_TYPEMISMATCH for another text, DISP_E_OVERFLOW for a year below 100.
HRESULT ParseDateText(std::u16string_view text, DATE& date);

// Blanks (spaces and tabs) removed from both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

}  // namespace com::variant_detail
