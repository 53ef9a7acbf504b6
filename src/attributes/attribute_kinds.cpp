#include "attributes/attribute_kinds.h"

#include "attributes/schematic_attribute.h"

namespace orvo {
namespace {

ISchematicChildReference* ChildReferenceOf(SchematicAttribute* attribute) {
  return attribute;
}

HRESULT InitAttribute(SchematicAttribute* attribute, SchematicObjectClass* owner, BSTR name) {
  return attribute->Init(owner, name);
}

constexpr AttributeFactory kLibraryKinds{
    .constructors = {},
    .childReferenceOf = ChildReferenceOf,
    .init = InitAttribute,
};

}  // namespace

const AttributeFactory& LibraryAttributeFactory() {
  return kLibraryKinds;
}

}  // namespace orvo
