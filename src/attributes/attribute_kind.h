// AttributeKind<Kind, IKind, Base>: the base of an attribute kind that answers
// its kind interface IKind. A kind interface repeats the seven operations of
// ISchematicAttribute in a table of its own; they are answered here as the
// attribute base answers them, so a kind writes only its own operations (and
// overrides GetValue or Delete where it computes them otherwise: the override
// serves both tables).
//
// Base is the attribute base or a base that several kinds share (the
// composites'). QueryInterface answers IKind, which is also the answer for
// ISchematicAttribute, before Base's interfaces; a kind that answers further
// interfaces names them in its own InternalQueryInterface and passes the rest on
// to AttributeKind's.
#pragma once

#include "attributes/schematic_attribute.h"

namespace orvo {

template <class Kind, class IKind, class Base = SchematicAttribute>
class AttributeKind : public Base, public Delegating<Kind, IKind> {
 public:
  HRESULT get_Name(BSTR* name) override { return Base::get_Name(name); }
  HRESULT put_Name(BSTR name) override { return Base::put_Name(name); }
  HRESULT get_TypeDisplayName(BSTR* name) override {
    return Base::get_TypeDisplayName(name);
  }
  HRESULT get_ClassUID(IUID** kind) override { return Base::get_ClassUID(kind); }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return Base::get_ObjectClass(objectClass);
  }
  HRESULT Delete() override { return Base::Delete(); }
  HRESULT GetValue(IUnknown* object, VARIANT* value) override {
    return Base::GetValue(object, value);
  }

 protected:
  using Base::Base;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (Base::template FindInterface<IKind>(static_cast<Kind*>(this), riid, out)) return S_OK;
    return Base::InternalQueryInterface(riid, out);
  }
};

}  // namespace orvo
