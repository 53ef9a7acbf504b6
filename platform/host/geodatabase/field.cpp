/*
 * Holds the definition of one field and serves it through COM getters and setters. Setters store
 * values one by one without comparing them with each other; only the type code is checked. Two
 * getters answer something other than the stored value: the alias falls back on the name, and the
 * editable flag is masked for object IDs. CopyTo therefore works from the stored members and sends
 * them through the target's IFieldEdit, so the target may be another implementation of IField.
 */
#include "host/geodatabase/field.h"
#include "host/geodatabase/arguments.h"

#include "host/geodatabase/error_report.h"
#include "host/geodatabase/geometry_def.h"
#include "host/geodatabase/ids.h"

namespace host::geodatabase {

namespace {

const com::ClassRegistration<Field> kRegistration(CLSID_Field);

// VARIANT_TRUE is -1, not 1, so a bool has to be translated and not merely cast.
VARIANT_BOOL AsVariantBool(bool value) {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

template <class T>
HRESULT Give(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

// Takes a LONG so that a raw number can be tested. A new field type must be added to this list, or
// put_Type and ReadFieldDefinition will refuse it.
bool IsFieldType(LONG type) {
  switch (type) {
    case kFieldSmallInteger:
    case kFieldInteger:
    case kFieldSingle:
    case kFieldDouble:
    case kFieldString:
    case kFieldDate:
    case kFieldOID:
    case kFieldGeometry:
    case kFieldBlob:
    case kFieldGUID:
      return true;
    default:
      return false;
  }
}

HRESULT Field::get_Name(BSTR* name) {
  return name_.CopyTo(name);
}

HRESULT Field::get_AliasName(BSTR* alias) {
  // A field named POP without an alias answers POP for both, so a caller cannot tell from here
  // whether an alias was set.
  return alias_.Length() ? alias_.CopyTo(alias) : name_.CopyTo(alias);
}

HRESULT Field::get_Type(FieldType* type) {
  return Give(type_, type);
}
HRESULT Field::get_Length(LONG* length) {
  return Give(length_, length);
}
HRESULT Field::get_Precision(LONG* precision) {
  return Give(precision_, precision);
}
HRESULT Field::get_Scale(LONG* scale) {
  return Give(scale_, scale);
}
HRESULT Field::get_IsNullable(VARIANT_BOOL* nullable) {
  return GiveFlag(nullable_, nullable);
}
// An object ID is the table's to give: its field is never editable.
HRESULT Field::get_Editable(VARIANT_BOOL* editable) {
  // The stored flag is left alone, so a field whose type is changed from object ID to another
  // shows its own setting again.
  return GiveFlag(editable_ && type_ != kFieldOID, editable);
}
HRESULT Field::get_Required(VARIANT_BOOL* required) {
  return GiveFlag(required_, required);
}

HRESULT Field::get_DefaultValue(VARIANT* value) {
  if (!value) return E_POINTER;
  // The caller's VARIANT is treated as uninitialised memory. A value it already held is not
  // released here, so the caller must clear it first.
  VariantInit(value);
  return default_.CopyTo(value);
}

HRESULT Field::get_Domain(IDomain** domain) {
  return domain_.CopyTo(domain);
}
HRESULT Field::get_GeometryDef(IGeometryDef** definition) {
  return geometry_.CopyTo(definition);
}

HRESULT Field::put_Name(BSTR name) {
  return TakeText(name, &name_);
}

HRESULT Field::put_AliasName(BSTR alias) {
  return TakeText(alias, &alias_);
}

HRESULT Field::put_Type(FieldType type) {
  // Tested before the assignment, so a refused code leaves the earlier type in place.
  if (!IsFieldType(type)) return ReportError(E_INVALIDARG, u"No field type has this code");
  type_ = type;
  return S_OK;
}

HRESULT Field::put_Length(LONG length) {
  length_ = length;
  return S_OK;
}
HRESULT Field::put_Precision(LONG precision) {
  precision_ = precision;
  return S_OK;
}
HRESULT Field::put_Scale(LONG scale) {
  scale_ = scale;
  return S_OK;
}
HRESULT Field::put_IsNullable(VARIANT_BOOL nullable) {
  // Any non-zero value counts as true, so a caller passing 1 gets the same as one passing
  // VARIANT_TRUE.
  nullable_ = nullable != VARIANT_FALSE;
  return S_OK;
}
HRESULT Field::put_Editable(VARIANT_BOOL editable) {
  editable_ = editable != VARIANT_FALSE;
  return S_OK;
}
HRESULT Field::put_Required(VARIANT_BOOL required) {
  required_ = required != VARIANT_FALSE;
  return S_OK;
}

HRESULT Field::put_DefaultValue(VARIANT value) {
  // A null default is stored as no default at all, so it does not read back as VT_NULL.
  if (value.vt == VT_NULL) return default_.Clear();
  // VariantCopyInd follows a by-reference VARIANT to its value, so the field does not keep a
  // pointer into the caller's memory.
  return Guarded([&] { return VariantCopyInd(default_.Put(), &value); });
}

HRESULT Field::putref_Domain(IDomain* domain) {
  domain_.Assign(domain);
  return S_OK;
}

HRESULT Field::putref_GeometryDef(IGeometryDef* definition) {
  geometry_.Assign(definition);
  return S_OK;
}

HRESULT Field::CopyTo(IField* target) {
  if (!target) return E_POINTER;
  return Guarded([&] {
    ComPtr<IFieldEdit> edit;
    HRESULT hr = QueryInterfaceAs(target, &edit);
    // Only a target that offers IFieldEdit can be written to; any failure to get it is reported as
    // a bad argument.
    if (FAILED(hr)) return ReportError(E_INVALIDARG, u"The target field cannot be edited");
    ComPtr<IGeometryDef> geometry;
    // The copy gets a geometry definition of its own, since sharing this one would let an edit of
    // either field change both. It is built before the first setter runs, so a failure here leaves
    // the target untouched.
    if (geometry_) {
      LONG type = 0;
      ComPtr<ISpatialReference> reference;
      hr = geometry_->get_GeometryType(&type);
      if (SUCCEEDED(hr)) hr = geometry_->get_SpatialReference(reference.Put());
      if (SUCCEEDED(hr)) hr = GeometryDef::Create(type, reference.Get(), &geometry);
      if (FAILED(hr)) return hr;
    }
    VARIANT defaultValue = default_.Get();
    // The first failing setter stops the rest, but values already set stay in the target, which is
    // then partly overwritten.
    if (SUCCEEDED(hr)) hr = edit->put_Name(name_.Get());
    // Passes the stored alias and not get_AliasName's answer. A copy without an alias thus keeps
    // following its own name when it is renamed later.
    if (SUCCEEDED(hr)) hr = edit->put_AliasName(alias_.Get());
    if (SUCCEEDED(hr)) hr = edit->put_Type(type_);
    if (SUCCEEDED(hr)) hr = edit->put_Length(length_);
    if (SUCCEEDED(hr)) hr = edit->put_Precision(precision_);
    if (SUCCEEDED(hr)) hr = edit->put_Scale(scale_);
    if (SUCCEEDED(hr)) hr = edit->put_IsNullable(AsVariantBool(nullable_));
    // The stored flag is passed, not the masked answer of get_Editable, so an object ID field does
    // not turn its copy's flag off.
    if (SUCCEEDED(hr)) hr = edit->put_Editable(AsVariantBool(editable_));
    if (SUCCEEDED(hr)) hr = edit->put_Required(AsVariantBool(required_));
    if (SUCCEEDED(hr)) hr = edit->put_DefaultValue(defaultValue);
    // Unlike the geometry definition, the domain is not rebuilt: the target is given the same
    // object.
    if (SUCCEEDED(hr)) hr = edit->putref_Domain(domain_.Get());
    if (SUCCEEDED(hr)) hr = edit->putref_GeometryDef(geometry.Get());
    return hr;
  });
}

}  // namespace host::geodatabase
