// KeptFailure: how a save goes on after a failed step. It keeps the code of the
// last failure together with the error information of the first failure that
// had some, and raises them once the save is over.
#pragma once

#include "com/com_ptr.h"
#include "com/errorinfo.h"

namespace orvo {

class KeptFailure {
 public:
  // Records a step's result. A failure's code replaces the kept one; while no
  // error object is kept, the thread's current one (if any) is taken.
  void Record(HRESULT hr) {
    if (SUCCEEDED(hr)) return;
    code_ = hr;
    if (!info_) GetErrorInfo(0, info_.Put());
  }

  HRESULT Code() const { return code_; }

  // Answers the kept code; for a failure the kept error object becomes current
  // again. The failure is emptied.
  HRESULT Raise() {
    const HRESULT code = code_;
    if (FAILED(code) && info_) SetErrorInfo(0, info_.Get());
    info_ = nullptr;
    code_ = S_OK;
    return code;
  }

 private:
  ComPtr<IErrorInfo> info_;
  HRESULT code_ = S_OK;
};

}  // namespace orvo
