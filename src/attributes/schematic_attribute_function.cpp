/*
 * Gives an attribute the value that a named member of a user dispatch returns for the argument
 * values. GetValue answers from the stored value if there is one; otherwise CallMember finds the
 * component, evaluates the arguments and invokes the member, and only a successful result is
 * stored. Setters change a field first and call WriteInitString last, since the parameter text is
 * composed from the fields; ReadInitString goes the other way. The pointer dispatch_ is an
 * uncounted cache of what componentName_ names: whatever changes that name or ends the registry's
 * hold must reset it, and ResolveComponent fills it again on demand.
 */
#include "attributes/schematic_attribute_function.h"

#include <vector>

#include "classes/schematic_object_class.h"
#include "com/safearray.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset_context.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/schematic_objects.h"

namespace orvo {
namespace {

// Stands both before the argument list and between the arguments, so the reader must split in two
// steps: "Lib::Area#w#h" gives "Lib::Area" and "w#h" first, then "w" and "h".
constexpr std::u16string_view kPartSeparator = u"#";
constexpr std::u16string_view kNameSeparator = u"::";

// The mode the user dispatch calls with: the argument count, as the call
// always had it, but for one argument, which would let a failing method call
// be retried as a property put. Evaluating a value never writes a property.
constexpr LONG kMethodOnly = 2;
// No argument gives 0, one gives 2, two give 2 and three give 3; the mode 1 is never passed.
LONG CallMode(size_t arguments) {
  return arguments == 1 ? kMethodOnly : static_cast<LONG>(arguments);
}

// A vector of VARIANT holding `values` (moved in), inside `arguments`.
HRESULT PutArgumentArray(std::vector<Variant>& values, VARIANT* arguments) {
  // CallMember comes here only with at least one value. The array belongs to this function until
  // it is put into `arguments`, so the failure path below has to destroy it.
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
  if (!array) return E_OUTOFMEMORY;
  VARIANT* data = nullptr;
  HRESULT hr = SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
  if (FAILED(hr)) {
    SafeArrayDestroy(array);
    return hr;
  }
  // Detaching hands each value to its array element, which then owns it; a plain copy of the
  // struct would have both sides free the same string or object. The new elements are empty, so
  // nothing is lost by writing over them.
  for (size_t i = 0; i < values.size(); ++i)
    values[i].Detach(&data[i]);
  // Ends the lock taken by SafeArrayAccessData; a locked array cannot be destroyed when the
  // variant is cleared.
  SafeArrayUnaccessData(array);
  // Written without clearing first, so `arguments` must come in empty.
  arguments->vt = VT_ARRAY | VT_VARIANT;
  arguments->parray = array;
  return S_OK;
}

}  // namespace

SchematicAttributeFunction::SchematicAttributeFunction(IUnknown* outer) : AttributeKind(outer) {}

HRESULT SchematicAttributeFunction::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeFunction, clsid);
}

// The Impl interface is answered here and everything else by the base, so an interface added to
// this class needs its own test before the fall through.
HRESULT SchematicAttributeFunction::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicAttributeFunctionImpl>(this, riid, out)) {
    return S_OK;
  }
  return AttributeKind::InternalQueryInterface(riid, out);
}

void SchematicAttributeFunction::OnDetached() {
  CompositeAttribute::OnDetached();
  dispatch_ = nullptr;  // no registry tells a detached attribute any more
}

// ---------------------------------------------------------------------------
// The parameter text

HRESULT SchematicAttributeFunction::WriteInitString(bool notify) {
  return Guarded([&] {
    // The text stores argument names, not attributes, so the names are brought up to date before
    // they are joined.
    RefreshComponentNames();
    String text;
    // Without a component name the "::" is left out too, and ReadInitString then takes the only
    // word as the function: "Area#w#h" against "Lib::Area#w#h". The "#" after the function is
    // written even when there are no arguments.
    if (!componentName_.IsEmpty()) {
      text.Append(EscapeWordText(componentName_.View()).View());
      text.Append(kNameSeparator);
    }
    text.Append(EscapeWordText(functionName_.View()).View());
    text.Append(kPartSeparator);
    text.Append(JoinComponentNames(kPartSeparator, kPartSeparator).View());
    return StoreInitString(std::move(text), notify);
  });
}

