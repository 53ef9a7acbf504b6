// String: the library's owning UTF-16 text.
//
// Positions and lengths are counted in UTF-16 code units and given as int; a
// position or count outside the text is clamped to it, so no sub-string or
// search ever reads past the end.
//
// Stream form (ReadFromStream / WriteToStream): a 32-bit little-endian count of
// code units, followed by that many units, each 16-bit little-endian. There is
// no terminating zero. The empty text is the four bytes 00 00 00 00.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "com/format.h"
#include "com/types.h"

struct ISequentialStream;

class String {
 public:
  String() = default;
  // Copies a zero-terminated text; null gives the empty text. A BSTR converts
  // here too and is read up to its first zero; FromBSTR keeps embedded zeros.
  String(const OLECHAR* text);
  String(const OLECHAR* text, size_t length);
  String(std::u16string_view text) : text_(text) {}
  String(std::u16string text) : text_(std::move(text)) {}
  // The whole BSTR by its length prefix, embedded zeros included; null is empty.
  static String FromBSTR(BSTR text);

  // printf-like formatting on UTF-16 (the conversions of com/format.h):
  //   String::Format(u"SCH%dD_", classId)
  // The format is checked against the arguments while compiling: an argument
  // whose type does not fit its conversion does not compile. A String is given
  // to %s by its c_str().
  template <class... Args>
  static String Format(com::WFormat<Args...> format, const Args&... args) {
    return String(com::FormatW<Args...>(format, args...));
  }

  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  const OLECHAR* c_str() const { return text_.c_str(); }
  std::u16string_view View() const { return text_; }
  const std::u16string& Str() const { return text_; }
  operator std::u16string_view() const { return text_; }
  // The unit at `index`, which must lie inside the text.
  OLECHAR operator[](int index) const { return text_[static_cast<size_t>(index)]; }

  void Clear() { text_.clear(); }
  String& Append(std::u16string_view text);
  String& Append(OLECHAR unit);
  String& operator+=(std::u16string_view text) { return Append(text); }
  String& operator+=(OLECHAR unit) { return Append(unit); }
  friend String operator+(String a, std::u16string_view b) { return std::move(a.Append(b)); }

  // Index of the first occurrence of `what` at or after `start`, or -1. The
  // empty text is found at `start` when `start` lies within the text.
  int Find(std::u16string_view what, int start = 0) const;
  int Find(OLECHAR unit, int start = 0) const;
  // As Find, ignoring case (the case rule of com/text.h).
  int FindNoCase(std::u16string_view what, int start = 0) const;

  // The first `count` units, the last `count` units, and `count` units from
  // `start` (to the end when `count` is negative).
  String Left(int count) const;
  String Right(int count) const;
  String Mid(int start, int count = -1) const;

  // Upper case by the case rule of com/text.h.
  String& MakeUpper();
  String Upper() const;
  // Removes blanks and tabs at the start, the end, or both.
  String& TrimLeft();
  String& TrimRight();
  String& Trim();

  // Negative, zero or positive as this text sorts before, equal to or after
  // `other`, ignoring case.
  int CompareNoCase(std::u16string_view other) const;
  // Exact, unit by unit.
  friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
  friend bool operator==(const String& a, const std::u16string& b) { return a.text_ == b; }
  friend bool operator==(const String& a, std::u16string_view b) { return a.View() == b; }
  // A null `b` is the empty text.
  friend bool operator==(const String& a, const OLECHAR* b);

  // A new BSTR holding the text, or null when out of memory.
  BSTR AllocSysString() const;

  // Reads the stream form. Null stream: E_POINTER. When the stream cannot give
  // the count or all the units it announces, the failure is answered (the
  // stream's own, or STG_E_READFAULT) and the text is left as it was.
  HRESULT ReadFromStream(ISequentialStream* stream);
  // Writes the stream form; the stream's failure or STG_E_WRITEFAULT is answered.
  HRESULT WriteToStream(ISequentialStream* stream) const;

 private:
  std::u16string text_;
};
