/*
 * Reads a version number from a property set and tells an empty value, a usable number and a value
 * of an unsuitable type apart. The caller must look at the result first, because `version` is
 * written only for kRead.
 */
#include "classes/stored_version.h"

#include "classes/property_keys.h"

namespace orvo {
namespace {

// The low 16 bits of an integer or Boolean VARIANT, as a signed number.
bool LowBitsOf(const VARIANT& value, SHORT* version) {
  uint64_t bits = 0;
  switch (value.vt) {
    case VT_I1:
      // Signed values are sign-extended, so a VT_I1 of -1 still reads as -1 after the cut to 16
      // bits. Larger values wrap: a VT_I4 of 65537 gives 1.
      bits = static_cast<uint64_t>(static_cast<signed char>(value.cVal));
      break;
    case VT_UI1:
      bits = value.bVal;
      break;
    case VT_I2:
      bits = static_cast<uint64_t>(value.iVal);
      break;
    case VT_UI2:
      bits = value.uiVal;
      break;
    case VT_BOOL:
      bits = static_cast<uint64_t>(value.boolVal);
      break;
    case VT_I4:
      bits = static_cast<uint64_t>(value.lVal);
      break;
    case VT_INT:
      bits = static_cast<uint64_t>(value.intVal);
      break;
    case VT_UI4:
      bits = value.ulVal;
      break;
    case VT_UINT:
      bits = value.uintVal;
      break;
    case VT_I8:
      bits = static_cast<uint64_t>(value.llVal);
      break;
    case VT_UI8:
      bits = value.ullVal;
      break;
    // Strings, floating-point numbers and other types are not converted.
    default:
      return false;
  }
  *version = static_cast<SHORT>(static_cast<uint16_t>(bits & 0xFFFF));
  return true;
}

}  // namespace

StoredVersion ReadStoredVersion(IPropertySet* properties, const OLECHAR* key, SHORT* version) {
  const Variant value = GetKey(properties, key);
  if (value.Type() == VT_EMPTY) return StoredVersion::kAbsent;
  return LowBitsOf(value.Get(), version) ? StoredVersion::kRead : StoredVersion::kRefused;
}

}  // namespace orvo
