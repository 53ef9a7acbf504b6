// MireloFeatureAssociation: one source object of an element, by its data
// source, object class, object, subtype and global identifier. A plain
// holder: no value is checked. Given the schematic dataset, it opens the
// source workspace, the object class and the row; nothing is cached.
#pragma once

#include "com/com_ptr.h"
#include "frame/unknown.h"
#include "framework/bstring.h"
#include "interfaces/class_ids.h"
#include "interfaces/features.h"

namespace orvo {

class MireloFeatureAssociation final
    : public Unknown,
      public Delegating<MireloFeatureAssociation, IMireloFeatureAssociation> {
 public:
  explicit MireloFeatureAssociation(IUnknown* outer = nullptr) : Unknown(outer) {}

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloFeatureAssociation"; }
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }
  HRESULT GetClassID(CLSID* clsid) override {
    return CopyClassId(CLSID_MireloFeatureAssociation, clsid);
  }

  // IMireloFeatureAssociation
  HRESULT get_DataSourceID(LONG* id) override;
  HRESULT put_DataSourceID(LONG id) override;
  HRESULT get_ClassID(LONG* id) override;
  HRESULT put_ClassID(LONG id) override;
  HRESULT get_ObjectID(LONG* id) override;
  HRESULT put_ObjectID(LONG id) override;
  HRESULT get_SubtypeID(LONG* id) override;
  HRESULT put_SubtypeID(LONG id) override;
  HRESULT get_GlobalID(BSTR* id) override;
  HRESULT put_GlobalID(BSTR id) override;
  // S_FALSE and null when the workspace, the class or the row is not there.
  HRESULT GetObject(IUnknown* dataset, IObject** object) override;
  HRESULT GetObjectClass(IUnknown* dataset, IObjectClass** objectClass) override;
  HRESULT GetWorkspace(IUnknown* dataset, IWorkspace** workspace) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  LONG dataSourceId_ = 0;
  LONG classId_ = 0;
  LONG objectId_ = 0;
  LONG subtypeId_ = 0;
  BString globalId_;
};

}  // namespace orvo
