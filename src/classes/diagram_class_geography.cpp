// The template toward the host: the stored diagram table its IDataset stands
// for, and its own spatial reference and extent.
#include "classes/schematic_diagram_class.h"
#include "dataset/error_report.h"
#include "framework/create_instance.h"
#include "helpers/schema.h"
#include "interfaces/error_codes.h"

namespace orvo {

ComPtr<IUnknown> SchematicDiagramClass::ForwardingTarget() {
  // The getter's HRESULT is dropped because the pointer carries the outcome: if no table comes
  // back, the result is null, which the forwarding parts turn into E_FAIL.
  ComPtr<IStoredDiagramTable> table;
  get_StoredDiagramTable(table.Put());
  return ComPtr<IUnknown>(table.Get());
}

HRESULT SchematicDiagramClass::get_SpatialReference(ISpatialReference** reference) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!reference) return E_POINTER;
  // Created on first request and kept for later calls, unless AlterSpatialReference has already
  // set one. A failed creation leaves the member empty, so the next call tries again.
  if (!spatialReference_ &&
      FAILED(QvCreateInstance(CLSID_UnknownCoordinateSystem, &spatialReference_))) {
    spatialReference_.Reset();
  }
  return spatialReference_.CopyTo(reference);
}

HRESULT SchematicDiagramClass::get_Extent(IEnvelope** extent) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!extent) return E_POINTER;
  *extent = nullptr;
  // The extent is not computed from stored diagrams: each call builds a new envelope from (0, 0)
  // to (1, 1) with M fixed at 0, and the caller owns it.
  ComPtr<IEnvelope> unit;
  const HRESULT hr = QvCreateInstance(CLSID_Envelope, &unit, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  unit->PutCoords(0.0, 0.0, 1.0, 1.0);
  unit->put_MMin(0.0);
  unit->put_MMax(0.0);
  *extent = unit.Detach();
  return S_OK;
}

HRESULT SchematicDiagramClass::get_CanAlterSpatialReference(VARIANT_BOOL* canAlter) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!canAlter) return E_POINTER;
  *canAlter = VARIANT_TRUE;
  return S_OK;
}

HRESULT SchematicDiagramClass::AlterSpatialReference(ISpatialReference* reference) {
  if (IsDeleted()) return ReportDeleted(ISchematicDiagramClass::iid);
  if (!reference) return E_INVALIDARG;
  // A dataset of an older release is read only.
  if (IsStorageOlderRelease()) return E_FAIL;
  // The old reference goes before the clone is made, so after a failed clone get_SpatialReference
  // falls back to a new unknown coordinate system.
  spatialReference_.Reset();
  if (FAILED(CloneObject(reference, ISpatialReference::iid, spatialReference_.PutVoid())) ||
      !spatialReference_) {
    spatialReference_.Reset();
    return ReportError(SCH_E_SPATIAL_REFERENCE, ISchematicDiagramClass::iid);
  }
  ComPtr<IStoredDiagramTable> table;
  get_StoredDiagramTable(table.Put());
  ComPtr<IGeoDatasetSchemaEdit> stored;
  // Without a table that can be edited, the change lives only in this object and still counts as
  // success.
  if (!table || FAILED(QueryInterfaceAs(table.Get(), &stored)) || !stored) return S_OK;
  // A failure here reaches the caller, but the clone above stays in place.
  return stored->AlterSpatialReference(reference);
}

}  // namespace orvo
