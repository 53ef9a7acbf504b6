// An in-memory object for the attributes' tests: a name, an element class
// and the user data the attributes keep their values in.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "com/com_object.h"
#include "dataset/dataset_helpers.h"
#include "framework/variant.h"
#include "interfaces/schematic_objects.h"

namespace orvo::testing {

// Holds user data in a public map keyed by exact name, which tests fill and inspect directly,
// while attributes reach it through the three user data methods. Only SetUserData raises puts, so
// values a test places in the map itself are not counted. NewObject creates the object and
// Identity gives the pointer passed to attributes.
class CachingObject final
    : public com::Object<CachingObject, IMireloObjectImpl, IMireloObject, ISchematicObject> {
 public:
  explicit CachingObject(ComPtr<ISchematicObjectClass> objectClass = nullptr)
      : objectClass_(std::move(objectClass)) {}
  std::map<std::u16string, Variant> data;
  int puts = 0;

  HRESULT GetUserData(BSTR name, VARIANT* value) override {
    // Done before the lookup, so a missing name returns S_FALSE with an empty variant and not an
    // uninitialized one.
    VariantInit(value);
    auto found = data.find(std::u16string(TextOf(name)));
    return found == data.end() ? S_FALSE : found->second.CopyTo(value);
  }
  HRESULT SetUserData(BSTR name, VARIANT value) override {
    ++puts;
    data[std::u16string(TextOf(name))] = Variant(value);
    return S_OK;
  }
  HRESULT RemoveUserData(BSTR name) override {
    return data.erase(std::u16string(TextOf(name))) ? S_OK : S_FALSE;
  }
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"N1");
    return S_OK;
  }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return objectClass_.CopyTo(objectClass);
  }
  HRESULT get_SchematicObjectClass(IObjectClass** objectClass) override {
    *objectClass = nullptr;
    return S_OK;
  }

 private:
  ComPtr<ISchematicObjectClass> objectClass_;
};

inline ComPtr<CachingObject> NewObject(ComPtr<ISchematicObjectClass> objectClass = nullptr) {
  ComPtr<CachingObject> made;
  EXPECT_EQ(com::MakeObject(&made, std::move(objectClass)), S_OK);
  return made;
}

inline IUnknown* Identity(const ComPtr<CachingObject>& object) {
  // With several interface bases, a direct conversion to IUnknown would be ambiguous; the cast
  // settles on one.
  return static_cast<IMireloObjectImpl*>(object.Get());
}

}  // namespace orvo::testing
