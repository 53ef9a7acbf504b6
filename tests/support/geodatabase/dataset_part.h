// DatasetPart: IDataset of a double, on an object of its own (its get_Type
// would clash with the workspace's): its name, its dataset type and the
// workspace it is in. It writes its calls into the double's recorder
// ("IDataset.get_Name", "IDataset.get_Type", "IDataset.get_Workspace"), which
// fails any of them as it is told; the rest of IDataset is not doubled.
#pragma once

#include <string>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "support/call_recorder.h"
#include "support/part_of.h"

namespace orvo::testing {

class DatasetPart final : public PartOf<IDataset> {
 public:
  DatasetPart(IUnknown* owner, CallRecorder* recorder, LONG type)
      : PartOf(owner), recorder_(recorder), type_(type) {}

  // Whether the owner answers IDataset.
  bool answered = true;
  std::u16string name;
  // The workspace it gives: `workspace`, or the owner itself when it is one.
  ComPtr<IWorkspace> workspace;
  bool ownerIsWorkspace = false;

  HRESULT get_Name(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = recorder_->Told("IDataset.get_Name");
    if (FAILED(hr)) return hr;
    *out = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_Type(LONG* type) override {
    if (!type) return E_POINTER;
    *type = 0;
    const HRESULT hr = recorder_->Told("IDataset.get_Type");
    if (SUCCEEDED(hr)) *type = type_;
    return hr;
  }
  HRESULT get_Workspace(IWorkspace** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = recorder_->Told("IDataset.get_Workspace");
    if (FAILED(hr)) return hr;
    if (ownerIsWorkspace)
      return owner->QueryInterface(IWorkspace::iid, reinterpret_cast<void**>(out));
    return workspace.CopyTo(out);
  }
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

 private:
  CallRecorder* recorder_;
  LONG type_;
};

}  // namespace orvo::testing
