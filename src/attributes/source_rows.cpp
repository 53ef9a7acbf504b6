/*
 * Leads from a schematic element to the source row it stands for. ReadSourceObjectIds reads the
 * identifiers from the element's class query, StorageOfRow or StorageOfClass gives the storage
 * object, SourceClassCache::Find turns these into an object class, and SourceRow and FieldIndexIn
 * reach the row and its field. The lookups that return a pointer answer null for a failure at any
 * step, so callers test the pointer. Only the cache keeps state between calls, and its kept
 * workspace, storage identity and data source ID have to change together.
 */
#include "attributes/source_rows.h"

#include "com/guarded.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/ids.h"
#include "interfaces/dataset.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/schematic_objects.h"

namespace orvo {
namespace {

// COM promises one IUnknown pointer per object, while its other interface pointers may differ, so
// only pointers obtained this way can be compared. Null gives null.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IUnknown::iid, identity.PutVoid());
  return identity;
}

}  // namespace

bool SourceClassCache::SameStorage(ISchematicDBDataset* storage) const {
  return storage_ && IdentityOf(storage).Get() == storage_.Get();
}

HRESULT SourceClassCache::Find(ISchematicDBDataset* storage, const VARIANT& dataSourceId,
                               const VARIANT& classId, ComPtr<IObjectClass>* found) {
  found->Reset();
  // Identifiers that ReadSourceObjectIds could not read arrive here as empty variants and are
  // refused by the type test. The kept entries are not touched.
  if (dataSourceId.vt != VT_I4 || classId.vt != VT_I4 || dataSourceId.lVal < 0 ||
      classId.lVal < 1 || !storage) {
    return E_FAIL;
  }
  const LONG source = dataSourceId.lVal;
  const LONG wanted = classId.lVal;
  // A null workspace_ makes this false even for the same ID, which is what forces a new lookup
  // after a failed one.
  const bool sameSource = workspace_ && source == dataSourceId_ && SameStorage(storage);
  if (sameSource && wanted == classId_ && objectClass_) {
    *found = objectClass_;
    return S_OK;
  }
  if (!sameSource) {
    ComPtr<IWorkspace> workspace;
    if (FAILED(GetWorkspaceByDataSource(storage, source, workspace.Put())) || !workspace) {
      workspace_.Reset();
      return E_FAIL;
    }
    workspace_ = std::move(workspace);
    storage_ = IdentityOf(storage);
    dataSourceId_ = source;
    // 0 cannot equal a wanted class, as those start at 1, so the class is opened again in the new
    // workspace. Class 5 of one data source is unrelated to class 5 of another.
    classId_ = 0;
    objectClass_.Reset();
  }
  if (wanted != classId_ || !objectClass_) {
    // If opening fails, classId_ keeps its old value but objectClass_ is null. The tests above and
    // below look at both, so the old ID cannot produce a hit without a class.
    objectClass_.Reset();
    if (FAILED(GetObjectClass(workspace_.Get(), wanted, objectClass_.Put())) || !objectClass_) {
      objectClass_.Reset();
      return E_FAIL;
    }
    classId_ = wanted;
  }
  *found = objectClass_;
  return S_OK;
}

void SourceClassCache::Clear() {
  // -2 lies outside the IDs Find accepts, so a cleared cache matches no request.
  dataSourceId_ = -2;
  classId_ = -2;
  storage_.Reset();
  workspace_.Reset();
  objectClass_.Reset();
}

HRESULT ReadSourceObjectId(IUnknown* object, const OLECHAR* name, VARIANT* value) {
  // The value is cleared before anything can fail, so it must be initialised on entry and is empty
  // when an interface is missing.
  VariantClear(value);
  ComPtr<IMireloObject> inMemory;
  ComPtr<ISchematicObjectClass> objectClass;
  ComPtr<ISchematicObjectClassImpl> rows;
  ComPtr<ISchematicObject> schematic;
  if (FAILED(QueryInterfaceAs(object, &inMemory)) ||
      FAILED(inMemory->get_ObjectClass(objectClass.Put())) ||
      FAILED(QueryInterfaceAs(objectClass.Get(), &rows)) ||
      FAILED(QueryInterfaceAs(object, &schematic))) {
    return E_FAIL;
  }
  return com::Guarded([&] {
    const BString field(name);
    return rows->GetQueryFieldValue(schematic.Get(), field.Get(), value);
  });
}

HRESULT ReadSourceObjectIds(IUnknown* object, SourceObjectIds* ids) {
  // Without the object ID there is no row to find, so only this failure is returned. The other two
  // reads may fail and leave their variants empty.
  const HRESULT hr = ReadSourceObjectId(object, u"UOID", ids->objectId.Put());
  if (FAILED(hr)) return hr;
  ReadSourceObjectId(object, u"DATASOURCEID", ids->dataSourceId.Put());
  ReadSourceObjectId(object, u"UCID", ids->classId.Put());
  return S_OK;
}

