// The three enumerators that are also creatable classes: a caller creates them
// by class identifier (they can be aggregated) and fills them through a filling
// interface of their own, whose Add answers E_OUTOFMEMORY rather than raising.
#pragma once

#include "frame/enum_interface.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"

namespace orvo {

// The filling interface IFill of the enumerator Impl (an EnumInterface).
template <class Impl, class IFill>
class Filling : public Delegating<Impl, IFill> {
 public:
  // Impl is still incomplete while Filling is instantiated as its base, so Impl::EnumBase is named
  // only inside this body, instantiated later.
  template <class IItem>
  HRESULT AddItem(IItem* item) {
    try {
      // The cast to EnumBase picks the Add that stores the item; called on Impl, Add would be the
      // override that calls AddItem, and the two would recurse without end.
      return static_cast<typename Impl::EnumBase*>(static_cast<Impl*>(this))->Add(item);
    } catch (const std::bad_alloc&) {
      // SimpleArrayError is a std::bad_alloc, so failing to get a page ends here with nothing
      // added.
      return E_OUTOFMEMORY;
    }
  }
};

// Pages hold 2^4 = 16 parameters, so the 17th is the first to need a page beyond the one inside
// the object.
class EnumSchematicQueryParameter final
    : public EnumInterface<IEnumSchematicQueryParameter, ISchematicQueryParameter, 4>,
      public Filling<EnumSchematicQueryParameter, IEnumSchematicQueryParameterEdit> {
 public:
  using EnumBase = EnumInterface<IEnumSchematicQueryParameter, ISchematicQueryParameter, 4>;
  explicit EnumSchematicQueryParameter(IUnknown* outer) : EnumBase(outer) {}

  const OLECHAR* GetClassName() override { return u"EnumSchematicQueryParameter"; }
  HRESULT GetClassID(CLSID* clsid) override {
    return CopyClassId(CLSID_EnumSchematicQueryParameter, clsid);
  }

  HRESULT Add(ISchematicQueryParameter* parameter) override { return AddItem(parameter); }
  // The qualification keeps this from calling itself.
  HRESULT RemoveAll() override { return EnumBase::RemoveAll(); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

// Pages hold 2^8 = 256 features: 300 of them fill the first page and put 44 in a second.
class EnumMireloFeature final : public EnumInterface<IEnumMireloFeature, IMireloFeature, 8>,
                                public Filling<EnumMireloFeature, IEnumMireloFeatureImpl> {
 public:
  using EnumBase = EnumInterface<IEnumMireloFeature, IMireloFeature, 8>;
  explicit EnumMireloFeature(IUnknown* outer) : EnumBase(outer) {}

  const OLECHAR* GetClassName() override { return u"EnumMireloFeature"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_EnumMireloFeature, clsid); }

  // Duplicates are not looked for: a feature added twice is walked twice, with a reference held
  // for each.
  HRESULT Add(IMireloFeature* feature) override { return AddItem(feature); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

class EnumMireloFeatureAssociation final
    : public EnumInterface<IEnumMireloFeatureAssociation, IMireloFeatureAssociation, 8>,
      public Filling<EnumMireloFeatureAssociation, IEnumMireloFeatureAssociationImpl> {
 public:
  using EnumBase = EnumInterface<IEnumMireloFeatureAssociation, IMireloFeatureAssociation, 8>;
  explicit EnumMireloFeatureAssociation(IUnknown* outer) : EnumBase(outer) {}

  const OLECHAR* GetClassName() override { return u"EnumMireloFeatureAssociation"; }
  HRESULT GetClassID(CLSID* clsid) override {
    return CopyClassId(CLSID_EnumMireloFeatureAssociation, clsid);
  }

  // Adding leaves the cursor alone: once three associations are walked to S_FALSE, a fourth added
  // is what the following Next hands out.
  HRESULT Add(IMireloFeatureAssociation* association) override { return AddItem(association); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

}  // namespace orvo
