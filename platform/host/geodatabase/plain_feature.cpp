/*
 * Presents a database record as a feature by passing row calls on to the attached record.
 * AttachRecord has to come first and succeeds once; after it, the calls fetch the record through
 * Record, which reports the error when there is none. The shape methods are built on top of this:
 * they ask for the shape field's index and read or write that field as an ordinary value. Identity
 * and reference counts go to the controlling unknown, so the object also works as the inner part
 * of an aggregate.
 */
#include "host/geodatabase/plain_feature.h"

#include "com/class_table.h"
#include "framework/variant.h"
#include "host/geodatabase/error_report.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<PlainFeature> kRegistration(CLSID_PlainFeature);

// Every identifier here is answered with the same pointer, which holds only while these interfaces
// add no methods to IUnknown's. An interface with methods of its own needs a base class instead of
// an entry in this list.
constexpr const IID* kFacets[] = {
    &facets::k956A4E53, &facets::k8C387320, &facets::k7D3E2831, &facets::k22B0069A,
    &facets::k710D797E, &facets::k022F7462, &facets::k648165E0, &facets::kD3F18540,
    &facets::k192ADA11, &facets::k80E4FF2C, &facets::k022F7463, &facets::k1E777465,
    &facets::k46097234, &facets::k33848E00, &facets::k10E6443F, &facets::kE5EEBC87,
};

// Checks and clears an out pointer in one step, so that a later failure leaves the caller with
// null and not with a stale pointer.
template <class I>
HRESULT Cleared(I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_OK;
}

}  // namespace

// The facet part has no count or interface list of its own. Forwarding to the controlling unknown
// keeps COM's identity rule: a query for IUnknown gives the same pointer from a facet as from any
// other interface of the object.
HRESULT PlainFeatureFacets::QueryInterface(REFIID riid, void** object) {
  return static_cast<PlainFeature*>(this)->Controlling()->QueryInterface(riid, object);
}
ULONG PlainFeatureFacets::AddRef() {
  return static_cast<PlainFeature*>(this)->Controlling()->AddRef();
}
ULONG PlainFeatureFacets::Release() {
  return static_cast<PlainFeature*>(this)->Controlling()->Release();
}

HRESULT PlainFeature::QueryOther(REFIID riid, void** object) {
  for (const IID* facet : kFacets) {
    if (riid == *facet) {
      *object = static_cast<PlainFeatureFacets*>(this);
      // The reference is counted on the controlling unknown because Release through the facet
      // pointer ends up there too.
      Controlling()->AddRef();
      return S_OK;
    }
  }
  return E_NOINTERFACE;
}

// The pointer handed out is borrowed: no reference is added, so callers must not release it.
HRESULT PlainFeature::Record(IRowRecord** record) {
  *record = record_.Get();
  if (*record) return S_OK;
  return ReportError(E_FAIL, u"The feature is not attached to a record");
}

HRESULT PlainFeature::get_Value(LONG index, VARIANT* value) {
  if (!value) return E_POINTER;
  // Initialised before the record is looked for, so that an unattached feature gives back an empty
  // value. VariantInit does not free old content; the caller must have cleared it.
  VariantInit(value);
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_Value(index, value) : hr;
}

HRESULT PlainFeature::put_Value(LONG index, VARIANT value) {
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->put_Value(index, value) : hr;
}

HRESULT PlainFeature::get_Fields(IFields** fields) {
  HRESULT hr = Cleared(fields);
  IRowRecord* record = nullptr;
  if (SUCCEEDED(hr)) hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_Fields(fields) : hr;
}

HRESULT PlainFeature::get_HasOID(VARIANT_BOOL* hasOID) {
  if (!hasOID) return E_POINTER;
  *hasOID = VARIANT_FALSE;
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_HasOID(hasOID) : hr;
}

HRESULT PlainFeature::get_OID(LONG* oid) {
  // An unattached feature leaves -1 here beside the error code.
  if (!oid) return E_POINTER;
  *oid = -1;
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_OID(oid) : hr;
}

HRESULT PlainFeature::get_Table(ITable** table) {
  HRESULT hr = Cleared(table);
  IRowRecord* record = nullptr;
  if (SUCCEEDED(hr)) hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_Table(table) : hr;
}

HRESULT PlainFeature::Store() {
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->Store() : hr;
}

HRESULT PlainFeature::Delete() {
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->Delete() : hr;
}

HRESULT PlainFeature::get_Class(IObjectClass** objectClass) {
  HRESULT hr = Cleared(objectClass);
  ComPtr<ITable> table;
  if (SUCCEEDED(hr)) hr = get_Table(table.Put());
  if (FAILED(hr)) return hr;
  return table->QueryInterface(IObjectClass::iid, reinterpret_cast<void**>(objectClass));
}

