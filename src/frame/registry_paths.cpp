/*
 * Creates, opens and deletes registry keys after passing each path through MapInstallationPath,
 * which inserts the installation's product and version behind the maker key. OnMappedPath holds
 * the shared steps of mapping, trying and retrying, and the three key functions hand it just their
 * API call. DeleteKeyTree builds on them and empties a key from the bottom up before deleting it.
 */
#include "frame/registry_paths.h"

#include "com/module.h"
#include "com/text.h"
#include "framework/sxs.h"

namespace orvo {

namespace {

constexpr std::u16string_view kMakerKey = u"SOFTWARE\\ORVO";
constexpr std::u16string_view kRootedMakerKey = u"\\SOFTWARE\\ORVO";

std::u16string Cut(std::u16string_view path) {
  return std::u16string(path.substr(0, kMappedPathLength));
}

// Runs `operation` on the mapped path, and once more under HKEY_CURRENT_USER when
// it fails under HKEY_LOCAL_MACHINE for a rewritten path.
template <class Operation>
LONG OnMappedPath(HKEY parent, std::u16string_view path, Operation operation) {
  std::u16string mapped;
  const bool rewritten = MapInstallationPath(path, &mapped);
  LONG result = operation(parent, mapped.c_str());
  // The retry's result replaces the first one, so the caller sees only the later error.
  if (result != ERROR_SUCCESS && rewritten && parent == HKEY_LOCAL_MACHINE) {
    result = operation(HKEY_CURRENT_USER, mapped.c_str());
  }
  return result;
}

}  // namespace

bool MapInstallationPath(std::u16string_view path, std::u16string* out) {
  const std::u16string_view prefix =
      !path.empty() && path[0] == u'\\' ? kRootedMakerKey : kMakerKey;
  // After the prefix must come a backslash or nothing, so "SOFTWARE\ORVO2" does not count as lying
  // below the maker key.
  const bool underMakerKey = path.size() >= prefix.size() &&
                             com::EqualsNoCase(path.substr(0, prefix.size()), prefix) &&
                             (path.size() == prefix.size() || path[prefix.size()] == u'\\');
  if (!underMakerKey) {
    *out = Cut(path);
    return false;
  }
  const ORVOSxS::Installation installation = ORVOSxS::GetCurrentInstallation();
  const std::u16string part = installation.Product.Str() + installation.Version.Str();
  std::u16string mapped(path.substr(0, prefix.size()));
  // With part "P1", "SOFTWARE\ORVO\Data" ends up as "SOFTWARE\ORVO\P1\Data". The length compared
  // below is then 13 + 2 + 1 = 16, just that of "SOFTWARE\ORVO\P1".
  if (!part.empty()) mapped.append(u"\\").append(part);
  // A path that already lies below the installation stays as it is.
  const size_t compared = prefix.size() + part.size() + 1;
  if (!part.empty() && path.size() >= compared &&
      com::EqualsNoCase(path.substr(0, compared), mapped)) {
    *out = Cut(path);
    return false;
  }
  mapped.append(path.substr(prefix.size()));
  if (com::EqualsNoCase(mapped, path)) {  // no installation: nothing moves
    *out = Cut(path);
    return false;
  }
  *out = Cut(mapped);
  return true;
}

LONG CreateMappedKey(HKEY parent, std::u16string_view path, REGSAM access, HKEY* key) {
  return OnMappedPath(parent, path, [&](HKEY root, const OLECHAR* mapped) {
    return RegCreateKeyExW(root, mapped, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key,
                           nullptr);
  });
}

LONG OpenMappedKey(HKEY parent, std::u16string_view path, REGSAM access, HKEY* key) {
  return OnMappedPath(parent, path, [&](HKEY root, const OLECHAR* mapped) {
    return RegOpenKeyExW(root, mapped, 0, access, key);
  });
}

LONG DeleteMappedKey(HKEY parent, std::u16string_view path) {
  return OnMappedPath(parent, path,
                      [](HKEY root, const OLECHAR* mapped) { return RegDeleteKeyW(root, mapped); });
}

bool DeleteKeyTree(HKEY parent, std::u16string_view path) {
  RegistryKey key;
  if (OpenMappedKey(parent, path, KEY_ALL_ACCESS, key.Put()) != ERROR_SUCCESS) return false;
  for (;;) {
    OLECHAR name[MAX_PATH + 1];
    // Set anew on each pass, because the call overwrites the capacity with the length of the name
    // found.
    DWORD length = MAX_PATH + 1;
    // Index 0 is asked for every time, since deleting a child moves the next one into its place.
    if (RegEnumKeyExW(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    // A child that cannot be deleted has to end the loop, or it would come up at index 0 forever.
    // RegDeleteKeyW then refuses the parent, which still has a subkey, and the answer is false.
    if (!DeleteKeyTree(key.Get(), std::u16string_view(name, length))) break;
  }
  key.Close();
  return DeleteMappedKey(parent, path) == ERROR_SUCCESS;
}

bool RegistryKey::SetString(std::u16string_view name, std::u16string_view value) {
  const std::u16string text(value);
  const std::u16string valueName(name);
  // Bytes, not characters, and with the terminator: "abc" gives (3 + 1) * 2 = 8.
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(OLECHAR));
  return RegSetValueExW(key_, valueName.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace orvo
