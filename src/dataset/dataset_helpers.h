// Small helpers of the dataset's operations.
#pragma once

#include <string_view>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/guarded.h"
#include "com/unknown.h"
#include "framework/create_instance.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/object_classes.h"

namespace orvo {

// The text of a BSTR, embedded zeros included; null is the empty text.
inline std::u16string_view TextOf(BSTR text) {
  return {text ? text : u"", SysStringLen(text)};
}

// A null name and an empty one are the same to a creation.
inline bool IsNullOrEmpty(BSTR text) {
  return SysStringLen(text) == 0;
}

// The one exception guard of every interface boundary.
using com::Guarded;

// The class identifier a UID object holds, read through its IUIDGuid; E_FAIL
// for an object that does not answer it (a null one included).
inline HRESULT ClassIdOf(IUnknown* uid, GUID* clsid) {
  *clsid = GUID_NULL;
  ComPtr<IUIDGuid> identifier;
  if (FAILED(QueryInterfaceAs(uid, &identifier)) || !identifier) return E_FAIL;
  return identifier->GetGuid(clsid, 0);
}

// A new host UID object, made by its class identifier, holding `clsid`.
inline HRESULT NewUidOf(const GUID& clsid, ComPtr<IUID>* uid) {
  ComPtr<IUID> made;
  HRESULT hr = QvCreateInstance(CLSID_UID, &made);
  if (FAILED(hr)) return hr;
  ComPtr<IUIDGuid> identifier;
  if (FAILED(QueryInterfaceAs(made.Get(), &identifier)) || !identifier) return E_FAIL;
  hr = identifier->SetGuid(&clsid);
  if (FAILED(hr)) return hr;
  *uid = std::move(made);
  return S_OK;
}

// The stored ID an object reports through get_ID; -2 when it cannot give one.
template <class WithId>
LONG StoredIdOf(WithId* object) {
  LONG id = -2;
  return SUCCEEDED(object->get_ID(&id)) ? id : -2;
}

// The parent of a class, by its kind; null when it has none.
inline ComPtr<IUnknown> ParentOf(ISchematicElementClass* klass) {
  ComPtr<ISchematicElementClass> parent;
  klass->get_Parent(parent.Put());
  return ComPtr<IUnknown>(parent.Get());
}
inline ComPtr<IUnknown> ParentOf(ISchematicDiagramClass* klass) {
  ComPtr<ISchematicDiagramClass> parent;
  klass->get_ParentSchematicDiagramClass(parent.Put());
  return ComPtr<IUnknown>(parent.Get());
}

// Whether a class's parent is `parent`: the same pointer, or failing that the
// same COM identity. A class without parent matches a null `parent` only.
inline bool IsParentOf(IUnknown* classParent, IUnknown* parent) {
  return classParent == parent || (classParent && parent && IsSameObject(classParent, parent));
}

}  // namespace orvo
