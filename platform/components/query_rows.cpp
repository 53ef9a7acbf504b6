#include "components/query_rows.h"

#include "com/guarded.h"
#include "com/text.h"
#include "components/report.h"

namespace components {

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
    // Room for the whole row first: a row that cannot be kept leaves nothing.
    while (pages_.size() * kPageSize < cells_ + count)
      pages_.push_back(std::make_unique<Variant[]>(kPageSize));
    for (ULONG i = 0; i < count; ++i, ++cells_) {
      // The slot is new and holds nothing: the value's bits move in.
      *pages_[cells_ >> kPageBits][cells_ & (kPageSize - 1)].GetAddress() = values[i];
      VariantInit(&values[i]);
    }
    ++rows_;
    return S_OK;
  });
}

size_t QueryRows::ColumnOf(std::u16string_view name) const {
  // Callers mostly name a column as the query does: the exact name is tried
  // first, on every read of a value.
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i] == name) return i;
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (com::EqualsNoCase(columns_[i], name)) return i;
  }
  return kNoColumn;
}

}  // namespace components
