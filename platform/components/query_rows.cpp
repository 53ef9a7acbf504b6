#include "components/query_rows.h"

#include <cstring>

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "components/report.h"
#include "host/geodatabase/value_stream.h"

namespace components {

namespace {

// The types whose whole value is the first eight bytes of the VARIANT's value,
// owning nothing.
bool HoldsOnlyBits(VARTYPE type) {
  return type == VT_EMPTY || type == VT_NULL || host::geodatabase::FixedValueWidth(type) != 0;
}

// Where every empty text points: a null BSTR and an empty one stay apart.
constexpr char16_t kNoCharacters[1] = {};

// Whether the first `units` characters of `text` hold a zero, looked for four
// characters at a time.
bool HoldsZeroUnit(const char16_t* text, size_t units) {
  // A lane of the word is zero exactly where subtracting one from it borrows
  // into its top bit without that bit having been set.
  constexpr uint64_t kLanesLow = 0x0001000100010001;
  constexpr uint64_t kLanesHigh = 0x8000800080008000;
  size_t at = 0;
  for (; at + 4 <= units; at += 4) {
    uint64_t word = 0;
    std::memcpy(&word, text + at, sizeof word);
    if ((word - kLanesLow) & ~word & kLanesHigh) return true;
  }
  for (; at < units; ++at) {
    if (text[at] == u'\0') return true;
  }
  return false;
}

}  // namespace

HRESULT QueryRows::TakeColumns(ULONG count, const BSTR* names) {
  if (count && !names) return E_POINTER;
  return com::Guarded([&] {
    columns_.clear();
    for (ULONG i = 0; i < count; ++i)
      columns_.emplace_back(com::View(names[i]));
    return S_OK;
  });
}

HRESULT QueryRows::TakeRow(ULONG count, VARIANT* values) {
  if (count != columns_.size()) {
    return ReportError(E_UNEXPECTED, u"The workspace gave a row of another width");
  }
  if (count && !values) return E_POINTER;
  return com::Guarded([&] {
    while (pages_.size() * kPageSize < cells_ + count)
      pages_.push_back(std::make_unique_for_overwrite<Cell[]>(kPageSize));
    // The row counts only once every value is kept: a row that cannot be kept
    // leaves no row behind.
    for (ULONG i = 0; i < count; ++i) {
      const size_t cell = cells_ + i;
      Keep(values[i], &pages_[cell >> kPageBits][cell & (kPageSize - 1)]);
    }
    cells_ += count;
    ++rows_;
    return S_OK;
  });
}

void QueryRows::Keep(VARIANT& value, Cell* cell) {
  cell->type_ = value.vt;
  if (value.vt == VT_BSTR) {
    // The text is copied; its BSTR stays the caller's to clear. It is looked
    // at once here for a zero, rather than on every read of it.
    cell->bytes_ = SysStringByteLen(value.bstrVal);
    cell->text_ = value.bstrVal ? CopyText(value.bstrVal, cell->bytes_) : nullptr;
    const bool zero =
        cell->text_ && HoldsZeroUnit(cell->text_, cell->bytes_ / sizeof(char16_t));
    cell->holds_ = zero ? Cell::Holds::kTextWithZero : Cell::Holds::kText;
    return;
  }
  if (HoldsOnlyBits(value.vt)) {
    cell->holds_ = Cell::Holds::kBits;
    cell->bits_ = value.llVal;
    VariantInit(&value);
    return;
  }
  owned_.emplace_back();
  // The new slot holds nothing: the value's bits move in.
  *owned_.back().GetAddress() = value;
  VariantInit(&value);
  cell->holds_ = Cell::Holds::kOwned;
  cell->owned_ = owned_.size() - 1;
}

const char16_t* QueryRows::CopyText(const char16_t* text, size_t bytes) {
  if (!bytes) return kNoCharacters;
  const size_t units = (bytes + sizeof(char16_t) - 1) / sizeof(char16_t);
  char16_t* room = nullptr;
  if (units > kTextPageSize / 8) {
    // A block of its own, before the page in use, which goes on taking texts.
    auto block = std::make_unique_for_overwrite<char16_t[]>(units);
    room = block.get();
    texts_.insert(texts_.empty() ? texts_.end() : texts_.end() - 1, std::move(block));
  } else {
    if (textUsed_ + units > kTextPageSize) {
      texts_.push_back(std::make_unique_for_overwrite<char16_t[]>(kTextPageSize));
      textUsed_ = 0;
    }
    room = texts_.back().get() + textUsed_;
    textUsed_ += units;
  }
  std::memcpy(room, text, bytes);
  return room;
}

HRESULT QueryRows::CopyValue(size_t row, size_t column, VARIANT* value) const {
  const Cell& cell = CellAt(row, column);
  switch (cell.holds_) {
    case Cell::Holds::kBits:
      VariantInit(value);
      value->vt = cell.type_;
      value->llVal = cell.bits_;
      return S_OK;
    case Cell::Holds::kText:
    case Cell::Holds::kTextWithZero:
      VariantInit(value);
      if (cell.text_) {
        value->bstrVal =
            SysAllocStringByteLen(reinterpret_cast<const char*>(cell.text_), cell.bytes_);
        if (!value->bstrVal) return E_OUTOFMEMORY;
      }
      value->vt = VT_BSTR;
      return S_OK;
    default:
      return VariantCopy(value, &owned_[cell.owned_].Get());
  }
}

size_t QueryRows::ColumnOf(std::u16string_view name) const {
  // Callers mostly name a column as the query does: the exact name is tried
  // first, on every read of a value.
  for (size_t i = 0; i < columns_.size(); ++i) {
    const std::u16string& column = columns_[i];
    // Compared as bytes: the character-wise comparison of std::u16string
    // weighs on a read of every value.
    if (column.size() == name.size() &&
        (name.empty() ||
         std::memcmp(column.data(), name.data(), name.size() * sizeof(char16_t)) == 0)) {
      return i;
    }
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (com::EqualsNoCase(columns_[i], name)) return i;
  }
  return kNoColumn;
}

}  // namespace components
