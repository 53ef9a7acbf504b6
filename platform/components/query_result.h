// QueryResult: a walk over the rows of one class query.
//
// The data-source provider reads every row of the query into a QueryRows store
// when it runs the query, so no statement stays open on the connection however
// long a class keeps the result as its cursor (SQLite would refuse to drop a
// table of that connection meanwhile). The result walks the rows, finds a row
// by its object name and reads a row's values by column name.
//
// The object-name column is the first name of the field-id text, or the first
// column when that text is empty; GetText gives its value as text and Locate
// finds a row by it through an index built on the first Locate. Close lets go
// of the rows and their memory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "com/com_object.h"
#include "components/query_result_interfaces.h"
#include "components/query_rows.h"

namespace components {

class QueryResult final
    : public com::Object<QueryResult, IQueryResult, IQueryResultClose, IQueryResultLookahead> {
 public:
  // A result over `rows` whose object-name column is `nameField` (empty: the
  // first column); SCHCMP_E_FIELD_NOT_FOUND when the rows have no such column.
  static HRESULT Make(ComPtr<QueryRows> rows, std::u16string_view nameField,
                      ComPtr<QueryResult>* result);

  QueryResult(ComPtr<QueryRows> rows, size_t nameColumn);

  // How many rows the name index has read: every row once, at the first Locate.
  size_t NameIndexReads() const { return nameIndexReads_; }

  // IQueryResult
  HRESULT CheckReady() override;
  HRESULT MoveFirst() override;
  HRESULT MoveNext() override;
  HRESULT get_EOF(VARIANT_BOOL* eof) override;
  HRESULT GetText(BSTR* name) override;
  HRESULT Finish() override;
  HRESULT Locate(BSTR name) override;
  HRESULT ReadValue(BSTR field, VARIANT* value) override;
  HRESULT NextRow() override;

  // IQueryResultClose
  HRESULT Close() override;

  // IQueryResultLookahead
  HRESULT get_RowCount(ULONG* count) override;
  HRESULT FindColumn(BSTR field, ULONG* column) override;
  HRESULT PeekText(ULONG ahead, ULONG column, const OLECHAR** text, ULONG* length) override;
  HRESULT RefillText(BSTR* name) override;

 private:
  // S_OK while the rows are held; SCHCMP_E_RESULT_CLOSED after Close.
  HRESULT Open() const;
  bool OnRow() const {
    return position_ >= 0 && static_cast<size_t>(position_) < rows_->RowCount();
  }
  HRESULT CurrentRow(size_t* row) const;
  // The object name of a row as text; fails for a value that has no text form.
  HRESULT NameOf(size_t row, std::u16string* name) const;
  // The same name as a view handed to `take` (a call of (std::u16string_view)),
  // valid for that call only.
  template <class Take>
  HRESULT ReadName(size_t row, Take take) const;
  HRESULT NeedNameColumn() const;
  void BuildNameIndex();

  // Hashes a name as a view, so that Locate looks up the text it is given
  // without making a string of it.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const noexcept {
      return std::hash<std::u16string_view>{}(name);
    }
  };
  using NameIndex = std::unordered_map<std::u16string, size_t, NameHash, std::equal_to<>>;

  ComPtr<QueryRows> rows_;  // null once closed
  size_t nameColumn_;
  ptrdiff_t position_ = -1;                               // -1: before the first row
  NameIndex rowByName_;  // first row of each name
  bool indexed_ = false;
  size_t nameIndexReads_ = 0;
};

}  // namespace components
