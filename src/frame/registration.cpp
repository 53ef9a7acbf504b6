/*
 * Writes and removes the registry entries by which COM finds the classes of an object map.
 * RegisterObjectMap looks up the module path once, then sends each entry one of two ways: a
 * category entry goes to the component category manager, while a class entry gets its keys, its
 * implemented categories and, if it names one, its error lookup class. Keys are created, opened
 * and deleted through the mapped-path helpers, so their path rewriting applies here too.
 * UnregisterObjectMap walks the entries in the same order and takes the categories off a class
 * before deleting its keys.
 */
#include "frame/registration.h"

#include "com/category.h"
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/system.h"
#include "com/text.h"
#include "frame/registry_paths.h"
#include "framework/create_instance.h"

namespace orvo {

namespace {

constexpr LCID kCategoryLocale = 1033;
constexpr size_t kCategoryDescriptionLength = 127;

// Values other than kFree and kBoth, kApartment among them, give "Apartment".
const OLECHAR* ThreadingModelText(uint32_t model) {
  switch (model) {
    case kFree:
      return u"Free";
    case kBoth:
      return u"Both";
    default:
      return u"Apartment";
  }
}

std::u16string ClassKeyPath(const CLSID& clsid) {
  return u"CLSID\\" + FormatGuid(clsid);
}

// The category manager, made afresh for each call.
HRESULT CategoryManager(ComPtr<ICatRegister>* manager) {
  return QvCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, ICatRegister::iid,
                          manager->PutVoid());
}

// Creates `path` below `parent` and sets its default value.
bool CreateWithDefault(HKEY parent, std::u16string_view path, std::u16string_view value,
                       RegistryKey* key) {
  // The order matters: the value can be set only once Put has received an open key.
  return CreateMappedKey(parent, path, KEY_ALL_ACCESS, key->Put()) == ERROR_SUCCESS &&
         key->SetString(u"", value);
}
bool CreateWithDefault(HKEY parent, std::u16string_view path, std::u16string_view value) {
  RegistryKey key;
  return CreateWithDefault(parent, path, value, &key);
}

bool WriteClassKeys(std::u16string_view vi, std::u16string_view v, const GUID& typeLibrary,
                    const CLSID& clsid, uint32_t threadingModel, std::u16string_view modulePath) {
  const std::u16string clsidText = FormatGuid(clsid);
  const std::u16string classPath = ClassKeyPath(clsid);
  {
    RegistryKey classKey, server;
    if (!CreateWithDefault(HKEY_CLASSES_ROOT, classPath, vi, &classKey)) return false;
    if (!CreateWithDefault(classKey.Get(), u"InprocServer32", modulePath, &server) ||
        !server.SetString(u"ThreadingModel", ThreadingModelText(threadingModel))) {
      return false;
    }
  }
  const std::u16string viPath(vi), vPath(v);
  if (!CreateWithDefault(HKEY_CLASSES_ROOT, viPath, vi) ||
      !CreateWithDefault(HKEY_CLASSES_ROOT, viPath + u"\\CLSID", clsidText) ||
      !CreateWithDefault(HKEY_CLASSES_ROOT, viPath + u"\\CurVer", v) ||
      !CreateWithDefault(HKEY_CLASSES_ROOT, vPath, vi) ||
      !CreateWithDefault(HKEY_CLASSES_ROOT, vPath + u"\\CLSID", clsidText)) {
    return false;
  }
  // The handle from the block above is closed by now, so the class key is opened again for its
  // remaining subkeys.
  RegistryKey classKey;
  if (OpenMappedKey(HKEY_CLASSES_ROOT, classPath, KEY_ALL_ACCESS, classKey.Put()) !=
      ERROR_SUCCESS) {
    return false;
  }
  return CreateWithDefault(classKey.Get(), u"VersionIndependentProgID", vi) &&
         CreateWithDefault(classKey.Get(), u"ProgID", v) &&
         CreateWithDefault(classKey.Get(), u"TypeLib", FormatGuid(typeLibrary));
}

}  // namespace

std::u16string FormatGuid(const GUID& guid) {
  // 38 characters, braces and hyphens included, plus the terminating zero.
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return std::u16string(text);
}

std::optional<std::u16string> ModulePath(HMODULE module) {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD written = GetModuleFileNameW(module, path.data(), size);
    if (written == 0) return std::nullopt;
    // A result equal to the buffer size means the path was cut. A path of 300 characters fills the
    // first buffer of 260, the buffer grows to 520, and the second call returns 300, which is
    // below 520 and ends the loop.
    if (written < size) {
      path.resize(written);
      return path;
    }
    path.resize(path.size() * 2);  // cut: try again with more room
  }
}

bool RegisterClassKeys(const OLECHAR* libraryName, const OLECHAR* className, LONG version,
                       const GUID& typeLibrary, const CLSID& clsid, uint32_t threadingModel,
                       std::u16string_view modulePath) {
  // Library "Lib", class "Shape" and version 1 give vi "Lib.Shape" and v "Lib.Shape.1".
  const std::u16string vi = std::u16string(libraryName) + u"." + className;
  const std::u16string v = vi + u"." + com::Utf8ToUtf16(std::to_string(version));
  UnregisterClassKeys(vi.c_str(), clsid);  // a clean set of keys each time
  return WriteClassKeys(vi, v, typeLibrary, clsid, threadingModel, modulePath) &&
         SUCCEEDED(RegisterImplementedCategories(clsid, CATID_Programmable));
}

