// The storage scope a stored diagram may ask to have around the work of a
// load or a save, and the replay of the operations stored with the diagram.
#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "diagram/stored_operation_classes.h"
#include "interfaces/operations.h"

namespace orvo {

ComPtr<IStoredDiagramImpl> MireloDiagram::LookUpStoredDiagram() const {
  ComPtr<IStoredDiagramTable> table = StoredDiagramTable();
  ComPtr<IUnknown> found;
  if (!table || FAILED(table->GetStoredDiagramByName(name_.Get(), nullptr, found.Put()))) {
    return nullptr;
  }
  return found.As<IStoredDiagramImpl>();
}

HRESULT MireloDiagram::OpenStorageScope(bool* begun) {
  *begun = false;
  if (!IsAttached()) return E_FAIL;
  ComPtr<IStoredDiagramImpl> stored = LookUpStoredDiagram();
  VARIANT_BOOL needed = VARIANT_FALSE;
  if (!stored || FAILED(stored->get_NeedsStorageScope(&needed)) || !needed) return S_OK;
  const HRESULT hr = stored->BeginStorageScope(VARIANT_TRUE, 0);
  *begun = SUCCEEDED(hr);
  return hr;
}

HRESULT MireloDiagram::CloseStorageScope() {
  if (!IsAttached()) return E_FAIL;
  ComPtr<IStoredDiagramImpl> stored = LookUpStoredDiagram();
  if (!stored) return E_FAIL;
  return stored->EndStorageScope(0);
}

HRESULT MireloDiagram::ReplayStoredOperations() {
  ComPtr<IStoredDiagram> stored;
  const HRESULT hr = get_SchematicDiagram(stored.Put());
  if (FAILED(hr)) return hr;
  if (!stored) return E_FAIL;
  ComPtr<IStoredDiagramImpl> impl = stored.As<IStoredDiagramImpl>();
  if (!impl) return E_FAIL;
  // The stored container, not the one held for the next save.
  RegisterStoredOperationClasses();
  ComPtr<IStoredOperationContainer> operations;
  impl->get_StoredOperations(operations.Put());
  if (!operations) return S_OK;
  operations->Reset();
  ComPtr<ISchematicStoredOperation> operation;
  while (operations->Next(operation.Put()) == S_OK && operation) {
    // What an operation answers is its own affair: the others still run.
    if (ComPtr<IMireloReplayableOperation> replayable =
            operation.As<IMireloReplayableOperation>()) {
      replayable->Apply(this);
    }
  }
  return S_OK;
}

}  // namespace orvo
