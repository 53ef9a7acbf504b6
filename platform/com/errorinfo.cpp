// The error object and the thread's error slot.
#include "com/errorinfo.h"

#include <string>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/text.h"

namespace {

// A copy of `text` as a new BSTR in *out; E_POINTER for a null out.
HRESULT CopyOut(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// What ICreateErrorInfo sets and IErrorInfo reads back.
class ErrorObject final : public com::Object<ErrorObject, IErrorInfo, ICreateErrorInfo> {
 public:
  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_POINTER;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return CopyOut(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return CopyOut(description_, description); }
  HRESULT GetHelpFile(BSTR* helpFile) override { return CopyOut(helpFile_, helpFile); }
  HRESULT GetHelpContext(DWORD* helpContext) override {
    if (!helpContext) return E_POINTER;
    *helpContext = helpContext_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR source) override { return Assign(source_, source); }
  HRESULT SetDescription(LPOLESTR description) override {
    return Assign(description_, description);
  }
  HRESULT SetHelpFile(LPOLESTR helpFile) override { return Assign(helpFile_, helpFile); }
  HRESULT SetHelpContext(DWORD helpContext) override {
    helpContext_ = helpContext;
    return S_OK;
  }

 private:
  // A null text is the empty text.
  static HRESULT Assign(std::u16string& field, const OLECHAR* text) {
    try {
      field.assign(com::View(text));
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  GUID guid_{};
  std::u16string source_;
  std::u16string description_;
  std::u16string helpFile_;
  DWORD helpContext_ = 0;
};

// The thread's current error object; its reference is released when the thread ends.
thread_local ComPtr<IErrorInfo> currentError;

}  // namespace

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo) {
  if (!errorInfo) return E_POINTER;
  *errorInfo = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  *errorInfo = currentError.Detach();
  return *errorInfo ? S_OK : S_FALSE;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo) {
  if (reserved != 0) return E_INVALIDARG;
  // Take the new reference before dropping the old one: the old object's
  // release may run code that sets error information again.
  ComPtr<IErrorInfo> previous = std::move(currentError);
  currentError.Assign(errorInfo);
  return S_OK;
}

HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo) {
  if (!errorInfo) return E_POINTER;
  return com::CreateComInstance<ErrorObject>(nullptr, ICreateErrorInfo::iid,
                                             reinterpret_cast<void**>(errorInfo));
}
