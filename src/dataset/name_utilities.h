// Name utilities shared by the schema and attribute code: the "#"-separated
// list encoding of stored parameter texts (framework/escaped_list.h), and the tests that tell
// whether a name is reserved (a context variable, a column of a stored table layout, a predefined
// attribute name of an element type, a reserved field name).
//
// Names are compared without regard to letter case. The tests answer false
// rather than fail: a null object, an unknown element type, or a name the
// object cannot give (it then counts as empty) are simply not reserved, except
// that context variable names and the reserved field names are reserved for
// every element type.
#pragma once

#include <span>
#include <string_view>

#include "com/bstr.h"
#include "framework/bstring.h"
#include "framework/escaped_list.h"
#include "framework/string.h"
#include "framework/string_array.h"
#include "interfaces/table_layouts.h"

namespace orvo {

// The input with a backslash put before every "#". Backslashes themselves are
// not escaped, so a text ending in one does not come back unchanged.
String EscapeHashSigns(std::u16string_view input);

// The splitter of every escaped list (framework/escaped_list.h), which the
// platform's components read with too.
using framework::SplitEscapedList;

bool IsContextVariableName(std::u16string_view name);

// Whether `name` is one of the first `limit` column names of `layout` (all of
// them when `limit` is 0 or below).
bool IsDescriptorColumnName(std::u16string_view name, const TableDescriptor& layout, LONG limit);

// A context variable name, or a column of the element table of `elementType`.
bool IsReservedElementAttributeName(std::u16string_view name, LONG elementType);
// A context variable name, or a column of the diagram table.
bool IsReservedDiagramAttributeName(std::u16string_view name);

// The predefined attribute names of `elementType`, in their fixed order (none
// for a type outside 1 to 5).
std::span<const OLECHAR* const> PredefinedAttributeNames(LONG elementType);
// The five names reserved for the fields of every element table's source:
// "FOID", "FCN", "FDSN", "PEN", "PTN".
std::span<const OLECHAR* const> ReservedFieldNames();
// One of the predefined attribute names of `elementType` (none for a type
// outside 1 to 5).
bool IsPredefinedAttributeName(std::u16string_view name, LONG elementType);
// A predefined attribute name of `elementType`, or one of the five reserved
// field names.
bool IsReservedFieldName(std::u16string_view name, LONG elementType);

// The same tests on a named object: any interface whose first own operation is
// get_Name (an attribute). A null object gives false.
template <class Named>
BString NameOf(Named* object) {
  BString name;
  if (FAILED(object->get_Name(name.Put()))) name.Reset();
  return name;
}
template <class Named>
bool IsPredefinedAttributeName(Named* object, LONG elementType) {
  return object && IsPredefinedAttributeName(NameOf(object).View(), elementType);
}
template <class Named>
bool IsReservedFieldName(Named* object, LONG elementType) {
  return object && IsReservedFieldName(NameOf(object).View(), elementType);
}

}  // namespace orvo
