// The element lists of the kinds: newest first, each item at most once (same
// pointer or same COM identity), each held counted. A node keeps the edges
// that touch it this way, a link the nodes on links and the sublinks that
// stand on it.
//
// The items lie oldest first in the list itself while they are two at most,
// as most nodes of a network have on each side, and past that in one block of
// the process heap that doubles when full: adding a node's first links writes
// only into the node, which a large diagram's links reach at random, rather
// than into a block of its own elsewhere. Each slot keeps its item's
// identity, so comparing costs no QueryInterface; past kIndexedFrom items the
// identities are also indexed, so a hub node's thousands of links are not
// walked for each one added.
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

  CountedList() noexcept : inline_{} {}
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
      Slots()[count_++] = {item, identity};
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
    Slot* slots = Slots();
    for (uint32_t at = count_; at-- > 0;) {
      if (slots[at].identity != identity) continue;
      Item* removed = slots[at].item;
      std::memmove(slots + at, slots + at + 1, (count_ - at - 1) * sizeof(Slot));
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
    // The items are taken out of the list first: one that an item's release
    // lists again must not take the place of one still to be released.
    Slot kept[kInlineCapacity];
    Slot* slots = kept;
    const uint32_t count = count_;
    if (OnHeap()) {
      slots = heap_;
    } else if (count > 0) {
      std::memcpy(kept, inline_, count * sizeof(Slot));
    }
    count_ = 0;
    capacity_ = kInlineCapacity;
    index_.reset();
    for (uint32_t at = count; at > 0;) {
      if (Item* item = slots[--at].item) item->Release();
    }
    if (slots != kept) FreeHeapBlock(slots);
  }
  bool IsEmpty() const { return count_ == 0; }
  bool Contains(IUnknown* identity) const {
    if (index_) return index_->count(identity) != 0;
    const Slot* slots = Slots();
    for (uint32_t at = 0; at < count_; ++at) {
      if (slots[at].identity == identity) return true;
    }
    return false;
  }
  // The items, newest first, each held: what callers walk while the list may
  // change under them.
  std::vector<ComPtr<Item>> Snapshot() const {
    std::vector<ComPtr<Item>> items;
    items.reserve(count_);
    const Slot* slots = Slots();
    for (uint32_t at = count_; at-- > 0;) items.emplace_back(slots[at].item);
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
  static constexpr uint32_t kInlineCapacity = 2;

  bool OnHeap() const { return capacity_ > kInlineCapacity; }
  Slot* Slots() { return OnHeap() ? heap_ : inline_; }
  const Slot* Slots() const { return OnHeap() ? heap_ : inline_; }
  // Doubles the room, moving the items into a block of the heap; false, the
  // list as it was, when the heap refuses.
  bool Grow() noexcept {
    const uint32_t capacity = 2 * capacity_;
    auto* slots = static_cast<Slot*>(HeapBlock(capacity * sizeof(Slot)));
    if (!slots) return false;
    if (count_ > 0) std::memcpy(slots, Slots(), count_ * sizeof(Slot));
    if (OnHeap()) FreeHeapBlock(heap_);
    heap_ = slots;
    capacity_ = capacity;
    return true;
  }
  void BuildIndex(IUnknown* added) {
    auto index = std::make_unique<std::unordered_set<IUnknown*>>();
    index->reserve(2 * kIndexedFrom);
    const Slot* slots = Slots();
    for (uint32_t at = 0; at < count_; ++at) index->insert(slots[at].identity);
    index->insert(added);
    index_ = std::move(index);
  }

  // Slots are copied in and out with memcpy: they are trivially copyable, and
  // a copy also starts their lifetime when the inline ones take over from the
  // heap pointer in the union.
  union {
    Slot inline_[kInlineCapacity];
    Slot* heap_;
  };
  uint32_t count_ = 0;
  uint32_t capacity_ = kInlineCapacity;
  std::unique_ptr<std::unordered_set<IUnknown*>> index_;
};

}  // namespace orvo
