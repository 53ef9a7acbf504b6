/*
 * Expands a format text and its packed arguments into UTF-16, either as a growing string or into a
 * bounded buffer. Format walks the text once, reads each conversion with ReadSpec and sends the
 * characters through a Writer, whose store callback decides where they land. It ignores ReadSpec's
 * result, so a format has to be checked first: WFormatString does this at compile time, and
 * wsprintfW does it at run time through ReadArguments, which also turns the variable arguments
 * into the Arg array that Format consumes.
 */
#include "com/format.h"

#include <cstdarg>
#include <vector>

#include "com/text.h"

namespace com::format_detail {
namespace {

// Collects output, dropping whatever goes beyond `limit` characters.
template <class Store>
class Writer {
 public:
  Writer(Store store, size_t limit) : store_(store), limit_(limit) {}
  void Put(char16_t c) {
    // Counting goes on past the limit while storing stops, so the store sees only indexes below
    // `limit_`; with a limit of 1024 and 1030 characters put, Written() answers 1024.
    if (written_ < limit_) store_(written_, c);
    ++written_;
  }
  void Put(std::u16string_view text) {
    for (char16_t c : text)
      Put(c);
  }
  void Repeat(char16_t c, size_t count) {
    for (size_t i = 0; i < count; ++i)
      Put(c);
  }
  size_t Written() const { return written_ < limit_ ? written_ : limit_; }

 private:
  Store store_;
  size_t limit_;
  size_t written_ = 0;
};

// The digits of `value` in `base`, most significant first, in `digits` (room for 32).
std::u16string_view Digits(uint32_t value, uint32_t base, bool upper, char16_t* digits) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  const char* table = upper ? kUpper : kLower;
  char16_t* end = digits + 32;
  char16_t* at = end;
  // Fills the buffer from its end backwards, as the lowest digit comes out first; testing after
  // the first digit makes 0 print as "0". The returned view points into the caller's buffer.
  do {
    *--at = static_cast<char16_t>(table[value % base]);
    value /= base;
  } while (value);
  return std::u16string_view(at, static_cast<size_t>(end - at));
}

template <class Store>
void PutNumber(Writer<Store>& out, const Spec& spec, int64_t number) {
  bool negative = false;
  uint32_t magnitude = 0;
  uint32_t base = 10;
  switch (spec.conversion) {
    case u'd': {
      const auto value = static_cast<int32_t>(number);
      negative = value < 0;
      // Negating as unsigned keeps the lowest value defined: -2147483648 gives the magnitude
      // 2147483648, which int32_t cannot hold.
      magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
      break;
    }
    case u'u':
      magnitude = static_cast<uint32_t>(number);
      break;
    default:  // x, X: the 32 bits of the promoted value
      magnitude = static_cast<uint32_t>(number);
      base = 16;
      break;
  }
  char16_t buffer[32];
  const std::u16string_view digits = Digits(magnitude, base, spec.conversion == u'X', buffer);
  const size_t length = digits.size() + (negative ? 1 : 0);
  const size_t padding = spec.width > length ? spec.width - length : 0;
  // Blanks go before the sign and zeros after it: -42 in width 6 has length 3 and padding 3,
  // giving "   -42" or, with the '0' flag, "-00042".
  if (!spec.zeroPad) out.Repeat(u' ', padding);
  if (negative) out.Put(u'-');
  if (spec.zeroPad) out.Repeat(u'0', padding);
  out.Put(digits);
}

template <class Store>
void Format(std::u16string_view format, const Arg* args, Writer<Store>& out) {
  for (size_t at = 0; at < format.size();) {
    const char16_t c = format[at++];
    if (c != u'%') {
      out.Put(c);
      continue;
    }
    Spec spec;
    ReadSpec(format, at, spec);  // checked when the program was compiled
    if (spec.conversion == u'%') {
      out.Put(u'%');
      continue;
    }
    // Taken only after the %% case has been dealt with, so `args` needs one entry for each other
    // conversion, in format order.
    const Arg& arg = *args++;
    if (spec.conversion == u's' || spec.conversion == u'c') {
      // Must outlive `text`, which for %c is a view of this variable.
      const char16_t single = static_cast<char16_t>(arg.number);
      const std::u16string_view text =
          spec.conversion == u's' ? View(arg.text) : std::u16string_view(&single, 1);
      if (spec.width > text.size()) out.Repeat(u' ', spec.width - text.size());
      out.Put(text);
    } else {
      PutNumber(out, spec, arg.number);
    }
  }
}

}  // namespace

std::u16string FormatToString(std::u16string_view format, const Arg* args) {
  std::u16string text;
  text.reserve(format.size() + 16);
  auto append = [&text](size_t, char16_t c) { text += c; };
  Writer<decltype(append)> out(append, SIZE_MAX);
  Format(format, args, out);
  return text;
}

size_t FormatToBuffer(std::u16string_view format, const Arg* args, char16_t* buffer, size_t limit) {
  auto store = [buffer](size_t at, char16_t c) { buffer[at] = c; };
  Writer<decltype(store)> out(store, limit);
  Format(format, args, out);
  // The zero can land at index `limit`, so the buffer needs room for `limit` + 1 characters.
  buffer[out.Written()] = u'\0';
  return out.Written();
}

}  // namespace com::format_detail

namespace {

// Reads one argument per conversion of `format` from `arguments`, as the C
// promotions pass them; false for a malformed conversion.
bool ReadArguments(std::u16string_view format, va_list arguments,
                   std::vector<com::format_detail::Arg>& out) {
  using com::format_detail::Arg;
  for (size_t at = 0; at < format.size();) {
    if (format[at++] != u'%') continue;
    com::format_detail::Spec spec;
    if (!com::format_detail::ReadSpec(format, at, spec)) return false;
    switch (spec.conversion) {
      case u'%':
        break;
      case u's':
        // Only the pointer is kept, so the text must stay valid until formatting is done.
        out.push_back(Arg{va_arg(arguments, const char16_t*), 0});
        break;
      case u'c':
      case u'd':
        out.push_back(Arg{nullptr, va_arg(arguments, int)});
        break;
      default:  // u, x, X
        out.push_back(Arg{nullptr, va_arg(arguments, unsigned)});
        break;
    }
  }
  // Ends the list as FormatW and FormatInto end theirs; Format never reads this entry.
  out.push_back(Arg{});
  return true;
}

}  // namespace

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  if (!buffer) return -1;
  // Emptied before any later check, so each failure below leaves an empty text.
  buffer[0] = u'\0';
  if (!format) return -1;
  const std::u16string_view text = com::View(format);
  std::vector<com::format_detail::Arg> arguments;
  va_list list;
  va_start(list, format);
  bool read = false;
  // Keeps an allocation failure from leaving this C entry and skipping va_end; `read` stays false
  // and the call answers -1.
  try {
    read = ReadArguments(text, list, arguments);
  } catch (const std::bad_alloc&) {
  }
  va_end(list);
  if (!read) return -1;
  return static_cast<int>(
      com::format_detail::FormatToBuffer(text, arguments.data(), buffer, com::kWsprintfMaxChars));
}
