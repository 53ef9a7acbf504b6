// FieldValues: the field-value holder of the in-memory classes.
//
// A row hands its values to it (IRowValuesExport), a derived class may change
// some (the object ID of a record it adds), and the class writes a record from
// it. Values handed by a record of an in-memory class come in the form the
// record keeps them, with that record's layout; values put one by one come in
// any form a row takes.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "framework/variant.h"
#include "host/geodatabase/row_record_interfaces.h"
#include "inmemory/record_layout.h"

namespace inmemory {

class FieldValues;

// Reaches the values behind a holder of this library.
struct IFieldValuesInternal : IUnknown {
  static constexpr IID iid = "{04D390D7-E06B-46AB-9421-CED882CC053C}"_guid;
  virtual FieldValues* Values() = 0;
};

class FieldValues final : public com::Object<FieldValues, IFieldValueHolder, IFieldValuesInternal> {
 public:
  // IFieldValueHolder
  HRESULT put_Value(LONG index, VARIANT value) override;
  // IFieldValuesInternal
  FieldValues* Values() override { return this; }

  std::vector<Variant> values;
  // The layout of the record the values were handed by; null when they were not.
  const RecordLayout* source_layout = nullptr;
};

// The values behind a holder of this library, or null.
FieldValues* InternalValues(IUnknown* holder);

}  // namespace inmemory
