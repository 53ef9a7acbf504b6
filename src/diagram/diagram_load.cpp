// The load of a diagram from its stored diagram, its reload, and the context
// variables the element classes read while they make the elements.
//
// How much a load does is chosen by its load mode: mode 2 only prepares the
// feature classes; the others make the elements (or fill the feature classes
// from the stored rows), apply the node flags and the layout and tell the rule
// components. Once the context variables are set, every way out of the load
// resets them again, so that no query run after it sees this diagram's.
#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "framework/variant.h"
#include "interfaces/dataset_context.h"
#include "interfaces/enumerators.h"

namespace orvo {

HRESULT MireloDiagram::Load(ULONG loadMode) {
  if (!IsAttached()) return ReportDetached();
  return LoadStored(loadMode);
}

HRESULT MireloDiagram::LoadStored(ULONG loadMode) {
  const USHORT flag = StoredDiagramFlag();
  diagramFlag_ = static_cast<VARIANT_BOOL>(flag);
  bool scoped = false;
  OpenStorageScope(&scoped);
  loadMode_ = loadMode;
  // What the load changed of the flag does not outlive it, and the scope it
  // began ends with it, also when a component throws (the reload catches).
  auto finish = [&] {
    diagramFlag_ = static_cast<VARIANT_BOOL>(flag);
    if (scoped) CloseStorageScope();
  };
  HRESULT hr = S_OK;
  try {
    hr = ReadStoredState();
    if (SUCCEEDED(hr)) hr = EvaluateDiagramAttributes();
    if (SUCCEEDED(hr)) hr = LoadContents();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return hr;
}

HRESULT MireloDiagram::LoadContents() {
  HRESULT hr = S_OK;
  // Both branches set the context variables first; they are reset on every
  // way out, before any replay.
  try {
    hr = loadMode_ == 2 ? PrepareFeatureClasses() : LoadElementsAndLayout();
  } catch (...) {
    ResetContextVariables();
    throw;
  }
  ResetContextVariables();
  if (loadMode_ == 5) ReplayStoredOperations();
  return hr;
}

HRESULT MireloDiagram::LoadElementsAndLayout() {
  SetContextVariables();
  const HRESULT hr = LoadElements(true);
  if (FAILED(hr)) return hr;
  // Each step runs whatever the others gave; none fails the load.
  ReadDiagramProperties();
  ReadLayoutBlob();
  RunReductionRule();
  RunDiagramLoadRule();
  LoadElements(false);
  return S_OK;
}

USHORT MireloDiagram::StoredDiagramFlag() {
  ComPtr<IStoredDiagram> stored;
  USHORT flag = 0;
  if (SUCCEEDED(get_SchematicDiagram(stored.Put())) && stored) {
    if (ComPtr<IStoredDiagramImpl> impl = stored.As<IStoredDiagramImpl>()) {
      if (FAILED(impl->get_DiagramFlag(&flag))) flag = 0;
    }
  }
  return flag;
}

HRESULT MireloDiagram::ReadStoredState() {
  ComPtr<IStoredDiagram> stored;
  get_SchematicDiagram(stored.Put());
  ComPtr<IGeoDataset> geoDataset = stored.As<IGeoDataset>();
  ComPtr<IStoredDiagramImpl> impl = stored.As<IStoredDiagramImpl>();
  if (!geoDataset || !impl) return E_FAIL;
  ComPtr<ISpatialReference> reference;
  const HRESULT hr = geoDataset->get_SpatialReference(reference.Put());
  if (FAILED(hr)) return hr;
  spatialReference_ = std::move(reference);
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  if (FAILED(impl->get_IsReadOnly(&readOnly))) readOnly = VARIANT_FALSE;
  readOnly_ = readOnly;
  extentSource_ = nullptr;
  return S_OK;
}

HRESULT MireloDiagram::EvaluateDiagramAttributes() {
  if (!IsAttached()) return E_FAIL;
  ComPtr<IEnumSchematicAttribute> attributes;
  owner_->get_EventAttributes(static_cast<LONG>(loadMode_), attributes.Put());
  if (!attributes) return S_OK;
  attributes->Reset();
  HRESULT kept = S_OK;
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    // The value stays where the attribute's storage mode keeps it.
    Variant value;
    const HRESULT hr = attribute->GetValue(static_cast<ISchematicObject*>(this), value.Put());
    if (FAILED(hr)) kept = hr;
  }
  return kept;
}

// ---------------------------------------------------------------------------
// The context variables

ComPtr<ISchematicDatasetContext> MireloDiagram::DatasetContext() const {
  if (!owner_) return nullptr;
  ComPtr<ISchematicDataset> dataset;
  owner_->AsObjectClass()->get_SchematicDataset(dataset.Put());
  return dataset.As<ISchematicDatasetContext>();
}

HRESULT MireloDiagram::SetContextVariables() {
  ComPtr<ISchematicDatasetContext> context = DatasetContext();
  if (!context) return S_OK;
  BString templateName;
  if (ComPtr<IDataset> named = ComPtr<IUnknown>(owner_->AsObjectClass()).As<IDataset>()) {
    named->get_Name(templateName.Put());
  }
  ComPtr<IStoredDiagram> stored;
  LONG id = -1;
  if (FAILED(get_SchematicDiagram(stored.Put())) || !stored || FAILED(stored->get_ID(&id))) {
    id = -1;
  }
  return Guarded([&] {
    const Variant idValue(id);
    const Variant diagramName(name_.View());
    const Variant templateValue(templateName.View());
    context->ResetProperties();
    const std::pair<const OLECHAR*, const Variant*> variables[] = {
        {kContextDiagramID, &idValue},
        {kContextDiagramName, &diagramName},
        {kContextDiagramTemplateName, &templateValue},
    };
    for (const auto& [key, value] : variables) {
      BString variable(key);
      context->SetProperty(variable.Get(), value->Get());
    }
    return S_OK;
  });
}

HRESULT MireloDiagram::ResetContextVariables() {
  ComPtr<ISchematicDatasetContext> context = DatasetContext();
  return context ? context->ResetProperties() : S_OK;
}

// ---------------------------------------------------------------------------
// The reload

HRESULT MireloDiagram::Reload() {
  return static_cast<IMireloNetImpl*>(this)->Reload(1);
}

HRESULT MireloDiagram::Reload(ULONG loadMode) {
  if (!IsAttached()) return ReportDetached();
  HRESULT hr = S_OK;
  try {
    const bool told = (loadMode == 1 || loadMode == 5) && dataset_;
    if (told) {
      if (ComPtr<ISchematicDatasetEventsTrigger> events = EventsTrigger()) {
        events->FireBeforeDiagramReload(this);
      }
      if (ComPtr<ISchematicDatasetInternalEventsTrigger> internal = InternalEventsTrigger()) {
        internal->FireBeforeDiagramReload(this);
      }
    }
    storedOperations_ = nullptr;
    RemoveAllElements();
    ReleaseClassQueries();
    symbology_.Reset();
    hr = LoadStored(loadMode);
    if (told) {
      if (ComPtr<ISchematicDatasetInternalEventsTrigger> internal = InternalEventsTrigger()) {
        internal->FireDiagramReloaded(this);
      }
      if (ComPtr<ISchematicDatasetEventsTrigger> events = EventsTrigger()) {
        events->FireDiagramReloaded(this);
      }
    }
  } catch (...) {
    _fpreset();
    hr = E_FAIL;
  }
  diagramFlag_ = static_cast<VARIANT_BOOL>(StoredDiagramFlag());
  return hr;
}

// ---------------------------------------------------------------------------
// The load mode and the layout mark

HRESULT MireloDiagram::put_LoadMode(ULONG loadMode) {
  loadMode_ = loadMode;
  return S_OK;
}

HRESULT MireloDiagram::get_LoadMode(ULONG* loadMode) {
  if (!loadMode) return E_POINTER;
  *loadMode = loadMode_;
  return S_OK;
}

HRESULT MireloDiagram::SetLayoutLoaded() {
  layoutLoaded_ = true;
  return S_OK;
}

}  // namespace orvo
