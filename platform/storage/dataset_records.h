// The rows of "SCH_DATASET" and the tables each dataset and each database
// keeps: reading the datasets of a workspace, creating one with its tables, and
// dropping one with every table it owns.
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/geodatabase/sql_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"

namespace storage {

struct DatasetRecord {
  LONG id = -2;
  LONG major = 0;
  LONG minor = 0;
  LONG bugfix = 0;
  std::u16string name;
};

// Every dataset of the workspace, in ID order; none (S_FALSE) when the
// workspace has no "SCH_DATASET" table.
HRESULT ReadDatasetRecords(IFeatureWorkspace* workspace, std::vector<DatasetRecord>* records);

// The dataset of that name, letter case ignored: S_FALSE when there is none.
HRESULT FindDatasetRecord(IFeatureWorkspace* workspace, std::u16string_view name,
                          DatasetRecord* record);

// The database's own tables when they are missing ("SCH_RELEASE" with the
// current release, "SCH_UNIQUEID", "SCH_DATASET"), a new "SCH_DATASET" row of
// the current release and the dataset's tables, in one transaction.
HRESULT CreateDatasetRecord(IFeatureWorkspace* workspace, IWorkspaceSql* sql,
                            std::u16string_view name, DatasetRecord* record);

// Drops every table the dataset owns (its per-dataset tables and the tables of
// its templates and element classes) and its row, in one transaction.
HRESULT DeleteDatasetRecord(IFeatureWorkspace* workspace, IWorkspaceSql* sql, LONG id);

// Renames the row; SCHSTG_E_DATASET_EXISTS when another dataset has the name.
HRESULT RenameDatasetRecord(IFeatureWorkspace* workspace, LONG id, std::u16string_view name);

// Checks a dataset name: SCHSTG_E_INVALID_NAME unless it has 1 to 128 units.
HRESULT CheckDatasetName(std::u16string_view name);

}  // namespace storage
