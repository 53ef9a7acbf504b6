// The definition of a field as a table keeps it, taken from and given back as
// field objects.
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "framework/variant.h"
#include "host/geodatabase/field_interfaces.h"

namespace host::geodatabase {

struct FieldDefinition {
  std::u16string name;
  std::u16string alias;  // empty: the field has none and shows its name
  FieldType type = kFieldString;
  LONG length = 0;
  LONG precision = 0;
  LONG scale = 0;
  bool nullable = true;
  bool editable = true;
  bool required = false;
  Variant default_value;  // VT_EMPTY when there is none
  ComPtr<IDomain> domain;
  // Of a geometry field.
  LONG geometry_type = 0;
  ComPtr<ISpatialReference> spatial_reference;
  // A column of a query that no field of a table gives: its values keep the form
  // SQLite holds them in (see IWorkspaceSql::SelectRows), whatever `type` says.
  bool any_value = false;
};

// Reads every property of a field object (of any implementation).
HRESULT ReadFieldDefinition(IField* field, FieldDefinition* definition);
// A new field object with the definition; a geometry field gets a geometry
// definition object of its own.
HRESULT MakeField(const FieldDefinition& definition, ComPtr<IField>* field);
// A new field set of new field objects, in order.
HRESULT MakeFields(const std::vector<FieldDefinition>& definitions, ComPtr<IFields>* fields);

// The index of the definition of that name (without regard to letter case), or -1.
int FindDefinition(const std::vector<FieldDefinition>& definitions, std::u16string_view name);

}  // namespace host::geodatabase
