// SchematicAttributeKind<I>: the base of an attribute kind that answers its
// kind interface I. A kind interface begins with the seven operations of
// ISchematicAttribute; here they answer as the attribute base does, so a kind
// overrides only those it computes differently (its value, its deletion).
#pragma once

#include "attributes/schematic_attribute.h"

namespace orvo {

template <class I>
class SchematicAttributeKind : public SchematicAttribute,
                               public Delegating<SchematicAttributeKind<I>, I> {
 public:
  HRESULT get_Name(BSTR* name) override { return SchematicAttribute::get_Name(name); }
  HRESULT put_Name(BSTR name) override { return SchematicAttribute::put_Name(name); }
  HRESULT get_TypeDisplayName(BSTR* name) override {
    return SchematicAttribute::get_TypeDisplayName(name);
  }
  HRESULT get_ClassUID(IUID** kind) override { return SchematicAttribute::get_ClassUID(kind); }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return SchematicAttribute::get_ObjectClass(objectClass);
  }
  HRESULT Delete() override { return SchematicAttribute::Delete(); }
  HRESULT GetValue(IUnknown* object, VARIANT* value) override {
    return SchematicAttribute::GetValue(object, value);
  }

 protected:
  using SchematicAttribute::SchematicAttribute;
};

}  // namespace orvo
