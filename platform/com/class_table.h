// Creation by class identifier, and the texts of class identifiers and ProgIDs.
//
// A process-wide class table maps a CLSID to its class object. A registration for
// an identifier already known wins until it is revoked, which restores the one
// before. When no class object is registered, CoGetClassObject reads
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, loads that module (it stays
// loaded) and asks its DllGetClassObject. Every class is served in process,
// whatever context is asked for; only a class object registered as a local or
// remote server alone (no in-process bit) is served just to a request that asks
// for such a server, so a caller that asks for in-process servers only never
// reaches one.
#pragma once

#include <cstddef>

#include "com/unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

extern "C" {

// Registers `classObject` (one reference is kept) and answers a non-zero cookie.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                              DWORD* cookie);
// Revokes a registration; the one it had shadowed for the same CLSID comes back.
HRESULT CoRevokeClassObject(DWORD cookie);
// The registered class object, else the one of the registered in-process server:
// REGDB_E_CLASSNOTREG without an InprocServer32 path; CO_E_DLLNOTFOUND (no file
// there) or CO_E_ERRORINDLL (not loadable, or no DllGetClassObject) with the
// loader's message as the thread's error information.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid,
                         void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object);
// Puts an in-process object into its running state: S_OK for any object, E_INVALIDARG for null.
HRESULT OleRun(IUnknown* object);

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* block, size_t size);
void CoTaskMemFree(void* block);

// HKCR\CLSID\{clsid}\ProgID, as a task-memory string; REGDB_E_CLASSNOTREG without it.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// HKCR\{progId}\CLSID; CO_E_CLASSSTRING when the ProgID is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// Braced text to CLSID; CO_E_CLASSSTRING on any other text.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// Writes the braced upper-case text and its zero; answers the characters written
// with the zero, or 0 when `size` is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// The braced text as a task-memory string.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

}  // extern "C"
