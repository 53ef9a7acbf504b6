// ListPairOnDemand: two element lists that few elements ever fill, kept in a
// block of their own made with their first item.
//
// A node keeps the sublinks that end and start at it, a link the sublinks and
// the nodes on links that stand on it; a diagram of a million elements may
// have none of them, so each element carries a pointer rather than two empty
// lists. Once made, the block stays until the element goes: the lists answer
// as two CountedLists that were always there.
#pragma once

#include <memory>
#include <new>

#include "elements/counted_list.h"

namespace orvo {

template <class Item>
class ListPairOnDemand {
 public:
  using List = CountedList<Item>;
  enum Which { kFirst = 0, kSecond = 1 };

  const List& operator[](Which which) const { return pair_ ? pair_->lists[which] : None(); }
  bool IsEmpty() const { return !pair_ || (pair_->lists[0].IsEmpty() && pair_->lists[1].IsEmpty()); }

  // As CountedList::Add; E_OUTOFMEMORY, nothing changed, when the block cannot be had.
  HRESULT Add(Which which, Item* item) noexcept {
    if (!pair_) pair_.reset(new (std::nothrow) Pair);
    if (!pair_) return E_OUTOFMEMORY;
    return pair_->lists[which].Add(item);
  }
  // As CountedList::Remove: S_OK for a null item, S_FALSE for one not listed.
  HRESULT Remove(Which which, Item* item) noexcept {
    if (pair_) return pair_->lists[which].Remove(item);
    return item ? S_FALSE : S_OK;
  }
  // Empties both lists, the first first, as CountedList::Clear.
  void Clear() noexcept {
    if (!pair_) return;
    pair_->lists[0].Clear();
    pair_->lists[1].Clear();
  }

 private:
  struct Pair : HeapObject {
    List lists[2];
  };
  static const List& None() {
    static const List none;
    return none;
  }

  std::unique_ptr<Pair> pair_;
};

}  // namespace orvo
