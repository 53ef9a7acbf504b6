// Registry paths of registration, and the mapping every path passes through:
// keys under the maker's software key ("SOFTWARE\ORVO\...") move below the
// current side-by-side installation; every other path is left as it is. When a
// create, open or delete under HKEY_LOCAL_MACHINE fails for a rewritten path,
// it is tried once more under HKEY_CURRENT_USER.
#pragma once

#include <string>
#include <string_view>

#include "com/registry.h"

namespace orvo {

// The longest mapped path; a longer result is cut.
inline constexpr size_t kMappedPathLength = 255;

// Writes the mapped form of `path` to `out`; true when it was rewritten.
bool MapInstallationPath(std::u16string_view path, std::u16string* out);

LONG CreateMappedKey(HKEY parent, std::u16string_view path, REGSAM access, HKEY* key);
LONG OpenMappedKey(HKEY parent, std::u16string_view path, REGSAM access, HKEY* key);
LONG DeleteMappedKey(HKEY parent, std::u16string_view path);

// Deletes the key at `path` below `parent` with everything below it; true when
// the key itself could be deleted.
bool DeleteKeyTree(HKEY parent, std::u16string_view path);

// An open key, closed when the holder goes away.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() { Close(); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY Get() const { return key_; }
  HKEY* Put() {
    Close();
    return &key_;
  }
  void Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }
  // A REG_SZ value stored with its terminating zero; an empty name is the default value.
  bool SetString(std::u16string_view name, std::u16string_view value);

 private:
  HKEY key_ = nullptr;
};

}  // namespace orvo
