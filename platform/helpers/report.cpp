/*
 * Reports helper failures through the host's error reporter, always under kHelperErrorSource.
 */
#include "helpers/report.h"

#include "host/geodatabase/error_report.h"

HRESULT ReportHelperError(HRESULT code, std::u16string_view description) {
  return host::geodatabase::ReportErrorFrom(kHelperErrorSource, code, description);
}
