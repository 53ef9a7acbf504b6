// The spatial reference inside a geometry's stream form.
#pragma once

#include "com/com_ptr.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/stream_form.h"

namespace host::geometry {

// A flag, then the reference's own form when there is one. Only references of
// this model's three families have a form here: any other gives E_FAIL.
HRESULT WriteReferenceBlock(ISpatialReference* reference, FormWriter& writer);
// A new reference of the family the form names, or null when the block holds none.
HRESULT ReadReferenceBlock(FormReader& reader, ComPtr<ISpatialReference>* reference);

}  // namespace host::geometry
