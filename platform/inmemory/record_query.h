// RecordQuery: where clauses over the records of one in-memory class.
//
// SQLite runs them, on a connection of the class's own that holds nothing but
// a virtual table over the class's records: one column per field, named and
// typed as the field is (so comparisons convert as in a SQLite table of the
// host), the object ID as the rowid. A clause equating the object ID (the
// rowid or the object-ID field) with a value is answered from the class's
// index; any other is a walk of the records. No clause is read by hand.
//
// A clause is one SQL condition: a second statement or a comment in it is
// refused (E_INVALIDARG), and what SQLite refuses (an unknown column, a syntax
// error) fails with GDB_E_SQLITE and SQLite's message.
#pragma once

#include <sqlite3.h>

#include <string_view>
#include <vector>

#include "com/types.h"
#include "inmemory/record_layout.h"
#include "inmemory/record_list.h"

namespace inmemory {

class RecordQuery {
 public:
  explicit RecordQuery(RecordList& records) : records_(records) {}
  ~RecordQuery();
  RecordQuery(const RecordQuery&) = delete;
  RecordQuery& operator=(const RecordQuery&) = delete;

  // The object IDs of the records that the clause selects, in object-ID order.
  HRESULT Select(std::u16string_view where, const RecordLayout& layout, std::vector<LONG>* oids);

  // What the virtual table reads.
  RecordList& Records() { return records_; }
  const RecordLayout& Layout() const { return *layout_; }

 private:
  // The connection with the virtual table of the layout's columns.
  HRESULT Connect(const RecordLayout& layout);
  void Close();

  RecordList& records_;
  const RecordLayout* layout_ = nullptr;
  sqlite3* db_ = nullptr;
  uint64_t connected_version_ = 0;
};

// True when the clause holds nothing but blanks: it selects every record.
bool IsBlankClause(std::u16string_view text);
// True when the text holds an SQL comment outside its literals and quoted names.
bool HasSqlComment(std::u16string_view text);

}  // namespace inmemory
