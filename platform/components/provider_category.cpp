/*
 * Asks the category manager whether the class is listed in the provider category.
 */
#include "components/provider_category.h"

#include "components/ids.h"
#include "framework/category_mgr.h"

namespace components {

bool IsDataSourceProviderClass(const CLSID& clsid) {
  return CategoryMgr::IsClassOf(CATID_SchematicDataSourceProviders, clsid);
}

}  // namespace components
