// The context variables of the dataset, kept in a host property set.
#include "dataset/create_component.h"
#include "dataset/schematic_dataset.h"
#include "host/geodatabase/ids.h"

namespace orvo {

// Without a property set (its creation failed) there is nowhere to keep a
// variable: both answer E_FAIL.
HRESULT SchematicDataset::SetProperty(BSTR name, VARIANT value) {
  return context_ ? context_->SetProperty(name, value) : E_FAIL;
}

HRESULT SchematicDataset::GetProperty(BSTR name, VARIANT* value) {
  return context_ ? context_->GetProperty(name, value) : E_FAIL;
}

// A reset starts a new property set; when none can be made the dataset is
// left without variables.
HRESULT SchematicDataset::ResetProperties() {
  return CreateRunning(CLSID_PropertySet, &context_);
}

}  // namespace orvo
