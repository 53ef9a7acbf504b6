// Records added one by one, and the element a record is bound to.
#include <cstdint>

#include "features/mirelo_feature_class.h"
#include "features/record_binding.h"
#include "framework/variant.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/elements.h"

namespace orvo {

// Adds feature records from a caller's row buffer and finds the element whose binding bits a
// record holds. Adding gathers the buffer's values, writes them into a new record and links it;
// only then is the row fetched by its ID, announced and handed out, and a failure on the way
// leaves the output null.
HRESULT MireloFeatureClass::BoundElement(LONG oid, ComPtr<IMireloElementImpl>* element) {
  element->Reset();
  uint64_t bits = 0;
  const HRESULT hr = GetRecordBinding(oid, &bits);
  // A success code other than S_OK also comes back with a null element, so callers must test for
  // S_OK.
  if (hr != S_OK) return hr;
  return QueryInterfaceAs(ElementOfBinding(bits), element);
}

HRESULT MireloFeatureClass::AddFeatureRecord(LONG id, IRowBuffer* buffer,
                                             IMireloFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  if (!buffer) return E_FAIL;
  ComPtr<inmemory::FieldValues> values;
  HRESULT hr = CreateFieldValues(&values);
  if (FAILED(hr)) return hr;
  ComPtr<IRowValuesExport> export_ = ComPtr<IRowBuffer>(buffer).As<IRowValuesExport>();
  if (!export_) return E_FAIL;
  // The ID is put after the buffer's values, so it replaces an ID they bring.
  if (FAILED(hr = export_->HandValuesTo(values.Get()))) return hr;
  // The binding never comes from a buffer: WriteRecord leaves that field out.
  if (FAILED(hr = values->put_Value(OidFieldIndex(), Variant(id).Get()))) return hr;
  ComPtr<inmemory::Record> record;
  if (FAILED(hr = CreateRecord(&record))) return hr;
  if (FAILED(hr = WriteRecord(*record, *values))) return hr;
  WKSEnvelope envelope;
  if (ShapeFieldIndex() >= 0 && SUCCEEDED(QueryWKSEnvelope(*record, &envelope))) {
    ExpandExtent(&envelope);
  }
  if (FAILED(hr = LinkRecord(*record))) return hr;
  ComPtr<IRow> row;
  if (FAILED(hr = GetRowBasic(id, row.Put()))) return hr;
  ComPtr<IObject> object = row.As<IObject>();
  NotifyCreate(object.Get());
  *feature = row.As<IMireloFeature>().Detach();
  return S_OK;
}

}  // namespace orvo
