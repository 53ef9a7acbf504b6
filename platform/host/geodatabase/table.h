// The table objects of a workspace: a table (ITable, IObjectClass) or a feature
// class (also IFeatureClass, IFeatureClassImpl, IGeoDataset and
// IGeoDatasetSchemaEdit). Both also answer IDataset, ITableWrite2,
// ITableWriteImpl and ITableCapabilities. A workspace keeps one table object per
// class for as long as somebody holds it, so a class opened twice is one object.
#pragma once

#include <memory>

#include "com/com_ptr.h"
#include "host/geodatabase/table_core.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace host::geodatabase {

// The workspace's list of its open table objects, which each table object leaves
// when it goes.
class TableRegistry {
 public:
  virtual void ForgetTable(LONG id, IUnknown* table) = 0;

 protected:
  ~TableRegistry() = default;
};

// A new table object (a feature class object for a feature class) over `core`.
// `registry` belongs to `workspace`, which the table holds.
HRESULT MakeTableObject(IWorkspace* workspace, TableRegistry* registry,
                        const std::shared_ptr<TableCore>& core, ComPtr<IUnknown>* table);

}  // namespace host::geodatabase
