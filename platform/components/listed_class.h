// A component creatable by its class identifier and listed in the component
// categories of its kind from the moment the library is loaded, as a static
// object of the component's own file:
//
//   const ListedClassRegistration<DataSourceProvider> kRegistration(
//       CLSID_DataSourceProvider, {{CATID_SchematicDataSourceProviders, u"..."}});
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

#include "com/com_object.h"
#include "framework/category_mgr.h"

namespace components {

// A category and its English description.
using CategoryListing = std::pair<CATID, std::u16string_view>;

template <class T>
class ListedClassRegistration {
 public:
  ListedClassRegistration(const CLSID& clsid, std::initializer_list<CategoryListing> categories)
      : registration_(clsid) {
    for (const auto& [category, description] : categories)
      CategoryMgr::Register(category, description, &clsid);
  }

 private:
  com::ClassRegistration<T> registration_;
};

}  // namespace components
