#include "attributes/attribute_kinds.h"

#include "attributes/attribute_associated_field.h"
#include "attributes/attribute_dynamic.h"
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

constexpr size_t KindIndex(const CLSID& kind) {
  for (size_t i = 0; i < kAttributeKinds.size(); ++i) {
    if (kAttributeKinds[i] == kind) return i;
  }
  return kAttributeKinds.size();
}

// One line per kind built.
constexpr std::array<AttributeFactory::Constructor, kAttributeKindCount> KindConstructors() {
  std::array<AttributeFactory::Constructor, kAttributeKindCount> made{};
  made[KindIndex(CLSID_SchematicAttributeField)] = Construct<SchematicAttributeField>;
  made[KindIndex(CLSID_SchematicAttributeDynamic)] = Construct<SchematicAttributeDynamic>;
  made[KindIndex(CLSID_SchematicAttributeAssociatedField)] =
      Construct<SchematicAttributeAssociatedField>;
  return made;
}

constexpr AttributeFactory kLibraryKinds{
    .constructors = KindConstructors(),
    .childReferenceOf = ChildReferenceOf,
    .init = InitAttribute,
};

}  // namespace

const AttributeFactory& LibraryAttributeFactory() {
  return kLibraryKinds;
}

}  // namespace orvo
