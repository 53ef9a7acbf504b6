// QueryRows: the rows of one class query, kept in memory.
//
// The workspace's query door hands the rows over one at a time (it is their
// IQueryRowSink). A query of many rows is read whole before a class walks it,
// so the store keeps each value compactly rather than as a VARIANT of its own:
// a value without an owned part (numbers, dates, NULL) keeps its bits in its
// cell, a text is copied into pages of characters that the store shares among
// all its texts, and anything else (blobs, objects, arrays) is moved into a list
// of owned values that its cell points to. A result so holds what it read and
// little more, also while it reads, and letting it go frees a few large blocks
// rather than a block per text. Cells are kept row by row in pages of a fixed
// size, so the store grows without moving what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_object.h"
#include "framework/variant.h"
#include "host/geodatabase/sql_interfaces.h"

namespace components {

class QueryRows final : public com::Object<QueryRows, IQueryRowSink> {
 public:
  static constexpr size_t kNoColumn = static_cast<size_t>(-1);

  // One kept value: its VARIANT type and where its value is. A page's cells
  // are left as they come until a row is kept in them: no cell past the rows
  // is read.
  class Cell {
   public:
    VARTYPE Type() const { return type_; }
    bool IsText() const { return type_ == VT_BSTR; }
    // The text of a text cell, in whole characters as SysStringLen counts them.
    std::u16string_view Text() const { return {text_, text_ ? bytes_ / sizeof(char16_t) : 0}; }
    // The text up to its first zero character, as a BSTR reads where it is
    // named. Whether there is one is told when the text is kept, so that a
    // read of a name, which comes on every row, does not look for it.
    std::u16string_view TextUpToZero() const {
      const std::u16string_view text = Text();
      return holds_ == Holds::kTextWithZero ? text.substr(0, text.find(u'\0')) : text;
    }

   private:
    friend class QueryRows;
    enum class Holds : uint8_t { kBits, kText, kTextWithZero, kOwned };

    VARTYPE type_;
    Holds holds_;
    uint32_t bytes_;  // a text's length in bytes, as its BSTR kept it
    union {
      LONGLONG bits_;         // kBits: the value as the VARIANT held it
      const char16_t* text_;  // kText: in the store's text pages; null for a null BSTR
      size_t owned_;          // kOwned: its position in the owned values
    };
  };

  QueryRows() = default;

  // IQueryRowSink
  HRESULT TakeColumns(ULONG count, const BSTR* names) override;
  HRESULT TakeRow(ULONG count, VARIANT* values) override;

  const std::vector<std::u16string>& Columns() const { return columns_; }
  size_t RowCount() const { return rows_; }
  // The column of that name, without regard to case; kNoColumn when none.
  size_t ColumnOf(std::u16string_view name) const;
  const Cell& CellAt(size_t row, size_t column) const {
    const size_t cell = row * columns_.size() + column;
    return pages_[cell >> kPageBits][cell & (kPageSize - 1)];
  }
  // A copy of the value at row, column, which the caller owns: the same value,
  // of the same type, as the workspace handed over.
  HRESULT CopyValue(size_t row, size_t column, VARIANT* value) const;

 private:
  static constexpr size_t kPageBits = 12;
  static constexpr size_t kPageSize = size_t{1} << kPageBits;
  // Characters per text page. A text longer than an eighth of a page takes a
  // block of its own, so a page that cannot take the next text wastes little.
  static constexpr size_t kTextPageSize = size_t{1} << 15;

  // Keeps the value in `cell`, taking what it owns unless it is a text, which
  // is copied and left to the caller.
  void Keep(VARIANT& value, Cell* cell);
  // A copy of the text's `bytes` that stays where it is while the store lives.
  const char16_t* CopyText(const char16_t* text, size_t bytes);

  std::vector<std::u16string> columns_;
  std::vector<std::unique_ptr<Cell[]>> pages_;
  size_t cells_ = 0;  // cells in use
  size_t rows_ = 0;
  std::vector<std::unique_ptr<char16_t[]>> texts_;
  size_t textUsed_ = kTextPageSize;  // characters used of the last text page
  std::vector<Variant> owned_;
};

}  // namespace components
