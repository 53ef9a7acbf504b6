// ElementNameTable: one of a diagram's five tables of elements, keyed by the
// element's name.
//
// The table is the frame's hash map of 17 buckets (frame/hash_map.h), so the
// order in which it hands out its elements is the map's walk order: by hash
// modulo 17, then by ascending hash, then by insertion among equal hashes.
// Names compare exactly (case counts); a null name matches only a null name.
// The table holds one reference on each element. A name's text is kept in its
// entry's own room (NodeText), so that a lookup misses on one place, not two.
#pragma once

#include <cstdint>
#include <string_view>

#include "com/unknown.h"
#include "frame/hash_map.h"
#include "framework/bstring.h"
#include "interfaces/elements.h"

namespace orvo {

// The key a name is looked up by: the whole text of the BSTR, or null.
NullableText NameKey(BSTR name);

class ElementNameTable {
 public:
  using Map = HashMap<NodeText, IMireloElement*>;

  ElementNameTable() = default;
  ~ElementNameTable();
  ElementNameTable(const ElementNameTable&) = delete;
  ElementNameTable& operator=(const ElementNameTable&) = delete;

  // Enters the element under the name with a reference of its own; an element
  // held under that name before loses the table's reference. E_OUTOFMEMORY,
  // or E_INVALIDARG for a name holding a zero unit, with nothing changed.
  HRESULT Insert(BSTR name, IMireloElement* element) noexcept;
  // Insert for a name the table does not hold: S_FALSE, and `held` the
  // element of the name (no reference added), when it holds it.
  HRESULT InsertIfAbsent(BSTR name, IMireloElement* element, IMireloElement** held) noexcept;
  // The element of that name, no reference added; null when absent.
  IMireloElement* Find(BSTR name) const;
  // Takes the name's entry out without releasing its element: 1, or 0 when absent.
  int Remove(BSTR name);
  // Empties the table; each element first forgets `net` when that net holds it
  // (IMireloElementHolding), then loses the table's reference.
  void ReleaseAll(IMireloNetImpl* net) noexcept;
  // Every element that keeps symbology cells forgets its cell of `key`.
  HRESULT RemoveSymbolFromAll(ULONGLONG key) const;

  // Makes room for `count` more elements, when the memory can be had: a hint,
  // as the insertions grow the table anyway.
  void Reserve(uint32_t count) noexcept;
  // Asks memory for where a lookup of the name starts.
  void Prefetch(std::u16string_view name) const { map_.Prefetch(NullableText(name)); }

  uint32_t Count() const { return map_.Count(); }

  // Calls visit(element) for every element, in walk order. The elements are
  // not held for the call: a visit must not change the table.
  template <class Visit>
  void ForEach(Visit visit) const {
    map_.AnyValue([&](IMireloElement* element) {
      visit(element);
      return false;
    });
  }
  // Whether test(element) holds for some element: the walk in walk order
  // stops at the first that it holds for.
  template <class Test>
  bool Any(Test test) const {
    return map_.AnyValue(test);
  }

 private:
  Map map_;
};

}  // namespace orvo
