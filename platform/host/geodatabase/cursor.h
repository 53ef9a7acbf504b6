// Cursors over the rows of a table, a set of rows, or a query.
//
// - A search cursor steps through one SELECT as it goes, and ends its read when
//   it reaches the end or is released.
// - A cursor over object IDs (GetRows, selections, update cursors) reads the
//   IDs first and each row when its turn comes, so writes through an update
//   cursor never disturb the rows still to come. A row deleted meanwhile is passed.
// - An insert cursor inserts each row at once, so InsertRow gives its object ID
//   and reports a row the table refuses. With buffering the rows join the open
//   transaction, and Flush (or the cursor's end) commits them outside an edit
//   session; without, each row commits on its own.
// A cursor of a feature class also answers IFeatureCursor and gives features.
#pragma once

#include <memory>
#include <vector>

#include "com/com_ptr.h"
#include "host/geodatabase/table_core.h"
#include "host/geodatabase/table_interfaces.h"

namespace host::geodatabase {

struct CursorSource {
  std::shared_ptr<TableCore> core;  // null for a query
  IUnknown* table = nullptr;        // the table object, counted by the cursor and its rows
  std::shared_ptr<const RowLayout> layout;
  bool feature = false;
  // The database the cursor's statement reads on, held for as long as the cursor
  // lives (a query has no core to hold it).
  std::shared_ptr<Database> db;
};

HRESULT MakeSearchCursor(const CursorSource& source, RowReader reader, bool recycling,
                         ComPtr<ICursor>* cursor);
HRESULT MakeRowidCursor(const CursorSource& source, std::vector<int64_t> rowids, bool recycling,
                        bool update, ComPtr<ICursor>* cursor);
HRESULT MakeInsertCursor(const CursorSource& source, bool buffered, ComPtr<ICursor>* cursor);

}  // namespace host::geodatabase
