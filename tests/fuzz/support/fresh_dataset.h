// What the fuzz targets of the older definitions run their inputs on: for each
// input a new dataset on an in-memory workspace of the storage side, holding
// the templates "Overview" and "Detail" and the element classes "Stations",
// "Substations" (a child of "Stations") and "Lines", whose attributes are the
// recording doubles of the attribute kinds.
#pragma once

#include <optional>

#include "com/com_ptr.h"
#include "dataset/schematic_dataset.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/schematic_dataset.h"
#include "storage/interfaces.h"
#include "support/classes/attribute_kind_doubles.h"

namespace orvo::fuzz {

// Once per process: the library's module, as a host loads it.
void AttachLibraryOnce();

class FreshDataset {
 public:
  FreshDataset();
  ~FreshDataset();
  FreshDataset(const FreshDataset&) = delete;
  FreshDataset& operator=(const FreshDataset&) = delete;

  // False when the storage side or the library could not make it.
  bool Ready() const { return dataset_ != nullptr; }
  SchematicDataset& Object();
  ISchematicDataset* Dataset() { return dataset_.Get(); }
  ComPtr<ISchematicElementClass> ElementClass(const OLECHAR* name);

 private:
  std::optional<testing::AttributeKindDoubles> doubles_;
  ComPtr<IWorkspace> workspace_;
  ComPtr<ISchematicWorkspace> storage_;
  ComPtr<ISchematicDataset> dataset_;
};

}  // namespace orvo::fuzz
