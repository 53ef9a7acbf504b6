// The descriptions that coded-value domains give the codes of fields.
#pragma once

#include "com/variant.h"
#include "host/geodatabase/table_interfaces.h"

// The row's value at `fieldIndex` as the field's coded-value domain describes it:
// S_OK with the code's name (VT_BSTR; an empty text for a code without one).
// S_FALSE with the row's value as it is when the field has no coded-value domain,
// when the value is no code of it, and when the field or its domain cannot be
// read. A value is the code that compares equal to it as VarCmp compares (numbers
// by value whatever their types, texts exactly); an empty or null value is no
// code. A failure only when the row's value cannot be read (a null row:
// E_INVALIDARG), with an empty value.
HRESULT GetDomainCodeName(IRowBuffer* row, LONG fieldIndex, VARIANT* value);
