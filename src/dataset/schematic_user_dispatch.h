// SchematicUserDispatch: a dataset's handle on one user automation component,
// named by its ProgID or by its class identifier in braces, whose methods and
// properties the function attributes call by name.
//
// The component is created on first use, in process only, and asked once for
// IDispatch; "Initialize" hands it the dataset once per component, just before
// the first call through Invoke. A creation that failed is not tried again
// until a component is handed in through putref_Dispatch.
//
// The dataset makes the handles, keeps them in its user-dispatch registry and is
// the parent of each (SchematicChildReference).
#pragma once

#include <string_view>

#include "com/com_ptr.h"
#include "com/dispatch.h"
#include "dataset/child_hold.h"
#include "dataset/child_reference.h"
#include "framework/bstring.h"
#include "interfaces/object_classes.h"

namespace orvo {

class SchematicDataset;

class SchematicUserDispatch final
    : public SchematicChildReference,
      public Delegating<SchematicUserDispatch, ISchematicUserDispatch>,
      public Delegating<SchematicUserDispatch, ISchematicUserDispatchImpl> {
 public:
  explicit SchematicUserDispatch(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicUserDispatch"; }
  HRESULT GetClassID(CLSID* clsid) override;
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }

  // Gives a new handle its dataset and its text, with no component yet.
  void Init(SchematicDataset* dataset, std::u16string_view progId);

  // ISchematicUserDispatch
  HRESULT get_ProgID(BSTR* progId) override;
  HRESULT get_SchematicDataset(ISchematicDataset** dataset) override;
  HRESULT get_Dispatch(IDispatch** component) override;
  HRESULT putref_Dispatch(IDispatch* component) override;

  // ISchematicUserDispatchImpl. Invoke takes its arguments as a one-dimensional
  // VT_ARRAY | VT_VARIANT, read from its lower to its upper bound, or VT_EMPTY
  // (or null) for none; anything else is refused with E_INVALIDARG.
  HRESULT Terminate() override;
  HRESULT Invoke(BSTR name, LONG mode, VARIANT* arguments, VARIANT* result) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HRESULT ReportDeleted();
  // Attempted once: the text to a class identifier, the class created in
  // process, run and asked for IDispatch.
  HRESULT CreateComponent();
  // Sends "Initialize" with the dataset to the component.
  HRESULT InvokeInitialize();
  HRESULT InvokeByName(BSTR name, LONG mode, VARIANT* arguments, VARIANT* result);

  BString progId_;
  bool deleted_ = false;  // no operation of the handle sets it
  bool terminated_ = false;
  bool created_ = false;      // the creation was attempted, or a component handed in
  bool initialized_ = false;  // "Initialize" was attempted for the current component
  ComPtr<IDispatch> component_;
  SchematicDataset* dataset_ = nullptr;  // uncounted: the parent reference counts
};

// A new user dispatch for `progId`, for CreateSchematicUserDispatch.
HRESULT NewUserDispatch(SchematicDataset& dataset, BSTR progId, ChildHold* made);

}  // namespace orvo
