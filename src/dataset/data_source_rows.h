// The schema steps of the data sources: their rows loaded into the dataset's
// registry, a new data source made, and the registry written back into the
// rows by the schema save.
#pragma once

#include "com/unknown.h"
#include "dataset/child_hold.h"

struct ISchematicConnection;

namespace orvo {

class SchematicDataset;

// The built-in "CURRENTDS" on the dataset's own workspace first, then one data
// source per row of "SCH%d_DATASRC". A row that fails is left out and the
// others load; the answer is the last failure with the first error information.
HRESULT LoadDataSources(SchematicDataset& dataset);

// A new data source on `connection`, for CreateSchematicDataSource.
HRESULT NewDataSource(SchematicDataset& dataset, BSTR name, ISchematicConnection* connection,
                      ChildHold* made);

// Renames the stored rows, deletes the rows of data sources that are gone and
// writes new and changed rows, each pass going on after a failure.
HRESULT SaveDataSources(SchematicDataset& dataset);

}  // namespace orvo
