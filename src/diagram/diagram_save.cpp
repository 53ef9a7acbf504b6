// The save of a diagram into its stored diagram: the public save inside a
// transaction of the dataset's storage object, the internal save's eight
// steps, and the feature classes' writing of element rows.
//
// The internal save clears what it wrote from the diagram (the elements'
// change bits, GeometryChanged, the update counter) whatever its steps gave,
// and gives new elements the IDs of their new rows. When the public save then
// takes the transaction back, or its commit fails, the diagram gets back what
// it had before, so that the next save writes every changed row and inserts
// every new element again.
#include <vector>

#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "diagram/mirelo_diagram.h"
#include "host/carto/interfaces.h"
#include "interfaces/error_codes.h"

namespace orvo {

// What the internal save changes of the diagram and of its elements.
struct MireloDiagram::DiagramState {
  struct Element {
    ComPtr<IMireloElementHolding> element;
    ULONG changeBits = 0;
    LONG storedId = -2;
  };
  std::vector<Element> elements;
  VARIANT_BOOL geometryChanged = VARIANT_FALSE;
  VARIANT_BOOL diagramFlag = VARIANT_FALSE;
  ULONG updateCount = 0;
  bool updateModified = false;
  ULONG updateValue = 0;
};

// ---------------------------------------------------------------------------
// The public save

HRESULT MireloDiagram::Save(IUnknown* context) {
  if (!IsAttached()) return ReportDetached();
  bool scoped = false;
  OpenStorageScope(&scoped);
  const HRESULT hr = SaveInStorageTransaction(context);
  // The scope ends on every way out, not only after a commit.
  if (scoped) CloseStorageScope();
  return hr;
}

HRESULT MireloDiagram::SaveInStorageTransaction(IUnknown* context) {
  ComPtr<IStoredDatasetTransaction> transaction = StorageTransaction();
  if (!transaction) return E_FAIL;
  USHORT token = 0;
  if (FAILED(transaction->Begin(&token))) return E_FAIL;
  DiagramState kept;
  HRESULT hr = KeepState(&kept);
  if (SUCCEEDED(hr)) {
    hr = static_cast<IMireloDiagramImpl*>(this)->Save(context, VARIANT_TRUE, VARIANT_FALSE);
  }
  if (SUCCEEDED(hr)) {
    hr = transaction->Commit(token);
    if (SUCCEEDED(hr)) {
      updateCount_ = 0;
      updateModified_ = false;
      unrecordedChanges_ = false;
      return hr;
    }
  }
  // A commit that failed leaves its transaction open: it is taken back too, so
  // that the stored rows agree with the diagram put back (a lost transaction
  // refuses the abort, having taken its work back already).
  transaction->Abort(token);
  RestoreState(kept);
  return hr;
}

ComPtr<IStoredDatasetTransaction> MireloDiagram::StorageTransaction() const {
  ComPtr<ISchematicDataset> dataset;
  owner_->AsObjectClass()->get_SchematicDataset(dataset.Put());
  ComPtr<ISchematicDatasetImpl> impl = dataset.As<ISchematicDatasetImpl>();
  ComPtr<ISchematicDBDataset> storage;
  if (impl) impl->get_DBDataset(storage.Put());
  return storage.As<IStoredDatasetTransaction>();
}

HRESULT MireloDiagram::KeepState(DiagramState* state) const {
  state->geometryChanged = geometryChanged_;
  state->diagramFlag = diagramFlag_;
  state->updateCount = updateCount_;
  state->updateModified = updateModified_;
  state->updateValue = updateValue_;
  return Guarded([&] {
    size_t count = 0;
    for (const ElementNameTable& table : tables_) count += table.Count();
    state->elements.reserve(count);
    ForEachElement([&](IMireloElement* element) {
      DiagramState::Element kept;
      if (FAILED(QueryInterfaceAs(element, &kept.element)) || !kept.element ||
          FAILED(kept.element->GetStoreState(&kept.changeBits, &kept.storedId))) {
        return;
      }
      state->elements.push_back(std::move(kept));
    });
    return S_OK;
  });
}

void MireloDiagram::RestoreState(const DiagramState& state) {
  for (const DiagramState::Element& kept : state.elements)
    kept.element->RestoreStoreState(kept.changeBits, kept.storedId);
  geometryChanged_ = state.geometryChanged;
  diagramFlag_ = state.diagramFlag;
  updateCount_ = state.updateCount;
  updateModified_ = state.updateModified;
  updateValue_ = state.updateValue;
}

// ---------------------------------------------------------------------------
// The internal save

HRESULT MireloDiagram::Save(IUnknown* context, VARIANT_BOOL modifiedOnly, VARIANT_BOOL valuesOnly) {
  if (!IsAttached()) return ReportDetached();
  if (readOnly_) return ReportError(SCH_E_READ_ONLY, kReadOnlyReportInterface);
  bool scoped = false;
  OpenStorageScope(&scoped);
  HRESULT kept = S_OK;
  const auto step = [&kept](HRESULT hr) {
    if (FAILED(hr)) kept = hr;
  };
  step(SaveFeatureClassRows(context, modifiedOnly, valuesOnly));
  step(SaveContextValue(context));
  step(SaveUserAndTime());
  step(SaveAttributes());
  step(SaveLayoutBlob(context));
  step(SaveUpdateValue());
  step(SaveStoredOperations());
  step(SaveDiagramProperties());
  ResetChangeState();
  if (dataset_) {
    if (ComPtr<ISchematicDatasetInternalEventsTrigger> internal = InternalEventsTrigger()) {
      ComPtr<IHostObject> host;
      if (context) QueryInterfaceAs(context, &host);
      internal->FireDiagramSaved(host.Get());
    }
  }
  if (scoped) CloseStorageScope();
  return kept;
}

// ---------------------------------------------------------------------------
// The element rows

bool MireloDiagram::AnyNewElement() const {
  const auto isNew = [](IMireloElement* element) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    return SUCCEEDED(element->get_IsNew(&answer)) && answer;
  };
  for (const ElementNameTable& table : tables_) {
    if (table.Any(isNew)) return true;
  }
  return false;
}

