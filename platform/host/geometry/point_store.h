// The points of a path or a ring. A link's path is most often its two ends, and
// every diagram holds two copies of each (the element's and its record's), so up
// to two points live inside the store itself: a path of two points costs no heap
// block of its own. Longer paths go to the heap and stay there.
#pragma once

#include <cstdint>
#include <new>
#include <span>

#include "host/geometry/core.h"

namespace host::geometry {

class PointStore {
 public:
  PointStore() noexcept : inline_{} {}
  PointStore(const PointStore& other);
  PointStore(PointStore&& other) noexcept;
  PointStore& operator=(const PointStore& other);
  PointStore& operator=(PointStore&& other) noexcept;
  ~PointStore() { Release(); }

  std::span<const XY> view() const { return {data(), size_}; }
  std::span<XY> view() { return {data(), size_}; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Replaces every point by `count` points for the caller to fill.
  std::span<XY> Reset(size_t count);
  // Inserts `points`, which lie outside this store, before point `index`.
  void Insert(size_t index, std::span<const XY> points);
  void Erase(size_t index, size_t count);

 private:
  static constexpr uint32_t kInlineCapacity = 2;

  bool OnHeap() const { return capacity_ > kInlineCapacity; }
  XY* data() { return OnHeap() ? heap_ : inline_; }
  const XY* data() const { return OnHeap() ? heap_ : inline_; }
  // Room for `count` points, the first `kept` of which stay; more room is
  // taken than asked for, so that points added one by one are not copied
  // every time. Nothing changes when the allocation fails.
  void Reserve(size_t count, size_t kept);
  void Release() noexcept {
    if (OnHeap()) ::operator delete(heap_);
    capacity_ = kInlineCapacity;
  }

  // Points are copied in and out with memcpy: XY is trivially copyable, and
  // a copy also starts the points' lifetime when the inline ones take over
  // from the heap pointer in the union.
  union {
    XY inline_[kInlineCapacity];
    XY* heap_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = kInlineCapacity;
};

}  // namespace host::geometry
