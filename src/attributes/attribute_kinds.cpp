#include "attributes/attribute_kinds.h"

#include "attributes/constant_attribute.h"
#include "attributes/geometry_attribute.h"
#include "attributes/property_attribute.h"
#include "attributes/schematic_attribute.h"
#include "attributes/static_attribute.h"

namespace orvo {
namespace {

template <class Kind>
SchematicAttribute* Construct() {
  return new Kind();
}

// The place of a kind in kAttributeKinds.
constexpr size_t KindIndex(const CLSID& kind) {
  for (size_t i = 0; i < kAttributeKinds.size(); ++i) {
    if (kAttributeKinds[i] == kind) return i;
  }
  return kAttributeKinds.size();
}

// One line per kind built.
constexpr std::array<AttributeFactory::Constructor, kAttributeKindCount> KindConstructors() {
  std::array<AttributeFactory::Constructor, kAttributeKindCount> all{};
  all.at(KindIndex(CLSID_SchematicAttributeConstant)) = &Construct<SchematicAttributeConstant>;
  all.at(KindIndex(CLSID_SchematicAttributeProperty)) = &Construct<SchematicAttributeProperty>;
  all.at(KindIndex(CLSID_SchematicAttributeStatic)) = &Construct<SchematicAttributeStatic>;
  all.at(KindIndex(CLSID_SchematicAttributeGeometry)) = &Construct<SchematicAttributeGeometry>;
  return all;
}

ISchematicChildReference* ChildReferenceOf(SchematicAttribute* attribute) {
  return attribute;
}

HRESULT InitAttribute(SchematicAttribute* attribute, SchematicObjectClass* owner, BSTR name) {
  return attribute->Init(owner, name);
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
