// UserDataObject: an in-memory element as the attribute kinds see it: its
// name, its class, the user data the attributes keep their values in (each
// put counted) and its initial properties.
#pragma once

#include <map>
#include <string>

#include "com/text.h"
#include "frame/unknown.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "interfaces/elements.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_objects.h"
#include "support/classes/object_stubs.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {

// Stands in for a schematic element in tests, keeping user data in a map that tests can fill and
// inspect directly. Callers reach it through the interfaces that InternalQueryInterface lists, and
// the StubOf bases stand behind the methods not overridden here. SetUserData, GetUserData and
// RemoveUserData share that map, and only SetUserData raises the put count.
class UserDataObject final : public Unknown,
                             public StubOf<UserDataObject, IMireloObject>,
                             public StubOf<UserDataObject, ISchematicObject>,
                             public StubOf<UserDataObject, IMireloElement>,
                             public Delegating<UserDataObject, IMireloObjectImpl> {
 public:
  explicit UserDataObject(ComPtr<ISchematicObjectClass> objectClass = nullptr)
      : objectClass_(std::move(objectClass)) {}

  // Keys are compared exactly, so names that differ in case are separate entries.
  std::map<std::u16string, Variant> data;
  // Counts calls, so storing an unchanged value adds one too; filling data directly does not.
  int puts = 0;
  ComPtr<IPropertySet> initialProperties;

  // IMireloObjectImpl
  HRESULT GetUserData(BSTR name, VARIANT* value) override {
    // A missing name thus leaves VT_EMPTY behind S_FALSE, which still passes SUCCEEDED.
    // VariantInit frees nothing, so the caller must not hand in a variant that owns a value.
    VariantInit(value);
    const auto found = data.find(std::u16string(com::View(name)));
    return found == data.end() ? S_FALSE : found->second.CopyTo(value);
  }
  HRESULT SetUserData(BSTR name, VARIANT value) override {
    ++puts;
    data[std::u16string(com::View(name))] = Variant(value);
    return S_OK;
  }
  HRESULT RemoveUserData(BSTR name) override {
    // The erase count is 1 or 0, so removing an absent name gives S_FALSE and not an error.
    return data.erase(std::u16string(com::View(name))) ? S_OK : S_FALSE;
  }
  // IMireloObject, ISchematicObject and IMireloElement
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"N1");
    // The name is allocated anew for each call, and the caller frees it.
    return S_OK;
  }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return objectClass_.CopyTo(objectClass);
  }
  HRESULT get_InitialProperties(IPropertySet** properties) override {
    return initialProperties.CopyTo(properties);
  }

  // The object as the attributes are given it.
  IUnknown* Identity() { return NonDelegatingUnknown(); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    // An interface added to the bases must be listed here too, or queries for it fall through to
    // Unknown.
    if (FindInterface<IMireloObject, ISchematicObject, IMireloElement, IMireloObjectImpl>(this, riid,
                                                                                       out)) {
      return S_OK;
    }
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  ComPtr<ISchematicObjectClass> objectClass_;
};

}  // namespace orvo::testing
