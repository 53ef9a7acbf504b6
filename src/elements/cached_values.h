// CachedValues: the values attributes keep on an element between their
// evaluations, by attribute name.
//
// An element keeps one value per attribute whose value it caches, so a few at
// most: a short list walked by name, letter case aside, as the library's other
// named values compare, with a value copied in (references read through) and
// copied out; the names are shared with the other elements that keep a value
// under them (SharedName). It answers as a property set made on the first value kept
// would: S_FALSE for every name until a value is first kept (whether or not
// its copy succeeds), E_FAIL afterwards for a name not kept.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "elements/shared_name.h"
#include "framework/variant.h"

namespace orvo {

class CachedValues {
 public:
  // S_OK and a copy of the value of `name`; S_FALSE while no value was ever
  // set, E_FAIL for a name not kept.
  HRESULT Get(std::u16string_view name, VARIANT* value) const;
  // Keeps a copy of `value` under `name`, replacing the value of an equal name.
  HRESULT Set(std::u16string_view name, const VARIANT& value);
  // S_OK when the value of `name` went, S_FALSE when none was kept.
  HRESULT Remove(std::u16string_view name);
  // Lets go of every value, as the element goes.
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    SharedName name;
    Variant value;
  };
  // The position of the entry of `name`, or -1.
  ptrdiff_t Find(std::u16string_view name) const;

  std::vector<Entry> entries_;
  bool used_ = false;
};

}  // namespace orvo
