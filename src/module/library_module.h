// The library as a module of the process: attach and detach, and the work of
// the exported entry points. The shared library attaches itself when it is
// loaded; programs that link the library's code directly attach it themselves.
#pragma once

#include "com/module.h"
#include "com/unknown.h"

namespace orvo {

// Attaches the module holding this code: the handle of the shared library, or
// of the program that links it.
HRESULT AttachLibraryModule();
HRESULT AttachLibraryModule(HMODULE module);
void DetachLibraryModule();

HRESULT LibraryGetClassObject(REFCLSID clsid, REFIID riid, void** out);
HRESULT LibraryCanUnloadNow();
HRESULT LibraryRegisterServer();
HRESULT LibraryUnregisterServer();

}  // namespace orvo
