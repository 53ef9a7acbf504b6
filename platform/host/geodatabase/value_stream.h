// Values on streams, in the forms every stored form of the geodatabase shares.
//
// Integers are little-endian, doubles their IEEE 754 bits little-endian, and a
// text is a u32 count of UTF-16 units followed by the units (framework String).
//
// Object: the class identifier (u32, u16, u16, 8 bytes), a u32 byte count, and
//   that many bytes, which are what the object's IPersistStream::Save wrote. A
//   null object is CLSID_NULL with count 0. Reading creates the class by its
//   identifier and has it load exactly those bytes.
//
// GUID: u32, u16, u16, then its 8 bytes.
//
// Head of a versioned form of its own (blob, property set, UID, domain): four
// magic bytes and a u16 version.
//
// VARIANT: a u16 type, then by type:
//   VT_EMPTY, VT_NULL      nothing
//   VT_I1, VT_UI1          1 byte
//   VT_I2, VT_UI2, VT_BOOL 2 bytes
//   VT_I4, VT_UI4, VT_INT, VT_UINT, VT_ERROR, VT_R4        4 bytes
//   VT_I8, VT_UI8, VT_R8, VT_DATE, VT_CY                   8 bytes
//   VT_DECIMAL             scale u8, sign u8, high u32, low u64
//   VT_BSTR                a text (a null BSTR reads back empty)
//   VT_UNKNOWN, VT_DISPATCH  an object
//   VT_ARRAY | t           i32 lower bound, u32 count, then each element in the
//                          form of t (VT_VARIANT elements each as a VARIANT);
//                          arrays have one dimension
// A VT_BYREF value is written as the value it refers to.
#pragma once

#include <cstdint>
#include <vector>

#include "com/stream.h"
#include "com/variant.h"

namespace host::geodatabase {

// The width of a value of `type` that is its bits alone (the numbers, dates,
// Booleans and error codes of the list below), or 0 for the others.
size_t FixedValueWidth(VARTYPE type);

HRESULT WriteGuid(IStream* stream, const GUID& guid);
HRESULT ReadGuid(IStream* stream, GUID* guid);

HRESULT WriteFormHead(IStream* stream, const char (&magic)[4], uint16_t version);
// Reads a head; `*known` tells whether it has this magic and version. Fails
// only when the stream cannot give the head.
HRESULT ReadFormHead(IStream* stream, const char (&magic)[4], uint16_t version, bool* known);

HRESULT WriteObject(IStream* stream, IUnknown* object);
HRESULT ReadObject(IStream* stream, IUnknown** object);

// An object in its stream form as bytes, and back.
HRESULT SaveObjectBytes(IUnknown* object, std::vector<BYTE>* bytes);
HRESULT LoadObjectBytes(const BYTE* bytes, size_t size, IUnknown** object);

// True for a type of the list above (VT_BYREF not included: a reference is
// written as what it refers to).
bool IsStorableType(VARTYPE vt);

// True when WriteVariant can write `value` whole at the top of a stream: a
// storable type throughout, arrays of one dimension, and objects that are null
// or answer IPersistStream, the elements of arrays of VARIANTs and of objects
// included, nested no deeper than ReadVariant reads back (what an object
// writes of its own is not looked at).
bool IsStorableValue(const VARIANT& value);

// E_INVALIDARG for a type outside the list, an array of more than one
// dimension, or values and objects nested deeper than ReadVariant and
// ReadObject read back; E_NOINTERFACE for an object that does not answer
// IPersistStream.
HRESULT WriteVariant(IStream* stream, const VARIANT& value);
// GDB_E_CORRUPT for a type outside the list; `value` is cleared first.
HRESULT ReadVariant(IStream* stream, VARIANT* value);

}  // namespace host::geodatabase
