/*
 * Finds the classes of one component category by reading the registry and creates them one at a
 * time. Reset takes a snapshot of the matching identifiers and CreateNext walks it, so a class
 * registered later appears only after another Reset. IsClassOf looks at the registry itself
 * instead of the snapshot, and Register writes through the component-category manager.
 */
#include "framework/category_mgr.h"

#include <string>

#include "com/category.h"
#include "com/registry.h"
#include "framework/create_instance.h"

namespace {

// An open registry key, closed when it goes.
class RegistryKey {
 public:
  RegistryKey() = default;
  // Two copies would close the same handle twice.
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }

  // Call it once per object: a second successful call would replace the handle without closing the
  // first.
  bool Open(HKEY parent, const std::u16string& path) {
    return RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) == ERROR_SUCCESS;
  }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Reads the name of the subkey at `index`. A name too long for a class
// identifier answers ERROR_MORE_DATA and is left out.
LONG SubkeyName(HKEY key, DWORD index, std::u16string* name) {
  OLECHAR buffer[64];
  // A braced identifier is 38 characters, so it fits with its zero. The call takes the room in
  // size and gives back the length without the zero.
  DWORD size = 64;
  const LONG status = RegEnumKeyExW(key, index, buffer, &size, nullptr, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) name->assign(buffer, size);
  return status;
}

bool KeyExists(HKEY parent, const std::u16string& path) {
  RegistryKey key;
  return key.Open(parent, path);
}

}  // namespace

CategoryMgr::CategoryMgr(const CATID& category) : category_(category) {
  Reset();
}

bool CategoryMgr::IsClassOf(const CATID& category, const CLSID& clsid) {
  try {
    return KeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + com::GuidToString(clsid) +
                                            u"\\Implemented Categories\\" +
                                            com::GuidToString(category));
  } catch (...) {
    return false;  // no room for the key's name: nothing is created on a guess
  }
}

HRESULT CategoryMgr::Register(const CATID& category, std::u16string_view description,
                              const CLSID* clsid) {
  ComPtr<ICatRegister> categories;
  HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                ICatRegister::iid, categories.PutVoid());
  if (FAILED(hr)) return hr;
  CATEGORYINFO info{};
  info.catid = category;
  info.lcid = 0x409;
  // Copies at most one unit less than the array holds; with info zeroed above, a description that
  // is cut short still ends in a zero.
  description.copy(info.szDescription, std::size(info.szDescription) - 1);
  hr = categories->RegisterCategories(1, &info);
  if (SUCCEEDED(hr) && clsid) {
    CATID implemented[] = {category};
    hr = categories->RegisterClassImplCategories(*clsid, 1, implemented);
  }
  return hr;
}

void CategoryMgr::Reset() {
  // Emptied before the key is opened, so a failed read leaves no classes from an earlier one.
  classes_.clear();
  next_ = 0;
  RegistryKey classKeys;
  if (!classKeys.Open(HKEY_CLASSES_ROOT, u"CLSID")) return;
  const std::u16string implemented = u"\\Implemented Categories\\" + com::GuidToString(category_);
  std::u16string name;
  for (DWORD index = 0;; ++index) {
    const LONG status = SubkeyName(classKeys.Get(), index, &name);
    // The index still advances here, so one overlong name does not end the search. Other failures,
    // the end of the list among them, do.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    CLSID clsid;
    if (!com::GuidFromString(name, clsid)) continue;  // not a class key
    if (KeyExists(classKeys.Get(), name + implemented)) classes_.push_back(clsid);
  }
}

bool CategoryMgr::CreateNext(REFIID riid, void** object) {
  if (!object) return false;
  *object = nullptr;
  while (next_ < classes_.size()) {
    // The position moves on before the attempt, so a class that fails is not tried again until
    // Reset.
    const CLSID& clsid = classes_[next_++];
    // A ClassObjectHold on this thread serves the creation only if it was made with CLSCTX_ALL as
    // well. Success with a null object counts as a failure.
    if (SUCCEEDED(QvCreateInstance(clsid, nullptr, CLSCTX_ALL, riid, object)) && *object) {
      return true;
    }
    *object = nullptr;
  }
  return false;
}
