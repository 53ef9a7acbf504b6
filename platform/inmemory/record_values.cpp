/*
 * Stores a record's values in one block: the 64-bit payloads first, then a tag for each, starting
 * where the payload capacity ends. A tag tells the type and whether the payload is a pointer to a
 * boxed Variant. Values are moved about as plain bits, and their ownership goes with them; only
 * copying and releasing have to look at the tags. The block comes from the heap or, when in_place_
 * is set, from storage the caller gave, which is never freed here.
 */
#include "inmemory/record_values.h"

#include <cstring>
#include <new>

namespace inmemory {

RecordValues::RecordValues(size_t count) {
  if (count == 0) return;
  block_ = Allocate(count);
  capacity_ = size_ = static_cast<uint32_t>(count);
  // A zero tag is VT_EMPTY, so the new values own nothing.
  std::memset(block_, 0, BytesFor(count));
}

RecordValues::RecordValues(const RecordValues& other) {
  if (other.size_ == 0) return;
  block_ = Allocate(other.size_);
  capacity_ = other.size_;
  CopyValuesOf(other);
}

// The storage must have room for the payloads and tags of other.size_ values and outlive their use
// here.
RecordValues::RecordValues(const RecordValues& other, void* storage) {
  if (other.size_ == 0) return;
  block_ = storage;
  capacity_ = other.size_;
  in_place_ = 1;
  CopyValuesOf(other);
}

void RecordValues::CopyValuesOf(const RecordValues& other) {
  // The bits first; a value that owns something is then made a copy of its
  // own, and until it is, it is held as VT_EMPTY, so that a copy failing
  // midway lets go of exactly what was copied.
  std::memcpy(Payloads(), other.Payloads(), other.size_ * sizeof(uint64_t));
  Tag* tags = Tags();
  const Tag* source = other.Tags();
  std::memcpy(tags, source, other.size_ * sizeof(Tag));
  size_ = other.size_;
  bool owning = false;
  for (size_t i = 0; i < size_; ++i) owning |= MayOwn(tags[i]);
  if (!owning) return;
  for (size_t i = 0; i < size_; ++i) {
    if (MayOwn(tags[i])) tags[i] = VT_EMPTY;
  }
  try {
    for (size_t i = 0; i < size_; ++i) {
      if (!MayOwn(source[i])) continue;
      if (source[i] & kBoxed) {
        Payloads()[i] = reinterpret_cast<uintptr_t>(new Variant(*BoxOf(other.Payloads()[i])));
      } else {
        Variant copy(other.Peek(i));
        Payloads()[i] = copy.Get().ullVal;
        // The payload now owns what the copy held, so the copy is emptied by hand to keep its
        // destructor from freeing it.
        copy.GetAddress()->vt = VT_EMPTY;
      }
      tags[i] = source[i];
    }
  } catch (...) {
    // Both callers are constructors, and no destructor runs for an object whose constructor
    // throws.
    Free();
    throw;
  }
}

RecordValues& RecordValues::operator=(const RecordValues& other) {
  if (this != &other) {
    // The copy is made first, so a failure leaves the present values as they were.
    RecordValues copy(other);
    swap(copy);
  }
  return *this;
}

// Values held in place are not moved out of their storage: the new object points into the same
// storage, which must then outlive it as well.
RecordValues::RecordValues(RecordValues&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(other.capacity_),
      in_place_(other.in_place_) {
  other.capacity_ = 0;
  other.in_place_ = 0;
}

RecordValues& RecordValues::operator=(RecordValues&& other) noexcept {
  if (this != &other) {
    RecordValues taken(std::move(other));
    swap(taken);
  }
  return *this;
}

RecordValues::~RecordValues() {
  Free();
}

void RecordValues::Free() noexcept {
  for (size_t i = 0; i < size_; ++i) Release(i);
  if (!in_place_) ::operator delete(block_);
  block_ = nullptr;
  size_ = capacity_ = in_place_ = 0;
}

void RecordValues::swap(RecordValues& other) noexcept {
  std::swap(block_, other.block_);
  std::swap(size_, other.size_);
  const uint32_t capacity = capacity_;
  const uint32_t inPlace = in_place_;
  capacity_ = other.capacity_;
  in_place_ = other.in_place_;
  other.capacity_ = capacity;
  other.in_place_ = inPlace;
}

void* RecordValues::Allocate(size_t capacity) {
  return ::operator new(BytesFor(capacity));
}

HRESULT RecordValues::CopyOwned(VARIANT* value) {
  const VARIANT held = *value;
  // value holds the same bits as held, and VariantCopy clears its target first; without this the
  // original would be freed before it is copied.
  VariantInit(value);
  return VariantCopy(value, &held);
}

HRESULT RecordValues::PutBoxed(size_t index, Variant&& value) {
  // The box is made before the old value is released, so a failed allocation changes nothing.
  Variant* box = new (std::nothrow) Variant(std::move(value));
  if (!box) return E_OUTOFMEMORY;
  Release(index);
  Payloads()[index] = reinterpret_cast<uintptr_t>(box);
  Tags()[index] = kBoxed;
  return S_OK;
}

void RecordValues::Reserve(size_t count) {
  if (count > capacity_) MoveTo(count);
}

HRESULT RecordValues::Append(Variant&& value) {
  // Room grows by one value at a time; a Reserve beforehand saves a move of the block at each
  // Append.
  if (size_ == capacity_) MoveTo(size_ + 1);
  Payloads()[size_] = 0;
  Tags()[size_] = VT_EMPTY;
  ++size_;
  const HRESULT hr = Put(size_ - 1, std::move(value));
  if (FAILED(hr)) --size_;
  return hr;
}

void RecordValues::Erase(size_t index) {
  Release(index);
  // The index must be below size_, or this wraps around. With 5 values and index 1, the 3 after it
  // move down, and the last slot falls outside size_ without being released, as its bits now live
  // one place lower.
  const size_t after = size_ - index - 1;
  std::memmove(Payloads() + index, Payloads() + index + 1, after * sizeof(uint64_t));
  std::memmove(Tags() + index, Tags() + index + 1, after * sizeof(Tag));
  --size_;
}

void RecordValues::ReleaseOwned(size_t index) {
  if (Tags()[index] & kBoxed) {
    delete BoxOf(Payloads()[index]);
  } else {
    VARIANT held = Peek(index);
    VariantClear(&held);
  }
  Tags()[index] = VT_EMPTY;
}

// The capacity must be at least size_. Tags are copied apart from the payloads because their place
// depends on it: going from 4 to 6 values moves them from byte 32 to byte 48. The allocation comes
// first, so a throw leaves the old block in use.
void RecordValues::MoveTo(size_t capacity) {
  void* block = Allocate(capacity);
  uint64_t* payloads = static_cast<uint64_t*>(block);
  Tag* tags = reinterpret_cast<Tag*>(payloads + capacity);
  if (size_) {
    std::memcpy(payloads, Payloads(), size_ * sizeof(uint64_t));
    std::memcpy(tags, Tags(), size_ * sizeof(Tag));
  }
  if (!in_place_) ::operator delete(block_);
  block_ = block;
  capacity_ = static_cast<uint32_t>(capacity);
  in_place_ = 0;
}

}  // namespace inmemory
