/*
 * Builds and takes apart pieces of SQL text by scanning characters, without parsing the SQL
 * itself. The quoting functions turn names and default values into text for a statement, while the
 * list and name functions undo a caller's quoting. NextStatement skips what may stand between
 * statements. Nothing here keeps state between calls.
 */
#include "host/geodatabase/sql_text.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>

#include "com/bstr.h"
#include "host/geodatabase/error_report.h"

namespace host::geodatabase {

namespace {

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::u16string Ascii(const char* text, size_t length) {
  return std::u16string(text, text + length);
}

// Removes the quotes of one name part: "a""b", [a], `a` or a plain a.
std::u16string UnquotePart(std::u16string_view part) {
  part = Trim(part);
  if (part.size() >= 2) {
    // An opening bracket closes with a different character, while the two other quotes close with
    // themselves. A part without a matching pair is returned as it stands, only trimmed.
    const char16_t open = part.front();
    const char16_t close = open == u'[' ? u']' : open;
    if ((open == u'"' || open == u'`' || open == u'[') && part.back() == close) {
      std::u16string name;
      for (size_t i = 1; i + 1 < part.size(); ++i) {
        name += part[i];
        // Skips the second of a doubled quote: "a""b" gives a"b. Brackets have no such doubling,
        // and the bound keeps the closing quote out of the test.
        if (part[i] == close && close != u']' && i + 2 < part.size() && part[i + 1] == close) ++i;
      }
      return name;
    }
  }
  return std::u16string(part);
}

}  // namespace

std::u16string QuoteIdentifier(std::u16string_view name) {
  std::u16string quoted = u"\"";
  for (char16_t c : name) {
    quoted += c;
    if (c == u'"') quoted += c;
  }
  quoted += u'"';
  return quoted;
}

bool IsPlainIdentifier(std::u16string_view name) {
  if (name.empty()) return false;
  std::string ascii;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    const bool digit = c >= u'0' && c <= u'9';
    // A digit is refused only in first place, so t1 passes and 1t does not. Whatever passes is
    // ASCII, which makes the cast below lossless.
    if (!letter && !(digit && i > 0)) return false;
    ascii += static_cast<char>(c);
  }
  return !sqlite3_keyword_check(ascii.data(), static_cast<int>(ascii.size()));
}

std::u16string IdentifierText(std::u16string_view name) {
  return IsPlainIdentifier(name) ? std::u16string(name) : QuoteIdentifier(name);
}

// Splits in one pass that tracks the open quote and the parenthesis depth: a, f(b, c), [d,e] gives
// three items.
std::vector<std::u16string> SplitList(std::u16string_view list) {
  std::vector<std::u16string> items;
  char16_t quote = 0;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    // One step past the end reads as a comma, so the last item ends by the same branch as the
    // others.
    const char16_t c = i < list.size() ? list[i] : u',';
    if (quote) {
      // A doubled quote closes here and reopens on the next character, so a comma after it is
      // still protected.
      if (c == quote && i < list.size()) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'' || c == u'`') {
      quote = c;
    } else if (c == u'[') {
      quote = u']';
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      // A stray closing parenthesis must not take the depth below 0, or later commas would no
      // longer split.
      if (depth > 0) --depth;
    } else if (c == u',' && depth == 0) {
      const std::u16string_view item = Trim(list.substr(start, i - start));
      if (!item.empty()) items.emplace_back(item);
      start = i + 1;
    }
  }
  return items;
}

// With `qualifier`, main."a.b" gives the qualifier main and the name a.b; without it, dots are not
// looked for and stay in the name.
std::u16string UnquoteName(std::u16string_view item, std::u16string* qualifier) {
  item = Trim(item);
  if (qualifier) {
    qualifier->clear();
    char16_t quote = 0;
    size_t dot = std::u16string_view::npos;
    for (size_t i = 0; i < item.size(); ++i) {
      const char16_t c = item[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == u'"' || c == u'`') {
        quote = c;
      } else if (c == u'[') {
        quote = u']';
      } else if (c == u'.') {
        // Overwritten at each unquoted dot, so the last one wins: main.t.x splits into main.t and
        // x.
        dot = i;
      }
    }
    if (dot != std::u16string_view::npos) {
      *qualifier = UnquotePart(item.substr(0, dot));
      return UnquotePart(item.substr(dot + 1));
    }
  }
  return UnquotePart(item);
}

// The parentheses keep an OR inside the clause together if a further condition is joined to it.
std::u16string WhereClause(std::u16string_view where) {
  if (where.empty()) return {};
  return u"\nWHERE (" + std::u16string(where) + u"\n)";
}

HRESULT SqlLiteral(const VARIANT& value, std::u16string* literal) {
  char digits[64];
  auto number = [&](auto v) {
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    *literal = Ascii(digits, static_cast<size_t>(end - digits));
    return S_OK;
  };
  switch (value.vt) {
    case VT_I2:
      return number(value.iVal);
    case VT_I4:
      return number(value.lVal);
    case VT_BOOL:
      // VARIANT_TRUE is -1, so the value is mapped to 1 rather than written as it is.
      return number(value.boolVal ? 1 : 0);
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
      // A VT_R4 is widened first, so its digits are those of the double: 0.1f becomes
      // 0.10000000149011612.
      const double real = value.vt == VT_R4 ? value.fltVal : value.dblVal;
      // Infinities and NaN have no plain numeric literal, so they end in the error below.
      if (!std::isfinite(real)) break;
      return number(real);
    }
    case VT_BSTR: {
      std::u16string quoted(1, u'\'');
      for (UINT i = 0; i < SysStringLen(value.bstrVal); ++i) {
        quoted += value.bstrVal[i];
        if (value.bstrVal[i] == u'\'') quoted += u'\'';
      }
      quoted += u'\'';
      *literal = std::move(quoted);
      return S_OK;
    }
    default:
      break;
  }
  return ReportError(E_INVALIDARG, u"A default value of this type cannot be given");
}

// With the default limit of 200, a text of 250 units gives its first 200 and "... (50 more
// characters)".
std::u16string StatementExcerpt(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return std::u16string(text);
  std::u16string excerpt(text.substr(0, limit));
  excerpt += u"... (";
  for (char c : std::to_string(text.size() - limit))
    excerpt += static_cast<char16_t>(c);
  excerpt += u" more characters)";
  return excerpt;
}

// The result is a view into the same buffer, not a copy, and lives only as long as that text.
std::u16string_view NextStatement(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const char16_t c = text[at];
    if (IsBlank(c) || c == u';' || c == u'\f' || c == u'\v') {
      ++at;
    } else if (text.substr(at, 2) == u"--") {
      const size_t end = text.find(u'\n', at);
      at = end == std::u16string_view::npos ? text.size() : end + 1;
    } else if (text.substr(at, 2) == u"/*") {
      const size_t end = text.find(u"*/", at + 2);
      at = end == std::u16string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  return text.substr(at);
}

}  // namespace host::geodatabase
