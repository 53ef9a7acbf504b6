// Failures with a reason, and the thread's error object kept across clean-up.
#pragma once

#include <string_view>

#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/types.h"

namespace storage {

// The source of the storage layer's error objects.
inline constexpr std::u16string_view kStorageErrorSource = u"Storage";

// Sets the thread's error object (source kStorageErrorSource, `description`) and
// answers `code`. When the object cannot be made the code is answered all the same.
HRESULT ReportError(HRESULT code, std::u16string_view description);

// Takes the thread's error object when made and puts it back when destroyed, so
// that clean-up calls (an abort, a probe) cannot replace the reason of a failure.
class KeptErrorInfo {
 public:
  KeptErrorInfo() { GetErrorInfo(0, info_.Put()); }
  ~KeptErrorInfo() {
    if (restore_) SetErrorInfo(0, info_.Get());
  }
  KeptErrorInfo(const KeptErrorInfo&) = delete;
  KeptErrorInfo& operator=(const KeptErrorInfo&) = delete;

  // Leaves the error object that stands when this is destroyed.
  void Dismiss() { restore_ = false; }

 private:
  ComPtr<IErrorInfo> info_;
  bool restore_ = true;
};

}  // namespace storage
