// RecordValues: the values of one record, kept compact.
//
// A record of a large class holds a value per field, most of them numbers,
// nulls and texts. A VARIANT per field takes 24 bytes; here a value takes nine:
// its eight bytes of payload (a number's bits, or the pointer to a text, an
// array or an object) and a byte naming its type. A value whose payload does
// not fit in eight bytes (a decimal, a record) is kept in a VARIANT of its own,
// pointed to. VARIANTs are made only when a value is asked for, and the values
// are the same: what is put is what is read, type and bits.
//
// The values own what they hold as a VARIANT would (a text, an array, a
// reference), and let go of it when replaced or destroyed. They may lie in
// memory of their owner's (a record keeps them after itself, saving a heap
// block per record); room beyond that is a block of their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "com/types.h"
#include "com/variant.h"
#include "framework/variant.h"

namespace inmemory {

// A value's tag is its type: its base type in the low five bits, VT_ARRAY
// and VT_BYREF in two flags; or kBoxed, for a value kept in a VARIANT of its
// own whose address is the payload.
namespace value_tags {

inline constexpr uint8_t kBaseMask = 0x1F;
inline constexpr uint8_t kArray = 0x20;
inline constexpr uint8_t kByRef = 0x40;
inline constexpr uint8_t kBoxed = 0x80;

// Whether letting go of a value of the tag may free something (VariantClear's
// cases: an array, a text, an object; never a reference), or it is boxed.
constexpr bool MayOwn(uint8_t tag) {
  if (tag & kBoxed) return true;
  if (tag & kByRef) return false;
  if (tag & kArray) return true;
  const uint8_t base = tag & kBaseMask;
  return base == VT_BSTR || base == VT_UNKNOWN || base == VT_DISPATCH;
}

// The same for every tag, looked up: records ask it of every value they put.
inline constexpr std::array<bool, 256> kMayOwn = [] {
  std::array<bool, 256> owns{};
  for (size_t tag = 0; tag < owns.size(); ++tag) owns[tag] = MayOwn(static_cast<uint8_t>(tag));
  return owns;
}();

}  // namespace value_tags

class RecordValues {
 public:
  RecordValues() = default;
  // `count` values, each VT_EMPTY. Raises std::bad_alloc.
  explicit RecordValues(size_t count);
  // A deep copy, as VariantCopy makes it; raises std::bad_alloc (and
  // std::invalid_argument for a value that cannot be copied), as a Variant's
  // copy does. Values that own nothing are copied as bits.
  RecordValues(const RecordValues& other);
  // The same copy, kept in `storage` (BytesFor(other.Size()) bytes, aligned
  // as a pointer), which the values use for as long as they fit there and
  // never free.
  RecordValues(const RecordValues& other, void* storage);
  RecordValues& operator=(const RecordValues& other);
  RecordValues(RecordValues&& other) noexcept;
  RecordValues& operator=(RecordValues&& other) noexcept;
  ~RecordValues();
  void swap(RecordValues& other) noexcept;

  using Tag = uint8_t;
  static size_t BytesFor(size_t count) { return count * (sizeof(uint64_t) + sizeof(Tag)); }

  size_t Size() const { return size_; }
  VARTYPE Type(size_t index) const {
    const Tag tag = Tags()[index];
    return (tag & kBoxed) ? BoxOf(Payloads()[index])->Type() : TypeOfInline(tag);
  }
  // The value as held, lent: valid while it stays in place, and never cleared
  // by the borrower.
  VARIANT Peek(size_t index) const {
    const Tag tag = Tags()[index];
    if (tag & kBoxed) return BoxOf(Payloads()[index])->Get();
    VARIANT value;
    value.vt = TypeOfInline(tag);
    value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
    value.ullVal = Payloads()[index];
    value.pRecInfo = nullptr;
    return value;
  }
  // A deep copy into `value`, which holds nothing on entry.
  HRESULT CopyTo(size_t index, VARIANT* value) const {
    *value = Peek(index);
    return MayOwn(Tags()[index]) ? CopyOwned(value) : S_OK;
  }
  // Takes over what `value` holds, which becomes VT_EMPTY, and lets go of the
  // value replaced. E_OUTOFMEMORY leaves both as they were.
  HRESULT Put(size_t index, Variant&& value) {
    const VARTYPE type = value.Type();
    if (!FitsInline(type)) return PutBoxed(index, std::move(value));
    Release(index);
    VARIANT* taken = value.GetAddress();
    Payloads()[index] = taken->ullVal;
    Tags()[index] = TagOf(type);
    taken->vt = VT_EMPTY;
    return S_OK;
  }
  // Puts a value that owns nothing and keeps all it has in eight bytes (a
  // number, a null), as its bits.
  void PutBits(size_t index, const VARIANT& value) {
    Release(index);
    Payloads()[index] = value.ullVal;
    Tags()[index] = TagOf(value.vt);
  }
  // Lets go of the value and holds VT_NULL.
  void PutNull(size_t index) {
    Release(index);
    Payloads()[index] = 0;
    Tags()[index] = VT_NULL;
  }

