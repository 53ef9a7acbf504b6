#include "dataset/child_reference.h"

namespace orvo {

SchematicChildReference::SchematicChildReference(IUnknown* outer)
    : Unknown(outer ? outer : &counting_) {}

HRESULT SchematicChildReference::InternalQueryInterface(REFIID riid, void** out) {
  if (riid == IUnknown::iid && ControllingUnknown() == &counting_) {
    counting_.AddRef();
    *out = static_cast<IUnknown*>(&counting_);
    return S_OK;
  }
  if (FindInterface<ISchematicChildReference>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT SchematicChildReference::put_Parent(IUnknown* parent) {
  parent_ = parent;
  return S_OK;
}

HRESULT SchematicChildReference::ReleaseWithoutParent() {
  propagate_ = false;
  // When this was the last reference the child is gone: nothing of it is touched.
  if (ControllingUnknown()->Release() != 0) propagate_ = true;
  return S_OK;
}

HRESULT SchematicChildReference::AddRefWithoutParent() {
  propagate_ = false;
  ControllingUnknown()->AddRef();
  propagate_ = true;
  return S_OK;
}

HRESULT SchematicChildReference::CountingUnknown::QueryInterface(REFIID riid, void** out) {
  return owner_->NonDelegatingUnknown()->QueryInterface(riid, out);
}

ULONG SchematicChildReference::CountingUnknown::AddRef() {
  if (IUnknown* parent = owner_->CountedParent()) parent->AddRef();
  return owner_->NonDelegatingUnknown()->AddRef();
}

ULONG SchematicChildReference::CountingUnknown::Release() {
  // The parent goes first, also for the last reference. Releasing it may bring
  // the parent down, which detaches its children (this one too) and drops its
  // holds on them; the child reads nothing of the parent afterwards, and its
  // own count is decided only after.
  SchematicChildReference* owner = owner_;
  if (IUnknown* parent = owner->CountedParent()) parent->Release();
  return owner->NonDelegatingUnknown()->Release();
}

}  // namespace orvo
