#include "classes/query_text.h"

#include <algorithm>
#include <string>

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/sql_text.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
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
    digits = SkipDigits(text, at) || digits;
  }
  if (!digits) return false;
  if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
    ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) ++at;
    if (!SkipDigits(text, at)) return false;
  }
  return true;
}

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
  if (attribute) {
    if (FAILED(attribute->GetValue(sources.subject, value.Put()))) return {};
    return TextOfValue(value);
  }
  if (sources.context && sources.context->GetProperty(name, value.Put()) == S_OK) {
    return TextOfValue(value);
  }
  return {};
}

}  // namespace

bool ParametersCoverMarks(std::u16string_view sql,
                          const SimpleArray<FlaggedNameEntry*, 3>& parameters) {
  return static_cast<uint32_t>(std::count(sql.begin(), sql.end(), u'?')) <= parameters.Count();
}

bool IsPlainQueryValue(std::u16string_view value) {
  return value.empty() || IsNumberList(value) || IsPlainName(value);
}

HRESULT FillQueryParameters(std::u16string_view sql,
                            const SimpleArray<FlaggedNameEntry*, 3>& parameters,
                            const QueryParameterSources& sources, REFIID failing, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!ParametersCoverMarks(sql, parameters)) return E_FAIL;
  const auto marks = static_cast<uint32_t>(std::count(sql.begin(), sql.end(), u'?'));
  return Guarded([&]() -> HRESULT {
    std::u16string filled(sql);
    size_t from = 0;
    for (uint32_t i = 0; i < marks; ++i) {
      const size_t mark = filled.find(u'?', from);
      const FlaggedNameEntry& parameter = *parameters[i];
      const BString name(parameter.name.View());
      std::u16string value = ValueNamed(name.Get(), sources);
      if (parameter.flag) {
        const HRESULT quoted = host::geodatabase::SqlLiteral(Variant(value).Get(), &value);
        if (FAILED(quoted)) return quoted;
      } else if (!IsPlainQueryValue(value)) {
        return ReportError(SCH_E_QUERY_FAILED, failing, name.Get());
      }
      filled.replace(mark, 1, value);
      from = mark + value.size();
    }
    *text = SysAllocStringLen(filled.data(), static_cast<UINT>(filled.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
  });
}

}  // namespace orvo
