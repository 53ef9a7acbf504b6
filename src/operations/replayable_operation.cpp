#include "operations/replayable_operation.h"

#include "com/guarded.h"
#include "com/safearray.h"
#include "dataset/error_report.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/value_stream.h"
#include "operations/name_list.h"

namespace orvo {

namespace {

// A copy of `value` that holds what each reference refers to, at the top and
// in arrays of VARIANTs however deep, so that the copy holds nothing of the
// caller's memory. An array of more than one dimension is copied as it is.
HRESULT CopyResolved(const VARIANT& value, Variant* copy) {
  HRESULT hr = VariantCopyInd(copy->Put(), &value);
  if (FAILED(hr) || copy->Type() != (VT_ARRAY | VT_VARIANT)) return hr;
  SAFEARRAY* array = copy->Get().parray;
  LONG lower = 0, upper = -1;
  if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
      FAILED(SafeArrayGetUBound(array, 1, &upper))) {
    return S_OK;
  }
  void* data = nullptr;
  if (FAILED(hr = SafeArrayAccessData(array, &data))) return hr;
  VARIANT* elements = static_cast<VARIANT*>(data);
  const int64_t count = static_cast<int64_t>(upper) - lower + 1;
  for (int64_t i = 0; i < count && SUCCEEDED(hr); ++i) {
    VARIANT& element = elements[i];
    if (!(element.vt & VT_BYREF) && element.vt != (VT_ARRAY | VT_VARIANT)) continue;
    Variant resolved;
    if (SUCCEEDED(hr = CopyResolved(element, &resolved))) {
      VariantClear(&element);
      resolved.Detach(&element);
    }
  }
  SafeArrayUnaccessData(array);
  return hr;
}

}  // namespace

ComPtr<IStoredOperationContainer> StoredOperationsOf(IMireloDiagramImpl* diagram) {
  ComPtr<IUnknown> held;
  if (!diagram || FAILED(diagram->get_StoredOperations(held.Put()))) return nullptr;
  return held.As<IStoredOperationContainer>();
}

MireloReplayableOperationBase::MireloReplayableOperationBase(IUnknown* outer) : Unknown(outer) {
  // Without a set every operation that needs one answers E_FAIL.
  QvCreateInstance(CLSID_PropertySet, &parameters_, CLSCTX_INPROC_SERVER);
}

HRESULT MireloReplayableOperationBase::GetClassID(CLSID* clsid) {
  return CopyClassId(ClassId(), clsid);
}

HRESULT MireloReplayableOperationBase::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloReplayableOperation, ISchematicStoredOperation>(this, riid, out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// The undo record

ComPtr<IStoredOperationContainer> MireloReplayableOperationBase::TargetOperations() const {
  ComPtr<IMireloDiagramImpl> diagram;
  if (!target_ || target_->Resolve(diagram.Put()) != S_OK) return nullptr;
  return StoredOperationsOf(diagram.Get());
}

HRESULT MireloReplayableOperationBase::Undo() {
  if (ComPtr<IStoredOperationContainer> operations = TargetOperations()) {
    operations->Remove(this);
  }
  return S_OK;
}

HRESULT MireloReplayableOperationBase::Redo() {
  if (ComPtr<IStoredOperationContainer> operations = TargetOperations()) {
    operations->Add(this);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Parameters

HRESULT MireloReplayableOperationBase::WriteParameter(const OLECHAR* key, const VARIANT& value) {
  if (!parameters_) return E_FAIL;
  return parameters_->SetProperty(BString(key).Get(), value);
}

HRESULT MireloReplayableOperationBase::put_ElementNames(VARIANT* names) {
  if (!names || names->vt != (VT_ARRAY | VT_BSTR)) return E_INVALIDARG;
  if (!parameters_) return E_FAIL;
  const HRESULT hr = WriteParameter(kElementNamesKey, *names);
  dirty_ = hr == S_OK;
  return hr;
}

HRESULT MireloReplayableOperationBase::get_ElementNames(VARIANT* names) {
  return ReadParameter(kElementNamesKey, names);
}

HRESULT MireloReplayableOperationBase::SetParameter(BSTR key, VARIANT value) {
  if (!parameters_) return E_FAIL;
  // The set keeps what a reference refers to, at any depth; only what its
  // stream can write is taken, so that a set parameter never makes the save
  // fail.
  if (!host::geodatabase::IsStorableType(static_cast<VARTYPE>(value.vt & ~VT_BYREF))) {
    return E_INVALIDARG;
  }
  Variant held;
  HRESULT hr = CopyResolved(value, &held);
  if (FAILED(hr)) return hr;
  if (!host::geodatabase::IsStorableValue(held.Get())) return E_INVALIDARG;
  hr = parameters_->SetProperty(key, held.Get());
  dirty_ = hr == S_OK;
  return hr;
}

HRESULT MireloReplayableOperationBase::ReadValue(BSTR key, VARIANT* value) const {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!parameters_) return E_FAIL;
  return parameters_->GetProperty(key, value);
}

// ---------------------------------------------------------------------------
// Replay and Apply

HRESULT MireloReplayableOperationBase::Replay(IMireloDiagram* diagram) {
  if (!diagram) return E_INVALIDARG;
  // Where the operation is to be kept is known before anything is done, so
  // that a diagram which cannot keep it is left as it was.
  ComPtr<IMireloDiagramImpl> impl = ComPtr<IMireloDiagram>(diagram).As<IMireloDiagramImpl>();
  ComPtr<IMireloDiagramWeakReference> target;
  if (ComPtr<IMireloDiagramWeakSource> source = impl.As<IMireloDiagramWeakSource>()) {
    source->get_WeakReference(target.Put());
  }
  if (!target || !StoredOperationsOf(impl.Get())) {
    return ReportError(E_FAIL, IMireloReplayableOperation::iid,
                       u"the diagram has no stored operations to keep the operation in");
  }
  bool keep = true;
  const HRESULT hr = com::Guarded([&] { return ReplayWork(diagram, &keep); });
  if (FAILED(hr)) return hr;
  if (!keep) return S_OK;
  target_ = std::move(target);
  return Redo();
}

HRESULT MireloReplayableOperationBase::Apply(IMireloDiagram* diagram) {
  if (!diagram) return E_INVALIDARG;
  return com::Guarded([&] { return ApplyWork(diagram); });
}

}  // namespace orvo
