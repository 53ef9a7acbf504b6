// BSTR: a UTF-16 text preceded by its 32-bit byte length and followed by a zero.
// A null BSTR is the empty string to every function here.
#pragma once

#include "com/types.h"

extern "C" {

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` bytes of `bytes` (zeroed room when null). The text ends in a whole zero
// unit whatever `length` is: after an odd count the last byte is paired with a
// zero byte, then a zero unit follows.
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Replaces *bstr by a copy of `text`; FALSE (and *bstr unchanged) when out of memory.
INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

}  // extern "C"
