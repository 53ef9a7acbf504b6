// RecordLayout: the fields of an in-memory class as its records hold them.
//
// A layout never changes: adding or deleting a field gives the class a new
// layout and moves every record to it. Rows and buffers made before keep the
// layout they were made with, which the class keeps for as long as it lives.
#pragma once

#include <cstdint>
#include <vector>

#include "com/com_ptr.h"
#include "framework/variant.h"
#include "host/geodatabase/field_definition.h"
#include "inmemory/record_values.h"

namespace inmemory {

struct RecordLayout {
  std::vector<host::geodatabase::FieldDefinition> fields;
  ComPtr<IFields> field_set;  // field objects of the definitions, handed out
  // The values of a new record: each field's default, in its stored form, else VT_NULL.
  std::vector<Variant> defaults;
  // The same, as a new record's values are copied from (values that own
  // nothing as their bits).
  RecordValues default_values;
  // Each field's NumberForm: a value put in that type is kept as it is.
  std::vector<VARTYPE> number_forms;
  int oid_index = -1;
  int shape_index = -1;
  // The field that holds a record's binding instead of a value, or -1. A
  // record keeps VT_NULL at the object-ID and binding fields: the object ID and
  // the binding are kept apart.
  int binding_index = -1;
  uint64_t version = 0;

  bool HasIndex(LONG index) const {
    return index >= 0 && static_cast<size_t>(index) < fields.size();
  }
};

}  // namespace inmemory
