/*
 * Keeps the identifiers that name one source object and resolves them on demand against the
 * dataset a caller passes in. The resolution is a chain: the row lookup asks for the object class,
 * which asks for the workspace. Each step tests the pointer it got, not the result code, so a
 * workspace that cannot be opened reaches the caller of the two upper steps as S_FALSE with a null
 * output.
 */
#include "features/mirelo_feature_association.h"

#include "com/bstr.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/schematic_dataset.h"

namespace orvo {
namespace {

HRESULT Give(LONG value, LONG* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

}  // namespace

HRESULT MireloFeatureAssociation::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloFeatureAssociation>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT MireloFeatureAssociation::get_DataSourceID(LONG* id) {
  return Give(dataSourceId_, id);
}

HRESULT MireloFeatureAssociation::put_DataSourceID(LONG id) {
  dataSourceId_ = id;
  return S_OK;
}

HRESULT MireloFeatureAssociation::get_ClassID(LONG* id) {
  return Give(classId_, id);
}

HRESULT MireloFeatureAssociation::put_ClassID(LONG id) {
  classId_ = id;
  return S_OK;
}

HRESULT MireloFeatureAssociation::get_ObjectID(LONG* id) {
  return Give(objectId_, id);
}

HRESULT MireloFeatureAssociation::put_ObjectID(LONG id) {
  objectId_ = id;
  return S_OK;
}

HRESULT MireloFeatureAssociation::get_SubtypeID(LONG* id) {
  return Give(subtypeId_, id);
}

HRESULT MireloFeatureAssociation::put_SubtypeID(LONG id) {
  subtypeId_ = id;
  return S_OK;
}

HRESULT MireloFeatureAssociation::get_GlobalID(BSTR* id) {
  if (!id) return E_POINTER;
  // Never a null text: an association without one answers the empty text.
  *id = SysAllocStringLen(globalId_.Get(), globalId_.Get() ? SysStringLen(globalId_.Get()) : 0);
  return *id ? S_OK : E_OUTOFMEMORY;
}

HRESULT MireloFeatureAssociation::put_GlobalID(BSTR id) {
  // A null argument drops the held text; the next read then gives an empty text.
  if (!id) {
    globalId_.Reset();
    return S_OK;
  }
  // The copy is made before the held text is replaced, so a failed allocation leaves the former
  // identifier in place.
  BSTR copy = SysAllocStringLen(id, SysStringLen(id));
  if (!copy) return E_OUTOFMEMORY;
  globalId_.Attach(copy);
  return S_OK;
}

HRESULT MireloFeatureAssociation::GetWorkspace(IUnknown* dataset, IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  if (!dataset) return E_INVALIDARG;
  ComPtr<ISchematicDBDataset> storage;
  ComPtr<ISchematicDatasetImpl> impl;
  // A dataset without ISchematicDatasetImpl leaves `storage` null; the lookup is made all the same
  // and its answer is the result.
  if (SUCCEEDED(QueryInterfaceAs(dataset, &impl)) && impl) impl->get_DBDataset(storage.Put());
  return GetWorkspaceByDataSource(storage.Get(), dataSourceId_, workspace);
}

HRESULT MireloFeatureAssociation::GetObjectClass(IUnknown* dataset, IObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  if (!dataset) return E_INVALIDARG;
  ComPtr<IWorkspace> workspace;
  GetWorkspace(dataset, workspace.Put());
  if (!workspace) return S_FALSE;
  // The leading :: is needed: the plain name would find this class's own method, which takes other
  // arguments.
  return ::GetObjectClass(workspace.Get(), classId_, objectClass);
}

HRESULT MireloFeatureAssociation::GetObject(IUnknown* dataset, IObject** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!dataset) return E_INVALIDARG;
  ComPtr<IObjectClass> objectClass;
  GetObjectClass(dataset, objectClass.Put());
  ComPtr<ITable> table;
  ComPtr<IRow> row;
  if (!objectClass || FAILED(QueryInterfaceAs(objectClass.Get(), &table)) || !table ||
      FAILED(table->GetRow(objectId_, row.Put())) || !row) {
    return S_FALSE;
  }
  // This query counts the caller's reference; `row` drops its own on return.
  return row->QueryInterface(IObject::iid, reinterpret_cast<void**>(object));
}

}  // namespace orvo
