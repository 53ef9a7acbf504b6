/*
 * Makes a new in-process ErrorReporter for each call and returns what it answers, or the caller's
 * code when creation fails or gives no object.
 */
#include "dataset/error_report.h"

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "components/error_reporter.h"

namespace orvo {

HRESULT ReportError(HRESULT code, REFIID failing, const OLECHAR* argument) {
  ComPtr<IErrorReporter> reporter;
  if (FAILED(CoCreateInstance(CLSID_ErrorReporter, nullptr, CLSCTX_INPROC_SERVER,
                              IErrorReporter::iid, reporter.PutVoid())) ||
      !reporter) {
    return code;
  }
  return reporter->ReportError(code, failing, argument);
}

}  // namespace orvo
