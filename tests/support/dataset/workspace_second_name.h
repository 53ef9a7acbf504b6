// The second name of a remote database, as a workspace double answers it when
// a test asks: IWorkspaceSecondName on a part of its own, writing
// "get_SecondName" into the workspace's recorder, which fails it as told.
#pragma once

#include <string>

#include "com/bstr.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "support/call_recorder.h"
#include "support/part_of.h"

namespace orvo::testing {

class WorkspaceSecondNamePart final : public PartOf<IWorkspaceSecondName> {
 public:
  WorkspaceSecondNamePart(IUnknown* owner, CallRecorder* recorder)
      : PartOf(owner), recorder_(recorder) {}

  bool answered = false;
  std::u16string name;

  HRESULT get_SecondName(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = recorder_->Told("get_SecondName");
    if (FAILED(hr)) return hr;
    *out = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  CallRecorder* recorder_;
};

}  // namespace orvo::testing
