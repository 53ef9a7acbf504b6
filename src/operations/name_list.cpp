/*
 * Converts between name lists and the VARIANT arrays kept as operation parameters.
 */
#include "operations/name_list.h"

#include "frame/safe_array.h"

namespace orvo {

NameList ReadNameList(const VARIANT& value) {
  NameList names;
  const SafeArray array(value, VT_BSTR);
  const BSTR* texts = array.Elements<BSTR>();
  names.reserve(static_cast<size_t>(array.Count()));
  for (LONG i = 0; i < array.Count(); ++i) {
    BString& name = names.emplace_back();
    // The explicit length keeps characters after an embedded null, and the test keeps a null text
    // distinct from an empty one.
    if (texts[i]) name = BString(std::u16string_view(texts[i], SysStringLen(texts[i])));
  }
  return names;
}

HRESULT NameListToVariant(const NameList& names, VARIANT* value) {
  std::vector<BSTR> texts;
  texts.reserve(names.size());
  for (const BString& name : names)
    texts.push_back(name.Get());
  SafeArray array;
  array.SetElements(VT_BSTR, texts.empty() ? nullptr : texts.data(),
                    static_cast<LONG>(texts.size()));
  return array.CopyToVariant(value);
}

}  // namespace orvo
