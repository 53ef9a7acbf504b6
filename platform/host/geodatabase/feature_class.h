// The table object of a feature class: a table that also answers IFeatureClass,
// IFeatureClassImpl, IGeoDataset and IGeoDatasetSchemaEdit.
#pragma once

#include <memory>

#include "host/geodatabase/table.h"

namespace host::geodatabase {

HRESULT MakeFeatureClassObject(IWorkspace* workspace, TableRegistry* registry,
                               const std::shared_ptr<TableCore>& core, ComPtr<IUnknown>* table);

}  // namespace host::geodatabase
