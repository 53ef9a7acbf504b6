// QueryRows: the rows of one class query, kept in memory.
//
// The workspace's query door hands the rows over one at a time (it is their
// IQueryRowSink), and each value is moved into the store, never copied: a
// result holds what it read and little more, also while it reads. Values are
// kept row by row in pages of a fixed size, so the store grows without moving
// what it holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "framework/variant.h"
#include "host/geodatabase/sql_interfaces.h"

namespace components {

class QueryRows final : public com::Object<QueryRows, IQueryRowSink> {
 public:
  static constexpr size_t kNoColumn = static_cast<size_t>(-1);

  QueryRows() = default;

  // IQueryRowSink
  HRESULT TakeColumns(ULONG count, const BSTR* names) override;
  HRESULT TakeRow(ULONG count, VARIANT* values) override;

  const std::vector<std::u16string>& Columns() const { return columns_; }
  size_t RowCount() const { return rows_; }
  // The column of that name, without regard to case; kNoColumn when none.
  size_t ColumnOf(std::u16string_view name) const;
  const Variant& Cell(size_t row, size_t column) const {
    const size_t cell = row * columns_.size() + column;
    return pages_[cell >> kPageBits][cell & (kPageSize - 1)];
  }

 private:
  static constexpr size_t kPageBits = 12;
  static constexpr size_t kPageSize = size_t{1} << kPageBits;

  std::vector<std::u16string> columns_;
  std::vector<std::unique_ptr<Variant[]>> pages_;
  size_t cells_ = 0;  // cells in use
  size_t rows_ = 0;
};

}  // namespace components
