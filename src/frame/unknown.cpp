/*
 * Counts references and answers queries for one object, apart from any outer object that
 * aggregates it. A query passes down the InternalQueryInterface overrides and ends in the base
 * version here, which hands out the object's own identity or a new tear-off. The release that
 * reaches 0 runs FinalRelease while the object is still whole, then Destroy.
 */
#include "frame/unknown.h"

#include "com/errorinfo.h"
#include "frame/module_lock.h"
#include "frame/tear_offs.h"
#include "framework/class_id.h"

namespace orvo {

// `outer` is stored without an AddRef: a counted reference back to the object that owns this one
// would keep both alive.
Unknown::Unknown(IUnknown* outer) : controlling_(outer ? outer : NonDelegatingUnknown()) {
  LockModule();
}

Unknown::~Unknown() {
  UnlockModule();
}

HRESULT Unknown::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return InternalQueryInterface(riid, out);
}

ULONG Unknown::Release() {
  const LONG count = --refs_;
  // Decided on the value this decrement produced, never on a fresh read.
  if (count == 0) {
    FinalRelease();
    Destroy(1);
  }
  // By now `this` may be deleted, so only the local count is used.
  return static_cast<ULONG>(count);
}

void Unknown::Destroy(unsigned flags) {
  if (flags & 1) {
    delete this;
  } else {
    this->~Unknown();
  }
}

HRESULT Unknown::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_NULL;
  return E_NOTIMPL;
}

HRESULT Unknown::CopyClassId(const CLSID& id, CLSID* out) {
  if (!out) return E_POINTER;
  *out = id;
  return S_OK;
}

HRESULT Unknown::InternalQueryInterface(REFIID riid, void** out) {
  if (riid == IUnknown::iid) {
    *out = NonDelegatingUnknown();
    AddRef();
    return S_OK;
  }
  if (riid == ISupportErrorInfo::iid) {
    if (!GetErrorProgID()) return E_NOINTERFACE;
    return MakeErrorInfoTearOff(this, out);
  }
  if (riid == IClassID::iid) return MakeClassIdTearOff(this, out);
  return E_NOINTERFACE;
}

}  // namespace orvo
