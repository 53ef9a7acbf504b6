// CachedValues: the values attributes keep on an element between their
// evaluations, by attribute name.
//
// An element keeps one value per attribute whose value it caches, so a few at
// most: a short list walked by name, letter case aside, as the library's other
// named values compare, with a value copied in (references read through) and
// copied out; the names are shared with the other elements that keep a value
// under them (SharedName). The first two values lie in the element itself (a
// load keeps two on most elements it makes), any further ones in a vector. It
// answers as a property set made on the first value kept would: S_FALSE for
// every name until a value is first kept (whether or not its copy succeeds),
// E_FAIL afterwards for a name not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // The value kept under `name`, lent until the values next change; null
  // when none is kept.
  const VARIANT* Lend(std::u16string_view name) const;
  // Keeps `value` under `name` as Set does, but takes it over (leaving it
  // empty) rather than copying it, and lends the kept one. A value held by
  // reference is kept as a copy of what it refers to and stays the caller's:
  // null then, as when nothing could be kept.
  const VARIANT* Keep(std::u16string_view name, VARIANT* value);
  // S_OK when the value of `name` went, S_FALSE when none was kept.
  HRESULT Remove(std::u16string_view name);
  // Lets go of every value, as the element goes.
  void Clear();

 private:
  struct Entry {
    SharedName name;
    Variant value;
  };
  static constexpr size_t kInline = 2;

  // The entry of `name`, or null.
  Entry* Find(std::u16string_view name);
  const Entry* Find(std::u16string_view name) const;
  // Keeps a new entry after the others and answers it; raises std::bad_alloc.
  Entry& Append(Entry entry);
  // Moves `value` under `name`, over the value of an equal name or into a
  // new entry, and answers the kept one; raises std::bad_alloc, `value` then
  // left as it was.
  const Variant& Put(std::u16string_view name, Variant& value);

  Entry inline_[kInline];
  std::unique_ptr<std::vector<Entry>> more_;  // the entries past the inline ones
  uint8_t inlineCount_ = 0;
  bool used_ = false;
};

}  // namespace orvo
