/*
 * Holds the extent and value of an edit session and answers three interfaces that can each be
 * switched on or off. One lookup maps an interface identifier to its switch, and both the setup
 * call and the interface query use it, so the two agree on what can be switched. Envelopes are
 * copied on the way in.
 */
#include "components/edit_context.h"

#include "com/guarded.h"
#include "components/report.h"

namespace components {

HRESULT EditContext::putref_Extent(IEnvelope* extent) {
  if (!extent) {
    extent_.Reset();
    return S_OK;
  }
  // A copy, so that later changes of the caller's envelope do not reach the context.
  ComPtr<IEnvelope> copy;
  const HRESULT hr = extent->get_Envelope(copy.Put());
  if (FAILED(hr)) return hr;
  // Success without an envelope counts as failure, and the earlier extent stays.
  if (!copy) return E_FAIL;
  extent_ = std::move(copy);
  return S_OK;
}

HRESULT EditContext::put_ContextValue(double value) {
  value_ = value;
  return S_OK;
}

bool* EditContext::SwitchOf(REFIID iid) {
  if (iid == IHostObject::iid) return &hostObject_;
  if (iid == IGeoDataset::iid) return &geoDataset_;
  if (iid == IEditContextValue::iid) return &contextValue_;
  return nullptr;
}

// Affects later queries only; a pointer already handed out keeps working after its interface is
// switched off.
HRESULT EditContext::EnableInterface(REFIID iid, VARIANT_BOOL enabled) {
  bool* on = SwitchOf(iid);
  if (!on) {
    return com::Guarded([] {
      return ReportEditError(E_INVALIDARG,
                             u"An edit context can switch only its host-object, "
                             u"geographic-dataset and context-value interfaces");
    });
  }
  *on = enabled != VARIANT_FALSE;
  return S_OK;
}

HRESULT EditContext::QueryOther(REFIID riid, void** object) {
  const bool* on = SwitchOf(riid);
  // An unknown identifier and a switched-off interface get the same answer, so a caller cannot
  // tell them apart.
  if (!on || !*on) return E_NOINTERFACE;
  if (riid == IHostObject::iid) {
    *object = static_cast<IHostObject*>(this);
  } else if (riid == IGeoDataset::iid) {
    *object = static_cast<IGeoDataset*>(this);
  } else {
    *object = static_cast<IEditContextValue*>(this);
  }
  // The part forwards its counting to this object, so one reference here covers the pointer handed
  // out.
  AddRef();
  return S_OK;
}

HRESULT EditContext::get_SpatialReference(ISpatialReference** reference) {
  if (!reference) return E_POINTER;
  *reference = nullptr;
  return S_OK;
}

HRESULT EditContext::get_Extent(IEnvelope** extent) {
  if (!extent) return E_POINTER;
  *extent = nullptr;
  if (extent_) return extent_->get_Envelope(extent);
  // With no extent set the caller still gets an envelope, a newly created one, rather than null.
  ComPtr<IEnvelope> empty;
  const HRESULT hr = CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_INPROC_SERVER, IEnvelope::iid,
                                      empty.PutVoid());
  if (SUCCEEDED(hr)) *extent = empty.Detach();
  return hr;
}

HRESULT EditContext::GetContextValue(double* value) {
  if (!value) return E_POINTER;
  *value = value_;
  return S_OK;
}

namespace {

const com::ClassRegistration<EditContext> registration(CLSID_EditContext);

}  // namespace

}  // namespace components
