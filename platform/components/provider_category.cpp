#include "components/provider_category.h"

#include <string>

#include "com/registry.h"
#include "components/ids.h"

namespace components {

bool IsDataSourceProviderClass(const CLSID& clsid) {
  try {
    const std::u16string path = u"CLSID\\" + com::GuidToString(clsid) +
                                u"\\Implemented Categories\\" +
                                com::GuidToString(CATID_SchematicDataSourceProviders);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  } catch (...) {
    return false;  // no room for the key's name: nothing is created on a guess
  }
}

}  // namespace components
