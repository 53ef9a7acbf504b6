// Self-registration of the object map's classes under HKEY_CLASSES_ROOT, with
// VI the version-independent ProgID (library name, a dot, class name) and V the
// versioned one (VI, a dot, the version):
//
//   CLSID\{clsid}                          default VI
//     InprocServer32                       default the module's path, ThreadingModel
//     VersionIndependentProgID             default VI
//     ProgID                               default V
//     TypeLib                              default {type library}
//     Implemented Categories\{CATID_Programmable}
//   VI                                     default VI
//     CLSID                                default {clsid}
//     CurVer                               default V
//   V                                      default VI
//     CLSID                                default {clsid}
//
// Registration and unregistration stop at the first failure; what was done
// before stays done.
#pragma once

#include <optional>
#include <string>

#include "com/guid.h"
#include "com/module.h"
#include "frame/object_map.h"

namespace orvo {

inline constexpr const OLECHAR* kLibraryName = u"orvoSchematic";
inline constexpr LONG kLibraryVersion = 1;

// SELFREG_E_CLASS when the module's file cannot be told (nothing is written then)
// or a class's keys cannot all be written, E_FAIL when a
// category of a class cannot be registered, a category manager's own failure
// for a category entry.
HRESULT RegisterObjectMap(const ObjectMap& map, const GUID& typeLibrary, const OLECHAR* libraryName,
                          HMODULE module);
HRESULT UnregisterObjectMap(const ObjectMap& map);

// One class's keys; earlier keys of the class are removed first.
bool RegisterClassKeys(const OLECHAR* libraryName, const OLECHAR* className, LONG version,
                       const GUID& typeLibrary, const CLSID& clsid, uint32_t threadingModel,
                       std::u16string_view modulePath);
// Removes the keys of the class registered for `clsid` (by its registered
// ProgID); true when there is nothing registered.
bool UnregisterClassKeys(const OLECHAR* name, const CLSID& clsid);

HRESULT RegisterImplementedCategories(const CLSID& clsid, const CATID& category);
HRESULT UnregisterImplementedCategories(const CLSID& clsid, const CATID& category);
// A category with its description (cut to 127 characters), locale 1033.
HRESULT RegisterCategory(const CATID& category, const OLECHAR* description);
// CLSID\{clsid}\ExtendedErrors\{errorClass}, whose default is the error class's
// ProgID or "Error Lookup Service".
bool RegisterExtendedErrors(const CLSID& clsid, const CLSID& errorClass);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::u16string FormatGuid(const GUID& guid);

// The full path of a module's file, however long; nullopt when the module has
// no file that can be told (an unknown handle, a resource-only module).
std::optional<std::u16string> ModulePath(HMODULE module);

}  // namespace orvo
