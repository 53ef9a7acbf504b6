#include "attributes/constant_attribute.h"

#include "classes/property_keys.h"
#include "com/guarded.h"
#include "dataset/dataset_helpers.h"
#include "framework/bstring.h"
#include "interfaces/class_ids.h"

namespace orvo {
namespace {

constexpr const OLECHAR* kConstantValueKey = u"ParametersConstantValue";

// The text a value is kept under; the conversion's failure for a value that
// has none.
HRESULT KeptText(const VARIANT& value, String* text) {
  Variant converted;
  const HRESULT hr = converted.ChangeType(VT_BSTR, &value);
  if (FAILED(hr)) return hr;
  *text = String::FromBSTR(converted.Get().bstrVal);
  return S_OK;
}

// The host field type of a stored constant of that VARIANT type; text for the
// types no other field keeps.
FieldType FieldTypeOf(VARTYPE type) {
  switch (type) {
    case VT_I2:
    case VT_BOOL:
      return kFieldSmallInteger;
    case VT_I4:
      return kFieldInteger;
    case VT_R4:
      return kFieldSingle;
    case VT_R8:
    case VT_DECIMAL:
      return kFieldDouble;
    case VT_DATE:
      return kFieldDate;
    default:
      return kFieldString;
  }
}

}  // namespace

SchematicAttributeConstant::SchematicAttributeConstant(IUnknown* outer)
    : AttributeKind(AttributeStorageNone, AttributeEvaluationOnDemand, outer) {}

HRESULT SchematicAttributeConstant::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeConstant, clsid);
}

HRESULT SchematicAttributeConstant::WriteInitString(bool notify) {
  return Guarded([&] {
    String text;
    const HRESULT converted = KeptText(value_.Get(), &text);
    const bool changed = text.View() != InitString().View();
    SetInitString(std::move(text));
    if (notify && changed) return MarkSchemaModified();
    return converted;
  });
}

HRESULT SchematicAttributeConstant::ReadInitString(SHORT version) {
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    value_ = Variant(InitString().View());
    return S_OK;
  });
}

HRESULT SchematicAttributeConstant::WriteFurtherParameters(IPropertySet* parameters) {
  return Guarded([&] { return SetKey(parameters, kConstantValueKey, value_.Get()); });
}

HRESULT SchematicAttributeConstant::ReadFurtherParameters(IPropertySet* parameters) {
  return Guarded([&] {
    const BString key(kConstantValueKey);
    Variant stored;
    // Older parameters have the text alone.
    if (FAILED(parameters->GetProperty(key.Get(), stored.Put()))) return S_OK;
    String text;
    // The value is taken only where it is the one the text was written from.
    if (SUCCEEDED(KeptText(stored.Get(), &text)) && text.View() == InitString().View()) {
      value_ = std::move(stored);
    }
    return S_OK;
  });
}

HRESULT SchematicAttributeConstant::GetValue(IUnknown*, VARIANT* value) {
  return get_ConstantValue(value);
}

HRESULT SchematicAttributeConstant::get_ConstantValue(VARIANT* value) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeConstant::iid);
  if (!value) return E_POINTER;
  VariantInit(value);
  return value_.CopyTo(value);
}

HRESULT SchematicAttributeConstant::put_ConstantValue(VARIANT value) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeConstant::iid);
  // A value kept past the call holds what a reference points at, never the
  // reference; one without a text form could not be stored.
  Variant copy;
  HRESULT hr = VariantCopyInd(copy.GetAddress(), &value);
  if (FAILED(hr)) return hr;
  hr = Guarded([&] {
    String text;
    return KeptText(copy.Get(), &text);
  });
  if (FAILED(hr)) return hr;
  value_ = std::move(copy);
  return WriteInitString(true);
}

HRESULT SchematicAttributeConstant::NewStorageField(IField** field) {
  const HRESULT hr = NewNamedStorageField(FieldTypeOf(value_.Type()), field);
  return FAILED(hr) ? E_FAIL : hr;
}

}  // namespace orvo
