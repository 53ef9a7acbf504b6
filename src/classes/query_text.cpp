/*
 * Fills the "?" marks of an SQL text with parameter values, and converts parameter lists between
 * their stored text, entries and enumerators. FillQueryParameters first makes sure there are
 * enough parameters, then gives FillQueryMarks a callback that looks up each value. FillQueryMarks
 * alone decides whether a value goes in as a literal, goes in bare or refuses the query. The tests
 * for bare values are small scanners that move one position forward through the text. Nothing is
 * kept between calls.
 */
#include "classes/query_text.h"

#include <algorithm>
#include <string>

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/escaped_list.h"
#include "framework/variant.h"
#include "host/geodatabase/sql_text.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// Writing and reading the stored list share these. The escapes have to name both separators, or a
// name holding one would be split on reading: a quoted "a,b" and an unquoted "c" are stored as
// a\,b,c: with the backslash keeping the first name whole.
constexpr std::u16string_view kParameterSeparator = u",";
constexpr std::u16string_view kUnquotedMark = u":";
constexpr std::u16string_view kParameterNameEscapes = u",:";

// Compares with the ASCII range only, so digits of other scripts do not pass as part of a bare
// value.
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
// The underscore counts as a letter, so a plain name may start with it.
bool IsLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Moves `at` past the digits from there; false when there were none.
bool SkipDigits(std::u16string_view text, size_t& at) {
  const size_t start = at;
  while (at < text.size() && IsDigit(text[at]))
    ++at;
  return at > start;
}

// Moves `at` past one number from there: a sign, digits with at most one ".",
// an exponent. False when no number starts there.
bool SkipNumber(std::u16string_view text, size_t& at) {
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
  bool digits = SkipDigits(text, at);
  if (at < text.size() && text[at] == u'.') {
    ++at;
    // Digits on one side of the point are enough: "5." and ".5" are numbers, "." is not.
    // SkipDigits stands first in the "||" because it must run even when there were digits before
    // the point; otherwise the fraction would not be skipped.
    digits = SkipDigits(text, at) || digits;
  }
  if (!digits) return false;
  if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
    ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
    // An exponent mark needs digits: "1e" and "1e+" are refused whole, not read as 1.
    if (!SkipDigits(text, at)) return false;
  }
  return true;
}

// Each round starts where a number has to stand, so empty text and a trailing comma fail. "1,
// -2.5,3e4" passes; "1 2" fails for want of a comma, and blanks before the first or after the last
// number fail too.
bool IsNumberList(std::u16string_view text) {
  size_t at = 0;
  while (true) {
    if (!SkipNumber(text, at)) return false;
    if (at == text.size()) return true;
    while (at < text.size() && IsBlank(text[at]))
      ++at;
    if (at == text.size() || text[at] != u',') return false;
    ++at;
    while (at < text.size() && IsBlank(text[at]))
      ++at;
  }
}

// "T1.NAME" passes; "1T" fails on its first character and "a b" on the blank.
bool IsPlainName(std::u16string_view text) {
  if (text.empty() || !IsLetter(text.front())) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'.'; });
}

// `value` as text; the empty text when it cannot be converted.
std::u16string TextOfValue(const Variant& value) {
  Variant text;
  if (FAILED(text.ChangeType(VT_BSTR, &value.Get()))) return {};
  return std::u16string(TextOf(text.Get().bstrVal));
}

// The value a parameter names: the attribute's, else the context variable's,
// else the empty text.
std::u16string ValueNamed(BSTR name, const QueryParameterSources& sources) {
  ComPtr<ISchematicAttribute> attribute;
  if (sources.attributes) {
    sources.attributes->GetSchematicAttribute(name, VARIANT_TRUE, attribute.Put());
  }
  Variant value;
  // An attribute that is found settles the matter: if its evaluation fails, the value is empty and
  // the context variable is not asked.
  if (attribute) {
    if (FAILED(attribute->GetValue(sources.subject, value.Put()))) return {};
    return TextOfValue(value);
  }
  // Tested for exactly S_OK, so a success code such as S_FALSE counts as no such variable.
  if (sources.context && sources.context->GetProperty(name, value.Put()) == S_OK) {
    return TextOfValue(value);
  }
  return {};
}

}  // namespace

uint32_t CountQueryMarks(std::u16string_view sql) {
  return static_cast<uint32_t>(std::count(sql.begin(), sql.end(), u'?'));
}

bool ParametersCoverMarks(std::u16string_view sql,
                          const SimpleArray<FlaggedNameEntry*, 3>& parameters) {
  // Surplus parameters are allowed; they are simply not used.
  return CountQueryMarks(sql) <= parameters.Count();
}

bool IsPlainQueryValue(std::u16string_view value) {
  return value.empty() || IsNumberList(value) || IsPlainName(value);
}

