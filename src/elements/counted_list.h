// The element lists of the kinds: singly linked, newest first, each item at
// most once (same pointer or same COM identity), each held counted. A node
// keeps the edges that touch it this way, a link the nodes on links and the
// sublinks that stand on it.
//
// Each cell keeps its item's identity, so comparing costs no QueryInterface;
// past kIndexedFrom items the identities are also indexed, so a hub node's
// thousands of links are not walked for each one added.
#pragma once

#include <memory>
#include <new>
#include <unordered_set>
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
    IUnknown* identity = nullptr;  // the item's IUnknown, alive as long as the item
  };
  static constexpr size_t kIndexedFrom = 32;

  CountedList() = default;
  CountedList(const CountedList&) = delete;
  CountedList& operator=(const CountedList&) = delete;
  ~CountedList() { Clear(); }

  // S_FALSE when the item is listed already; E_OUTOFMEMORY, the list as it
  // was, when no cell can be had.
  HRESULT Add(Item* item) noexcept {
    try {
      ComPtr<IUnknown> identity = IdentityOf(item);
      if (Contains(identity.Get())) return S_FALSE;
      auto cell = std::make_unique<Cell>();
      cell->item.Assign(item);
      cell->identity = identity.Get();
      if (index_) {
        index_->insert(cell->identity);
      } else if (count_ + 1 >= kIndexedFrom) {
        BuildIndex(cell->identity);
      }
      cell->next = head_;
      head_ = cell.release();
      ++count_;
      return S_OK;
    } catch (...) {
      _fpreset();
      return E_OUTOFMEMORY;
    }
  }
  // S_OK for a null item; S_FALSE for an empty list or an item not listed.
  HRESULT Remove(Item* item) noexcept {
    if (!item) return S_OK;
    IUnknown* identity = IdentityOf(item).Get();  // alive while listed
    if (!head_ || (index_ && !index_->count(identity))) return S_FALSE;
    for (Cell** link = &head_; *link; link = &(*link)->next) {
      Cell* cell = *link;
      if (cell->identity != identity) continue;
      *link = cell->next;
      --count_;
      if (index_) index_->erase(identity);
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
    count_ = 0;
    index_.reset();
    while (cell) {
      Cell* next = cell->next;
      delete cell;
      cell = next;
    }
  }
  bool IsEmpty() const { return head_ == nullptr; }
  bool Contains(IUnknown* identity) const {
    if (index_) return index_->count(identity) != 0;
    for (const Cell* cell = head_; cell; cell = cell->next) {
      if (cell->identity == identity) return true;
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
  // The COM identity of an item (null for none).
  static ComPtr<IUnknown> IdentityOf(IUnknown* item) {
    ComPtr<IUnknown> identity;
    if (item) item->QueryInterface(IUnknown::iid, identity.PutVoid());
    return identity;
  }
  void BuildIndex(IUnknown* added) {
    auto index = std::make_unique<std::unordered_set<IUnknown*>>();
    index->reserve(2 * kIndexedFrom);
    for (const Cell* cell = head_; cell; cell = cell->next) index->insert(cell->identity);
    index->insert(added);
    index_ = std::move(index);
  }

  Cell* head_ = nullptr;
  size_t count_ = 0;
  std::unique_ptr<std::unordered_set<IUnknown*>> index_;
};

}  // namespace orvo
