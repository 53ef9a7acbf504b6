/*
 * Ties one diagram template to one element class, either read from a stored row by Load or made in
 * memory by Link. Both fill the same uncounted pointers, which the getters hand out with a
 * reference added for the caller. An entry ends in two stages: Terminate drops the class pointers
 * and leaves the dataset's list, while Delete also marks the schema modified and makes later calls
 * answer SCH_E_OBJECT_DELETED.
 */
#include "dataset/schematic_diagram_class_entry.h"

#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {

namespace {

// A stored ID of the row at `column`: a VT_I4 of at least 1.
HRESULT ReadId(IRow* row, LONG column, LONG* id) {
  Variant value;
  const HRESULT hr = row->get_Value(column, value.Put());
  if (FAILED(hr)) return hr;
  // A null column has another type than VT_I4, so it fails here just as an ID of 0 or -2 does.
  if (value.Type() != VT_I4 || value.Get().lVal < 1) return E_UNEXPECTED;
  *id = value.Get().lVal;
  return S_OK;
}

}  // namespace

SchematicDiagramClassEntry::SchematicDiagramClassEntry(IUnknown* outer)
    : SchematicChildReference(outer) {}

HRESULT SchematicDiagramClassEntry::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicDiagramClassEntry, clsid);
}

HRESULT SchematicDiagramClassEntry::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicDiagramClassEntry, ISchematicDiagramClassEntryImpl>(this, riid,
                                                                                  out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

HRESULT SchematicDiagramClassEntry::ReportDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, ISchematicDiagramClassEntry::iid);
}

HRESULT SchematicDiagramClassEntry::Load(SchematicDataset* dataset, IRow* row) {
  if (!dataset || !row) return E_FAIL;
  dataset_ = dataset;
  LONG id = 0, diagramClassId = 0, elementClassId = 0;
  HRESULT hr = ReadId(row, 0, &id);
  if (FAILED(hr)) return hr;
  id_ = id;
  hr = ReadId(row, 1, &diagramClassId);
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicDiagramClass> diagramClass;
  // The result is not checked: a valid ID that finds no class leaves the pointer null and the load
  // goes on, so only an unreadable ID makes Load fail.
  dataset->GetSchematicDiagramClassByID(diagramClassId, diagramClass.Put());
  hr = ReadId(row, 2, &elementClassId);
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicElementClass> elementClass;
  dataset->GetSchematicElementClassByID(elementClassId, elementClass.Put());
  // Kept uncounted: the dataset's registries own the classes.
  diagramClass_ = diagramClass.Get();
  elementClass_ = elementClass.Get();
  return S_OK;
}

void SchematicDiagramClassEntry::Link(SchematicDataset* dataset,
                                      ISchematicDiagramClass* diagramClass,
                                      ISchematicElementClass* elementClass) {
  dataset_ = dataset;
  // ReadId accepts only IDs from 1 up, so -2 cannot be mistaken for the ID of a loaded row.
  id_ = -2;
  diagramClass_ = diagramClass;
  elementClass_ = elementClass;
}

// ---------------------------------------------------------------------------
// ISchematicDiagramClassEntry

HRESULT SchematicDiagramClassEntry::get_SchematicDataset(ISchematicDataset** dataset) {
  if (deleted_) return ReportDeleted();
  if (!dataset) return E_POINTER;
  *dataset = nullptr;
  if (!dataset_) return S_OK;
  return dataset_->AsParent()->QueryInterface(ISchematicDataset::iid,
                                              reinterpret_cast<void**>(dataset));
}

HRESULT SchematicDiagramClassEntry::get_SchematicDiagramClass(
    ISchematicDiagramClass** diagramClass) {
  if (deleted_) return ReportDeleted();
  if (!diagramClass) return E_POINTER;
  *diagramClass = diagramClass_;
  // The member itself is uncounted, so the reference the caller will release is taken here; after
  // Terminate the getter answers S_OK with null.
  if (diagramClass_) diagramClass_->AddRef();
  return S_OK;
}

HRESULT SchematicDiagramClassEntry::get_SchematicElementClass(
    ISchematicElementClass** elementClass) {
  if (deleted_) return ReportDeleted();
  if (!elementClass) return E_POINTER;
  *elementClass = elementClass_;
  if (elementClass_) elementClass_->AddRef();
  return S_OK;
}

HRESULT SchematicDiagramClassEntry::Delete() {
  if (deleted_) return ReportDeleted();
  // The caller must hold its own reference: Terminate may drop the list's, and members are still
  // used below. For an entry already terminated this does nothing, yet the entry is still marked
  // deleted and the schema modified.
  const HRESULT terminated = Terminate();
  deleted_ = true;
  if (dataset_) dataset_->put_SchemaModified(VARIANT_TRUE);
  return terminated;
}

// ---------------------------------------------------------------------------
// ISchematicDiagramClassEntryImpl

HRESULT SchematicDiagramClassEntry::get_ID(LONG* id) {
  if (deleted_) return ReportDeleted();
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT SchematicDiagramClassEntry::Terminate() {
  if (terminated_) return S_OK;
  // Set before the removal below, so that a call coming back in from there returns at once.
  terminated_ = true;
  diagramClass_ = nullptr;
  elementClass_ = nullptr;
  // Last: when the list held the only reference, the entry is gone after this.
  if (dataset_) dataset_->RemoveClassEntry(static_cast<ISchematicDiagramClassEntry*>(this));
  return S_OK;
}

}  // namespace orvo
