// The class-entry list of the dataset: which element classes each template
// holds. The list is kept here; its operations come with the class entries.
#include "dataset/schematic_dataset.h"

namespace orvo {

HRESULT SchematicDataset::AppendClassEntry(ISchematicDiagramClassEntry*) {
  return E_NOTIMPL;
}

HRESULT SchematicDataset::FindClassEntry(ISchematicDiagramClass*, ISchematicElementClass*,
                                         ISchematicDiagramClassEntry** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  return E_NOTIMPL;
}

// The list holds no entry until the class entries are part of the library:
// there is nothing to remove or terminate.
HRESULT SchematicDataset::RemoveClassEntry(ISchematicDiagramClassEntry*) {
  return S_OK;
}

HRESULT SchematicDataset::TerminateClassEntriesOf(IUnknown* objectClass) {
  return objectClass ? S_OK : E_FAIL;
}

void SchematicDataset::TerminateClassEntries() {}

HRESULT SchematicDataset::SaveClassEntries() {
  return S_OK;
}

HRESULT SchematicDataset::WriteClassEntries() {
  return S_OK;
}

HRESULT SchematicDataset::CreateSchematicDiagramClassEntry(ISchematicDiagramClass*,
                                                           ISchematicElementClass*,
                                                           ISchematicDiagramClassEntry** created) {
  if (!created) return E_POINTER;
  *created = nullptr;
  return E_NOTIMPL;
}

HRESULT SchematicDataset::get_SchematicDiagramClassEntries(
    IUnknown*, IEnumSchematicDiagramClassEntry** entries) {
  if (!entries) return E_POINTER;
  *entries = nullptr;
  return E_NOTIMPL;
}

HRESULT SchematicDataset::GetSchematicDiagramClassEntry(ISchematicDiagramClass*,
                                                        ISchematicElementClass*,
                                                        ISchematicDiagramClassEntry** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  return E_NOTIMPL;
}

}  // namespace orvo
