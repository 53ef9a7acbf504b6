/*
 * Passes failures of the map objects to the geodatabase's error reporter under the source name
 * "Carto".
 */
#include "host/carto/report.h"

#include "host/geodatabase/error_report.h"

namespace host::carto {

HRESULT ReportError(HRESULT code, std::u16string_view description) {
  return geodatabase::ReportErrorFrom(kCartoErrorSource, code, description);
}

}  // namespace host::carto
