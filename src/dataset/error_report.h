// Raising the library's errors through the outside ErrorReporter.
#pragma once

#include "com/unknown.h"

namespace orvo {

// Creates an ErrorReporter and reports `code` for the interface `failing` with
// `argument` (null: none); answers what the reporter answers. When no reporter
// can be created the code is answered all the same, without error information.
HRESULT ReportError(HRESULT code, REFIID failing, const OLECHAR* argument = nullptr);

}  // namespace orvo
