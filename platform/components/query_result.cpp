/*
 * Walks rows that are already in memory and gives each row's object name and values. The position
 * starts at -1, before the first row, and ends at the row count, one past the last, so a caller
 * must move before reading. Locate jumps by name through an index built on first use, while the
 * lookahead methods read without moving. After Close the reading and moving methods report a
 * closed result, whereas the lookahead queries answer zero or S_FALSE.
 */
#include "components/query_result.h"

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "components/ids.h"
#include "components/report.h"
#include "framework/bstring.h"

namespace components {

using com::Guarded;

namespace {

HRESULT ReportNoRow() {
  return ReportError(SCHCMP_E_NO_CURRENT_ROW, u"The query result stands on no row");
}

}  // namespace

HRESULT QueryResult::Make(ComPtr<QueryRows> rows, std::u16string_view nameField,
                          ComPtr<QueryResult>* result) {
  if (!rows) return E_POINTER;
  // Rows without columns are accepted when no name field is asked for; the missing column is then
  // reported by NeedNameColumn at the first use of a name.
  size_t nameColumn = rows->Columns().empty() ? QueryRows::kNoColumn : 0;
  if (!nameField.empty() && (nameColumn = rows->ColumnOf(nameField)) == QueryRows::kNoColumn) {
    return ReportError(
        SCHCMP_E_FIELD_NOT_FOUND,
        u"The query gives no column " + std::u16string(nameField) + u" to name its objects");
  }
  return com::MakeObject(result, std::move(rows), nameColumn);
}

QueryResult::QueryResult(ComPtr<QueryRows> rows, size_t nameColumn)
    : rows_(std::move(rows)), nameColumn_(nameColumn) {}

HRESULT QueryResult::Open() const {
  return rows_ ? S_OK : ReportError(SCHCMP_E_RESULT_CLOSED, u"The query result is closed");
}

HRESULT QueryResult::CurrentRow(size_t* row) const {
  const HRESULT hr = Open();
  if (FAILED(hr)) return hr;
  // Open has to succeed first, because OnRow goes through rows_, which is null after Close.
  if (!OnRow()) return ReportNoRow();
  *row = static_cast<size_t>(position_);
  return S_OK;
}

HRESULT QueryResult::NeedNameColumn() const {
  return nameColumn_ == QueryRows::kNoColumn
             ? ReportError(SCHCMP_E_FIELD_NOT_FOUND, u"The query gives no columns")
             : S_OK;
}

// An empty or null value gives an empty name, a text is cut at its first zero character, and any
// other value is converted, so that an integer 42 is named "42". When the conversion fails, `take`
// is not called.
template <class Take>
HRESULT QueryResult::ReadName(size_t row, Take take) const {
  const QueryRows::Cell& cell = rows_->CellAt(row, nameColumn_);
  if (cell.Type() == VT_EMPTY || cell.Type() == VT_NULL) {
    take(std::u16string_view());
    return S_OK;
  }
  if (cell.IsText()) {
    take(cell.TextUpToZero());
    return S_OK;
  }
  Variant value, text;
  HRESULT hr = rows_->CopyValue(row, nameColumn_, value.GetAddress());
  if (SUCCEEDED(hr)) hr = text.ChangeType(VT_BSTR, &value.Get());
  if (SUCCEEDED(hr)) take(com::View(text.Get().bstrVal));
  return hr;
}

HRESULT QueryResult::NameOf(size_t row, std::u16string* name) const {
  return ReadName(row, [name](std::u16string_view text) { name->assign(text); });
}

// emplace keeps the entry already there, so of rows 2 and 5 with the same name Locate finds row 2.
void QueryResult::BuildNameIndex() {
  std::u16string name;
  const size_t rows = rows_->RowCount();
  rowByName_.reserve(rows);
  for (size_t row = 0; row < rows; ++row, ++nameIndexReads_) {
    // A name without a text form names no object: Locate cannot ask for it.
    if (SUCCEEDED(NameOf(row, &name))) rowByName_.emplace(name, row);
  }
  // Set last, so that a build broken off by an exception is run again by the next Locate.
  indexed_ = true;
}

// ---------------------------------------------------------------------------
// IQueryResult

HRESULT QueryResult::CheckReady() {
  return Open();
}

HRESULT QueryResult::MoveFirst() {
  const HRESULT hr = Open();
  // Without rows, position 0 is already past the end.
  if (SUCCEEDED(hr)) position_ = 0;
  return hr;
}

HRESULT QueryResult::MoveNext() {
  const HRESULT hr = Open();
  // Adding 1 before the cast turns the starting -1 into 0, never into a huge unsigned number. With
  // 3 rows the position goes -1, 0, 1, 2, 3 and then stays at 3.
  if (SUCCEEDED(hr) && static_cast<size_t>(position_ + 1) <= rows_->RowCount()) ++position_;
  return hr;
}

HRESULT QueryResult::NextRow() {
  const HRESULT hr = MoveNext();
  if (FAILED(hr)) return hr;
  return OnRow() ? S_OK : S_FALSE;
}

HRESULT QueryResult::get_EOF(VARIANT_BOOL* eof) {
  if (!eof) return E_POINTER;
  *eof = VARIANT_TRUE;
  const HRESULT hr = Open();
  if (FAILED(hr)) return hr;
  // The row count is made signed for the comparison: as an unsigned number, the -1 before the
  // first row would count as past the end. Before the first row the answer is therefore false,
  // unless there are no rows.
  const size_t rows = rows_->RowCount();
  *eof = rows == 0 || position_ >= static_cast<ptrdiff_t>(rows) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT QueryResult::GetText(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  // The null set above makes RefillText allocate a new string instead of resizing what the
  // caller's variable held.
  return RefillText(name);
}

HRESULT QueryResult::Finish() {
  return Open();
}

HRESULT QueryResult::Locate(BSTR name) {
  return Guarded([&] {
    HRESULT hr = Open();
    if (SUCCEEDED(hr)) hr = NeedNameColumn();
    if (FAILED(hr)) return hr;
    if (!indexed_) BuildNameIndex();
    const std::u16string_view wanted = com::View(name);
    const auto found = rowByName_.find(wanted);
    if (found == rowByName_.end()) {
      return ReportError(SCHCMP_E_ROW_NOT_FOUND,
                         u"The query gives no object named " + std::u16string(wanted));
    }
    // Reached only when the name was found; a failed search leaves the position where it was.
    position_ = static_cast<ptrdiff_t>(found->second);
    return S_OK;
  });
}

HRESULT QueryResult::ReadValue(BSTR field, VARIANT* value) {
  if (!value) return E_POINTER;
  // Done before anything can fail, so the caller may clear the value whatever is answered.
  VariantInit(value);
  return Guarded([&] {
    size_t row = 0;
    const HRESULT hr = CurrentRow(&row);
    if (FAILED(hr)) return hr;
    // A null BSTR has length 0 and is looked up as an empty column name.
    const std::u16string_view name(field ? field : u"", SysStringLen(field));
    const size_t column = rows_->ColumnOf(name);
    if (column == QueryRows::kNoColumn) {
      return ReportError(SCHCMP_E_FIELD_NOT_FOUND,
                         u"The query gives no column " + std::u16string(name));
    }
    return rows_->CopyValue(row, column, value);
  });
}

// ---------------------------------------------------------------------------
// IQueryResultClose

HRESULT QueryResult::Close() {
  // The rows and the index go with their memory, not only their contents.
  rows_.Reset();
  NameIndex().swap(rowByName_);
  indexed_ = false;
  position_ = -1;
  // Closing again is harmless and also answers S_OK.
  return S_OK;
}

// ---------------------------------------------------------------------------
// IQueryResultLookahead

HRESULT QueryResult::get_RowCount(ULONG* count) {
  if (!count) return E_POINTER;
  *count = rows_ ? static_cast<ULONG>(rows_->RowCount()) : 0;
  return S_OK;
}

HRESULT QueryResult::FindColumn(BSTR field, ULONG* column) {
  if (!column) return E_POINTER;
  *column = 0;
  if (!rows_) return S_FALSE;
  // A null field asks for the object-name column.
  const size_t found = field ? rows_->ColumnOf(com::View(field)) : nameColumn_;
  if (found == QueryRows::kNoColumn) return S_FALSE;
  *column = static_cast<ULONG>(found);
  return S_OK;
}

// On entry *name must be null or a BSTR the caller owns, since it is resized or freed here.
HRESULT QueryResult::RefillText(BSTR* name) {
  if (!name) return E_POINTER;
  const HRESULT hr = Guarded([&] {
    size_t row = 0;
    HRESULT read = CurrentRow(&row);
    if (SUCCEEDED(read)) read = NeedNameColumn();
    if (FAILED(read)) return read;
    // Straight from the row into the BSTR: the walk of a load reads every name.
    bool filled = false;
    read = ReadName(row, [name, &filled](std::u16string_view text) {
      const auto length = static_cast<UINT>(text.size());
      filled = *name ? SysReAllocStringLen(name, text.data(), length) == TRUE
                     : (*name = SysAllocStringLen(text.data(), length)) != nullptr;
    });
    if (FAILED(read)) return read;
    return filled ? S_OK : E_OUTOFMEMORY;
  });
  // Any failure, a missing current row included, frees the string passed in and leaves null, so
  // the caller has nothing to release.
  if (FAILED(hr)) {
    SysFreeString(*name);
    *name = nullptr;
  }
  return hr;
}

// The text is not copied: the pointer must not be freed or used after Close, and `length` tells
// where it ends. From position 3, an `ahead` of 2 looks at row 5, and 0 at the current row.
// S_FALSE means that there is nothing to peek at, and the caller has to read the value another
// way.
HRESULT QueryResult::PeekText(ULONG ahead, ULONG column, const OLECHAR** text, ULONG* length) {
  if (!text || !length) return E_POINTER;
  *text = nullptr;
  *length = 0;
  if (!rows_ || !OnRow() || column >= rows_->Columns().size()) return S_FALSE;
  const size_t row = static_cast<size_t>(position_) + ahead;
  if (row >= rows_->RowCount()) return S_FALSE;
  // Only a text kept as it is: anything else would have to be converted.
  const QueryRows::Cell& cell = rows_->CellAt(row, column);
  if (!cell.IsText()) return S_FALSE;
  const std::u16string_view name = cell.TextUpToZero();
  *text = name.data();
  *length = static_cast<ULONG>(name.size());
  return S_OK;
}

}  // namespace components
