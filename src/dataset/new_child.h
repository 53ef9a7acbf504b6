// Making a new child of the dataset: constructed, its parent set to the
// dataset's ISchematicDataset, its creation reference in the dataset's hold.
#pragma once

#include "dataset/child_hold.h"
#include "dataset/schematic_dataset.h"

namespace orvo {

// `hold` takes the creation reference and `made` points at the new child;
// E_FAIL (and nothing made) when it cannot be constructed.
template <class Child>
HRESULT NewChildOf(SchematicDataset& dataset, ChildHold* hold, Child** made) {
  *made = nullptr;
  hold->Reset();
  Child* created = nullptr;
  try {
    created = new Child();
  } catch (...) {
    return E_FAIL;
  }
  created->put_Parent(dataset.AsParent());
  *hold = ChildHold(static_cast<ISchematicChildReference*>(created));
  *made = created;
  return S_OK;
}

}  // namespace orvo
