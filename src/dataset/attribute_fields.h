// The columns of a template's or an element class's table that hold the values
// of its attributes stored in a field (storage mode 1): added to the field set
// of a table about to be created, or to a table that exists and lacks them.
//
// The attributes are the class's own, and for an element class those of each
// parent class after them, the first of a name counting; an element class
// leaves out the predefined attribute names of its element type and the
// reserved field names. A field whose name is a column of the table's own
// layout is never added: the layout column stays.
//
// Each field is added with its Required flag cleared: Required marks the
// columns of a table's own layout.
#pragma once

#include "com/unknown.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"

namespace orvo {

// Adds the fields of the class's field attributes to `fields`, the set a new
// table is made with. An attribute that gives no field has none; a failing
// addition is kept and the others go on (the last failure with the first error
// information). E_INVALIDARG for a null set or class.
HRESULT AddAttributeFields(IFieldsEdit* fields, IUnknown* objectClass);

// Adds to the existing `table` the fields of the class's field attributes that
// it lacks. An element table's class extension first reads its description
// again. An attribute that gives no field, and a field the table takes neither
// as it is nor made nullable, are reported as SCH_E_RESERVED_FIELD_NAME (with
// the attribute's or the field's name) and the others go on. E_INVALIDARG for a
// null table or an object that is no class.
HRESULT AddMissingAttributeFields(IClass* table, IUnknown* objectClass);

}  // namespace orvo
