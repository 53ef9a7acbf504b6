/*
 * Lists the COM classes registered to one in-process server module. The subkey names under CLSID
 * are collected first and the key closed; then each class whose InprocServer32 text equals the
 * module path has its other texts read.
 */
#include "registered_classes.h"

#include "com/registry.h"

namespace host {
namespace {

// Missing text becomes an empty string, so a class without a ProgID, say, is still listed.
std::u16string Text(const std::u16string& path, std::u16string_view value = u"") {
  return com::ReadRegistryText(HKEY_CLASSES_ROOT, path, value).value_or(u"");
}

std::vector<std::u16string> ClassKeys() {
  std::vector<std::u16string> keys;
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &root) != ERROR_SUCCESS) return keys;
  for (DWORD index = 0;; ++index) {
    char16_t name[com::MaxKeyNameLength + 1];
    // RegEnumKeyExW overwrites size with the length of the name found, so it is set again each
    // round, with one unit for the terminator.
    DWORD size = com::MaxKeyNameLength + 1;
    if (RegEnumKeyExW(root, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    keys.emplace_back(name, size);
  }
  RegCloseKey(root);
  return keys;
}

}  // namespace

std::vector<RegisteredClass> ReadRegisteredClasses(const std::u16string& modulePath) {
  std::vector<RegisteredClass> classes;
  for (const std::u16string& key : ClassKeys()) {
    const std::u16string path = u"CLSID\\" + key;
    RegisteredClass entry{};
    if (!com::GuidFromString(key, entry.clsid)) continue;
    // The comparison is exact, so modulePath must be spelled as registered, letter case included.
    if (Text(path + u"\\InprocServer32") != modulePath) continue;
    entry.name = Text(path);
    entry.progId = Text(path + u"\\ProgID");
    entry.independentId = Text(path + u"\\VersionIndependentProgID");
    entry.threading = Text(path + u"\\InprocServer32", u"ThreadingModel");
    classes.push_back(std::move(entry));
  }
  return classes;
}

}  // namespace host
