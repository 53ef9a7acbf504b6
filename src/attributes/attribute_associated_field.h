// SchematicAttributeAssociatedField: the value of a field of the source row an
// element stands for, read through the thread's associated-object helper,
// which keeps the last source row for every attribute of the thread.
//
// It can also read the field from a row the caller hands in (GetRowValue),
// and it describes the source field (get_Field), found by name, else by alias
// name, in the associated object class of its element class; the storage
// field of the element table is made from that description.
//
// Parameters: "<field name>#<alias name>".
#pragma once

#include "attributes/attribute_kind.h"

namespace orvo {

class SchematicAttributeAssociatedField final
    : public AttributeKind<SchematicAttributeAssociatedField, ISchematicAttributeAssociatedField>,
      public Delegating<SchematicAttributeAssociatedField, ISchematicAttributeAssociatedFieldImpl> {
 public:
  explicit SchematicAttributeAssociatedField(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeAssociatedField"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttributeAssociatedField
  HRESULT get_FieldName(BSTR* name) override;
  HRESULT put_FieldName(BSTR name) override;

  // ISchematicAttributeAssociatedFieldImpl
  HRESULT GetRowValue(IRowBuffer* row, IUnknown* object, VARIANT* value) override;
  HRESULT get_Field(IField** field) override;
  HRESULT putref_Field(IField* field) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;
  HRESULT NewStorageField(IField** field) override;

 private:
  // Finds the description of the source field in the associated class.
  void ResolveField();

  LONG fieldIndex_ = -1;
  String fieldName_;
  String aliasName_;
  ComPtr<IField> field_;
  ComPtr<IObjectClass> sourceClass_;
  ComPtr<ISchematicAssociatedObjectHelper> helper_;  // null when it could not be made
};

}  // namespace orvo
