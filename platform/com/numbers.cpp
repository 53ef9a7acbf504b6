// The readers work on a narrow copy of the characters that can belong to a
// number and hand it to the C library with an explicit "C" locale object, so the
// process's locale is never consulted.
#include "com/numbers.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

namespace {

bool IsCSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Characters that may occur in a floating-point number, an infinity or a NaN
// with its optional "(n-char-sequence)"; anything else ends the number.
bool MayBelongToNumber(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         c == u'+' || c == u'-' || c == u'.' || c == u'(' || c == u')' || c == u'_';
}

const char16_t* SkipSpace(const char16_t* text) {
  while (IsCSpace(*text))
    ++text;
  return text;
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Reads an optional sign and decimal digits; the magnitude saturates well beyond
// 32 bits so that the caller can clamp to its own range.
int64_t ReadSaturatedInteger(const char16_t* text) {
  if (!text) return 0;
  text = SkipSpace(text);
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  constexpr int64_t kSaturated = int64_t{1} << 40;
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    if (value > kSaturated) value = kSaturated;
  }
  return negative ? -value : value;
}

LONG ClampToLong(int64_t value) {
  if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (value < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(value);
}

}  // namespace

double wcstod(const char16_t* text, char16_t** end) {
  if (!text) {
    if (end) *end = nullptr;
    return 0.0;
  }
  const char16_t* start = SkipSpace(text);
  size_t length = 0;
  while (MayBelongToNumber(start[length]))
    ++length;

  char onStack[64];
  std::string onHeap;
  char* narrow = onStack;
  if (length >= sizeof onStack) {
    onHeap.resize(length + 1);
    narrow = onHeap.data();
  }
  for (size_t i = 0; i < length; ++i)
    narrow[i] = static_cast<char>(start[i]);
  narrow[length] = '\0';

  double value = 0.0;
  size_t used = 0;
  if (const locale_t c = CLocale()) {
    char* stop = narrow;
    value = strtod_l(narrow, &stop, c);
    used = static_cast<size_t>(stop - narrow);
  } else {
    errno = ENOMEM;
  }
  if (end) *end = const_cast<char16_t*>(used ? start + used : text);
  return value;
}

int _wtoi(const char16_t* text) {
  return ClampToLong(ReadSaturatedInteger(text));
}

LONG _wtol(const char16_t* text) {
  return ClampToLong(ReadSaturatedInteger(text));
}
