// Rows and features: the values of one row of a table, of a row buffer, or of a
// row a query gave.
//
// A row of a table keeps the table object alive and writes through the table's
// core. A row that a query or a search with a prefix clause gave has no identity
// in a table: it reads like any other, and refuses Store and Delete. A row buffer
// is a row not yet in its table: Store inserts it, an insert cursor inserts a
// copy of its values.
#pragma once

#include <memory>
#include <vector>

#include "com/com_object.h"
#include "host/geodatabase/cell.h"
#include "host/geodatabase/table_core.h"
#include "host/geodatabase/table_interfaces.h"

namespace host::geodatabase {

// What every row object holds, reachable from the cursors and tables of this model.
struct RowData {
  std::shared_ptr<const RowLayout> layout;
  std::vector<Cell> cells;  // one per field of the layout
  int64_t rowid = -1;
  bool stored = false;     // the row is in its table under `rowid`
  bool read_only = false;  // a row without identity: of a query, or of a search with a prefix
  std::shared_ptr<TableCore> core;  // null for rows of a query
  ComPtr<IUnknown> table;           // the table object (null for rows of a query)

  // A fresh buffer: every field at its default value, else null.
  HRESULT ResetToDefaults();
};

// Reaches the data of a row of this model; not for other components.
struct IRowInternal : IUnknown {
  static constexpr IID iid = "{71F7B58C-2E8D-45A3-A6FB-DF4FA11AFAB9}"_guid;
  virtual RowData* Data() = 0;
};

// Where a new row belongs.
struct RowOrigin {
  std::shared_ptr<TableCore> core;  // null for rows of a query
  IUnknown* table = nullptr;        // the table object (counted by the row)
  std::shared_ptr<const RowLayout> layout;
  bool feature = false;  // a row of a feature class: answers IFeature
};

// A new, empty row (cells null, not stored).
HRESULT MakeRow(const RowOrigin& origin, ComPtr<IRow>* row, RowData** data);
// The data of a row of this model, or null for another implementation.
RowData* InternalData(IUnknown* row);
// The values of any row buffer as cells of `layout`, field by field at the same
// index (a field the buffer lacks stays null). A buffer of this model with the
// layout gives its cells directly (`*cells` then points at them).
HRESULT CellsOfBuffer(IRowBuffer* buffer, const RowLayout& layout, const std::vector<Cell>** cells,
                      std::vector<Cell>* scratch);

}  // namespace host::geodatabase
