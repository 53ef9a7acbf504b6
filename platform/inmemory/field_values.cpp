/*
 * Grows a list of values as they are put by index, and reaches that list behind a holder's
 * interface.
 */
#include "inmemory/field_values.h"

#include "host/geodatabase/error_report.h"

namespace inmemory {

HRESULT FieldValues::put_Value(LONG index, VARIANT value) {
  if (index < 0) return host::geodatabase::ReportError(E_INVALIDARG, u"No field has this index");
  return host::geodatabase::Guarded([&] {
    // A put at index 4 into an empty list makes five entries.
    if (values.size() <= static_cast<size_t>(index)) values.resize(static_cast<size_t>(index) + 1);
    return values[static_cast<size_t>(index)].Copy(&value);
  });
}

// The pointer is not counted: the caller must keep the holder while using it.
FieldValues* InternalValues(IUnknown* holder) {
  ComPtr<IFieldValuesInternal> internal;
  if (!holder || FAILED(QueryInterfaceAs(holder, &internal))) return nullptr;
  return internal->Values();
}

}  // namespace inmemory
