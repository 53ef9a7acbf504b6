/*
 * Builds small objects that serve IClassID and ISupportErrorInfo on behalf of an owner. Each
 * counts its own references and holds one on the owner's controlling unknown until they run out,
 * while QueryInterface goes to that unknown, so callers see the owner's identity and interfaces.
 * The two Make functions create a new object per call.
 */
#include "frame/tear_offs.h"

#include <atomic>
#include <new>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/errorinfo.h"
#include "frame/process_heap.h"
#include "frame/unknown.h"
#include "framework/class_id.h"

namespace orvo {

namespace {

template <class I>
class TearOff : public I, public HeapObject {
 public:
  explicit TearOff(Unknown* owner) : owner_(owner), holder_(owner->ControllingUnknown()) {
    holder_->AddRef();
  }
  TearOff(const TearOff&) = delete;
  TearOff& operator=(const TearOff&) = delete;

  HRESULT QueryInterface(REFIID riid, void** out) final {
    return holder_->QueryInterface(riid, out);
  }
  ULONG AddRef() final { return static_cast<ULONG>(++refs_); }
  ULONG Release() final {
    // Kept in a local because `delete this` takes refs_ away. Releasing the holder may end the
    // owner, which is not touched afterwards.
    const LONG count = --refs_;
    if (count == 0) {
      holder_->Release();
      delete this;
    }
    return static_cast<ULONG>(count);
  }

 protected:
  virtual ~TearOff() = default;
  Unknown* owner_;    // kept alive by `holder_`
  IUnknown* holder_;  // the owner's controlling unknown, counted
  std::atomic<LONG> refs_{1};
};

class ClassIDImpl final : public TearOff<IClassID> {
 public:
  using TearOff::TearOff;

  HRESULT get_CLSID(CLSID* clsid) override { return owner_->GetClassID(clsid); }

  HRESULT get_ProgID(BSTR* progId) override {
    if (!progId) return E_POINTER;
    *progId = nullptr;
    CLSID clsid = CLSID_NULL;
    // A failure to get the identifier becomes E_FAIL whatever its code; a failed look-up below
    // passes its own code on.
    if (FAILED(get_CLSID(&clsid))) return E_FAIL;
    LPOLESTR registered = nullptr;
    const HRESULT hr = ProgIDFromCLSID(clsid, &registered);
    if (FAILED(hr)) return hr;
    *progId = SysAllocString(registered);
    CoTaskMemFree(registered);
    return *progId ? S_OK : E_OUTOFMEMORY;
  }
};

class ErrorInfoImpl final : public TearOff<ISupportErrorInfo> {
 public:
  using TearOff::TearOff;
  // The owner offers error information for every one of its interfaces.
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }
};

template <class T>
HRESULT MakeTearOff(Unknown* owner, void** out) {
  // The count starts at 1, and that reference goes to the caller; without memory `out` is left as
  // it was.
  auto* made = new (std::nothrow) T(owner);
  if (!made) return E_OUTOFMEMORY;
  *out = static_cast<IUnknown*>(made);
  return S_OK;
}

}  // namespace

HRESULT MakeClassIdTearOff(Unknown* owner, void** out) {
  return MakeTearOff<ClassIDImpl>(owner, out);
}
HRESULT MakeErrorInfoTearOff(Unknown* owner, void** out) {
  return MakeTearOff<ErrorInfoImpl>(owner, out);
}

}  // namespace orvo
