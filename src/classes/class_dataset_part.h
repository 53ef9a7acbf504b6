// The host's IDataset of a stored template or element class, which stands for
// the table of its stored diagrams or elements.
//
// The name is the class's own, and so are deleting and renaming: they are the
// class's Delete and put_Name, with the checks and the marks those make. A
// class is never copied. Everything else (full name, browse name, type,
// category, subsets, workspace, properties) is the storage object's: the
// operation goes to the object Impl's ForwardingTarget() gives (the
// StoredDiagramTable of a template, the StoredElementClass of an element
// class), whose answer comes back unchanged; E_FAIL when there is none.
//
// Impl gives AsObjectClass(), IsDeleted(), ReportDeleted(iid) and
// kPublicInterface (the identifier its deleted tests report).
#pragma once

#include "dataset/storage_facade.h"
#include "host/geodatabase/dataset_interfaces.h"

namespace orvo {

template <class Impl>
class ClassDatasetPart : public DatasetDescriptionPart<Impl> {
 public:
  HRESULT get_Name(BSTR* name) final { return Self().AsObjectClass()->get_Name(name); }
  HRESULT CanCopy(VARIANT_BOOL* canCopy) final { return Answer(canCopy, VARIANT_FALSE); }
  // Nothing is copied: S_OK with no copy.
  HRESULT Copy(BSTR, IWorkspace* workspace, IDataset** copy) final {
    if (Self().IsDeleted()) return Impl::ReportDeleted(Impl::kPublicInterface);
    if (!workspace || !copy) return E_POINTER;
    *copy = nullptr;
    return S_OK;
  }
  HRESULT CanDelete(VARIANT_BOOL* canDelete) final { return Answer(canDelete, VARIANT_TRUE); }
  // The class's own Delete; its children move up to its parent.
  HRESULT Delete() final { return Self().AsObjectClass()->Delete(VARIANT_FALSE); }
  HRESULT CanRename(VARIANT_BOOL* canRename) final { return Answer(canRename, VARIANT_TRUE); }
  HRESULT Rename(BSTR name) final { return Self().AsObjectClass()->put_Name(name); }

 private:
  Impl& Self() { return *static_cast<Impl*>(this); }
  HRESULT Answer(VARIANT_BOOL* out, VARIANT_BOOL value) {
    if (Self().IsDeleted()) return Impl::ReportDeleted(Impl::kPublicInterface);
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
};

}  // namespace orvo
