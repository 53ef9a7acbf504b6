// SchematicAttributeConstant: the same value for every object of its class.
//
// The value is kept with its type: the parameters hold its text as the init
// string (the platform's locale-free text) and the value itself under
// "ParametersConstantValue", which a read takes when its text is the init
// string; older parameters, which have only the text, give the text. A value
// without a text form (an object, an array) cannot be kept, and is refused.
// It neither looks at the object nor uses the value cache.
#pragma once

#include "attributes/attribute_kind.h"
#include "framework/variant.h"

namespace orvo {

class SchematicAttributeConstant final
    : public AttributeKind<SchematicAttributeConstant, ISchematicAttributeConstant> {
 public:
  explicit SchematicAttributeConstant(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeConstant"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;
  HRESULT WriteFurtherParameters(IPropertySet* parameters) override;
  HRESULT ReadFurtherParameters(IPropertySet* parameters) override;

  // A copy of the constant, whatever the object (which may be null).
  HRESULT GetValue(IUnknown* object, VARIANT* value) override;

  // ISchematicAttributeConstant
  HRESULT get_ConstantValue(VARIANT* value) override;
  HRESULT put_ConstantValue(VARIANT value) override;

 protected:
  // A field of the type that holds the constant's type.
  HRESULT NewStorageField(IField** field) override;

 private:
  Variant value_;
};

}  // namespace orvo
