// SAFEARRAY: OLE Automation's self-describing arrays. A null array or out argument
// gives E_INVALIDARG.
//
// The functions work on arrays made here and on descriptors a caller made itself
// (FADF_AUTO, FADF_STATIC or FADF_EMBEDDED set: its stack, static memory, or a
// structure of its own). What an element is comes from the descriptor: FADF_BSTR,
// FADF_UNKNOWN, FADF_DISPATCH or FADF_VARIANT (with the element size of a BSTR,
// an interface pointer or a VARIANT), else cbElements plain bytes; a descriptor
// whose features do not fit its element size, or without dimensions or data,
// gives E_INVALIDARG. An array with FADF_HAVEVARTYPE keeps its element type in the
// 32 bits just before the descriptor (arrays made here always do). Destroying an
// array frees what its elements own, and frees the array only when it is not the
// caller's. Locks are counted atomically, so threads may share an array.
#pragma once

#include "com/variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

// One bound per dimension follows the descriptor (rgsabound has cDims entries);
// bounds are listed from the last dimension to the first, as in OLE Automation.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

inline constexpr USHORT FADF_AUTO = 0x0001;
inline constexpr USHORT FADF_STATIC = 0x0002;
inline constexpr USHORT FADF_EMBEDDED = 0x0004;
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

extern "C" {

// Element types: I1, UI1, I2, UI2, I4, UI4, I8, UI8, INT, UINT, R4, R8, CY, DATE,
// BSTR, BOOL, ERROR, DECIMAL, VARIANT, UNKNOWN and DISPATCH; any other gives null.
// `bounds` lists the dimensions first to last; a dimension whose last index
// (lLbound + cElements - 1) is no LONG gives null. Elements start zeroed, and the
// elements of the first dimension lie next to each other.
SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count);
// Frees the array and what its elements own; DISP_E_ARRAYISLOCKED while locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// A new unlocked array with the bounds and element type of `source` and copies of
// its elements (as SafeArrayGetElement copies them); a null source gives null.
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
// A lock keeps the array from being destroyed; locks are counted, and unlocking an
// array that is not locked gives E_UNEXPECTED.
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and hands out its data; UnaccessData unlocks it.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Element access: `indices` holds one index per dimension, first dimension first;
// an index outside its bounds gives DISP_E_BADINDEX.
// Copies the element to `value` (strings duplicated, interfaces AddRef'ed, variants
// deep-copied); whatever `value` held before is not freed.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
// Copies the value in, freeing what the element held. For BSTR, UNKNOWN and
// DISPATCH arrays `value` is the BSTR or interface pointer itself (null allowed);
// for the others it points at the value.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
// Dimensions count from 1 (the first). An upper bound that is no LONG (possible
// only in a caller's descriptor) gives DISP_E_OVERFLOW.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
// The kept element type, else the one the element features name (VT_BSTR,
// VT_UNKNOWN, VT_DISPATCH, VT_VARIANT); DISP_E_BADVARTYPE without either.
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);

}  // extern "C"
