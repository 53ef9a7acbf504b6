// The registry: the hives HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, held in memory for the life of the process.
//
// Key and value names are compared without regard to case (com::CompareNoCase)
// and keep the case they were created with; subkeys enumerate in that order.
// A handle stays valid after its key is deleted: every operation on it except
// RegCloseKey then answers ERROR_KEY_DELETED. A handle allows what it was opened
// for (KEY_READ, KEY_WRITE, KEY_ALL_ACCESS, ...); anything else is ERROR_ACCESS_DENIED.
// All functions answer a Win32 error code and may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "com/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined keys; they need not be opened and closing them does nothing.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000u});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001u});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002u});

// Access rights.
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM SYNCHRONIZE = 0x00100000;
inline constexpr REGSAM STANDARD_RIGHTS_READ = READ_CONTROL;
inline constexpr REGSAM STANDARD_RIGHTS_WRITE = READ_CONTROL;
inline constexpr REGSAM STANDARD_RIGHTS_ALL = 0x001F0000;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ =
    (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE;
inline constexpr REGSAM KEY_WRITE =
    (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ & ~SYNCHRONIZE;
inline constexpr REGSAM KEY_ALL_ACCESS =
    (STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
     KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &
    ~SYNCHRONIZE;

// Options and dispositions of RegCreateKeyExW.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

extern "C" {

// Opens `subKey` below `key`, creating it and any missing keys on the way
// (a path of names separated by backslashes). A null or empty `subKey` opens
// `key` itself again. `klass` and `security` are accepted and ignored.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR klass, DWORD options,
                     REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                     DWORD* disposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when there is none.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Stores `size` bytes of `data` under `valueName` (null or empty: the default
// value). A REG_SZ value is given with its terminating zero included in `size`.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// Reads a value. With `data` null only its type and size are answered; when
// `*size` is too small the answer is ERROR_MORE_DATA with the size needed.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
// The name of the subkey at `index`; `*nameSize` is the room in characters
// (zero included) and becomes the length written (zero excluded).
// ERROR_NO_MORE_ITEMS past the last subkey, ERROR_MORE_DATA when the name does not fit.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameSize, DWORD* reserved,
                   LPWSTR klass, DWORD* klassSize, FILETIME* lastWriteTime);
// Deletes a key that has no subkeys (else ERROR_ACCESS_DENIED). An empty `subKey`
// names `key` itself.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
LONG RegCloseKey(HKEY key);

}  // extern "C"

namespace com {

// The longest key name Windows allows; enumerating with room for it (and the
// zero) is enough for any key written as Windows would write it.
inline constexpr DWORD MaxKeyNameLength = 255;

// The REG_SZ value `valueName` (empty: the default value) of `root`\`path`,
// without its terminating zero; nullopt when the key or the value is missing or
// the value is not text.
std::optional<std::u16string> ReadRegistryText(HKEY root, std::u16string_view path,
                                               std::u16string_view valueName = u"");
// Sets a REG_SZ value, stored with its terminating zero.
LONG WriteRegistryText(HKEY key, LPCWSTR valueName, std::u16string_view text);
// Deletes `root`\`path` with every key below it.
LONG DeleteRegistryTree(HKEY root, std::u16string_view path);

}  // namespace com

namespace com::testing {

enum class RegistryOperation { Create, Open, SetValue, DeleteKey, DeleteValue };

// Makes the next `count` operations of kind `operation` on keys at or below
// `pathPrefix` (a hive-relative path, without regard to case; empty: the whole
// hive) fail with `error`. A negative count fails every one until cleared. For
// Create and Open the path is that of the key asked for; for the others, that of
// the key holding the value or the key deleted.
void FailRegistry(RegistryOperation operation, HKEY hive, std::u16string_view pathPrefix, int count,
                  LONG error);
inline void FailRegistryCreates(HKEY hive, std::u16string_view pathPrefix, int count, LONG error) {
  FailRegistry(RegistryOperation::Create, hive, pathPrefix, count, error);
}
void ClearRegistryFailures();

// Removes every key and value of `hive`; handles open on them answer ERROR_KEY_DELETED.
void ClearRegistryHive(HKEY hive);
// Clears the three hives and every injected failure.
void ResetRegistry();

bool RegistryKeyExists(HKEY hive, std::u16string_view path);
// The text of a REG_SZ value (without its terminating zero); nullopt when the key
// or value is missing or the value is not REG_SZ. An empty `valueName` is the default value.
std::optional<std::u16string> RegistryString(HKEY hive, std::u16string_view path,
                                             std::u16string_view valueName = u"");
// The key at `path` and everything below it, one line per key and value:
//   CLSID\{...}
//   CLSID\{...}\InprocServer32
//     @ = "/path/to/module.so"
//     ThreadingModel = "Apartment"
// Lines are in enumeration order; an empty path dumps the whole hive.
std::string DumpRegistry(HKEY hive, std::u16string_view path = u"");

}  // namespace com::testing
