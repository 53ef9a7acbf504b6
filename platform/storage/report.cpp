/*
 * Raises storage failures through the host's error reporter under one fixed source name.
 */
#include "storage/report.h"

#include "host/geodatabase/error_report.h"

namespace storage {

HRESULT ReportError(HRESULT code, std::u16string_view description) {
  return host::geodatabase::ReportErrorFrom(kStorageErrorSource, code, description);
}

}  // namespace storage
