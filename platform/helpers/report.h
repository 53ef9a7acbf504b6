// Failures of the helper library, reported under its own source.
#pragma once

#include <string_view>

#include "com/types.h"

// The source of the helper library's error objects.
inline constexpr std::u16string_view kHelperErrorSource = u"SchematicHelpers";

// Sets the thread's error object (source kHelperErrorSource, `description`) and
// answers `code`.
HRESULT ReportHelperError(HRESULT code, std::u16string_view description);
