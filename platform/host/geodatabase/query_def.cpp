#include "host/geodatabase/query_def.h"

#include "host/geodatabase/cursor.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/query_filter.h"
#include "host/geodatabase/result_columns.h"
#include "host/geodatabase/sql_text.h"

namespace host::geodatabase {

HRESULT QueryDef::get_Tables(BSTR* tables) {
  return GiveText(tables_, tables);
}
HRESULT QueryDef::put_Tables(BSTR tables) {
  return TakeText(tables, &tables_);
}
HRESULT QueryDef::get_SubFields(BSTR* subFields) {
  return GiveText(sub_fields_, subFields);
}
HRESULT QueryDef::put_SubFields(BSTR subFields) {
  return TakeText(subFields, &sub_fields_);
}
HRESULT QueryDef::get_WhereClause(BSTR* whereClause) {
  return GiveText(where_, whereClause);
}
HRESULT QueryDef::put_WhereClause(BSTR whereClause) {
  return TakeText(whereClause, &where_);
}
HRESULT QueryDef::get_PrefixClause(BSTR* clause) {
  return GiveText(prefix_, clause);
}
HRESULT QueryDef::put_PrefixClause(BSTR clause) {
  return TakeText(clause, &prefix_);
}

HRESULT QueryDef::Evaluate(ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  return Guarded([&] {
    if (tables_.empty()) return ReportError(E_INVALIDARG, u"A query definition needs its tables");
    const std::vector<std::u16string> items = SplitList(sub_fields_);
    const bool star = items.empty() || (items.size() == 1 && items.front() == u"*");
    // Each part that the caller wrote ends its line, as the where clause does,
    // so that a "--" comment at its end comments out nothing after it.
    std::u16string sql = u"SELECT ";
    if (!prefix_.empty()) sql += prefix_ + u"\n";
    sql += star ? u"*" : sub_fields_;
    sql += u"\nFROM " + tables_;
    sql += WhereClause(where_);
    Statement statement;
    HRESULT hr = db_->Prepare(sql, &statement);
    if (FAILED(hr)) return hr;
    // An item such as "A.*" stands for several columns: the columns then keep
    // the names SQLite gives them.
    const bool named = !star && items.size() == static_cast<size_t>(statement.ColumnCount());
    std::shared_ptr<const RowLayout> layout;
    hr = ResultLayout(db_, statement, named ? &items : nullptr, &layout);
    if (FAILED(hr)) return hr;
    RowReader reader;
    ReadAllColumns(std::move(statement), layout->fields.size(), &reader);
    ComPtr<ICursor> made;
    hr = MakeSearchCursor({nullptr, nullptr, layout, false, db_}, std::move(reader), false, &made);
    if (SUCCEEDED(hr)) *cursor = made.Detach();
    return hr;
  });
}

}  // namespace host::geodatabase
