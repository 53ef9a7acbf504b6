/*
 * Rewrites older predefined names inside a text: one whole-text rule is tried first, and a table
 * of renames is run only when that rule finds nothing.
 */
#include "classes/legacy_names.h"

#include "com/guarded.h"

namespace orvo {
namespace {

struct Rename {
  std::u16string_view older;
  std::u16string_view current;
};

constexpr Rename kDiagramType = {u"SCH_DiagramType", u"SCH_DiagramTemplateName"};
// In the order they are replaced.
constexpr Rename kPrefixedNames[] = {
    {u"KPW_DocumentType", u"SCH_DiagramTemplateName"},
    {u"KPW_ObjectName", u"SCH_ObjectName"},
    {u"KPW_TypeName", u"SCH_TypeName"},
    {u"KPW_DocumentName", u"SCH_DiagramName"},
};

}  // namespace

bool ReplaceFirst(String& text, std::u16string_view find, std::u16string_view replacement) {
  const int at = text.Find(find);
  if (at < 0 || find.empty()) return false;
  // The match is cut out by length: a 12-character name found at 3 keeps Left(3) and resumes at
  // Mid(15).
  text = text.Left(at) + replacement + text.Mid(at + static_cast<int>(find.size())).View();
  return true;
}

HRESULT TranslateLegacyPredefinedNames(std::u16string_view text, String* result) {
  if (!result) return E_FAIL;
  return com::Guarded([&] {
    // Work happens on a copy, so `*result` is assigned only once every replacement has succeeded.
    String translated(text);
    // A text that names the template by "SCH_DiagramType" has that name
    // translated alone.
    if (!ReplaceFirst(translated, kDiagramType.older, kDiagramType.current)) {
      for (const Rename& rename : kPrefixedNames)
        ReplaceFirst(translated, rename.older, rename.current);
    }
    *result = std::move(translated);
    return S_OK;
  });
}

}  // namespace orvo
