// The attribute kinds that an object class makes by class identifier.
//
// The attributes (src/attributes) stand on the classes, so the class base
// cannot name their classes. It reaches them through this table: one
// constructor per kind, returning the new attribute as its SchematicAttribute,
// and the two things only the attribute base can do with a new attribute. The
// table the library runs with is made by src/attributes and put in place when
// the module is attached, where both libraries are linked; until then, and for
// every kind whose constructor is null, the class answers the kind as unknown.
#pragma once

#include <array>

#include "com/guid.h"
#include "com/unknown.h"
#include "frame/installed_table.h"
#include "interfaces/child_reference.h"
#include "interfaces/class_ids.h"

namespace orvo {

class SchematicAttribute;
class SchematicObjectClass;

inline constexpr int kAttributeKindCount = 11;

// The kinds' class identifiers in the order in which a creation tests them.
inline constexpr std::array<CLSID, kAttributeKindCount> kAttributeKinds = {
    CLSID_SchematicAttributeField,           CLSID_SchematicAttributeConstant,
    CLSID_SchematicAttributeFormatted,       CLSID_SchematicAttributeQuery,
    CLSID_SchematicAttributeGeometry,        CLSID_SchematicAttributeProperty,
    CLSID_SchematicAttributeFunction,        CLSID_SchematicAttributeScript,
    CLSID_SchematicAttributeStatic,          CLSID_SchematicAttributeDynamic,
    CLSID_SchematicAttributeAssociatedField,
};

// The place of a kind in kAttributeKinds, or -1.
int AttributeKindIndex(const CLSID& kind);

struct AttributeFactory {
  // Constructs an attribute of one kind, handing over its creation reference;
  // it may throw.
  using Constructor = SchematicAttribute* (*)();

  // By the order of kAttributeKinds; null where the kind is not built.
  std::array<Constructor, kAttributeKindCount> constructors{};
  // The new attribute's child reference (no reference added).
  ISchematicChildReference* (*childReferenceOf)(SchematicAttribute* attribute) = nullptr;
  // SchematicAttribute::Init: the attribute takes its class and its name.
  HRESULT (*init)(SchematicAttribute* attribute, SchematicObjectClass* owner, BSTR name) = nullptr;
};

// The table the classes make their attributes with: the installed one, or
// one without any kind.
const AttributeFactory& CurrentAttributeFactory();

namespace testing {

// Puts a factory in place for as long as it lives.
using ScopedAttributeFactory = InstalledTable<AttributeFactory>::Scope;

}  // namespace testing
}  // namespace orvo
