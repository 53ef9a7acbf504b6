// AttributeKind<Kind, IKind>: the base of an attribute kind that answers its
// kind interface. The kind interface repeats the seven operations of
// ISchematicAttribute in a table of its own; they are answered here as the
// attribute base answers them, so a kind writes only its own operations.
#pragma once

#include "attributes/schematic_attribute.h"

namespace orvo {

template <class Kind, class IKind>
class AttributeKind : public SchematicAttribute, public Delegating<Kind, IKind> {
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

  // The kind interface, also the answer for ISchematicAttribute, before the base's.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IKind>(static_cast<Kind*>(this), riid, out)) return S_OK;
    return SchematicAttribute::InternalQueryInterface(riid, out);
  }
};

}  // namespace orvo
