#include "dataset/schematic_user_dispatch.h"

#include <vector>

#include "com/class_table.h"
#include "com/safearray.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/new_child.h"
#include "dataset/schematic_dataset.h"
#include "frame/safe_array.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {

namespace {

// The locales of the calls: names are looked up in the system default, members
// called in the user default.
constexpr LCID kNameLocale = 0x0800;
constexpr LCID kCallLocale = 0x0400;

// Modes of Invoke: what to try when the member does not take a method call.
constexpr LONG kRetryAsPropertyGet = 0;
constexpr LONG kRetryAsPropertyPut = 1;

// The arguments of one call: copies of the caller's array elements in array
// order, which is dispatch order (the first element is the call's last argument).
class CallArguments {
 public:
  CallArguments() = default;
  ~CallArguments() {
    for (VARIANT& value : values_)
      VariantClear(&value);
  }
  CallArguments(const CallArguments&) = delete;
  CallArguments& operator=(const CallArguments&) = delete;

  // Takes no arguments from null or VT_EMPTY, the elements of a one-dimensional
  // VT_ARRAY | VT_VARIANT from its lower to its upper bound; E_INVALIDARG for
  // anything else (other element types, more dimensions, references).
  HRESULT Read(const VARIANT* source) {
    if (!source || source->vt == VT_EMPTY) return S_OK;
    VARTYPE type = VT_EMPTY;
    if (source->vt != (VT_ARRAY | VT_VARIANT) || !source->parray ||
        SafeArrayGetDim(source->parray) != 1 ||
        FAILED(SafeArrayGetVartype(source->parray, &type)) || type != VT_VARIANT) {
      return E_INVALIDARG;
    }
    const SafeArray elements(*source, VT_VARIANT);
    values_.resize(static_cast<size_t>(elements.Count()));
    for (VARIANT& value : values_)
      VariantInit(&value);
    for (LONG i = 0; i < elements.Count(); ++i) {
      const HRESULT hr = VariantCopy(&values_[i], &elements.Elements<VARIANT>()[i]);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  bool Empty() const { return values_.empty(); }
  // The call's parameters, with `named` (null: none) as the one named argument.
  DISPPARAMS Parameters(DISPID* named = nullptr) {
    return DISPPARAMS{values_.data(), named, static_cast<UINT>(values_.size()), named ? 1u : 0u};
  }

 private:
  std::vector<VARIANT> values_;
};

// What a failing member reports of itself is not passed on; its texts are freed.
void FreeException(EXCEPINFO& exception) {
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  exception = EXCEPINFO{};
}

// Calls `member` of `component`: an exception raised as an error code is
// answered as that code, any other as E_FAIL (E_OUTOFMEMORY when memory ran out).
HRESULT CallMember(IDispatch* component, DISPID member, WORD flags, DISPPARAMS& parameters,
                   VARIANT* result) {
  return Guarded([&] {
    EXCEPINFO exception{};
    UINT argumentError = 0;
    HRESULT hr;
    try {
      hr = component->Invoke(member, IID_NULL, kCallLocale, flags, &parameters, result, &exception,
                             &argumentError);
    } catch (HRESULT code) {
      _fpreset();
      hr = code;
    }
    FreeException(exception);
    return hr;
  });
}

HRESULT FindMember(IDispatch* component, BSTR name, DISPID* member) {
  LPOLESTR names[] = {name};
  return component->GetIDsOfNames(IID_NULL, names, 1, kNameLocale, member);
}

}  // namespace

HRESULT NewUserDispatch(SchematicDataset& dataset, BSTR progId, ChildHold* made) {
  SchematicUserDispatch* dispatch = nullptr;
  const HRESULT hr = NewChildOf(dataset, made, &dispatch);
  if (FAILED(hr)) return hr;
  return Guarded([&] {
    dispatch->Init(&dataset, TextOf(progId));
    return S_OK;
  });
}

SchematicUserDispatch::SchematicUserDispatch(IUnknown* outer) : SchematicChildReference(outer) {}

HRESULT SchematicUserDispatch::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicUserDispatch, clsid);
}

HRESULT SchematicUserDispatch::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicUserDispatch, ISchematicUserDispatchImpl>(this, riid, out)) {
    return S_OK;
  }
  return SchematicChildReference::InternalQueryInterface(riid, out);
}

HRESULT SchematicUserDispatch::ReportDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, ISchematicUserDispatch::iid);
}

void SchematicUserDispatch::Init(SchematicDataset* dataset, std::u16string_view progId) {
  dataset_ = dataset;
  progId_ = BString(progId);
}

// ---------------------------------------------------------------------------
// ISchematicUserDispatch

HRESULT SchematicUserDispatch::get_ProgID(BSTR* progId) {
  if (deleted_) return ReportDeleted();
  if (!progId) return E_POINTER;
  return progId_.CopyTo(progId);
}

