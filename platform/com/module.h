// Module handles: loading and freeing shared libraries, their paths and exports.
//
// An HMODULE is the handle of a loaded shared library (the process's main program
// included), or a resource-only module made by com::CreateResourceModule
// (com/resources.h). Loading a library already loaded answers the same handle.
#pragma once

#include <string>

#include "com/system.h"
#include "com/types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using FARPROC = void (*)();

inline constexpr DWORD MAX_PATH = 260;

inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

extern "C" {

// Loads the library at `fileName` (each load counts once more); null on failure,
// with ERROR_MOD_NOT_FOUND as the last error and the loader's message in
// com::LastLoaderError().
HMODULE LoadLibraryW(LPCWSTR fileName);
// Drops one load of the library, or releases a resource module.
BOOL FreeLibrary(HMODULE module);
// The exported function `name` of a loaded library; null (ERROR_PROC_NOT_FOUND) without one.
FARPROC GetProcAddress(HMODULE module, const char* name);
// The full path of the module's file (null: the main program). The answer is
// the length written without its zero; a path that does not fit is cut to
// size - 1 characters plus a zero, the answer is `size` and the last error
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `moduleName` is an address inside
// the module sought (cast to LPCWSTR); otherwise it is the file name of a loaded
// module, or null for the main program. Unless UNCHANGED_REFCOUNT is given, the
// handle counts as one more load, to be dropped with FreeLibrary.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
// Thread notifications do not exist here: TRUE, and nothing happens.
BOOL DisableThreadLibraryCalls(HMODULE module);

}  // extern "C"

namespace com {

// The loader's message for the last LoadLibraryW or GetProcAddress failure on
// this thread ("" when there was none).
std::u16string LastLoaderError();

}  // namespace com