HRESULT SchematicAttributeFunction::ReadInitString(SHORT version) {
  // A newer version is refused before any field is touched, so the attribute keeps its state.
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&]() -> HRESULT {
    componentName_.Clear();
    functionName_.Clear();
    dispatch_ = nullptr;
    if (InitString().IsEmpty()) {
      components_.clear();
      return S_OK;
    }
    // The limit of 2 cuts at the first "#" only and keeps the argument list whole for its own
    // split below.
    const StringArray parts = SplitPieces(InitString().View(), kPartSeparator, 2);
    const StringArray names = SplitPieces(parts[0].View(), kNameSeparator);
    if (names.GetCount() >= 2) {
      componentName_ = names[0];
      functionName_ = names[1];
    } else {
      functionName_ = names[0];
    }
    std::vector<NamedFlag> arguments;
    // "Area#" has an empty second part and means no arguments, not one argument with an empty
    // name.
    if (parts.GetCount() > 1 && !parts[1].IsEmpty()) {
      for (const String& name : SplitPieces(parts[1].View(), kPartSeparator))
        arguments.push_back({name, 1});
    }
    // The call needs somewhere to put this answer; it is not used here.
    bool deleted = false;
    return ResolveStoredNames(arguments, 0, &deleted);
  });
}

// ---------------------------------------------------------------------------
// ISchematicAttributeFunction

HRESULT SchematicAttributeFunction::get_ComponentName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunction::iid);
  return CopyText(componentName_, name);
}

HRESULT SchematicAttributeFunction::put_ComponentName(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunction::iid);
  if (const HRESULT refused = CheckSetterText(name, ISchematicAttributeFunction::iid);
      FAILED(refused)) {
    return refused;
  }
  const HRESULT hr = Guarded([&] {
    componentName_ = String::FromBSTR(name);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // The cached pointer belongs to the former name. If it stayed, ResolveComponent would return at
  // once and the old component would go on being called.
  dispatch_ = nullptr;
  return WriteInitString(true);
}

HRESULT SchematicAttributeFunction::get_FunctionName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunction::iid);
  return CopyText(functionName_, name);
}

// dispatch_ stays as it is: the component is looked up by its own name alone, and the function
// name is passed anew with each call.
HRESULT SchematicAttributeFunction::put_FunctionName(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunction::iid);
  if (const HRESULT refused = CheckSetterText(name, ISchematicAttributeFunction::iid);
      FAILED(refused)) {
    return refused;
  }
  const HRESULT hr = Guarded([&] {
    functionName_ = String::FromBSTR(name);
    return S_OK;
  });
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeFunction::get_ArgumentNames(VARIANT* names) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunction::iid);
  return GetComponentNames(names);
}

HRESULT SchematicAttributeFunction::put_ArgumentNames(VARIANT names) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunction::iid);
  if (names.vt != (VT_ARRAY | VT_BSTR) || !names.parray) return E_INVALIDARG;
  // Without an owner there is no class to resolve names in, so only an empty array is accepted.
  // The starting bounds 0 and -1 also count as empty if the array's bounds cannot be read.
  if (!Owner()) {
    components_.clear();
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(names.parray, 1, &lower);
    SafeArrayGetUBound(names.parray, 1, &upper);
    if (upper >= lower) return E_FAIL;
  }
  const HRESULT hr = PutComponentNames(names, 0);
  if (FAILED(hr)) return hr;
  WriteInitString(true);
  return S_OK;
}

// ---------------------------------------------------------------------------
// ISchematicAttributeFunctionImpl

