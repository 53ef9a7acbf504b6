/*
 * Tracks an edit session as a flag and a depth of open operations, which is above zero only while
 * editing.
 */
#include "inmemory/edit_session.h"

#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"

namespace inmemory {

HRESULT EditSession::Start() {
  if (editing_) return S_FALSE;
  editing_ = true;
  completed_ = false;
  depth_ = 0;
  return S_OK;
}

HRESULT EditSession::Stop(bool save) {
  if (!editing_) return S_FALSE;
  // Checked before anything changes: a refused save leaves the session editing, with its depth as
  // it was.
  if (save && depth_ > 0) {
    return host::geodatabase::ReportError(GDB_E_EDIT_STATE,
                                          u"An edit operation is still open in the edit session");
  }
  editing_ = false;
  depth_ = 0;
  return S_OK;
}

HRESULT EditSession::StartOperation() {
  if (!editing_) return S_FALSE;
  ++depth_;
  return S_OK;
}

HRESULT EditSession::StopOperation() {
  if (!editing_ || depth_ == 0) return S_FALSE;
  --depth_;
  // Stays set even when an enclosing operation is aborted later.
  completed_ = true;
  return S_OK;
}

HRESULT EditSession::AbortOperation() {
  if (!editing_ || depth_ == 0) return S_FALSE;
  --depth_;
  return S_OK;
}

}  // namespace inmemory