ComPtr<ISchematicDBDataset> StorageOfRow(IUnknown* row) {
  ComPtr<IStoredElementInfo> info;
  ComPtr<IStoredElementClass> elementClass;
  ComPtr<ISchematicDBDataset> storage;
  if (SUCCEEDED(QueryInterfaceAs(row, &info)) &&
      SUCCEEDED(info->get_StoredElementClass(elementClass.Put())) && elementClass) {
    elementClass->get_StoredDataset(storage.Put());
  }
  return storage;
}

// Goes from the class through its dataset, where StorageOfRow goes through the row's stored
// element class.
ComPtr<ISchematicDBDataset> StorageOfClass(IUnknown* objectClass) {
  ComPtr<ISchematicObjectClass> owner;
  ComPtr<ISchematicDataset> dataset;
  ComPtr<ISchematicDatasetImpl> impl;
  ComPtr<ISchematicDBDataset> storage;
  if (objectClass && SUCCEEDED(objectClass->QueryInterface(ISchematicObjectClass::iid,
                                                           owner.PutVoid())) &&
      SUCCEEDED(owner->get_SchematicDataset(dataset.Put())) && dataset &&
      SUCCEEDED(dataset.As(&impl))) {
    impl->get_DBDataset(storage.Put());
  }
  return storage;
}

// The last condition is FAILED, so the body runs only when every earlier step succeeded and
// opening the class did not; it drops whatever the call left behind. A class ID of 0 is accepted
// here, although Find requires 1 or more.
ComPtr<IObjectClass> AssociatedSourceClass(IUnknown* owner) {
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicDataSource> dataSource;
  LONG classId = -1;
  ComPtr<IUnknown> opened;
  ComPtr<IWorkspace> workspace;
  ComPtr<IObjectClass> objectClass;
  if (SUCCEEDED(QueryInterfaceAs(owner, &elementClass)) &&
      SUCCEEDED(elementClass->get_AssociatedDataSource(dataSource.Put())) && dataSource &&
      SUCCEEDED(elementClass->get_AssociatedObjectClassID(&classId)) && classId >= 0 &&
      SUCCEEDED(dataSource->get_Workspace(opened.Put())) &&
      SUCCEEDED(QueryInterfaceAs(opened.Get(), &workspace)) &&
      FAILED(GetObjectClass(workspace.Get(), classId, objectClass.Put()))) {
    objectClass.Reset();
  }
  return objectClass;
}

HRESULT CopyAsStorageField(IField* source, BSTR name, IField** field) {
  *field = nullptr;
  ComPtr<IFieldCopy> copier;
  if (FAILED(QueryInterfaceAs(source, &copier))) return S_OK;
  FieldType type = kFieldString;
  HRESULT hr = source->get_Type(&type);
  if (FAILED(hr)) return hr;
  ComPtr<IFieldEdit> made;
  hr = QvCreateInstance(CLSID_Field, &made);
  if (FAILED(hr)) return hr;
  ComPtr<IField> asField = made.As<IField>();
  // An object-ID field is not copied at all: the new field receives just the integer type, then
  // its name. Other kinds are copied whole.
  hr = type == kFieldOID ? made->put_Type(kFieldInteger) : copier->CopyTo(asField.Get());
  if (FAILED(hr)) return hr;
  const BString noAlias(u"");
  // Name and alias are set after the copy, which would otherwise bring the source field's own.
  if (FAILED(hr = made->put_Name(name)) || FAILED(hr = made->put_AliasName(noAlias.Get()))) {
    return hr;
  }
  return asField.CopyTo(field);
}

ComPtr<IRow> SourceRow(IObjectClass* objectClass, LONG objectId) {
  ComPtr<ITable> table;
  ComPtr<IRow> row;
  // Same pattern as in AssociatedSourceClass: the reset runs only if GetRow itself failed.
  if (objectClass &&
      SUCCEEDED(objectClass->QueryInterface(ITable::iid, table.PutVoid())) && table &&
      FAILED(table->GetRow(objectId, row.Put()))) {
    row.Reset();
  }
  return row;
}

LONG FieldIndexIn(IRowBuffer* row, BSTR name) {
  ComPtr<IFields> fields;
  LONG index = -1;
  if (!row || FAILED(row->get_Fields(fields.Put())) || !fields ||
      FAILED(fields->FindField(name, &index))) {
    return -1;
  }
  // Any negative index becomes -1, so callers have one value to test.
  return index < 0 ? -1 : index;
}

}  // namespace orvo
