// The operations kept with the stored diagram (replayable operations): the
// container the diagram holds for its next save.
//
// The held container always starts from the stored one, so that an operation
// added before anything was read joins the operations stored before instead
// of replacing them at the save.
#include "diagram/mirelo_diagram.h"
#include "diagram/stored_operation_classes.h"
#include "framework/create_instance.h"
#include "interfaces/operations.h"
#include "storage/ids.h"

namespace orvo {

HRESULT MireloDiagram::ReadStoredOperations() {
  if (storedOperations_) return S_OK;
  ComPtr<IStoredDiagram> stored;
  HRESULT hr = get_SchematicDiagram(stored.Put());
  if (FAILED(hr)) return hr;
  if (ComPtr<IStoredDiagramImpl> impl = stored.As<IStoredDiagramImpl>()) {
    RegisterStoredOperationClasses();
    hr = impl->get_StoredOperations(storedOperations_.Put());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT MireloDiagram::get_StoredOperations(IUnknown** operations) {
  if (!IsAttached()) return ReportDetached();
  if (!operations) return E_POINTER;
  *operations = nullptr;
  const HRESULT hr = ReadStoredOperations();
  if (FAILED(hr)) return hr;
  if (storedOperations_) {
    storedOperations_->AddRef();
    *operations = storedOperations_.Get();
  }
  return S_OK;
}

HRESULT MireloDiagram::get_WeakReference(IMireloDiagramWeakReference** reference) {
  if (!reference) return E_POINTER;
  *reference = nullptr;
  if (!IsAttached()) return ReportDetached();
  if (!weakReference_) weakReference_ = DiagramWeakReference::Make(this);
  if (!weakReference_) return E_OUTOFMEMORY;
  weakReference_->AddRef();
  *reference = weakReference_.Get();
  return S_OK;
}

namespace {

ComPtr<ISchematicStoredOperation> StoredOperationOf(IUnknown* operation) {
  ComPtr<ISchematicStoredOperation> stored;
  if (operation) QueryInterfaceAs(operation, &stored);
  return stored;
}

}  // namespace

HRESULT MireloDiagram::AddStoredOperation(IUnknown* operation) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<ISchematicStoredOperation> stored = StoredOperationOf(operation);
  if (!stored) return S_FALSE;
  // A stored container that cannot be read is not replaced by a new one.
  HRESULT hr = ReadStoredOperations();
  if (FAILED(hr)) return hr;
  if (!storedOperations_) {
    hr = QvCreateInstance(CLSID_StoredOperationContainer, &storedOperations_,
                          CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    if (!storedOperations_) return E_FAIL;
  }
  return storedOperations_->Add(stored.Get());
}

HRESULT MireloDiagram::RemoveStoredOperation(IUnknown* operation) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<ISchematicStoredOperation> stored = StoredOperationOf(operation);
  if (!stored || !storedOperations_) return S_FALSE;
  return storedOperations_->Remove(stored.Get());
}

}  // namespace orvo
