/*
 * Stores a parameter's name and quote flag and gives them back through COM properties, without
 * checking either against a query.
 */
#include "classes/schematic_query_parameter.h"

#include "com/guarded.h"
#include "interfaces/class_ids.h"

namespace orvo {

HRESULT SchematicQueryParameter::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicQueryParameter, clsid);
}

HRESULT SchematicQueryParameter::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicQueryParameter>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT SchematicQueryParameter::get_Name(BSTR* name) {
  return name_.CopyTo(name);
}

HRESULT SchematicQueryParameter::put_Name(BSTR name) {
  // Copying the name allocates memory, so it runs inside Guarded, which answers with an HRESULT.
  return com::Guarded([&] {
    name_ = BString(name);
    return S_OK;
  });
}

HRESULT SchematicQueryParameter::get_QuoteValue(VARIANT_BOOL* quote) {
  if (!quote) return E_POINTER;
  *quote = quote_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT SchematicQueryParameter::put_QuoteValue(VARIANT_BOOL quote) {
  // Only VARIANT_TRUE, which is -1, turns quoting on; any other value, even 1, turns it off.
  quote_ = quote == VARIANT_TRUE;
  return S_OK;
}

}  // namespace orvo