  // Room for `count` values, so that appending up to there cannot fail.
  // Raises std::bad_alloc, leaving the values as they were.
  void Reserve(size_t count);
  // Appends `value` (taken over), within the room reserved: E_OUTOFMEMORY
  // only for a value kept on its own that cannot be. Beyond that room it
  // raises std::bad_alloc when it cannot grow.
  HRESULT Append(Variant&& value);
  // Removes the value at `index`; those after it move down one place.
  void Erase(size_t index);

 private:
  static constexpr Tag kBaseMask = value_tags::kBaseMask;
  static constexpr Tag kArray = value_tags::kArray;
  static constexpr Tag kByRef = value_tags::kByRef;
  static constexpr Tag kBoxed = value_tags::kBoxed;

  // Whether a value of the type keeps all it has in the eight bytes after
  // the type: a decimal overlays the whole VARIANT, and base types from
  // VT_RECORD on have no tag.
  static bool FitsInline(VARTYPE type) {
    const VARTYPE base = type & ~(VT_ARRAY | VT_BYREF);
    return base <= kBaseMask && (base != VT_DECIMAL || (type & (VT_ARRAY | VT_BYREF)));
  }
  static Tag TagOf(VARTYPE type) {
    return static_cast<Tag>((type & kBaseMask) | ((type & VT_ARRAY) ? kArray : 0) |
                            ((type & VT_BYREF) ? kByRef : 0));
  }
  static VARTYPE TypeOfInline(Tag tag) {
    return static_cast<VARTYPE>((tag & kBaseMask) | ((tag & kArray) ? VT_ARRAY : 0) |
                                ((tag & kByRef) ? VT_BYREF : 0));
  }
  static bool MayOwn(Tag tag) { return value_tags::kMayOwn[tag]; }
  static Variant* BoxOf(uint64_t payload) {
    return reinterpret_cast<Variant*>(static_cast<uintptr_t>(payload));
  }

  // Raises std::bad_alloc.
  static void* Allocate(size_t capacity);
  uint64_t* Payloads() const { return static_cast<uint64_t*>(block_); }
  Tag* Tags() const { return reinterpret_cast<Tag*>(Payloads() + capacity_); }
  // Copies `other`'s values into the block, of room for them; on a failure,
  // lets go of what was copied and raises it.
  void CopyValuesOf(const RecordValues& other);
  // Makes `value`, the bits of a value that may own something, a copy of its own.
  static HRESULT CopyOwned(VARIANT* value);
  HRESULT PutBoxed(size_t index, Variant&& value);
  // Lets go of what the value at `index` holds.
  void Release(size_t index) {
    if (MayOwn(Tags()[index])) ReleaseOwned(index);
  }
  void ReleaseOwned(size_t index);
  // Moves the values to a new block of `capacity` places. Raises std::bad_alloc.
  void MoveTo(size_t capacity);
  // Lets go of every value and of the block.
  void Free() noexcept;

  void* block_ = nullptr;  // the payloads, then the tags
  uint32_t size_ = 0;
  uint32_t capacity_ : 31 = 0;
  uint32_t in_place_ : 1 = 0;  // the block is the owner's, never freed
};

}  // namespace inmemory
