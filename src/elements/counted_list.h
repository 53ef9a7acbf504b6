// The element lists of the kinds: newest first, each item at most once (same
// pointer or same COM identity), each held counted. A node keeps the edges
// that touch it this way, a link the nodes on links and the sublinks that
// stand on it.
//
// The items lie in one block of the process heap, oldest first, that doubles
// when full: a node of a few links keeps them in one small block rather than
// a cell each. Each slot keeps its item's identity, so comparing costs no
// QueryInterface; past kIndexedFrom items the identities are also indexed, so
// a hub node's thousands of links are not walked for each one added.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "com/com_ptr.h"
#include "com/system.h"
#include "frame/process_heap.h"
#include "frame/unknown.h"

namespace orvo {

template <class Item>
class CountedList {
 public:
  static constexpr size_t kIndexedFrom = 32;

  CountedList() = default;
  CountedList(const CountedList&) = delete;
  CountedList& operator=(const CountedList&) = delete;
  ~CountedList() { Clear(); }

  // S_FALSE when the item is listed already; E_OUTOFMEMORY, the list as it
  // was, when no room can be had.
  HRESULT Add(Item* item) noexcept { return Add(item, IdentityOf(item).Get()); }
  // As Add, for a caller that knows the item's COM identity (null for none).
  HRESULT Add(Item* item, IUnknown* identity) noexcept {
    try {
      if (Contains(identity)) return S_FALSE;
      if (count_ == capacity_ && !Grow()) return E_OUTOFMEMORY;
      if (index_) {
        index_->insert(identity);
      } else if (count_ + 1 >= kIndexedFrom) {
        BuildIndex(identity);
      }
      if (item) item->AddRef();
      slots_[count_++] = {item, identity};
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
    if (count_ == 0 || (index_ && !index_->count(identity))) return S_FALSE;
    for (uint32_t at = count_; at-- > 0;) {
      if (slots_[at].identity != identity) continue;
      Item* removed = slots_[at].item;
      std::memmove(slots_ + at, slots_ + at + 1, (count_ - at - 1) * sizeof(Slot));
      --count_;
      if (index_) index_->erase(identity);
      if (removed) removed->Release();  // unlinked already
      return S_OK;
    }
    return S_FALSE;
  }
  // Releases every item, newest first, and frees the block; the list is empty
  // before the first release, so an item released here may reach it again.
  void Clear() noexcept {
    Slot* slots = slots_;
    uint32_t count = count_;
    slots_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    index_.reset();
    while (count > 0) {
      if (Item* item = slots[--count].item) item->Release();
    }
    if (slots) FreeHeapBlock(slots);
  }
  bool IsEmpty() const { return count_ == 0; }
  bool Contains(IUnknown* identity) const {
    if (index_) return index_->count(identity) != 0;
    for (uint32_t at = 0; at < count_; ++at) {
      if (slots_[at].identity == identity) return true;
    }
    return false;
  }
  // The items, newest first, each held: what callers walk while the list may
  // change under them.
  std::vector<ComPtr<Item>> Snapshot() const {
    std::vector<ComPtr<Item>> items;
    items.reserve(count_);
    for (uint32_t at = count_; at-- > 0;) items.emplace_back(slots_[at].item);
    return items;
  }

  // The COM identity of an item (null for none).
  static ComPtr<IUnknown> IdentityOf(IUnknown* item) {
    ComPtr<IUnknown> identity;
    if (item) item->QueryInterface(IUnknown::iid, identity.PutVoid());
    return identity;
  }

 private:
  struct Slot {
    Item* item;          // counted
    IUnknown* identity;  // the item's IUnknown, alive as long as the item
  };
  static constexpr uint32_t kFirstCapacity = 2;

  // Doubles the block (or makes the first); false, the list as it was, when
  // the heap refuses.
  bool Grow() noexcept {
    const uint32_t capacity = capacity_ == 0 ? kFirstCapacity : 2 * capacity_;
    auto* slots = static_cast<Slot*>(HeapBlock(capacity * sizeof(Slot)));
    if (!slots) return false;
    if (count_ > 0) std::memcpy(slots, slots_, count_ * sizeof(Slot));
    if (slots_) FreeHeapBlock(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }
  void BuildIndex(IUnknown* added) {
    auto index = std::make_unique<std::unordered_set<IUnknown*>>();
    index->reserve(2 * kIndexedFrom);
    for (uint32_t at = 0; at < count_; ++at) index->insert(slots_[at].identity);
    index->insert(added);
    index_ = std::move(index);
  }

  Slot* slots_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  std::unique_ptr<std::unordered_set<IUnknown*>> index_;
};

}  // namespace orvo
