// SchematicAttributeFunction: the value a member of a user automation
// component of the dataset (a user dispatch) gives when it is called with the
// values of the argument components.
//
// Parameter text (version 2; version 1 reads alike): component name (the
// user dispatch's ProgID), "::" when there is one, function name, "#", the
// argument names joined by "#". The names are written with a backslash before
// every "::" and "#" in them, the arguments with one before every "#".
//
// The user dispatch is held uncounted, as the dataset's registry owns it; the
// dataset tells the attribute when it leaves (ISchematicDatasetChildRelease),
// and the component name stays, so the next evaluation finds or makes it again.
#pragma once

#include "attributes/attribute_kind.h"
#include "attributes/composite_attribute.h"

namespace orvo {

class SchematicAttributeFunction final
    : public AttributeKind<SchematicAttributeFunction, ISchematicAttributeFunction,
                             CompositeAttribute>,
      public Delegating<SchematicAttributeFunction, ISchematicAttributeFunctionImpl> {
 public:
  explicit SchematicAttributeFunction(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeFunction"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 2; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // The value: S_OK and empty, cached nowhere, without a component or a
  // function name; the call's failure, cached nowhere; else the value the
  // member gave, cached.
  HRESULT GetValue(IUnknown* object, VARIANT* value) override;

  // ISchematicAttributeFunction. put_ComponentName and put_FunctionName refuse
  // a text ending in a backslash (E_INVALIDARG).
  HRESULT get_ComponentName(BSTR* name) override;
  HRESULT put_ComponentName(BSTR name) override;
  HRESULT get_FunctionName(BSTR* name) override;
  HRESULT put_FunctionName(BSTR name) override;
  HRESULT get_ArgumentNames(VARIANT* names) override;
  HRESULT put_ArgumentNames(VARIANT names) override;

  // ISchematicAttributeFunctionImpl. putref_UserDispatch takes null or a user
  // dispatch of the attribute's own dataset's registry (else E_INVALIDARG).
  HRESULT get_UserDispatch(ISchematicUserDispatch** dispatch) override;
  HRESULT putref_UserDispatch(ISchematicUserDispatch* dispatch) override;

  // ISchematicDatasetChildRelease
  HRESULT ReleaseDatasetChild(IUnknown* child) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  void OnDetached() override;

 private:
  // Finds the user dispatch of the component name in the dataset's registry,
  // or has the dataset make one; the answer of the last lookup or creation.
  HRESULT ResolveComponent();
  // The user dispatch of the registry named `name` (S_OK), or S_FALSE.
  HRESULT RegisteredDispatch(BSTR name, ISchematicUserDispatch** dispatch);
  // The value of one argument for the call.
  HRESULT ArgumentValue(IUnknown* object, const AttributeComponentEntry& entry,
                        ISchematicObjectClass* elementClass, IUnknown* context, VARIANT* value);
  // The call of the member; S_FALSE when there is nothing to call.
  HRESULT CallMember(IUnknown* object, VARIANT* value);

  String componentName_;
  String functionName_;
  ISchematicUserDispatch* dispatch_ = nullptr;  // the dataset's registry owns it
};

}  // namespace orvo
