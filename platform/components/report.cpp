/*
 * Both functions pass their code and description to one shared reporter and return its answer,
 * differing only in the source name.
 */
#include "components/report.h"

#include "host/geodatabase/error_report.h"

namespace components {

HRESULT ReportError(HRESULT code, std::u16string_view description) {
  return host::geodatabase::ReportErrorFrom(kProviderErrorSource, code, description);
}

HRESULT ReportEditError(HRESULT code, std::u16string_view description) {
  return host::geodatabase::ReportErrorFrom(kEditErrorSource, code, description);
}

}  // namespace components
