// wsprintfW-style formatting of UTF-16 text, checked against its arguments when
// the program is compiled.
//
//   com::FormatInto(buffer, u"{%08lX-%04X-%04X-...}", guid.Data1, guid.Data2, guid.Data3, ...);
//   std::u16string progId = com::FormatW(u"%s.%s.%ld", library, name, version);
//
// A conversion is '%', an optional '0' flag, an optional width (at most 1024), an
// optional 'l', and one of:
//   %s  a zero-terminated UTF-16 text (const char16_t* or BSTR); null prints as the
//       empty text, as a null BSTR is the empty string
//   %c  a char16_t
//   %d  a signed 32-bit integer             %u  an unsigned 32-bit integer
//   %x  the 32 bits of an integer in lower-case hexadecimal, %X in upper case
//   %%  a percent sign
// 'l' (d, u, x and X only) marks the 32-bit argument the conversion takes anyway;
// the '0' flag (numbers only) pads to the width with zeros after any sign, else the
// padding is blanks on the left.
//
// The argument types are checked against the conversions: a missing or surplus
// argument, an unknown conversion, or an argument of the wrong kind or width does
// not compile. %d takes int32_t, %u uint32_t, %x and %X either; an integer type
// narrower than 32 bits is accepted wherever the promoted int it becomes would be
// (as the C argument promotions widen it, %u only for the unsigned ones). 64-bit
// integers (`long` among them), bool, other character types, floating-point values
// and pointers other than UTF-16 texts are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "com/types.h"

namespace com {
namespace format_detail {

// What an argument type may be printed as.
inline constexpr unsigned kAsText = 1;
inline constexpr unsigned kAsChar = 2;
inline constexpr unsigned kAsSigned = 4;
inline constexpr unsigned kAsUnsigned = 8;
inline constexpr unsigned kAsHex = 16;

template <class T>
constexpr bool kIsCharacterType =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t> || std::is_same_v<T, bool>;

template <class T>
constexpr unsigned UsesOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, const char16_t*> || std::is_same_v<U, char16_t*>) {
    return kAsText;
  } else if constexpr (std::is_same_v<U, char16_t>) {
    return kAsChar;
  } else if constexpr (!std::is_integral_v<U> || kIsCharacterType<U>) {
    return 0;
  } else if constexpr (sizeof(U) < sizeof(int32_t)) {
    return kAsSigned | kAsHex | (std::is_unsigned_v<U> ? kAsUnsigned : 0);
  } else if constexpr (std::is_same_v<U, int32_t>) {
    return kAsSigned | kAsHex;
  } else if constexpr (std::is_same_v<U, uint32_t>) {
    return kAsUnsigned | kAsHex;
  } else {
    return 0;
  }
}

inline constexpr uint16_t kMaxWidth = 1024;

struct Spec {
  char16_t conversion = 0;  // s, c, d, u, x, X, or '%' for a literal percent sign
  bool zeroPad = false;
  uint16_t width = 0;
};

// Reads the conversion that follows a '%' (format[at] is its first character) and
// moves `at` past it; false when it is malformed.
constexpr bool ReadSpec(std::u16string_view format, size_t& at, Spec& spec) {
  spec = Spec{};
  auto next = [&]() -> char16_t { return at < format.size() ? format[at] : u'\0'; };
  if (next() == u'%') {
    spec.conversion = u'%';
    ++at;
    return true;
  }
  if (next() == u'0') {
    spec.zeroPad = true;
    ++at;
  }
  for (; next() >= u'0' && next() <= u'9'; ++at) {
    spec.width = static_cast<uint16_t>(spec.width * 10 + (next() - u'0'));
    if (spec.width > kMaxWidth) return false;
  }
  const bool marked32 = next() == u'l';
  if (marked32) ++at;
  const char16_t conversion = next();
  ++at;
  switch (conversion) {
    case u'd':
    case u'u':
    case u'x':
    case u'X':
      break;
    case u's':
    case u'c':
      if (marked32 || spec.zeroPad) return false;
      break;
    default:
      return false;
  }
  spec.conversion = conversion;
  return true;
}

