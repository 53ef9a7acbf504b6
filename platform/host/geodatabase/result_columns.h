// The fields of the rows a SELECT gives: a column read straight from a field of a
// table of the workspace takes that field's definition (and so its value form);
// any other column is typed by its declared type and keeps SQLite's value forms.
#pragma once

#include <string>
#include <vector>

#include "host/geodatabase/database.h"
#include "host/geodatabase/statement.h"
#include "host/geodatabase/table_core.h"

namespace host::geodatabase {

// The layout of the statement's columns. `names` (one per column) names the
// fields; without it they take the names SQLite gives the columns.
HRESULT ResultLayout(const std::shared_ptr<Database>& db, const Statement& statement,
                     const std::vector<std::u16string>* names,
                     std::shared_ptr<const RowLayout>* layout);

// A reader that fills every field from the column at its position.
void ReadAllColumns(Statement statement, size_t columns, RowReader* reader);

}  // namespace host::geodatabase