// Rebuilds the ProgIDs to delete from two sources: the library name comes from the ProgID
// registered for `clsid`, the class name from `name`.
bool UnregisterClassKeys(const OLECHAR* name, const CLSID& clsid) {
  LPOLESTR registered = nullptr;
  if (FAILED(ProgIDFromCLSID(clsid, &registered))) return true;  // nothing registered
  const std::u16string progId(registered);
  // ProgIDFromCLSID allocates the text for its caller, so it is freed as soon as it has been
  // copied.
  CoTaskMemFree(registered);
  const size_t dot = progId.find(u'.');
  if (dot == std::u16string::npos) return true;
  const std::u16string_view given(name);
  const size_t givenDot = given.find(u'.');
  // `name` may be "Lib.Shape", as RegisterClassKeys passes it, or plain "Shape", as
  // UnregisterObjectMap does; both yield "Shape". With "Lib.Shape.1" registered, vi becomes
  // "Lib.Shape".
  const std::u16string_view classPart =
      givenDot == std::u16string_view::npos ? given : given.substr(givenDot + 1);
  const std::u16string vi = progId.substr(0, dot) + u"." + std::u16string(classPart);

  RegistryKey classes;
  if (OpenMappedKey(HKEY_CLASSES_ROOT, u"CLSID", KEY_ALL_ACCESS, classes.Put()) != ERROR_SUCCESS) {
    return false;
  }
  return DeleteKeyTree(classes.Get(), FormatGuid(clsid)) && DeleteKeyTree(HKEY_CLASSES_ROOT, vi) &&
         DeleteKeyTree(HKEY_CLASSES_ROOT,
                       vi + u"." + com::Utf8ToUtf16(std::to_string(kLibraryVersion)));
}

HRESULT RegisterImplementedCategories(const CLSID& clsid, const CATID& category) {
  ComPtr<ICatRegister> manager;
  const HRESULT hr = CategoryManager(&manager);
  if (FAILED(hr)) return hr;
  CATID categories[] = {category};
  return manager->RegisterClassImplCategories(clsid, 1, categories);
}

HRESULT UnregisterImplementedCategories(const CLSID& clsid, const CATID& category) {
  ComPtr<ICatRegister> manager;
  const HRESULT hr = CategoryManager(&manager);
  if (FAILED(hr)) return hr;
  CATID categories[] = {category};
  return manager->UnRegisterClassImplCategories(clsid, 1, categories);
}

HRESULT RegisterCategory(const CATID& category, const OLECHAR* description) {
  ComPtr<ICatRegister> manager;
  const HRESULT hr = CategoryManager(&manager);
  if (FAILED(hr)) return hr;
  CATEGORYINFO info{};
  info.catid = category;
  info.lcid = kCategoryLocale;
  // At least one zero from info{} has to remain behind the text, because copy writes no
  // terminator.
  const std::u16string_view text = com::View(description).substr(0, kCategoryDescriptionLength);
  text.copy(info.szDescription, text.size());
  return manager->RegisterCategories(1, &info);
}

bool RegisterExtendedErrors(const CLSID& clsid, const CLSID& errorClass) {
  std::u16string description = u"Error Lookup Service";
  LPOLESTR progId = nullptr;
  if (SUCCEEDED(ProgIDFromCLSID(errorClass, &progId))) {
    description = progId;
    CoTaskMemFree(progId);
  }
  return CreateWithDefault(HKEY_CLASSES_ROOT,
                           ClassKeyPath(clsid) + u"\\ExtendedErrors\\" + FormatGuid(errorClass),
                           description);
}

HRESULT RegisterObjectMap(const ObjectMap& map, const GUID& typeLibrary, const OLECHAR* libraryName,
                          HMODULE module) {
  // Comes before the path lookup, so an empty map succeeds even for a module whose file cannot be
  // told.
  if (map.Entries().empty()) return S_OK;
  // Without the module's file no class can name its server.
  const std::optional<std::u16string> modulePath = ModulePath(module);
  if (!modulePath) return SELFREG_E_CLASS;
  for (const ObjectMapEntry& entry : map.Entries()) {
    // In a category entry className serves as the description, and categories[0] must be set
    // because it is dereferenced here.
    if (entry.categoryEntry) {
      const HRESULT hr = RegisterCategory(*entry.categories[0], entry.className);
      if (FAILED(hr)) return hr;
      continue;
    }
    if (!RegisterClassKeys(libraryName, entry.className, kLibraryVersion, typeLibrary, *entry.clsid,
                           entry.threadingModel, *modulePath)) {
      return SELFREG_E_CLASS;
    }
    // Unused slots are null and are skipped wherever they stand in the array.
    for (const CATID* category : entry.categories) {
      if (category && FAILED(RegisterImplementedCategories(*entry.clsid, *category))) {
        return E_FAIL;
      }
    }
    // The result is not used: a class counts as registered even when this key could not be
    // written.
    if (entry.errorLookup) RegisterExtendedErrors(*entry.clsid, *entry.errorLookup);
  }
  return S_OK;
}

// Needs no library name, since UnregisterClassKeys takes it from the registered ProgID.
HRESULT UnregisterObjectMap(const ObjectMap& map) {
  for (const ObjectMapEntry& entry : map.Entries()) {
    if (entry.categoryEntry) {
      ComPtr<ICatRegister> manager;
      HRESULT hr = CategoryManager(&manager);
      if (SUCCEEDED(hr)) {
        CATID categories[] = {*entry.categories[0]};
        hr = manager->UnRegisterCategories(1, categories);
      }
      if (FAILED(hr)) return hr;
      continue;
    }
    // The implemented categories lie beneath the class key, so they are withdrawn while that key
    // still exists.
    for (const CATID* category : entry.categories) {
      if (category && FAILED(UnregisterImplementedCategories(*entry.clsid, *category))) {
        return E_FAIL;
      }
    }
    if (!UnregisterClassKeys(entry.className, *entry.clsid)) return SELFREG_E_CLASS;
  }
  return S_OK;
}

}  // namespace orvo
