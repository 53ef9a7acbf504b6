// Equality and copies of values as stored values: the same type and the same
// content.
#pragma once

#include "com/variant.h"
#include "framework/variant.h"

namespace host::geodatabase {

// True when both values have one type (references read through) and equal
// content: numbers and texts exactly, arrays element by element with the same
// bounds, objects when they are one object or say so through IClone::IsEqual.
bool ValuesEqual(const VARIANT& a, const VARIANT& b);

// A copy of `value` that shares no object with it where the object can be
// copied: objects that answer IClone are cloned, others are shared.
HRESULT CloneValue(const VARIANT& value, Variant* copy);

}  // namespace host::geodatabase
