// The element class toward the host: the stored element class its table
// interfaces stand for, and the source object class its elements come from.
#include "classes/schematic_element_class.h"
#include "dataset/schematic_dataset.h"
#include "helpers/workspaces.h"

namespace orvo {

ComPtr<IUnknown> SchematicElementClass::ForwardingTarget() {
  ComPtr<IStoredElementClass> stored;
  get_StoredElementClass(stored.Put());
  return ComPtr<IUnknown>(stored.Get());
}

namespace {

// The object class of that ID in the workspace a data source not stored yet
// leads to; none when the data source, its connection or its workspace is missing.
void OpenThroughDataSource(IUnknown* held, LONG objectClassId, ComPtr<IObjectClass>* found) {
  ComPtr<ISchematicDataSource> dataSource;
  ComPtr<ISchematicConnection> connection;
  ComPtr<IUnknown> workspace;
  ComPtr<IWorkspace> opened;
  if (FAILED(QueryInterfaceAs(held, &dataSource)) || !dataSource ||
      FAILED(dataSource->get_Connection(connection.Put())) || !connection ||
      FAILED(connection->get_Workspace(workspace.Put())) || !workspace ||
      FAILED(QueryInterfaceAs(workspace.Get(), &opened)) || !opened) {
    return;
  }
  GetObjectClass(opened.Get(), objectClassId, found->Put());
}

}  // namespace

HRESULT SchematicElementClass::AssociatedClass(IClass** objectClass) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  ISchematicDBDataset* storage = Dataset() ? Dataset()->Storage() : nullptr;
  if (!storage) return E_FAIL;
  ComPtr<IObjectClass> found;
  // A data source not stored yet has no ID the storage could resolve.
  if (pendingAssociatedDataSource_ && associatedDataSourceId_ == -2 &&
      associatedObjectClassId_ >= 1) {
    OpenThroughDataSource(pendingAssociatedDataSource_.Get(), associatedObjectClassId_, &found);
  } else {
    GetObjectClass(storage, associatedDataSourceId_, associatedObjectClassId_, found.Put());
  }
  if (found) found->QueryInterface(IClass::iid, reinterpret_cast<void**>(objectClass));
  return S_OK;
}

}  // namespace orvo
