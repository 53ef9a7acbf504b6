// Failures of the outside components, each family reported under its own source.
#pragma once

#include <string_view>

#include "com/types.h"

namespace components {

// The source of the provider's error objects.
inline constexpr std::u16string_view kProviderErrorSource = u"DataSourceProvider";

// Sets the thread's error object (source kProviderErrorSource, `description`)
// and answers `code`.
HRESULT ReportError(HRESULT code, std::u16string_view description);

// The source of the error objects of the edit recorder and the edit context.
inline constexpr std::u16string_view kEditErrorSource = u"EditSession";

HRESULT ReportEditError(HRESULT code, std::u16string_view description);

}  // namespace components