HRESULT SchematicAttributeFunction::RegisteredDispatch(BSTR name,
                                                       ISchematicUserDispatch** dispatch) {
  *dispatch = nullptr;
  // Looks in the registry only and never creates, which is what lets putref_UserDispatch tell a
  // registered dispatch from a stray one.
  SchematicDataset* dataset = Owner() ? Owner()->Dataset() : nullptr;
  if (!dataset) return E_FAIL;
  return dataset->GetSchematicUserDispatch(name, dispatch);
}

HRESULT SchematicAttributeFunction::ResolveComponent() {
  // S_OK does not promise a component: it is also the answer for an empty name. Callers have to
  // test dispatch_ itself.
  if (dispatch_ || componentName_.IsEmpty()) return S_OK;
  SchematicDataset* dataset = Owner() ? Owner()->Dataset() : nullptr;
  if (!dataset) return E_FAIL;
  const BString name(componentName_.View());
  ComPtr<ISchematicUserDispatch> found;
  HRESULT hr = dataset->GetSchematicUserDispatch(name.Get(), found.Put());
  // A name that is not registered answers S_FALSE, which is no failure code, hence the test
  // against S_OK before creation is tried.
  if (hr != S_OK || !found) hr = dataset->CreateSchematicUserDispatch(name.Get(), found.Put());
  dispatch_ = found.Get();  // the registry keeps it
  return hr;
}

HRESULT SchematicAttributeFunction::get_UserDispatch(ISchematicUserDispatch** dispatch) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunctionImpl::iid);
  if (!dispatch) return E_POINTER;
  *dispatch = nullptr;
  const HRESULT hr = ResolveComponent();
  *dispatch = dispatch_;
  // The member holds no reference of its own, so one is added for the caller. Without a component
  // name the answer is S_OK and null.
  if (dispatch_) dispatch_->AddRef();
  return hr;
}

