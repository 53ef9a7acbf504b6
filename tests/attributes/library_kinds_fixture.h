// WithLibraryKinds<Fixture>: a fixture whose classes make the library's own
// attribute kinds (those built; the others as the fixture has them), and what
// the kinds' tests read of an attribute.
#pragma once

#include <optional>
#include <string>

#include "attributes/attribute_kinds.h"
#include "classes/attribute_factory.h"
#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "interfaces/attributes.h"
#include "interfaces/object_classes.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {

// The library's kinds where they are built, those of `others` for the rest.
inline AttributeFactory LibraryKindsOver(const AttributeFactory& others) {
  AttributeFactory made = others;
  const AttributeFactory& library = LibraryAttributeFactory();
  for (size_t i = 0; i < made.constructors.size(); ++i) {
    if (library.constructors[i]) made.constructors[i] = library.constructors[i];
  }
  made.childReferenceOf = library.childReferenceOf;
  made.init = library.init;
  return made;
}

template <class Fixture>
class WithLibraryKinds : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    factory_ = LibraryKindsOver(CurrentAttributeFactory());
    kinds_.emplace(factory_);
  }
  void TearDown() override {
    kinds_.reset();
    Fixture::TearDown();
  }

  // A new attribute of `kind` of the public class, asked for I.
  template <class I>
  ComPtr<I> NewKind(ISchematicObjectClass* owner, std::u16string_view name, const CLSID& kind) {
    ComPtr<ISchematicAttribute> made;
    EXPECT_EQ(owner->CreateSchematicAttribute(BString(name).Get(), KindUid(kind).Get(), made.Put()),
              S_OK);
    return made.As<I>();
  }

 private:
  AttributeFactory factory_;
  std::optional<ScopedAttributeFactory> kinds_;
};

// The attribute's init string and parameters, as its class stores them.
inline ComPtr<IPropertySet> ParametersOf(IUnknown* attribute) {
  ComPtr<IPropertySet> parameters;
  ComPtr<ISchematicAttributeImpl> impl;
  if (attribute) attribute->QueryInterface(ISchematicAttributeImpl::iid, impl.PutVoid());
  if (impl) impl->GetParameters(parameters.Put());
  return parameters;
}

}  // namespace orvo::testing
