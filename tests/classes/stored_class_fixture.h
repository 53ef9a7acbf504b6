// The fixture of the tests of templates and element classes on the real
// storage side: the stored dataset's fixture with the registered classes found
// by name, and what the tests read of a class.
#pragma once

#include <string>

#include "dataset/dataset_helpers.h"
#include "dataset/stored_dataset_fixture.h"

namespace orvo::testing {

inline std::u16string NameOf(ISchematicObjectClass* objectClass) {
  BString name;
  if (objectClass) objectClass->get_Name(name.Put());
  return std::u16string(name.View());
}

// The class's stored ID, -3 for an object that is no class.
inline LONG IdOf(IUnknown* objectClass) {
  ComPtr<ISchematicObjectClassImpl> impl;
  QueryInterfaceAs(objectClass, &impl);
  return impl ? StoredIdOf(impl.Get()) : -3;
}

inline std::u16string SqlOf(ISchematicObjectClass* objectClass) {
  BString sql;
  objectClass->get_QuerySQLRequest(sql.Put());
  return std::u16string(sql.View());
}

// The ID of a stored template or element class of the storage layer.
template <class Stored>
LONG StoredId(Stored* stored) {
  LONG id = -2;
  if (stored) stored->get_ID(&id);
  return id;
}

class StoredClassFixture : public StoredDatasetFixture {
 protected:
  using Registry = SchematicDataset::Registry;

  // The class registered under `name` (any case), once the dataset is loaded.
  template <class I>
  ComPtr<I> Registered(Registry registry, std::u16string_view name) {
    EXPECT_EQ(Object().EnsureLoaded(), S_OK);
    return Child<I>(registry, name);
  }
  ComPtr<ISchematicDiagramClass> Template(std::u16string_view name) {
    return Registered<ISchematicDiagramClass>(Registry::kDiagramClasses, name);
  }
  ComPtr<ISchematicElementClass> Class(std::u16string_view name) {
    return Registered<ISchematicElementClass>(Registry::kElementClasses, name);
  }
};

}  // namespace orvo::testing