HRESULT SchematicAttributeFunction::putref_UserDispatch(ISchematicUserDispatch* dispatch) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeFunctionImpl::iid);
  BString progId;
  if (dispatch) {
    // Held uncounted, which is sound only while the registry holds it.
    ComPtr<ISchematicUserDispatch> registered;
    // The ProgID must be readable, registered here, and registered for this very object; a
    // dispatch of another dataset with an equal ProgID fails the last test. Null skips the tests
    // and clears the component name.
    if (FAILED(dispatch->get_ProgID(progId.Put())) ||
        RegisteredDispatch(progId.Get(), registered.Put()) != S_OK ||
        !IsSameObject(registered.Get(), dispatch)) {
      return E_INVALIDARG;
    }
  }
  const HRESULT hr = Guarded([&] {
    componentName_ = String(progId.View());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  dispatch_ = dispatch;
  return WriteInitString(true);
}

HRESULT SchematicAttributeFunction::ReleaseDatasetChild(IUnknown* child) {
  // Compared by COM identity, as two interface pointers to one object may differ. S_FALSE says
  // that the child was not the one held.
  if (!dispatch_ || !child || !IsSameObject(dispatch_, child)) return S_FALSE;
  dispatch_ = nullptr;  // the component name stays
  return S_OK;
}

// ---------------------------------------------------------------------------
// The value

HRESULT SchematicAttributeFunction::ArgumentValue(IUnknown* object,
                                                  const AttributeComponentEntry& entry,
                                                  ISchematicObjectClass* elementClass,
                                                  IUnknown* context, VARIANT* value) {
  // An argument naming this attribute itself would come back through GetValue without end, so it
  // is treated as a plain name. Names are tried in this order: attribute of the class, dataset
  // variable, context word, literal text.
  if (entry.attribute && !IsSameObject(entry.attribute, Self())) {
    entry.attribute->GetValue(object, value);  // whatever it gives is passed
    return S_OK;
  }
  const BString name(entry.name.View());
  ComPtr<ISchematicDatasetContext> variables;
  if (SUCCEEDED(QueryInterfaceAs(context, &variables)) && variables &&
      variables->GetProperty(name.Get(), value) == S_OK) {
    return S_OK;
  }
  // The lookup above may have left something in `value`.
  VariantClear(value);
  const std::u16string_view text = entry.name.View();
  if (text == kContextObject) {
    // The variant owns a reference to the object, hence the AddRef. A null object is passed as a
    // null VT_UNKNOWN.
    value->vt = VT_UNKNOWN;
    value->punkVal = object;
    if (object) object->AddRef();
    return S_OK;
  }
  BString named;
  if (text == kContextObjectName) {
    if (ComPtr<ISchematicObject> schematic = ComPtr<IUnknown>(object).As<ISchematicObject>()) {
      schematic->get_Name(named.Put());
    }
  } else if (text == kContextTypeName) {
    elementClass->get_Name(named.Put());
  } else {
    // A name such as "12" that matched nothing reaches the member as the text "12", not as a
    // number.
    named = BString(text);  // a literal argument
  }
  return PutTextValue(std::move(named), value);
}

HRESULT SchematicAttributeFunction::CallMember(IUnknown* object, VARIANT* value) {
  // The result is not looked at: dispatch_ alone decides, so a component that cannot be made
  // counts as nothing to call.
  ResolveComponent();
  if (!dispatch_ || functionName_.IsEmpty()) return S_FALSE;
  ComPtr<ISchematicObjectClass> elementClass = GetObjectElementClass(object);
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDatasetContext> context;
  // The variables come from the dataset of the object's own class, which is reached through the
  // object and not through Owner().
  if (!elementClass || FAILED(elementClass->get_SchematicDataset(dataset.Put())) || !dataset ||
      FAILED(QueryInterfaceAs(dataset.Get(), &context)) || !context) {
    return E_FAIL;
  }
  ComPtr<ISchematicUserDispatchImpl> component;
  if (FAILED(QueryInterfaceAs(dispatch_, &component)) || !component) return E_FAIL;
  return Guarded([&] {
    // Last argument first, as automation lays parameters out.
    const size_t count = components_.size();
    std::vector<Variant> values(count);
    // Components are evaluated in their own order but stored from the back: of three, the first
    // goes to values[2] and the last to values[0].
    for (size_t k = 0; k < count; ++k) {
      const HRESULT hr = ArgumentValue(object, components_[k], elementClass.Get(), context.Get(),
                                       values[count - 1 - k].Put());
      if (FAILED(hr)) return hr;
    }
    Variant arguments;
    // With no arguments the variant stays empty and the mode is 0.
    if (count > 0) {
      const HRESULT hr = PutArgumentArray(values, arguments.Put());
      if (FAILED(hr)) return hr;
    }
    const BString member(functionName_.View());
    const HRESULT called =
        component->Invoke(member.Get(), CallMode(count), arguments.GetAddress(), value);
    // The failure is told with the member's name, whatever the component said.
    return FAILED(called) ? ReportError(called, ISchematicAttributeFunction::iid, member.Get())
                          : called;
  });
}

HRESULT SchematicAttributeFunction::GetValue(IUnknown* object, VARIANT* value) {
  if (IsDeleted()) return ReportDeleted();
  if (!value) return E_POINTER;
  if (GetStoredValue(object, value) == S_OK) return S_OK;
  // A miss in the store may still have written to `value`, and the call must start from an empty
  // one.
  VariantClear(value);
  const HRESULT hr = CallMember(object, value);
  if (hr == S_FALSE) return S_OK;  // nothing to call: empty, and asked again next time
  if (FAILED(hr)) {
    // A failing member may have set a partial result; the caller gets an empty value with the
    // error.
    VariantClear(value);
    return hr;
  }
  // Reached only after a successful call, so a failure is tried again at the next request.
  PutStoredValue(object, *value);
  return S_OK;
}

}  // namespace orvo
