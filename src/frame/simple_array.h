// SimpleArray<T, N>: a growable array of fixed pages of 2^N elements.
//
// Pages never move once made, so the address of an element stays valid while the
// array grows. The first page lies inside the array itself: an array of up to
// 2^N elements allocates nothing. The array grows only at its end and is emptied
// as a whole; emptied pages are kept for reuse unless asked to be freed. Slots
// at or past Count() hold no value anyone may read (a reused page keeps what it
// held, a new one is not cleared).
//
// Disposal: when the array is cleared, arrays of interface pointers release each
// non-null element; arrays of other types hand each element's address to the
// element callback of their type, when one is installed (one callback is shared
// by all arrays of an element type).
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "com/unknown.h"
#include "frame/allocation_error.h"
#include "frame/process_heap.h"

namespace orvo {

// Raised when a page or the page table cannot be allocated; the array is then as
// it was before the call (a failed growth keeps neither the page nor a grown table).
using SimpleArrayError = AllocationError;

template <class T>
struct SimpleArrayElementCallback {
  static inline std::atomic<void (*)(T* element)> callback{nullptr};
};

template <class T, unsigned N>
class SimpleArray {
  static_assert(std::is_trivially_copyable_v<T>, "pages are raw memory: elements move as bytes");
  static_assert(N >= 1 && N <= 16, "pages of 2 to 65536 elements");

 public:
  static constexpr uint32_t kPageSize = 1u << N;
  // The page table grows by this many slots at a time.
  static constexpr uint32_t kTableGrowth = 64;

  SimpleArray() = default;
  ~SimpleArray() { Clear(true); }
  SimpleArray(const SimpleArray&) = delete;
  SimpleArray& operator=(const SimpleArray&) = delete;

  // Installs the disposal callback shared by every array of element type T.
  static void SetElementCallback(void (*callback)(T* element)) {
    SimpleArrayElementCallback<T>::callback.store(callback);
  }

  uint32_t Count() const { return count_; }
  const T& operator[](uint32_t index) const { return pageTable_[index >> N][index & kSlotMask]; }
  T& operator[](uint32_t index) { return pageTable_[index >> N][index & kSlotMask]; }

  // Stores `value` after the last element. Raises SimpleArrayError when a new
  // page is needed and cannot be had; the array is then unchanged.
  void Append(const T& value) {
    if ((count_ & kSlotMask) == 0) EnsurePage();
    currentPage_[count_ & kSlotMask] = value;
    ++count_;
  }

  // Makes sure the page that is to receive element number Count() exists and
  // makes it the current page.
  void EnsurePage() {
    const uint32_t page = count_ >> N;
    if (count_ == 0 || page <= lastPage_) {
      currentPage_ = pageTable_[page];
      return;
    }
    // The page is had first and the table grown after it, so that a failure of
    // either leaves the array as it was: count, last page and table alike.
    const uint32_t newLast = lastPage_ + 1;
    T* fresh = static_cast<T*>(HeapBlock(sizeof(T) * kPageSize));
    if (!fresh) throw SimpleArrayError("SimpleArray: page alloc error");
    if (newLast >= capacity_) {
      try {
        GrowTable();
      } catch (...) {
        FreeHeapBlock(fresh);
        throw;
      }
    }
    pageTable_[newLast] = fresh;
    lastPage_ = newLast;
    currentPage_ = fresh;
  }

  // Empties the array, disposing of the elements from the last to the first.
  // Without `freePages` every page stays, ready to be refilled; with it the array
  // returns to its constructed state.
  void Clear(bool freePages) {
    DisposeElements();
    count_ = 0;
    currentPage_ = innerPage_;
    if (freePages) FreePages();
  }

  // Shortens the array to its first `count` elements without disposing of the
  // others (their owner has taken them); every page stays. A count at or past
  // Count() changes nothing.
  void Truncate(uint32_t count) {
    if (count >= count_) return;
    count_ = count;
    currentPage_ = pageTable_[count >> N];
  }

  // Frees every page but the inner one, and the heap page table, without
  // touching the elements: the array returns to its constructed state.
  void FreePages() {
    for (uint32_t page = lastPage_; page >= 1; --page)
      FreeHeapBlock(pageTable_[page]);
    if (capacity_ != 0) FreeHeapBlock(pageTable_);
    lastPage_ = 0;
    capacity_ = 0;
    count_ = 0;
    pageTable_ = &currentPage_;
    currentPage_ = innerPage_;
  }

  // The highest page made so far (0 while only the inner page exists) and the
  // slots of the page table while it lies on the heap (0 for the inner table).
  uint32_t LastPage() const { return lastPage_; }
  uint32_t TableCapacity() const { return capacity_; }
  bool IsInnerPage(uint32_t page) const { return pageTable_[page] == innerPage_; }

 private:
  static constexpr uint32_t kSlotMask = kPageSize - 1;

  void GrowTable() {
    const uint32_t grown = capacity_ + kTableGrowth;
    if (capacity_ == 0) {
      auto* table = static_cast<T**>(HeapBlock(sizeof(T*) * grown));
      if (!table) throw SimpleArrayError("SimpleArray: page pointers alloc error");
      table[0] = innerPage_;
      pageTable_ = table;
    } else {
      auto* table =
          static_cast<T**>(HeapReAlloc(GetProcessHeap(), 0, pageTable_, sizeof(T*) * grown));
      if (!table) throw SimpleArrayError("SimpleArray: page pointers realloc error");
      pageTable_ = table;
    }
    capacity_ = grown;
  }

  // From the last element to the first, page by page.
  template <class Dispose>
  void ForEachFromLast(Dispose dispose) {
    if (count_ == 0) return;
    for (uint32_t page = ((count_ - 1) >> N) + 1; page-- > 0;) {
      const uint32_t first = page << N;
      const uint32_t slots = count_ - first < kPageSize ? count_ - first : kPageSize;
      T* elements = pageTable_[page];
      for (uint32_t slot = slots; slot-- > 0;)
        dispose(elements[slot]);
    }
  }

  void DisposeElements() {
    if constexpr (std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) {
      // The items are released from the last; each is asked for a little ahead
      // of its release, since a long array's items lie all over the heap.
      constexpr uint32_t kAhead = 8;
      uint32_t index = count_;
      ForEachFromLast([&](T item) {
        --index;
        if (index >= kAhead) {
          if (T ahead = (*this)[index - kAhead]) __builtin_prefetch(ahead, 1);
        }
        if (item) item->Release();
      });
    } else {
      auto* callback = SimpleArrayElementCallback<T>::callback.load();
      if (callback) ForEachFromLast([callback](T& element) { callback(&element); });
    }
  }

  uint32_t lastPage_ = 0;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  // While the table is the inner one, it is the one slot `currentPage_`.
  T** pageTable_ = &currentPage_;
  T* currentPage_ = innerPage_;
  T innerPage_[kPageSize] = {};
};

}  // namespace orvo