HRESULT SchematicUserDispatch::get_SchematicDataset(ISchematicDataset** dataset) {
  if (deleted_) return ReportDeleted();
  if (!dataset) return E_POINTER;
  *dataset = nullptr;
  if (!dataset_) return E_FAIL;
  return dataset_->AsParent()->QueryInterface(ISchematicDataset::iid,
                                              reinterpret_cast<void**>(dataset));
}

HRESULT SchematicUserDispatch::get_Dispatch(IDispatch** component) {
  if (deleted_) return ReportDeleted();
  if (!component) return E_POINTER;
  *component = nullptr;
  const HRESULT hr = created_ ? S_OK : CreateComponent();
  if (component_) component_.CopyTo(component);
  return hr;
}

HRESULT SchematicUserDispatch::putref_Dispatch(IDispatch* component) {
  if (deleted_) return ReportDeleted();
  if (component_.Get() != component) component_.Assign(component);
  // The next Invoke introduces the dataset to it, even to the one held before.
  created_ = true;
  initialized_ = false;
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicUserDispatchImpl

HRESULT SchematicUserDispatch::Terminate() {
  if (terminated_) return S_OK;
  terminated_ = true;
  component_.Reset();
  // Last: when the registry held the only reference, the handle is gone after this.
  if (dataset_) dataset_->RemoveUserDispatch(static_cast<ISchematicUserDispatch*>(this));
  return S_OK;
}

HRESULT SchematicUserDispatch::Invoke(BSTR name, LONG mode, VARIANT* arguments, VARIANT* result) {
  if (deleted_) return ReportDeleted();
  if (!result) return E_POINTER;
  if (!created_) {
    const HRESULT hr = CreateComponent();
    if (FAILED(hr)) return hr;
  }
  if (!initialized_) InvokeInitialize();
  return InvokeByName(name, mode, arguments, result);
}

// ---------------------------------------------------------------------------
// The component

HRESULT SchematicUserDispatch::CreateComponent() {
  created_ = true;
  if (component_) return S_OK;
  if (progId_.Length() == 0) return E_INVALIDARG;
  CLSID clsid{};
  HRESULT hr = progId_.View().front() == u'{' ? CLSIDFromString(progId_.Get(), &clsid)
                                              : CLSIDFromProgID(progId_.Get(), &clsid);
  if (FAILED(hr)) return hr;
  // The text comes from the dataset's rows: only a server of this process is
  // ever started for it, never a local or remote one.
  ComPtr<IUnknown> created;
  hr = QvCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid, created.PutVoid());
  if (SUCCEEDED(hr) && !created) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = OleRun(created.Get());
  ComPtr<IDispatch> component;
  if (SUCCEEDED(hr)) hr = created.As(&component);
  if (FAILED(hr)) return hr;
  component_ = std::move(component);
  return S_OK;
}

HRESULT SchematicUserDispatch::InvokeInitialize() {
  initialized_ = true;
  if (!component_) return E_FAIL;
  return Guarded([&] {
    BString initialize(u"Initialize");
    DISPID member = DISPID_UNKNOWN;
    HRESULT hr = FindMember(component_.Get(), initialize.Get(), &member);
    if (FAILED(hr)) return hr;
    VARIANT dataset;
    VariantInit(&dataset);
    dataset.vt = VT_UNKNOWN;
    dataset.punkVal = dataset_ ? dataset_->AsParent() : nullptr;
    DISPPARAMS parameters{&dataset, nullptr, 1, 0};
    Variant discarded;
    return CallMember(component_.Get(), member, DISPATCH_METHOD, parameters, discarded.Put());
  });
}

HRESULT SchematicUserDispatch::InvokeByName(BSTR name, LONG mode, VARIANT* arguments,
                                            VARIANT* result) {
  if (!component_) return E_FAIL;
  return Guarded([&] {
    DISPID member = DISPID_UNKNOWN;
    HRESULT hr = FindMember(component_.Get(), name, &member);
    if (FAILED(hr)) return hr;
    CallArguments copies;
    hr = copies.Read(arguments);
    if (FAILED(hr)) return hr;
    DISPPARAMS parameters = copies.Parameters();
    hr = CallMember(component_.Get(), member, DISPATCH_METHOD, parameters, result);
    if (hr == S_OK) return hr;
    if (mode == kRetryAsPropertyGet) {
      return CallMember(component_.Get(), member, DISPATCH_PROPERTYGET, parameters, result);
    }
    // A property put needs the value to put: without arguments the call stays a method call.
    if (mode == kRetryAsPropertyPut && !copies.Empty()) {
      DISPID putValue = DISPID_PROPERTYPUT;
      DISPPARAMS put = copies.Parameters(&putValue);
      return CallMember(component_.Get(), member, DISPATCH_PROPERTYPUT, put, nullptr);
    }
    return hr;
  });
}

}  // namespace orvo
