// Names of the stored tables: the dataset's number in a name template, and
// whether a name is taken in the workspace.
#pragma once

#include <string>
#include <string_view>

#include "com/com_ptr.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace storage {

// The template with its first "%d" replaced by `number`; nothing else of the
// template is interpreted, so a "%s" or "%n" in it stays as it is.
std::u16string FormatTableName(std::u16string_view nameTemplate, LONG number);

// S_OK when the workspace has a table or feature class of that name (as SQLite
// compares table names), S_FALSE when it has none. The probe leaves the
// thread's error object as it was.
HRESULT TableExists(IFeatureWorkspace* workspace, std::u16string_view name);

}  // namespace storage

namespace storage {

// The table of that name; the host's failure (GDB_E_TABLE_NOT_FOUND with its
// description) when there is none.
HRESULT OpenNamedTable(IFeatureWorkspace* workspace, std::u16string_view name,
                       ComPtr<ITable>* table);

// Drops the table of that name; S_FALSE when there is none.
HRESULT DropNamedTable(IFeatureWorkspace* workspace, std::u16string_view name);

}  // namespace storage
