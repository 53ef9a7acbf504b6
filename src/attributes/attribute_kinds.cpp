/*
 * Builds, at compile time, the table through which object classes create attributes without
 * knowing their concrete types. Each constructor stands at the index its class identifier has in
 * kAttributeKinds, so both arrays must be read with the same index. The table travels with two
 * functions that reach a new attribute's child reference and initialise it.
 */
#include "attributes/attribute_kinds.h"

#include "attributes/attribute_associated_field.h"
#include "attributes/attribute_dynamic.h"
#include "attributes/constant_attribute.h"
#include "attributes/field_attribute.h"
#include "attributes/geometry_attribute.h"
#include "attributes/property_attribute.h"
#include "attributes/schematic_attribute.h"
#include "attributes/schematic_attribute_formatted.h"
#include "attributes/schematic_attribute_function.h"
#include "attributes/schematic_attribute_query.h"
#include "attributes/schematic_attribute_script.h"
#include "attributes/static_attribute.h"

namespace orvo {
namespace {

ISchematicChildReference* ChildReferenceOf(SchematicAttribute* attribute) {
  return attribute;
}

HRESULT InitAttribute(SchematicAttribute* attribute, SchematicObjectClass* owner, BSTR name) {
  return attribute->Init(owner, name);
}

// Each instantiation is a plain function with the same signature, which lets kinds of different
// types share one array.
template <class Kind>
SchematicAttribute* Construct() {
  return new Kind();
}

// The place of a kind in kAttributeKinds.
constexpr size_t KindIndex(const CLSID& kind) {
  // An identifier at place 3 of kAttributeKinds gives 3, so reordering that list moves the
  // constructors along with it.
  for (size_t i = 0; i < kAttributeKinds.size(); ++i) {
    if (kAttributeKinds[i] == kind) return i;
  }
  return kAttributeKinds.size();  // not a kind: does not compile below
}

// One line per kind built, in any order.
constexpr std::array<AttributeFactory::Constructor, kAttributeKindCount> KindConstructors() {
  // The empty braces set each entry to null, which is what a kind without a line below keeps.
  std::array<AttributeFactory::Constructor, kAttributeKindCount> kinds{};
  kinds[KindIndex(CLSID_SchematicAttributeField)] = Construct<SchematicAttributeField>;
  kinds[KindIndex(CLSID_SchematicAttributeDynamic)] = Construct<SchematicAttributeDynamic>;
  kinds[KindIndex(CLSID_SchematicAttributeAssociatedField)] =
      Construct<SchematicAttributeAssociatedField>;
  kinds[KindIndex(CLSID_SchematicAttributeFormatted)] = Construct<SchematicAttributeFormatted>;
  kinds[KindIndex(CLSID_SchematicAttributeQuery)] = Construct<SchematicAttributeQuery>;
  kinds[KindIndex(CLSID_SchematicAttributeFunction)] = Construct<SchematicAttributeFunction>;
  kinds[KindIndex(CLSID_SchematicAttributeScript)] = Construct<SchematicAttributeScript>;
  kinds[KindIndex(CLSID_SchematicAttributeConstant)] = Construct<SchematicAttributeConstant>;
  kinds[KindIndex(CLSID_SchematicAttributeProperty)] = Construct<SchematicAttributeProperty>;
  kinds[KindIndex(CLSID_SchematicAttributeStatic)] = Construct<SchematicAttributeStatic>;
  kinds[KindIndex(CLSID_SchematicAttributeGeometry)] = Construct<SchematicAttributeGeometry>;
  return kinds;
}

// Being constexpr forces KindConstructors to run in the compiler, where an index past the end of
// the array is an error. It also means the table needs no initialisation at run time.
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
