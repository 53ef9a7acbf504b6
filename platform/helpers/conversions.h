// Conversions between VARIANTs and the values kept in them: class identifiers
// (UID objects), property sets and lists of texts.
//
// The VARIANT forms: a UID is its braced text (VT_BSTR); a property set is the
// set object itself (VT_UNKNOWN), or read from a blob; a list of texts is a one-dimensional array
// (VT_ARRAY | VT_BSTR). VT_EMPTY and VT_NULL stand for no value: the readers
// then give null (or an empty list) with S_FALSE.
#pragma once

#include "com/safearray.h"
#include "com/variant.h"
#include "framework/string_array.h"
#include "host/geodatabase/core_interfaces.h"

// A new UID of the identifier the VARIANT holds (its text, or a UID object);
// E_INVALIDARG for anything else.
HRESULT VariantToUID(const VARIANT& value, IUID** uid);
// The UID's text; a null UID gives VT_EMPTY.
HRESULT UIDToVariant(IUID* uid, VARIANT* value);

// The property set the VARIANT holds, as the set itself or packed in a blob (a
// stream, or an array of bytes, holding exactly its stream form); E_INVALIDARG
// for anything else.
HRESULT VariantToPropertySet(const VARIANT& value, IPropertySet** set);
// The set itself, with a reference added; a null set gives VT_EMPTY.
HRESULT PropertySetToVariant(IPropertySet* set, VARIANT* value);

// The texts of an array of texts (or of VARIANTs holding texts), or of one
// text; E_INVALIDARG for anything else. `texts` is replaced.
HRESULT VariantToStringArray(const VARIANT& value, StringArray* texts);
HRESULT StringArrayToVariant(const StringArray& texts, VARIANT* value);
// A new array of texts (VT_BSTR elements, lower bound 0).
HRESULT StringArrayToSafeArray(const StringArray& texts, SAFEARRAY** array);
