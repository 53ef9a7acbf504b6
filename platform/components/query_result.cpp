#include "components/query_result.h"

#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/guarded.h"
#include "com/safearray.h"
#include "com/text.h"
#include "components/report.h"
#include "framework/bstring.h"

namespace components {

using com::Guarded;

namespace {

// The elements of a one-dimensional array, locked while this lives.
template <class T>
class ArrayData {
 public:
  explicit ArrayData(SAFEARRAY* array) : array_(array) {
    void* data = nullptr;
    if (array_ && SafeArrayGetDim(array_) == 1 && SUCCEEDED(SafeArrayAccessData(array_, &data))) {
      data_ = static_cast<T*>(data);
      count_ = array_->rgsabound[0].cElements;
    }
  }
  ~ArrayData() {
    if (data_) SafeArrayUnaccessData(array_);
  }
  ArrayData(const ArrayData&) = delete;
  ArrayData& operator=(const ArrayData&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  ULONG size() const { return count_; }
  T& operator[](ULONG index) const { return data_[index]; }

 private:
  SAFEARRAY* array_;
  T* data_ = nullptr;
  ULONG count_ = 0;
};

HRESULT ReportClosed() {
  return ReportError(SCHCMP_E_RESULT_CLOSED, u"The query result is closed");
}

HRESULT ReportUnreadable() {
  return ReportError(E_UNEXPECTED, u"The workspace gave the query's rows in a form of its own");
}

HRESULT ReportNoRow() {
  return ReportError(SCHCMP_E_NO_CURRENT_ROW, u"The query result stands on no row");
}

}  // namespace

QueryResult::QueryResult(ComPtr<IWorkspaceSql> sql, std::u16string statement,
                         std::u16string nameField)
    : sql_(std::move(sql)), statement_(std::move(statement)), nameField_(std::move(nameField)) {}

HRESULT QueryResult::Ready() {
  switch (state_) {
    case State::kReady:
      return S_OK;
    case State::kPending:
      return Read();
    case State::kFailed:
      // The error information went to the first caller; every later one gets it too.
      SetErrorInfo(0, failureInfo_.Get());
      return failure_;
    case State::kClosed:
      return ReportClosed();
  }
  return E_UNEXPECTED;
}

HRESULT QueryResult::Read() {
  const ComPtr<IWorkspaceSql> sql = std::move(sql_);
  HRESULT hr = Guarded([&] {
    BString statement(statement_);
    VARIANT noParameters;
    VariantInit(&noParameters);
    Variant columnNames, rows;
    HRESULT read =
        sql ? sql->SelectRows(statement.Get(), noParameters, columnNames.Put(), rows.Put())
            : ReportUnreadable();
    if (SUCCEEDED(read)) read = TakeRows(*columnNames.GetAddress(), *rows.GetAddress());
    return read;
  });
  if (SUCCEEDED(hr)) {
    state_ = State::kReady;
    return S_OK;
  }
  columns_.clear();
  cells_.clear();
  failure_ = hr;
  GetErrorInfo(0, failureInfo_.Put());
  SetErrorInfo(0, failureInfo_.Get());
  state_ = State::kFailed;
  return hr;
}

// Moves the values out of the door's arrays rather than copying them: a result
// may hold a great many rows.
HRESULT QueryResult::TakeRows(VARIANT& columnNames, VARIANT& rows) {
  if (columnNames.vt != (VT_ARRAY | VT_BSTR) || rows.vt != (VT_ARRAY | VT_VARIANT)) {
    return ReportUnreadable();
  }
  const ArrayData<BSTR> names(columnNames.parray);
  const ArrayData<VARIANT> all(rows.parray);
  if (!names || !all) return ReportUnreadable();
  columns_.reserve(names.size());
  for (ULONG i = 0; i < names.size(); ++i)
    columns_.emplace_back(com::View(names[i]));
  if (nameField_.empty()) {
    nameColumn_ = columns_.empty() ? kNoColumn : 0;
  } else if ((nameColumn_ = ColumnOf(nameField_)) == kNoColumn) {
    return ReportError(SCHCMP_E_FIELD_NOT_FOUND,
                       u"The query gives no column " + nameField_ + u" to name its objects");
  }
  cells_.resize(static_cast<size_t>(all.size()) * columns_.size());
  size_t cell = 0;
  for (ULONG r = 0; r < all.size(); ++r) {
    if (all[r].vt != (VT_ARRAY | VT_VARIANT)) return ReportUnreadable();
    const ArrayData<VARIANT> values(all[r].parray);
    if (!values || values.size() != columns_.size()) return ReportUnreadable();
    for (ULONG c = 0; c < values.size(); ++c)
      cells_[cell++].Attach(&values[c]);
  }
  return S_OK;
}

size_t QueryResult::ColumnOf(std::u16string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (com::EqualsNoCase(columns_[i], name)) return i;
  }
  return kNoColumn;
}

HRESULT QueryResult::CurrentRow(size_t* row) {
  const HRESULT hr = Ready();
  if (FAILED(hr)) return hr;
  if (!OnRow()) return ReportNoRow();
  *row = static_cast<size_t>(position_);
  return S_OK;
}

HRESULT QueryResult::NameOf(size_t row, std::u16string* name) const {
  const VARIANT& value = Cell(row, nameColumn_).Get();
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
    name->clear();
    return S_OK;
  }
  if (value.vt == VT_BSTR) {
    name->assign(com::View(value.bstrVal));
    return S_OK;
  }
  Variant text;
  const HRESULT hr = text.ChangeType(VT_BSTR, &value);
  if (SUCCEEDED(hr)) name->assign(com::View(text.Get().bstrVal));
  return hr;
}

