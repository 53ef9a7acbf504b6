// AttributeKindOf: the seven ISchematicAttribute operations that every kind
// interface begins with, answered by the attribute base.
//
// A kind derives from AttributeKindOf<Self, IKind, Base>, where Base is the
// attribute base or a base of several kinds; the operations below override
// those of both ISchematicAttribute parts, the base's own and the one inside
// IKind, so the kind interface and ISchematicAttribute behave alike.
#pragma once

#include "attributes/schematic_attribute.h"

namespace orvo {

template <class Kind, class IKind, class Base>
class AttributeKindOf : public Base, public Delegating<Kind, IKind> {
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
  using Base::Base;
};

}  // namespace orvo
