// The names of a workspace double, on objects of their own that the workspace
// answers for: its dataset name (IDataset, whose get_Type would clash with the
// workspace's) and the second name of a remote database (IWorkspaceSecondName).
// Each writes its calls into the workspace's recorder and fails as it is told.
#pragma once

#include <string>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/text.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "support/call_recorder.h"

namespace orvo::testing {

namespace workspace_detail {

inline HRESULT GiveName(const std::u16string& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The IUnknown part of a part: its owner's.
template <class I>
class PartOf : public I {
 public:
  PartOf(IUnknown* owner, CallRecorder* recorder) : owner_(owner), recorder_(recorder) {}
  HRESULT QueryInterface(REFIID riid, void** object) final {
    return owner_->QueryInterface(riid, object);
  }
  ULONG AddRef() final { return owner_->AddRef(); }
  ULONG Release() final { return owner_->Release(); }

 protected:
  HRESULT Told(const std::string& operation) { return recorder_->Told(operation); }
  IUnknown* Owner() const { return owner_; }

 private:
  IUnknown* owner_;
  CallRecorder* recorder_;
};

}  // namespace workspace_detail

// IDataset of a workspace: its name, the workspace itself, the dataset type of
// a workspace. The rest is not doubled.
class WorkspaceDatasetPart final : public workspace_detail::PartOf<IDataset> {
 public:
  using PartOf::PartOf;

  bool answered = true;
  std::u16string name;

  HRESULT get_Name(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = Told("IDataset.get_Name");
    return FAILED(hr) ? hr : workspace_detail::GiveName(name, out);
  }
  HRESULT get_Type(LONG* type) override {
    if (!type) return E_POINTER;
    *type = kDatasetContainer;
    return Told("IDataset.get_Type");
  }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    if (!workspace) return E_POINTER;
    *workspace = nullptr;
    const HRESULT hr = Told("IDataset.get_Workspace");
    return FAILED(hr)
               ? hr
               : Owner()->QueryInterface(IWorkspace::iid, reinterpret_cast<void**>(workspace));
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
};

// The second name of a remote database; answered only when a test asks for it.
class WorkspaceSecondNamePart final : public workspace_detail::PartOf<IWorkspaceSecondName> {
 public:
  using PartOf::PartOf;

  bool answered = false;
  std::u16string name;

  HRESULT get_SecondName(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = Told("get_SecondName");
    return FAILED(hr) ? hr : workspace_detail::GiveName(name, out);
  }
};

}  // namespace orvo::testing
