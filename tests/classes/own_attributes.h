// What the tests of the imports read back from a class: its own attributes'
// names, in order, and one attribute's modes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "interfaces/attributes.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"

namespace orvo::testing {

inline std::vector<std::u16string> OwnAttributeNames(IUnknown* objectClass) {
  std::vector<std::u16string> names;
  ComPtr<ISchematicAttributeContainer> container;
  QueryInterfaceAs(objectClass, &container);
  ComPtr<IEnumSchematicAttribute> all;
  if (container) container->get_SchematicAttributes(all.Put());
  ComPtr<ISchematicAttribute> next;
  while (all && all->Next(next.Put()) == S_OK && next) {
    BString name;
    next->get_Name(name.Put());
    names.emplace_back(name.View());
  }
  return names;
}

// The storage and evaluation modes of an own attribute; -1 for what cannot be read.
inline std::pair<LONG, LONG> AttributeModes(IUnknown* objectClass, const char16_t* name) {
  std::pair<LONG, LONG> modes{-1, -1};
  ComPtr<ISchematicAttributeContainer> container;
  ComPtr<ISchematicAttribute> attribute;
  ComPtr<ISchematicAttributeManagement> management;
  QueryInterfaceAs(objectClass, &container);
  if (container) {
    container->GetSchematicAttribute(BString(name).Get(), VARIANT_FALSE, attribute.Put());
  }
  if (attribute && SUCCEEDED(QueryInterfaceAs(attribute.Get(), &management)) && management) {
    management->get_StorageMode(&modes.first);
    management->get_EvaluationMode(&modes.second);
  }
  return modes;
}

}  // namespace orvo::testing
