// The library's object behind a dataset that the library's class made.
#pragma once

#include "dataset/schematic_dataset.h"

namespace orvo::testing {

inline SchematicDataset& DatasetObject(ISchematicDataset* dataset) {
  auto* part = static_cast<DatasetPassThroughPart*>(dataset);
  return *static_cast<SchematicDataset*>(
      static_cast<Delegating<SchematicDataset, DatasetPassThroughPart>*>(part));
}

}  // namespace orvo::testing
