// The rows of a query statement, read in the value forms of its result layout
// (see IWorkspaceSql::SelectRows) and handed over one at a time, so that each
// door of the workspace puts them where they are kept without a copy between.
#pragma once

#include <functional>

#include "com/variant.h"
#include "host/geodatabase/statement.h"
#include "host/geodatabase/table_core.h"

namespace host::geodatabase {

// Steps `statement` to its end. For each row, `take` gets the layout's number of
// values and may take any of them (leaving VT_EMPTY); what it leaves is
// cleared. The first failure, of a step, of a conversion or of `take`, ends the
// read and is answered.
HRESULT ReadRows(Statement& statement, const RowLayout& layout,
                 const std::function<HRESULT(VARIANT* values)>& take);

// The column names of the layout as a VT_ARRAY | VT_BSTR.
HRESULT ColumnNamesArray(const RowLayout& layout, VARIANT* names);
// A VT_ARRAY | VT_VARIANT of `count` values, each moved out of `element(i)`,
// which is left VT_EMPTY: no value is copied.
HRESULT MoveIntoArray(size_t count, const std::function<VARIANT*(size_t)>& element, VARIANT* array);

}  // namespace host::geodatabase
