#include "attributes/attribute_kinds.h"

#include "attributes/field_attribute.h"
#include "attributes/schematic_attribute.h"

namespace orvo {
namespace {

ISchematicChildReference* ChildReferenceOf(SchematicAttribute* attribute) {
  return attribute;
}

HRESULT InitAttribute(SchematicAttribute* attribute, SchematicObjectClass* owner, BSTR name) {
  return attribute->Init(owner, name);
}

template <class Kind>
SchematicAttribute* Construct() {
  return new Kind();
}

// By the order of kAttributeKinds.
constexpr AttributeFactory kLibraryKinds{
    .constructors = {Construct<SchematicAttributeField>},
    .childReferenceOf = ChildReferenceOf,
    .init = InitAttribute,
};

}  // namespace

const AttributeFactory& LibraryAttributeFactory() {
  return kLibraryKinds;
}

}  // namespace orvo