HRESULT FillQueryMarks(std::u16string_view sql,
                       const std::function<HRESULT(uint32_t, QueryMarkValue*)>& valueOf,
                       HRESULT refusal, REFIID failing, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  // Counted once in the text as given, so a "?" inside a value put in adds no round.
  const uint32_t marks = CountQueryMarks(sql);
  return Guarded([&]() -> HRESULT {
    std::u16string filled(sql);
    size_t from = 0;
    for (uint32_t i = 0; i < marks; ++i) {
      // Always finds one: the text from `from` on is still the untouched end of `sql`, with the
      // marks not yet filled.
      const size_t mark = filled.find(u'?', from);
      QueryMarkValue value;
      const HRESULT hr = valueOf(i, &value);
      if (FAILED(hr)) return hr;
      if (value.quoted) {
        // The value is wrapped as text, so a number also becomes a text literal, and O'Brien
        // becomes 'O''Brien'.
        const HRESULT quoted =
            host::geodatabase::SqlLiteral(Variant(value.text).Get(), &value.text);
        if (FAILED(quoted)) return quoted;
      } else if (!IsPlainQueryValue(value.text)) {
        const BString name(value.name);
        return ReportError(refusal, failing, name.Get());
      }
      filled.replace(mark, 1, value.text);
      // In "A=? AND B=?" the first mark is at 2. The quoted value x? goes in as four characters,
      // so the search resumes at 6, behind the closing quote, and the "?" of the value is passed
      // over.
      from = mark + value.text.size();
    }
    *text = SysAllocStringLen(filled.data(), static_cast<UINT>(filled.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT FillQueryParameters(std::u16string_view sql,
                            const SimpleArray<FlaggedNameEntry*, 3>& parameters,
                            const QueryParameterSources& sources, REFIID failing, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  // Checked before anything is filled, because the callback below indexes `parameters` by mark
  // number without a test of its own.
  if (!ParametersCoverMarks(sql, parameters)) return E_FAIL;
  return FillQueryMarks(
      sql,
      [&](uint32_t i, QueryMarkValue* value) {
        const FlaggedNameEntry& parameter = *parameters[i];
        const BString name(parameter.name.View());
        value->text = ValueNamed(name.Get(), sources);
        value->quoted = parameter.flag != 0;
        value->name = std::u16string(parameter.name.View());
        return S_OK;
      },
      SCH_E_QUERY_FAILED, failing, text);
}

void AppendQueryParameter(String& text, bool first, std::u16string_view name, bool quoted) {
  if (!first) text.Append(kParameterSeparator);
  text.Append(framework::EscapeSeparators(name, kParameterNameEscapes).View());
  if (!quoted) text.Append(kUnquotedMark);
}

std::vector<FlaggedNameEntry> ParseQueryParameterList(std::u16string_view text) {
  std::vector<FlaggedNameEntry> parameters;
  if (text.empty()) return parameters;
  StringArray pieces;
  framework::SplitEscapedList(pieces, text, kParameterSeparator, 0);
  for (const String& piece : pieces) {
    StringArray parts;
    framework::SplitEscapedList(parts, piece.View(), kUnquotedMark, 0);
    // "ID:" splits into "ID" and an empty part, which makes it unquoted (flag 0). "ID" alone gives
    // one part and stays quoted (flag 1), as does a name with text after the colon.
    const bool unquoted = parts.GetCount() > 1 && parts[1].IsEmpty();
    parameters.push_back(FlaggedNameEntry{static_cast<BYTE>(unquoted ? 0 : 1), parts[0]});
  }
  return parameters;
}

HRESULT HandOutQueryParameters(const std::vector<FlaggedNameEntry>& entries,
                               IEnumSchematicQueryParameter** parameters) {
  if (!parameters) return E_POINTER;
  *parameters = nullptr;
  return Guarded([&]() -> HRESULT {
    ComPtr<IEnumSchematicQueryParameterEdit> filling;
    HRESULT hr = QvCreateInstance(CLSID_EnumSchematicQueryParameter, &filling);
    if (FAILED(hr)) return hr;
    for (const FlaggedNameEntry& entry : entries) {
      ComPtr<ISchematicQueryParameter> parameter;
      if (FAILED(QvCreateInstance(CLSID_SchematicQueryParameter, &parameter)) || !parameter) {
        continue;  // left out; the others still go in
      }
      BString name(entry.name.View());
      parameter->put_Name(name.Get());
      parameter->put_QuoteValue(entry.flag ? VARIANT_TRUE : VARIANT_FALSE);
      hr = filling->Add(parameter.Get());
      if (FAILED(hr)) return hr;
    }
    // The enumerator is handed out only here, once filled, so a failed Add leaves the caller's
    // pointer null.
    return filling.Get()->QueryInterface(IEnumSchematicQueryParameter::iid,
                                         reinterpret_cast<void**>(parameters));
  });
}

HRESULT ReadQueryParameters(IEnumSchematicQueryParameter* parameters,
                            std::vector<FlaggedNameEntry>* entries) {
  return Guarded([&] {
    // Starts from the beginning wherever the caller had left the enumerator. The entries read are
    // added behind those already in `entries`.
    parameters->Reset();
    ComPtr<ISchematicQueryParameter> parameter;
    while (parameters->Next(parameter.Put()) == S_OK && parameter) {
      BString name;
      VARIANT_BOOL quote = VARIANT_FALSE;
      parameter->get_Name(name.Put());
      parameter->get_QuoteValue(&quote);
      entries->push_back(
          FlaggedNameEntry{static_cast<BYTE>(quote == VARIANT_TRUE ? 1 : 0), String(name.View())});
    }
    return S_OK;
  });
}

}  // namespace orvo
