// Failures of the map objects, reported under their own source.
#pragma once

#include <string_view>

#include "com/types.h"

namespace host::carto {

// The source of the map objects' error objects.
inline constexpr std::u16string_view kCartoErrorSource = u"Carto";

// Sets the thread's error object (source kCartoErrorSource, `description`) and
// answers `code`.
HRESULT ReportError(HRESULT code, std::u16string_view description);

}  // namespace host::carto
