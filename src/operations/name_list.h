// The lists of element names the replayable operations keep in their
// parameters: arrays of texts (VT_ARRAY | VT_BSTR).
#pragma once

#include <vector>

#include "com/variant.h"
#include "framework/bstring.h"

namespace orvo {

using NameList = std::vector<BString>;

// True for a value holding an array (VT_ARRAY set), whatever its elements.
inline bool IsArrayValue(const VARIANT& value) {
  return (value.vt & VT_ARRAY) != 0;
}

// The texts of a one-dimensional array of texts, through one VT_BYREF; any
// other value gives none. A null text stays null. It may throw bad_alloc.
NameList ReadNameList(const VARIANT& value);

// A new VT_ARRAY | VT_BSTR of copies of the names, or VT_EMPTY for none;
// E_OUTOFMEMORY (and VT_EMPTY) when the array cannot be made.
HRESULT NameListToVariant(const NameList& names, VARIANT* value);

}  // namespace orvo
