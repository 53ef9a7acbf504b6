// The in-process form in which a feature row keeps the element it shows: a
// pointer in a VARIANT.
//
// A null pointer is VT_NULL. Any other is VT_UNKNOWN holding a new host memory
// blob stream whose content is exactly the 8 bytes of the pointer value, in
// the machine's byte order, written without a reference. The form means
// something only inside the process that wrote it.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"

namespace orvo {

// E_FAIL when no blob stream can be made; a write failure is passed on.
HRESULT ObjectPointerToVariant(IUnknown* pointer, VARIANT* value);

// The pointer back, with a reference added. VT_NULL gives S_OK and null; any
// other VARIANT that is not an object answering IStream, or a stream that does
// not give 8 bytes from its start, gives E_FAIL and null.
HRESULT ObjectPointerFromVariant(const VARIANT& value, IUnknown** pointer);

}  // namespace orvo
