// The version key of a stored property set ("QueryVersion", "AttributesVersion",
// "ParametersVersion"), read by its VARIANT type.
//
// A key that is missing or VT_EMPTY is absent. A VARIANT of an integer or
// Boolean type gives its low 16 bits as a signed number. Any other type (null,
// real, text, object, array, ...) carries no version this library wrote; it is
// refused as too new, so that the caller reads and creates nothing from it.
#pragma once

#include "com/types.h"

struct IPropertySet;

namespace orvo {

enum class StoredVersion { kAbsent, kRead, kRefused };

// Reads the version under `key` of `properties` (not null) into `version`,
// which is set only for kRead.
StoredVersion ReadStoredVersion(IPropertySet* properties, const OLECHAR* key, SHORT* version);

}  // namespace orvo
