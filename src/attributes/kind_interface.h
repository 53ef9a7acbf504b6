// KindInterface<Kind, I>: a kind's interface (one that begins with the seven
// operations of ISchematicAttribute) answered by the attribute base.
//
// The base implements ISchematicAttribute once; a kind interface repeats those
// seven operations in its own table, and this mixin hands each of them to the
// base, so every kind answers them alike. GetValue goes through the base's
// virtual GetValue, which a kind without the evaluation frame overrides.
//
//   class SchematicAttributeConstant
//       : public SchematicAttribute,
//         public KindInterface<SchematicAttributeConstant, ISchematicAttributeConstant> {...};
#pragma once

#include "attributes/schematic_attribute.h"

namespace orvo {

template <class Kind, class I>
class KindInterface : public Delegating<Kind, I> {
 public:
  HRESULT get_Name(BSTR* name) override { return Base()->get_Name(name); }
  HRESULT put_Name(BSTR name) override { return Base()->put_Name(name); }
  HRESULT get_TypeDisplayName(BSTR* name) override { return Base()->get_TypeDisplayName(name); }
  HRESULT get_ClassUID(IUID** kind) override { return Base()->get_ClassUID(kind); }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return Base()->get_ObjectClass(objectClass);
  }
  HRESULT Delete() override { return Base()->Delete(); }
  HRESULT GetValue(IUnknown* object, VARIANT* value) override {
    return Base()->GetValue(object, value);
  }

 private:
  // The base's ISchematicAttribute, whose operations are virtual.
  ISchematicAttribute* Base() {
    return static_cast<Delegating<SchematicAttribute, ISchematicAttribute>*>(
        static_cast<Kind*>(this));
  }
};

}  // namespace orvo
