// The predefined names of the older releases ("KPW_" names and
// "SCH_DiagramType") in texts of older definitions: query texts, field-id
// texts and attribute parameter texts, translated to the names of today on
// their way in. The classes' import of older definitions and the attributes'
// older parameter setter share the one translation.
#pragma once

#include <string_view>

#include "com/unknown.h"
#include "framework/string.h"

namespace orvo {

// A copy of `text` in which, when "SCH_DiagramType" occurs, its first
// occurrence alone becomes "SCH_DiagramTemplateName"; otherwise the first
// occurrence of each of "KPW_DocumentType", "KPW_ObjectName", "KPW_TypeName"
// and "KPW_DocumentName", in this order, becomes its name of today. Later
// occurrences stay as they are. E_FAIL for a null result.
HRESULT TranslateLegacyPredefinedNames(std::u16string_view text, String* result);

// Replaces the first occurrence of `find` in `text` (letter case counts) and
// answers whether there was one.
bool ReplaceFirst(String& text, std::u16string_view find, std::u16string_view replacement);

}  // namespace orvo
