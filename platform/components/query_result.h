// QueryResult: the rows of one class query, held in memory.
//
// The statement runs through the workspace's SQL door when the result is first
// read (CheckReady, a move, a locate or a read), and all its rows are read then:
// the door finalizes the statement before it answers, so no statement stays
// open on the connection however long a class keeps the result as its cursor
// (SQLite would refuse to drop a table of that connection meanwhile). A query
// that cannot run answers its failure, with its error information, from every
// read.
//
// The object-name column is the first name of the field-id text, or the first
// column when that text is empty; GetText gives its value as text and Locate
// finds a row by it through an index built on the first Locate.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "com/com_object.h"
#include "com/errorinfo.h"
#include "components/query_result_interfaces.h"
#include "framework/variant.h"
#include "host/geodatabase/sql_interfaces.h"

namespace components {

class QueryResult final : public com::Object<QueryResult, IQueryResult, IQueryResultClose> {
 public:
  // A result of `statement` (one statement) on `sql`, whose object-name column
  // is `nameField` (empty: the first column).
  QueryResult(ComPtr<IWorkspaceSql> sql, std::u16string statement, std::u16string nameField);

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

 private:
  static constexpr size_t kNoColumn = static_cast<size_t>(-1);

  // Runs the statement on the first call; afterwards answers how that went.
  HRESULT Ready();
  HRESULT Read();
  HRESULT TakeRows(VARIANT& columnNames, VARIANT& rows);
  // The column of that name, without regard to case; kNoColumn when none.
  size_t ColumnOf(std::u16string_view name) const;
  size_t RowCount() const { return columns_.empty() ? 0 : cells_.size() / columns_.size(); }
  bool OnRow() const { return position_ >= 0 && static_cast<size_t>(position_) < RowCount(); }
  const Variant& Cell(size_t row, size_t column) const {
    return cells_[row * columns_.size() + column];
  }
  HRESULT CurrentRow(size_t* row);
  // The object name of a row as text; fails for a value that has no text form.
  HRESULT NameOf(size_t row, std::u16string* name) const;
  void BuildNameIndex();

  enum class State { kPending, kReady, kFailed, kClosed };
  State state_ = State::kPending;
  ComPtr<IWorkspaceSql> sql_;  // until the statement has run
  std::u16string statement_;
  std::u16string nameField_;
  HRESULT failure_ = S_OK;
  ComPtr<IErrorInfo> failureInfo_;

  std::vector<std::u16string> columns_;
  std::vector<Variant> cells_;  // row by row, one per column
  size_t nameColumn_ = kNoColumn;
  ptrdiff_t position_ = -1;                               // -1: before the first row
  std::unordered_map<std::u16string, size_t> rowByName_;  // first row of each name
  bool indexed_ = false;
};

}  // namespace components