namespace {

ComPtr<IMireloFeatureClassImpl> ImplOf(IMireloFeatureClass* featureClass) {
  return ComPtr<IMireloFeatureClass>(featureClass).As<IMireloFeatureClassImpl>();
}

}  // namespace

HRESULT MireloDiagram::SaveFeatureClassRows(IUnknown* context, VARIANT_BOOL modifiedOnly,
                                            VARIANT_BOOL valuesOnly) {
  HRESULT kept = S_OK;
  const auto keep = [&kept](HRESULT hr) {
    if (FAILED(hr)) kept = hr;
  };
  if (!valuesOnly && AnyNewElement()) {
    featureClasses_.ForEach([&](ISchematicElementClass*, IMireloFeatureClass* featureClass) {
      ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass);
      keep(impl ? impl->SaveFeatures(context) : E_NOINTERFACE);
    });
  }
  featureClasses_.ForEach([&](ISchematicElementClass*, IMireloFeatureClass* featureClass) {
    ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass);
    keep(impl ? impl->CleanStoredRows(context, modifiedOnly, valuesOnly, VARIANT_FALSE)
              : E_NOINTERFACE);
  });
  if (geometryChanged_) diagramFlag_ = VARIANT_TRUE;
  geometryChanged_ = VARIANT_FALSE;
  ComPtr<IStoredDiagramImpl> stored;
  if (SUCCEEDED(StoredDiagramImpl(&stored))) {
    stored->put_DiagramFlag(static_cast<USHORT>(diagramFlag_), 0);
  }
  return kept;
}

HRESULT MireloDiagram::SaveFeatureClasses(ULONG evaluationMode, VARIANT_BOOL valuesOnly) {
  // A class that does not tell its mode counts as one of the mode asked for.
  const auto ofMode = [evaluationMode](ISchematicElementClass* elementClass) {
    LONG mode = static_cast<LONG>(evaluationMode);
    if (ComPtr<ISchematicObjectClass> query =
            ComPtr<ISchematicElementClass>(elementClass).As<ISchematicObjectClass>()) {
      query->get_QueryEvaluationMode(&mode);
    }
    return mode == static_cast<LONG>(evaluationMode);
  };
  HRESULT kept = S_OK;
  const auto keep = [&kept](HRESULT hr) {
    if (FAILED(hr)) kept = hr;
  };
  if (!valuesOnly && AnyNewElement()) {
    featureClasses_.ForEach([&](ISchematicElementClass* elementClass,
                                IMireloFeatureClass* featureClass) {
      if (!ofMode(elementClass)) return;
      ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass);
      keep(impl ? impl->SaveFeatures(nullptr) : E_NOINTERFACE);
    });
  }
  featureClasses_.ForEach([&](ISchematicElementClass* elementClass,
                              IMireloFeatureClass* featureClass) {
    if (!ofMode(elementClass)) return;
    ComPtr<IMireloFeatureClassImpl> impl = ImplOf(featureClass);
    keep(impl ? impl->CleanStoredRows(nullptr, VARIANT_FALSE, valuesOnly, VARIANT_TRUE)
              : E_NOINTERFACE);
  });
  return kept;
}

}  // namespace orvo
