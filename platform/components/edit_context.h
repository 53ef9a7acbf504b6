// EditContext: the context of an edit session, which the operation recorder
// gives and callers hand to a diagram's save. What the diagram reads of it
// (IHostObject, IGeoDataset, IEditContextValue) is set up through
// IEditContextSetup, and each of the three can be switched off, so that the
// diagram's paths with and without them can be taken.
#pragma once

#include "com/com_object.h"
#include "components/edit_interfaces.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"

namespace components {

// An interface that an object answers only while it says so: its IUnknown part
// goes to the object's controlling unknown, and the object hands the part out
// from its QueryOther.
template <class Owner, class I>
class SwitchedPart : public I {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return Self().Controlling()->QueryInterface(riid, object);
  }
  ULONG AddRef() override { return Self().Controlling()->AddRef(); }
  ULONG Release() override { return Self().Controlling()->Release(); }

 private:
  Owner& Self() { return *static_cast<Owner*>(this); }
};

class EditContext final : public com::Object<EditContext, IEditContextSetup>,
                          public SwitchedPart<EditContext, IHostObject>,
                          public SwitchedPart<EditContext, IGeoDataset>,
                          public SwitchedPart<EditContext, IEditContextValue> {
 public:
  using Base = com::Object<EditContext, IEditContextSetup>;
  // Calls through the class itself reach the object's own unknown.
  using Base::AddRef;
  using Base::QueryInterface;
  using Base::Release;

  EditContext() = default;

  // IEditContextSetup
  HRESULT putref_Extent(IEnvelope* extent) override;
  HRESULT put_ContextValue(double value) override;
  HRESULT EnableInterface(REFIID iid, VARIANT_BOOL enabled) override;

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;

  // IEditContextValue
  HRESULT GetContextValue(double* value) override;

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override;

 private:
  // The switch of a switchable interface, or null for any other identifier.
  bool* SwitchOf(REFIID iid);

  ComPtr<IEnvelope> extent_;  // null: empty
  double value_ = 0.0;
  bool hostObject_ = true;
  bool geoDataset_ = true;
  bool contextValue_ = true;
};

}  // namespace components
