// The diagram's life in its template: its initialisation and its detachment.
#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "interfaces/enumerators.h"

namespace orvo {

// The name is copied before any other member changes, so a failure there leaves the diagram
// without an owner. The dataset is fetched before the load because the opened events below depend
// on it.
HRESULT MireloDiagram::Initialize(SchematicDiagramClass* diagramClass, BSTR name, LONG loadMode) {
  if (!diagramClass || IsNullOrEmpty(name)) return E_UNEXPECTED;
  HRESULT hr = Guarded([&] {
    name_ = BString(TextOf(name));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  owner_ = diagramClass;
  owner_->AsObjectClass()->get_SchematicDataset(dataset_.Put());
  hr = LoadStored(static_cast<ULONG>(loadMode));
  if (FAILED(hr)) return hr;
  // LoadStored has put the requested mode in loadMode_. Modes 1 and 5 announce the opening,
  // internal listeners first; a mode 2 load, which only prepares feature classes, announces
  // nothing.
  if (dataset_ && (loadMode_ == 1 || loadMode_ == 5)) {
    if (ComPtr<ISchematicDatasetInternalEventsTrigger> internal = InternalEventsTrigger()) {
      internal->FireDiagramOpened(this);
    }
    if (ComPtr<ISchematicDatasetEventsTrigger> events = EventsTrigger()) {
      events->FireDiagramOpened(this);
    }
  }
  loadMode_ = 0;
  return hr;
}

// ---------------------------------------------------------------------------
// The detachment

HRESULT MireloDiagram::Detach() {
  if (!IsAttached()) return ReportDetached();
  // The undo records in the host's recorder let go of what they would put back.
  *open_ = false;
  // Its replayable operations, kept by the host, reach it no more.
  if (weakReference_) weakReference_->Clear();
  weakReference_ = nullptr;
  // Only the template's entry that holds this diagram goes.
  owner_->RemoveOpenDiagram(name_.Get(), this);
  storedOperations_ = nullptr;
  // Results are kept instead of returned at once, so a failing step does not stop the rest of the
  // teardown.
  const HRESULT removed = RemoveAllElements();
  ReleaseClassQueries();
  const HRESULT detached = DetachFeatureClasses();
  const HRESULT reset = symbology_.Reset();
  // Cleared only now: removing the template's entry and releasing the class queries both go
  // through owner_.
  owner_ = nullptr;
  storedDiagram_ = nullptr;
  spatialReference_ = nullptr;
  // The latest failing step wins: if both the removal and the symbology reset fail, the caller
  // gets the reset's code.
  if (FAILED(reset)) return reset;
  if (FAILED(detached)) return detached;
  return FAILED(removed) ? removed : S_OK;
}

// Also run by Reload, between removing the elements and loading them again. Classes that lack the
// query interface are skipped.
void MireloDiagram::ReleaseClassQueries() {
  ComPtr<IEnumSchematicElementClass> classes;
  static_cast<ISchematicDiagramClass*>(owner_)->get_AssociatedSchematicElementClasses(
      classes.Put());
  if (!classes) return;
  classes->Reset();
  ComPtr<ISchematicElementClass> elementClass;
  while (classes->Next(elementClass.Put()) == S_OK && elementClass) {
    if (ComPtr<ISchematicObjectClassQueryImpl> query =
            elementClass.As<ISchematicObjectClassQueryImpl>()) {
      query->ReleaseQueryCache();
    }
  }
}

HRESULT MireloDiagram::DetachFeatureClasses() {
  featureClasses_.ForEach([](ISchematicElementClass*, IMireloFeatureClass* featureClass) {
    if (ComPtr<IMireloFeatureClassImpl> impl =
            ComPtr<IMireloFeatureClass>(featureClass).As<IMireloFeatureClassImpl>()) {
      impl->Detach();
    }
  });
  // The table is emptied after the walk, not during it, so each entry is still held while its
  // Detach runs.
  featureClasses_.ReleaseAll();
  return S_OK;
}

}  // namespace orvo