// Success with a null shape means that there is no shape to give: the table has no shape field
// (index below 0), or the field holds something other than a non-null object. An object that is
// not a geometry gives the error of the failed query.
HRESULT PlainFeature::Shape(ComPtr<IGeometry>* shape) {
  shape->Reset();
  LONG index = -1;
  HRESULT hr = get_ShapeFieldIndex(&index);
  if (FAILED(hr) || index < 0) return hr;
  Variant value;
  // The record can be used directly because get_ShapeFieldIndex fails when none is attached.
  hr = record_->get_Value(index, value.Put());
  if (FAILED(hr)) return hr;
  if (value.Type() == VT_UNKNOWN && value.Get().punkVal) {
    return QueryInterfaceAs(value.Get().punkVal, shape);
  }
  return S_OK;
}

HRESULT PlainFeature::get_ShapeCopy(IGeometry** shape) {
  HRESULT hr = Cleared(shape);
  ComPtr<IGeometry> held;
  if (SUCCEEDED(hr)) hr = Shape(&held);
  // A missing shape is no error: the caller gets success and null.
  if (FAILED(hr) || !held) return hr;
  ComPtr<IClone> original = held.As<IClone>();
  if (!original) return ReportError(E_NOINTERFACE, u"The shape cannot be copied");
  ComPtr<IClone> copy;
  hr = original->Clone(copy.Put());
  return SUCCEEDED(hr) ? copy->QueryInterface(IGeometry::iid, reinterpret_cast<void**>(shape)) : hr;
}

HRESULT PlainFeature::get_Shape(IGeometry** shape) {
  HRESULT hr = Cleared(shape);
  ComPtr<IGeometry> held;
  if (SUCCEEDED(hr)) hr = Shape(&held);
  *shape = held.Detach();
  return hr;
}

HRESULT PlainFeature::putref_Shape(IGeometry* shape) {
  LONG index = -1;
  const HRESULT hr = get_ShapeFieldIndex(&index);
  if (FAILED(hr)) return hr;
  // Reading treats a missing shape field as no shape, but a write would be lost, so here it is an
  // error.
  if (index < 0) return ReportError(E_FAIL, u"The feature's table has no shape field");
  Variant value(static_cast<IUnknown*>(shape));
  return record_->put_Value(index, value.Get());
}

HRESULT PlainFeature::get_Extent(IEnvelope** extent) {
  HRESULT hr = Cleared(extent);
  ComPtr<IGeometry> held;
  if (SUCCEEDED(hr)) hr = Shape(&held);
  if (FAILED(hr)) return hr;
  if (held) return held->get_Envelope(extent);
  // A feature without a shape still yields an envelope object, newly created, so success does not
  // mean that the feature has a shape.
  return CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid,
                          reinterpret_cast<void**>(extent));
}

HRESULT PlainFeature::get_FeatureType(LONG* type) {
  if (!type) return E_POINTER;
  *type = kFeatureSimple;
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_FeatureType(type) : hr;
}

HRESULT PlainFeature::AttachRecord(IRowRecord* record) {
  if (!record) return E_POINTER;
  if (record_) return ReportError(E_UNEXPECTED, u"The feature is attached to a record already");
  // The record is told first and kept only if it agrees, so a refused attach leaves the feature
  // free for another try. It is given the controlling unknown, which in an aggregate is the outer
  // row object.
  const HRESULT hr = record->AttachRow(Controlling());
  if (SUCCEEDED(hr)) record_.Assign(record);
  return hr;
}

HRESULT PlainFeature::HandValuesTo(IFieldValueHolder* holder) {
  if (!holder) return E_POINTER;
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->HandValuesTo(holder) : hr;
}

HRESULT PlainFeature::get_ShapeFieldIndex(LONG* index) {
  if (!index) return E_POINTER;
  *index = -1;
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_ShapeFieldIndex(index) : hr;
}

HRESULT PlainFeature::get_Binding(uint64_t* bits) {
  if (!bits) return E_POINTER;
  *bits = 0;
  IRowRecord* record;
  const HRESULT hr = Record(&record);
  return SUCCEEDED(hr) ? record->get_Binding(bits) : hr;
}

// Succeeds even when no record is attached, unlike the row operations.
HRESULT PlainFeature::Draw(LONG, IUnknown*, IUnknown*, VARIANT_BOOL, IGeometry*, LONG) {
  return S_OK;
}

}  // namespace host::geodatabase
