// What the fuzz targets of the older definitions run their inputs on. Once per
// process, the storage side writes a dataset "Network" into an in-memory
// workspace: the templates "Overview" and "Detail" and the element classes
// "Stations", "Substations" (a child of "Stations") and "Lines". Each input
// then opens that dataset as a new session would: a new dataset object whose
// classes are loaded anew from those rows, in design mode, with the recording
// doubles of the attribute kinds. Nothing an input does is saved.
#pragma once

#include <optional>

#include "com/com_ptr.h"
#include "dataset/schematic_dataset.h"
#include "interfaces/schematic_dataset.h"
#include "support/classes/attribute_kind_doubles.h"

namespace orvo::fuzz {

// The library's module, as a host loads it, and the stored dataset.
void PrepareProcess();

class FreshDataset {
 public:
  FreshDataset();
  ~FreshDataset();
  FreshDataset(const FreshDataset&) = delete;
  FreshDataset& operator=(const FreshDataset&) = delete;

  // False when the dataset could not be opened and loaded.
  bool Ready() const { return dataset_ != nullptr; }
  SchematicDataset& Object();
  ComPtr<ISchematicElementClass> ElementClass(const OLECHAR* name);

 private:
  std::optional<testing::AttributeKindDoubles> doubles_;
  ComPtr<ISchematicDataset> dataset_;
};

}  // namespace orvo::fuzz
