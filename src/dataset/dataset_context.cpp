// The context variables of the dataset, kept in a host property set.
#include "dataset/create_component.h"
#include "dataset/schematic_dataset.h"
#include "host/geodatabase/ids.h"

namespace orvo {

HRESULT SchematicDataset::ReplaceContextPropertySet() {
  context_ = nullptr;
  return CreateRunning(CLSID_PropertySet, &context_);
}

// Without a property set (its creation failed) there is nowhere to keep a
// variable: both answer E_FAIL.
HRESULT SchematicDataset::SetProperty(BSTR name, VARIANT value) {
  return context_ ? context_->SetProperty(name, value) : E_FAIL;
}

HRESULT SchematicDataset::GetProperty(BSTR name, VARIANT* value) {
  return context_ ? context_->GetProperty(name, value) : E_FAIL;
}

HRESULT SchematicDataset::ResetProperties() {
  return ReplaceContextPropertySet();
}

}  // namespace orvo
