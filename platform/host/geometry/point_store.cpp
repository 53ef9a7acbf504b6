/*
 * Holds up to two points inside the object and more in a heap block that the store owns. The
 * capacity alone tells which union member is in use, so it must change together with the heap
 * pointer. Reserve obtains a block, move assignment takes one over, and Release returns to the
 * inline state.
 */
#include "host/geometry/point_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace host::geometry {

namespace {

constexpr size_t kMaxCount = std::numeric_limits<uint32_t>::max();

void CopyPoints(XY* to, const XY* from, size_t count) {
  if (count) std::memcpy(to, from, count * sizeof(XY));
}

}  // namespace

PointStore::PointStore(const PointStore& other) : PointStore() {
  Reserve(other.size_, 0);
  CopyPoints(data(), other.data(), other.size_);
  size_ = other.size_;
}

PointStore::PointStore(PointStore&& other) noexcept : PointStore() {
  *this = std::move(other);
}

PointStore& PointStore::operator=(const PointStore& other) {
  if (this != &other) {
    Reserve(other.size_, 0);
    CopyPoints(data(), other.data(), other.size_);
    size_ = other.size_;
  }
  return *this;
}

PointStore& PointStore::operator=(PointStore&& other) noexcept {
  if (this == &other) return *this;
  Release();
  if (other.OnHeap()) {
    heap_ = other.heap_;
    capacity_ = other.capacity_;
    // Marks the source as inline again, so that its destructor does not delete the block now owned
    // here.
    other.capacity_ = kInlineCapacity;
  } else {
    CopyPoints(inline_, other.inline_, other.size_);
  }
  size_ = other.size_;
  other.size_ = 0;
  return *this;
}

std::span<XY> PointStore::Reset(size_t count) {
  Reserve(count, 0);
  size_ = static_cast<uint32_t>(count);
  return view();
}

void PointStore::Insert(size_t index, std::span<const XY> points) {
  const size_t count = points.size();
  if (count == 0) return;
  // Written as a subtraction because size_ + count could wrap before the comparison.
  if (count > kMaxCount - size_) throw std::length_error("too many points");
  Reserve(size_ + count, size_);
  XY* at = data() + index;
  // The ranges may overlap, hence memmove. Inserting 2 points at index 1 of 4 moves points 1 to 3
  // up to 3 to 5, leaving slots 1 and 2 to fill.
  std::memmove(at + count, at, (size_ - index) * sizeof(XY));
  CopyPoints(at, points.data(), count);
  size_ += static_cast<uint32_t>(count);
}

void PointStore::Erase(size_t index, size_t count) {
  XY* at = data() + index;
  // The caller must keep index + count within the size, or this unsigned length wraps.
  std::memmove(at, at + count, (size_ - index - count) * sizeof(XY));
  size_ -= static_cast<uint32_t>(count);
}

void PointStore::Reserve(size_t count, size_t kept) {
  if (count <= capacity_) return;
  if (count > kMaxCount) throw std::length_error("too many points");
  // At least doubles: asking for 3 with room for 2 gives 4, while asking for 9 with room for 4
  // gives 9.
  const size_t capacity = std::min(std::max(count, size_t{2} * capacity_), kMaxCount);
  auto* grown = static_cast<XY*>(::operator new(capacity * sizeof(XY)));
  // Must come before heap_ is set, which overwrites the inline points in the union.
  CopyPoints(grown, data(), kept);
  Release();
  heap_ = grown;
  capacity_ = static_cast<uint32_t>(capacity);
}

}  // namespace host::geometry
