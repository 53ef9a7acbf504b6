// Field: the definition of one field. A new field is a nullable, editable string
// field without name; its geometry definition (of a geometry field) is an object
// of its own, so an edit through the definition's IGeometryDefEdit is an edit of
// the field.
#pragma once

#include "com/com_object.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/field_interfaces.h"

namespace host::geodatabase {

class Field final : public com::Object<Field, IField, IFieldEdit, IFieldCopy> {
 public:
  // IField
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_AliasName(BSTR* alias) override;
  HRESULT get_Type(FieldType* type) override;
  HRESULT get_Length(LONG* length) override;
  HRESULT get_Precision(LONG* precision) override;
  HRESULT get_Scale(LONG* scale) override;
  HRESULT get_IsNullable(VARIANT_BOOL* nullable) override;
  HRESULT get_Editable(VARIANT_BOOL* editable) override;
  HRESULT get_Required(VARIANT_BOOL* required) override;
  HRESULT get_DefaultValue(VARIANT* value) override;
  HRESULT get_Domain(IDomain** domain) override;
  HRESULT get_GeometryDef(IGeometryDef** definition) override;

  // IFieldEdit
  HRESULT put_Name(BSTR name) override;
  HRESULT put_AliasName(BSTR alias) override;
  // E_INVALIDARG for a code that is no FieldType.
  HRESULT put_Type(FieldType type) override;
  HRESULT put_Length(LONG length) override;
  HRESULT put_Precision(LONG precision) override;
  HRESULT put_Scale(LONG scale) override;
  HRESULT put_IsNullable(VARIANT_BOOL nullable) override;
  HRESULT put_Editable(VARIANT_BOOL editable) override;
  HRESULT put_Required(VARIANT_BOOL required) override;
  HRESULT put_DefaultValue(VARIANT value) override;
  HRESULT putref_Domain(IDomain* domain) override;
  HRESULT putref_GeometryDef(IGeometryDef* definition) override;

  // IFieldCopy
  HRESULT CopyTo(IField* target) override;

 private:
  BString name_;
  BString alias_;
  FieldType type_ = kFieldString;
  LONG length_ = 0;
  LONG precision_ = 0;
  LONG scale_ = 0;
  bool nullable_ = true;
  bool editable_ = true;
  bool required_ = false;
  Variant default_;
  ComPtr<IDomain> domain_;
  ComPtr<IGeometryDef> geometry_;
};

// True for the codes of FieldType.
bool IsFieldType(LONG type);

}  // namespace host::geodatabase
