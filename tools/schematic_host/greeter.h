// Greeter: the host's own small automation component, which the main job calls
// through a user dispatch of its dataset. "Initialize" (the dataset) keeps the
// dataset's name, and "Greet" (a name) answers a greeting from that dataset.
// Only the name is kept, so the component never holds its dataset alive.
#pragma once

#include <string>

#include "com/com_object.h"
#include "com/dispatch.h"

namespace host {

inline constexpr CLSID CLSID_Greeter = "{F946DAB4-31BA-4E76-AE3D-DF91BAFBA418}"_guid;
inline constexpr const char16_t* kGreeterProgId = u"SchematicHost.Greeter";

class Greeter final : public com::Object<Greeter, IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                        DISPID* dispIds) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

 private:
  HRESULT Initialize(const VARIANT& dataset);
  HRESULT Greet(const VARIANT& name, VARIANT* result);

  std::u16string datasetName_;
};

// Makes the greeter creatable by its class identifier and its ProgID.
HRESULT RegisterGreeter();

}  // namespace host
