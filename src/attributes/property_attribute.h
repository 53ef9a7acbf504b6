// SchematicAttributeProperty: one named property of a property set that the
// object carries in a blob field.
//
// For an in-memory element the set is its initial properties, filled on first
// use from the field of its class-query row (the raw blob kept on the element
// under "__IntAttrProperty"); every later property attribute of that element
// reads those initial properties, whatever its own field. For a feature the
// set is read from the field of its row, for a diagram it is its stored
// diagram's.
#pragma once

#include "attributes/attribute_kind.h"

struct IMireloElement;
struct ISchematicFeature;

namespace orvo {

class SchematicAttributeProperty
    : public AttributeKind<SchematicAttributeProperty, ISchematicAttributeProperty> {
 public:
  explicit SchematicAttributeProperty(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeProperty"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // "<property-set field>#<property>"
  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttributeProperty
  HRESULT get_PropertySetFieldName(BSTR* name) override;
  HRESULT put_PropertySetFieldName(BSTR name) override;
  HRESULT get_PropertyName(BSTR* name) override;
  HRESULT put_PropertyName(BSTR name) override;

  // The storage name is fixed first, so that the stored table is searched
  // under it; a text field when it has none.
  HRESULT get_StorageField(IField** field) override;

 protected:
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;
  HRESULT NewStorageField(IField** field) override;
  // The property's name, else the attribute's.
  const String& DefaultStorageName() const override;

  // Rebuilds the text from `text`; with `notify` a change marks the schema.
  HRESULT ReplaceInitString(String text, bool notify);
  // Empty members where a text is refused.
  void ClearNames();

  const String& PropertySetFieldName() const { return propertySetFieldName_; }
  const String& PropertyName() const { return propertyName_; }
  void SetNames(String propertySetFieldName, String propertyName);

 private:
  // The value for an in-memory element, feature or diagram.
  HRESULT InMemoryValue(IUnknown* object, VARIANT* value);
  // The value for the element's own row, which installs its initial properties.
  HRESULT ElementRowValue(IMireloElement* element, VARIANT* value);
  HRESULT FeatureValue(ISchematicFeature* feature, VARIANT* value);
  // The property named by the property name in `properties` (empty when absent).
  HRESULT ValueIn(IPropertySet* properties, VARIANT* value) const;

  String propertySetFieldName_;
  String propertyName_;
};

}  // namespace orvo
