/*
 * Implements a late-bound object with two methods and registers its class. A caller turns a method
 * name into a number with GetIDsOfNames and passes it to Invoke, which checks the form of the call
 * and hands its one argument on. Initialize stores the name that Greet puts in its answer, so it
 * has to come first; otherwise the greeting ends in an empty name.
 */
#include "greeter.h"

#include "com/bstr.h"
#include "com/guid.h"
#include "com/registry.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "host/geodatabase/dataset_interfaces.h"

namespace host {
namespace {

constexpr DISPID kInitialize = 1;
constexpr DISPID kGreet = 2;

}  // namespace

HRESULT Greeter::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT Greeter::GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) {
  if (typeInfo) *typeInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT Greeter::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* dispIds) {
  if (!names || !dispIds) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    const std::u16string_view name = com::View(names[i]);
    dispIds[i] = name == u"Initialize" ? kInitialize : name == u"Greet" ? kGreet : DISPID_UNKNOWN;
    // The loop goes on after an unknown name, so every entry of dispIds is written even when the
    // call fails.
    if (dispIds[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT Greeter::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO*, UINT*) {
  if (!params) return E_POINTER;
  // The flags must equal DISPATCH_METHOD exactly: a call marked as both method and property get (1
  // | 2 = 3) is refused, as are named arguments.
  if (flags != DISPATCH_METHOD || params->cNamedArgs != 0) return DISP_E_MEMBERNOTFOUND;
  if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
  switch (member) {
    case kInitialize:
      return Initialize(params->rgvarg[0]);
    case kGreet:
      return Greet(params->rgvarg[0], result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT Greeter::Initialize(const VARIANT& dataset) {
  if (dataset.vt != VT_UNKNOWN || !dataset.punkVal) return DISP_E_TYPEMISMATCH;
  ComPtr<IDataset> named;
  BString name;
  HRESULT hr = dataset.punkVal->QueryInterface(IDataset::iid, named.PutVoid());
  if (SUCCEEDED(hr)) hr = named->get_Name(name.Put());
  // Stored only after both calls succeed, so a failed Initialize leaves an earlier name in place.
  if (SUCCEEDED(hr)) datasetName_ = std::u16string(name.View());
  return hr;
}

HRESULT Greeter::Greet(const VARIANT& name, VARIANT* result) {
  if (name.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  if (!result) return S_OK;
  const std::u16string greeting =
      u"Hello, " + std::u16string(com::View(name.bstrVal)) + u", from " + datasetName_;
  VariantInit(result);
  result->vt = VT_BSTR;
  // The caller owns this string and frees it with the variant.
  result->bstrVal = SysAllocStringLen(greeting.data(), static_cast<UINT>(greeting.size()));
  return result->bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT RegisterGreeter() {
  // Being static, the registration is made on the first call only and lasts until the program
  // ends.
  static const com::ClassRegistration<Greeter> registration(CLSID_Greeter);
  HKEY key = nullptr;
  const std::u16string path = std::u16string(kGreeterProgId) + u"\\CLSID";
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return REGDB_E_WRITEREGDB;
  }
  const LONG written = com::WriteRegistryText(key, nullptr, com::GuidToString(CLSID_Greeter));
  RegCloseKey(key);
  return written == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

}  // namespace host
