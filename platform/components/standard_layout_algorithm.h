// StandardLayoutAlgorithm: the layout algorithm of the components, listed among
// the template layout algorithms (offered to every template) and among all
// layout algorithms.
//
// It keeps its name, its two flags and its parameters as a template sets them;
// the layout of a diagram's elements belongs to no part of this system.
#pragma once

#include "com/com_object.h"
#include "components/template_component_interfaces.h"
#include "framework/bstring.h"
#include "host/geodatabase/core_interfaces.h"

namespace components {

class StandardLayoutAlgorithm final
    : public com::Object<StandardLayoutAlgorithm, ILayoutAlgorithm> {
 public:
  StandardLayoutAlgorithm();

  // ILayoutAlgorithm
  HRESULT get_AlgorithmName(BSTR* name) override;
  HRESULT put_AlgorithmName(BSTR name) override;
  HRESULT get_Available(VARIANT_BOOL* available) override;
  HRESULT put_Available(VARIANT_BOOL available) override;
  HRESULT get_Overridable(VARIANT_BOOL* overridable) override;
  HRESULT put_Overridable(VARIANT_BOOL overridable) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT putref_PropertySet(IPropertySet* properties) override;
  HRESULT get_ClassIDText(BSTR* clsid) override;

 private:
  BString name_;
  VARIANT_BOOL available_ = VARIANT_TRUE;
  VARIANT_BOOL overridable_ = VARIANT_TRUE;
  ComPtr<IPropertySet> parameters_;
};

}  // namespace components
