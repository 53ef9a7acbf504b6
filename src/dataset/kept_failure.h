// KeptFailure: how a save goes on after a failed step. It keeps the code of the
// last failure together with the error information of the first failure that
// had some, and raises them once the save is over.
//
// A step's error information is the error object it made current: one that
// already stood before the step (a stale report of earlier work) describes
// another failure and is never taken for it.
#pragma once

#include <utility>

#include "com/com_ptr.h"
#include "com/errorinfo.h"

namespace orvo {

class KeptFailure {
 public:
  // The next step starts now.
  KeptFailure() { MarkStepStart(); }

  // Records the result of the step that ran since the last Record (or since
  // construction), and starts the next one. A failure's code replaces the kept
  // one; while no error object is kept, the one the step made current (if any)
  // is taken. The thread's error object stays as it is.
  void Record(HRESULT hr) {
    if (FAILED(hr)) {
      code_ = hr;
      if (!info_) {
        ComPtr<IErrorInfo> current = CurrentErrorInfo();
        if (current.Get() != standing_.Get()) info_ = std::move(current);
      }
    }
    MarkStepStart();
  }

  HRESULT Code() const { return code_; }

  // Answers the kept code; for a failure the kept error object becomes current
  // (none kept: none is current). The failure is emptied.
  HRESULT Raise() {
    const HRESULT code = code_;
    if (FAILED(code)) SetErrorInfo(0, info_.Get());
    info_ = nullptr;
    standing_ = nullptr;
    code_ = S_OK;
    return code;
  }

 private:
  // The thread's error object, left current.
  static ComPtr<IErrorInfo> CurrentErrorInfo() {
    ComPtr<IErrorInfo> current;
    GetErrorInfo(0, current.Put());
    if (current) SetErrorInfo(0, current.Get());
    return current;
  }
  // Held counted, so that no new error object can take its address.
  void MarkStepStart() { standing_ = CurrentErrorInfo(); }

  ComPtr<IErrorInfo> info_;
  ComPtr<IErrorInfo> standing_;  // the error object current when the step began
  HRESULT code_ = S_OK;
};

}  // namespace orvo
