#include "framework/create_instance.h"

HRESULT QvCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
  return CoCreateInstance(clsid, outer, context, riid, object);
}
