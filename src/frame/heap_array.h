// HeapArray<T>: a contiguous growable array on the process heap.
//
// It grows by half when full and gives memory back when much room is left. An
// array may also describe a buffer it does not own: it can then neither grow,
// shrink nor free it.
//
// Growth: a full block becomes max(((capacity * 3 + 3) / 2) * sizeof(T), 64)
// bytes, so a pointer array goes 8, 13, 21, 33, ... elements. Shrinking, after a
// removal: only when count * sizeof(T) + 1024 < capacity * sizeof(T) and
// count * 3 / 2 < capacity, to (count + 1) * sizeof(T) bytes rounded up to a
// multiple of 64 (up to 1024 bytes) or of 1024.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "frame/process_heap.h"

namespace orvo {

// Raised when an array is asked to grow a buffer it does not own.
class HeapArrayError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <class T>
class HeapArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements move as bytes");

 public:
  static constexpr int32_t kInitialBytes = 64;

  // An empty array owning a 64-byte block; std::bad_alloc when it cannot be had.
  HeapArray() : heap_(GetProcessHeap()) {
    data_ = Allocate(kInitialBytes);
    if (!data_) throw std::bad_alloc();
    capacity_ = kInitialBytes / static_cast<int32_t>(sizeof(T));
  }

  // A copy owning a block of the same capacity; std::bad_alloc when it cannot be had.
  HeapArray(const HeapArray& other) : heap_(GetProcessHeap()) {
    if (other.capacity_ > 0) {
      data_ = Allocate(static_cast<size_t>(other.capacity_) * sizeof(T));
      if (!data_) throw std::bad_alloc();
      std::memcpy(data_, other.data_, static_cast<size_t>(other.count_) * sizeof(T));
    }
    count_ = other.count_;
    capacity_ = other.capacity_;
  }

  // Describes `count` elements in a buffer of `capacity` that the caller keeps.
  static HeapArray Borrowing(T* buffer, int32_t count, int32_t capacity) {
    return HeapArray(buffer, count, capacity);
  }

  HeapArray& operator=(const HeapArray&) = delete;
  ~HeapArray() {
    if (owns_) HeapFree(heap_, 0, data_);
  }

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  bool OwnsBuffer() const { return owns_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T& operator[](int32_t index) { return data_[index]; }
  const T& operator[](int32_t index) const { return data_[index]; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

  // Frees an owned block and empties the array, which then owns the block its
  // next insertion allocates.
  void Free() {
    if (owns_) HeapFree(heap_, 0, data_);
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    owns_ = true;
  }

  // Appends; false (the array unchanged) when a larger block cannot be had.
  bool Add(const T& element) {
    if (count_ < capacity_) {
      data_[count_++] = element;
      return true;
    }
    return InsertAt(element, -1);
  }

  // Inserts before the element at `index`; a negative index, or one past the
  // last element, appends. False (the array unchanged) when out of memory.
  bool InsertAt(const T& element, int32_t index) {
    if (count_ == 0) return InsertFirst(element);
    if (index < 0 || index > count_) index = count_;
    if (capacity_ > count_) {
      std::memmove(data_ + index + 1, data_ + index,
                   static_cast<size_t>(count_ - index) * sizeof(T));
      data_[index] = element;
      ++count_;
      return true;
    }
    if (!owns_) throw HeapArrayError("You do not own the buffer!");
    // The block grows in place where the heap allows, else it moves; on failure
    // it stays as it was.
    const size_t bytes = GrownBytes();
    T* grown = static_cast<T*>(HeapReAlloc(heap_, 0, data_, bytes));
    if (!grown) return false;
    data_ = grown;
    capacity_ = static_cast<int32_t>(bytes / sizeof(T));
    std::memmove(data_ + index + 1, data_ + index, static_cast<size_t>(count_ - index) * sizeof(T));
    data_[index] = element;
    ++count_;
    return true;
  }

  // Makes `element` the only element.
  bool InsertFirst(const T& element) {
    count_ = 0;
    if (capacity_ < 1) {
      if (!owns_) throw HeapArrayError("Reserved is less than elements");
      T* block = Allocate(kInitialBytes);
      if (!block) {
        capacity_ = 0;
        return false;
      }
      HeapFree(heap_, 0, data_);
      data_ = block;
      capacity_ = kInitialBytes / static_cast<int32_t>(sizeof(T));
    }
    data_[0] = element;
    count_ = 1;
    return true;
  }

  // Removes the element at `index` (a negative index, or one at or past the
  // count, means the last) and closes the gap. The answer is whether an element
  // was removed: false only for an empty array. When much room is left an owned
  // block is shrunk; should the smaller block not be had, the old one is kept.
  bool RemoveAt(int32_t index) {
    if (count_ <= 0) return false;
    if (index < 0 || index >= count_) index = count_ - 1;
    --count_;
    std::memmove(data_ + index, data_ + index + 1, static_cast<size_t>(count_ - index) * sizeof(T));
    if (owns_ && ShouldShrink()) Shrink();
    return true;
  }

 private:
  HeapArray(T* buffer, int32_t count, int32_t capacity)
      : heap_(GetProcessHeap()), data_(buffer), count_(count), capacity_(capacity), owns_(false) {}

  T* Allocate(size_t bytes) { return static_cast<T*>(HeapAlloc(heap_, 0, bytes)); }

  size_t GrownBytes() const {
    const size_t grown = static_cast<size_t>((capacity_ * 3 + 3) / 2) * sizeof(T);
    return grown > kInitialBytes ? grown : kInitialBytes;
  }

  bool ShouldShrink() const {
    const size_t used = static_cast<size_t>(count_) * sizeof(T);
    const size_t room = static_cast<size_t>(capacity_) * sizeof(T);
    return used + 1024 < room && count_ * 3 / 2 < capacity_;
  }

  void Shrink() {
    const size_t used = static_cast<size_t>(count_) * sizeof(T);
    const size_t granule = used <= 1024 ? 64 : 1024;
    const size_t wanted = static_cast<size_t>(count_ + 1) * sizeof(T);
    const size_t bytes = (wanted + granule - 1) / granule * granule;
    T* smaller = Allocate(bytes);
    if (!smaller) return;
    std::memcpy(smaller, data_, used);
    HeapFree(heap_, 0, data_);
    data_ = smaller;
    capacity_ = static_cast<int32_t>(bytes / sizeof(T));
  }

  HANDLE heap_;
  T* data_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool owns_ = true;
};

}  // namespace orvo