constexpr unsigned UseOfConversion(char16_t conversion) {
  switch (conversion) {
    case u's':
      return kAsText;
    case u'c':
      return kAsChar;
    case u'd':
      return kAsSigned;
    case u'u':
      return kAsUnsigned;
    default:
      return kAsHex;
  }
}

// Null when `format` suits arguments that may be used as `uses` says, else what is wrong.
constexpr const char* CheckFormat(std::u16string_view format, const unsigned* uses, size_t count) {
  size_t argument = 0;
  for (size_t at = 0; at < format.size();) {
    if (format[at++] != u'%') continue;
    Spec spec;
    if (!ReadSpec(format, at, spec)) return "malformed conversion in the format";
    if (spec.conversion == u'%') continue;
    if (argument == count) return "the format has more conversions than arguments";
    if (!(uses[argument++] & UseOfConversion(spec.conversion))) {
      return "an argument does not suit its conversion (kind or width)";
    }
  }
  return argument == count ? nullptr : "the format has fewer conversions than arguments";
}

// One argument as the formatter reads it: a text, or an integer (a char16_t, or
// the value of an integer after the C promotions).
struct Arg {
  const char16_t* text = nullptr;
  int64_t number = 0;
};

template <class T>
Arg Pack(const T& value) {
  if constexpr (UsesOf<std::decay_t<T>>() == kAsText) {
    return Arg{value, 0};
  } else {
    return Arg{nullptr, static_cast<int64_t>(value)};
  }
}

// Format `format` (already checked against `args`): into a string, or into `buffer`
// cut to `limit` characters and followed by a zero, answering the characters written.
std::u16string FormatToString(std::u16string_view format, const Arg* args);
size_t FormatToBuffer(std::u16string_view format, const Arg* args, char16_t* buffer, size_t limit);

}  // namespace format_detail

// A format text checked, while compiling, against the argument types Args.
template <class... Args>
class WFormatString {
 public:
  template <class Text>
  requires std::is_convertible_v<const Text&, std::u16string_view>
  consteval WFormatString(const Text& text) : text_(text) {
    constexpr unsigned uses[] = {format_detail::UsesOf<Args>()..., 0};
    if (const char* fault = format_detail::CheckFormat(text_, uses, sizeof...(Args))) {
      throw fault;  // not a constant expression: the call does not compile
    }
  }
  constexpr std::u16string_view Get() const { return text_; }

 private:
  std::u16string_view text_;
};

// The format parameter of a call with the arguments Args (not deduced from it).
template <class... Args>
using WFormat = WFormatString<std::decay_t<Args>...>;

// The formatted text, without a length limit.
template <class... Args>
std::u16string FormatW(WFormat<Args...> format, const Args&... args) {
  const format_detail::Arg packed[] = {format_detail::Pack(args)..., format_detail::Arg{}};
  return format_detail::FormatToString(format.Get(), packed);
}

// The longest text wsprintfW writes, without its terminating zero.
inline constexpr size_t kWsprintfMaxChars = 1024;

// The checked form of wsprintfW for C++ callers: the text, cut to
// kWsprintfMaxChars characters, and a zero into `buffer` (which must have room for
// them); answers the characters written without the zero, or -1 when `buffer` is null.
template <class... Args>
int FormatInto(char16_t* buffer, WFormat<Args...> format, const Args&... args) {
  if (!buffer) return -1;
  const format_detail::Arg packed[] = {format_detail::Pack(args)..., format_detail::Arg{}};
  return static_cast<int>(
      format_detail::FormatToBuffer(format.Get(), packed, buffer, kWsprintfMaxChars));
}

}  // namespace com

extern "C" {

// The C entry of the same formatter, for hosts that call it by its plain name.
// The arguments follow the C promotions: %s a const char16_t*, %c an int holding
// the character, %d an int, %u, %x and %X an unsigned int; they cannot be checked,
// so C++ code calls com::FormatInto instead. Answers as com::FormatInto, and -1
// (with an empty text in `buffer`) for a null format or a malformed conversion.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);

}  // extern "C"