void QueryResult::BuildNameIndex() {
  std::u16string name;
  const size_t rows = RowCount();
  rowByName_.reserve(rows);
  for (size_t row = 0; row < rows; ++row) {
    // A name without a text form names no object: Locate cannot ask for it.
    if (SUCCEEDED(NameOf(row, &name))) rowByName_.emplace(name, row);
  }
  indexed_ = true;
}

// ---------------------------------------------------------------------------
// IQueryResult

HRESULT QueryResult::CheckReady() {
  return Ready();
}

HRESULT QueryResult::MoveFirst() {
  const HRESULT hr = Ready();
  if (SUCCEEDED(hr)) position_ = 0;
  return hr;
}

HRESULT QueryResult::MoveNext() {
  const HRESULT hr = Ready();
  if (SUCCEEDED(hr) && static_cast<size_t>(position_ + 1) <= RowCount()) ++position_;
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
  const HRESULT hr = Ready();
  if (FAILED(hr)) return hr;
  const bool past = RowCount() == 0 || position_ >= static_cast<ptrdiff_t>(RowCount());
  *eof = past ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT QueryResult::GetText(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  return Guarded([&] {
    size_t row = 0;
    HRESULT hr = CurrentRow(&row);
    if (FAILED(hr)) return hr;
    if (nameColumn_ == kNoColumn) {
      return ReportError(SCHCMP_E_FIELD_NOT_FOUND, u"The query gives no columns");
    }
    std::u16string text;
    hr = NameOf(row, &text);
    if (FAILED(hr)) return hr;
    *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT QueryResult::Finish() {
  return state_ == State::kClosed ? ReportClosed() : S_OK;
}

HRESULT QueryResult::Locate(BSTR name) {
  return Guarded([&] {
    HRESULT hr = Ready();
    if (FAILED(hr)) return hr;
    if (nameColumn_ == kNoColumn) {
      return ReportError(SCHCMP_E_FIELD_NOT_FOUND, u"The query gives no columns");
    }
    if (!indexed_) BuildNameIndex();
    const std::u16string wanted(com::View(name));
    const auto found = rowByName_.find(wanted);
    if (found == rowByName_.end()) {
      return ReportError(SCHCMP_E_ROW_NOT_FOUND, u"The query gives no object named " + wanted);
    }
    position_ = static_cast<ptrdiff_t>(found->second);
    return S_OK;
  });
}

HRESULT QueryResult::ReadValue(BSTR field, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  return Guarded([&] {
    size_t row = 0;
    const HRESULT hr = CurrentRow(&row);
    if (FAILED(hr)) return hr;
    const size_t column = ColumnOf(com::View(field));
    if (column == kNoColumn) {
      return ReportError(SCHCMP_E_FIELD_NOT_FOUND,
                         u"The query gives no column " + std::u16string(com::View(field)));
    }
    return Cell(row, column).CopyTo(value);
  });
}

// ---------------------------------------------------------------------------
// IQueryResultClose

HRESULT QueryResult::Close() {
  sql_.Reset();
  columns_ = {};
  cells_ = {};
  rowByName_ = {};
  indexed_ = false;
  position_ = -1;
  failureInfo_.Reset();
  state_ = State::kClosed;
  return S_OK;
}

}  // namespace components
