// The element lists of the kinds: singly linked, newest first, each item at
// most once (same pointer or same COM identity), each held counted. A node
// keeps the edges that touch it this way, a link the nodes on links and the
// sublinks that stand on it.
#pragma once

#include <new>
#include <vector>

#include "com/com_ptr.h"
#include "com/system.h"
#include "frame/unknown.h"

namespace orvo {

template <class Item>
class CountedList {
 public:
  struct Cell : HeapObject {
    Cell* next = nullptr;
    ComPtr<Item> item;
  };

  CountedList() = default;
  CountedList(const CountedList&) = delete;
  CountedList& operator=(const CountedList&) = delete;
  ~CountedList() { Clear(); }

  // S_FALSE when the item is listed already; E_OUTOFMEMORY, the list as it
  // was, when no cell can be had.
  HRESULT Add(Item* item) noexcept {
    for (Cell* cell = head_; cell; cell = cell->next) {
      if (IsSame(cell->item.Get(), item)) return S_FALSE;
    }
    try {
      auto* cell = new Cell;
      cell->item.Assign(item);
      cell->next = head_;
      head_ = cell;
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }
  // S_OK for a null item; S_FALSE for an empty list or an item not listed.
  HRESULT Remove(Item* item) noexcept {
    if (!item) return S_OK;
    for (Cell** link = &head_; *link; link = &(*link)->next) {
      Cell* cell = *link;
      if (!IsSame(cell->item.Get(), item)) continue;
      *link = cell->next;
      delete cell;  // releases the item, unlinked already
      return S_OK;
    }
    return S_FALSE;
  }
  // Releases every item and frees every cell; the list is empty before the
  // first release, so an item released here may reach it again.
  void Clear() noexcept {
    Cell* cell = head_;
    head_ = nullptr;
    while (cell) {
      Cell* next = cell->next;
      delete cell;
      cell = next;
    }
  }
  bool IsEmpty() const { return head_ == nullptr; }
  bool Contains(IUnknown* item) const {
    for (const Cell* cell = head_; cell; cell = cell->next) {
      if (IsSame(cell->item.Get(), item)) return true;
    }
    return false;
  }
  // The items, head first, each held: what callers walk while the list may
  // change under them.
  std::vector<ComPtr<Item>> Snapshot() const {
    std::vector<ComPtr<Item>> items;
    for (const Cell* cell = head_; cell; cell = cell->next) items.push_back(cell->item);
    return items;
  }

 private:
  static bool IsSame(IUnknown* a, IUnknown* b) { return a == b || IsSameObject(a, b); }

  Cell* head_ = nullptr;
};

}  // namespace orvo
