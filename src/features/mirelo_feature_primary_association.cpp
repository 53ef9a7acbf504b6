// The feature base's primary association: the source object named by the
// record's DATASOURCEID, UCID, UOID and USID columns, and its GUID.
#include "features/feature_columns.h"
#include "features/mirelo_feature.h"
#include "framework/bstring.h"
#include "helpers/workspaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// The stored dataset of the feature's stored element class; null when none.
ComPtr<ISchematicDBDataset> StoredDatasetOf(ComPtr<IStoredElementClass> storedClass) {
  // Starts null and stays so without a stored class, which lets callers pass on a class they
  // failed to get.
  ComPtr<ISchematicDBDataset> dataset;
  if (storedClass) storedClass->get_StoredDataset(dataset.Put());
  return dataset;
}

// The row of `oid` of the class as an object; S_FALSE without one.
HRESULT RowOfClass(IObjectClass* objectClass, LONG oid, IObject** object) {
  // A class that is no table, a failed read and a missing row all count as "no object" and give
  // S_FALSE. Only the final query for IObject can return an error of its own.
  ComPtr<ITable> table;
  ComPtr<IRow> row;
  if (FAILED(QueryInterfaceAs(objectClass, &table)) || !table ||
      FAILED(table->GetRow(oid, row.Put())) || !row) {
    return S_FALSE;
  }
  return row->QueryInterface(IObject::iid, reinterpret_cast<void**>(object));
}

// The source's GUID when its class has a global ID field; empty otherwise.
BString GlobalIdOf(IObject* source, IObjectClass* objectClass) {
  ComPtr<IClassGlobalID> globalIds;
  VARIANT_BOOL has = VARIANT_FALSE;
  BString fieldName;
  LONG index = -1;
  Variant value;
  // Each step needs the one before it: the class must report a global ID before its field name is
  // asked for, and the name is needed to find the index. The first step that fails ends the chain
  // with an empty string.
  if (FAILED(QueryInterfaceAs(objectClass, &globalIds)) || !globalIds ||
      FAILED(globalIds->get_HasGlobalID(&has)) || !has ||
      FAILED(globalIds->get_GlobalIDFieldName(fieldName.Put())) ||
      FAILED(objectClass->FindField(fieldName.Get(), &index)) || index < 0 ||
      FAILED(source->get_Value(index, value.Put())) || value.Type() != VT_BSTR) {
    return BString();
  }
  VARIANT text;
  // Ownership of the string moves from the variant to the BString. Without the detach both would
  // free it.
  value.Detach(&text);
  BString kept;
  kept.Attach(text.bstrVal);
  return kept;
}

}  // namespace

LONG MireloFeature::AssociationColumn(LONG index) {
  // Gives -2 for a column that can't be read or holds something other than a VT_I4, so a null
  // column reads as -2 and a stored 7 as 7. Callers can't tell a stored -2 from a missing value.
  Variant value;
  if (FAILED(get_Value(index, value.Put())) || value.Type() != VT_I4) return -2;
  return value.Get().lVal;
}

HRESULT MireloFeature::get_DataSourceID(LONG* id) {
  if (!id) return E_POINTER;
  *id = AssociationColumn(feature_columns::kDataSource);
  // An unset column is not an error: the caller gets S_OK and -2. The three getters below behave
  // alike.
  return S_OK;
}

HRESULT MireloFeature::get_ClassID(LONG* id) {
  if (!id) return E_POINTER;
  *id = AssociationColumn(feature_columns::kClass);
  return S_OK;
}

HRESULT MireloFeature::get_ObjectID(LONG* id) {
  if (!id) return E_POINTER;
  *id = AssociationColumn(feature_columns::kObject);
  return S_OK;
}

HRESULT MireloFeature::get_SubtypeID(LONG* id) {
  if (!id) return E_POINTER;
  *id = AssociationColumn(feature_columns::kSubtypeId);
  return S_OK;
}

HRESULT MireloFeature::get_GlobalID(BSTR*) {
  return S_OK;
}

HRESULT MireloFeature::get_AssociatedWorkspace(IWorkspace** workspace) {
  if (!workspace) return E_POINTER;
  *workspace = nullptr;
  ComPtr<IStoredElementClass> storedClass;
  // The result can be ignored because a missing class leaves the pointer null, which ends in
  // S_FALSE below.
  get_StoredElementClass(storedClass.Put());
  ComPtr<ISchematicDBDataset> dataset = StoredDatasetOf(storedClass);
  if (!dataset) return S_FALSE;
  return GetWorkspaceByDataSource(dataset.Get(), AssociationColumn(feature_columns::kDataSource),
                                  workspace);
}

HRESULT MireloFeature::get_AssociatedObjectClass(IObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  ComPtr<IWorkspace> workspace;
  // First link of a chain: workspace, then class, then row. Each step turns a failure of the step
  // before it into S_FALSE with a null output, so callers must test for more than SUCCEEDED.
  if (FAILED(get_AssociatedWorkspace(workspace.Put())) || !workspace) return S_FALSE;
  return GetObjectClass(workspace.Get(), AssociationColumn(feature_columns::kClass), objectClass);
}

HRESULT MireloFeature::get_AssociatedObject(IObject** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IObjectClass> objectClass;
  if (FAILED(get_AssociatedObjectClass(objectClass.Put())) || !objectClass) return S_FALSE;
  // The output was cleared above, so S_FALSE from a missing row goes with a null object.
  return RowOfClass(objectClass.Get(), AssociationColumn(feature_columns::kObject), object);
}

// Compares the record's four ID columns with the wanted ones and writes only those that differ,
// followed by the GUID. Take a record whose four columns are null and the IDs -2, 0, 0, 0: the
// columns read as -2, so the first is skipped and the other three are written.
HRESULT MireloFeature::SetPrimaryAssociation(LONG dataSourceId, LONG classId, LONG objectId,
                                             LONG subtypeId, BSTR globalId) {
  const LONG columns[] = {feature_columns::kDataSource, feature_columns::kClass,
                          feature_columns::kObject, feature_columns::kSubtypeId};
  const LONG wanted[] = {dataSourceId, classId, objectId, subtypeId};
  LONG current[4];
  bool same = true;
  for (size_t i = 0; i < 4; ++i) {
    current[i] = AssociationColumn(columns[i]);
    same = same && current[i] == wanted[i];
  }
  // Leaves before any edit is begun when all four IDs already match.
  if (same) return S_OK;
  ComPtr<IMireloElementImpl> element = ElementAs<IMireloElementImpl>();
  if (!element) return E_FAIL;
  // Stays -1 if the kind gives no GUID column, and the GUID step below is then skipped.
  LONG guidColumn = -1;
  get_GlobalIDFieldIndex(&guidColumn);
  return EditElement<IMireloElementImpl>([&](IMireloElementImpl* own) {
    for (size_t i = 0; i < 4; ++i) {
      if (current[i] == wanted[i]) continue;
      const HRESULT hr = own->PutFeatureValue(AsFeature(), kAssociationBit,
                                              static_cast<ULONG>(columns[i]), Variant(wanted[i]).Get());
      // The first failing put ends the sequence, so the later columns and the GUID are not
      // attempted.
      if (FAILED(hr)) return hr;
    }
    if (guidColumn < 0) return S_OK;
    // A plain VARIANT only borrows the caller's string; an owning wrapper would free it here. A
    // null string is a valid empty BSTR.
    VARIANT guid;
    guid.vt = VT_BSTR;
    guid.bstrVal = globalId;
    return own->PutFeatureValue(AsFeature(), kAssociationBit, static_cast<ULONG>(guidColumn), guid);
  });
}

HRESULT MireloFeature::SetAssociatedObject(IObject* source) {
  // These starting values are what a null source passes on: -2, 0 and 0, with an empty GUID, so a
  // null source resets the association.
  LONG dataSourceId = -2;
  LONG classId = 0;
  LONG objectId = 0;
  BString globalId;
  LONG guidColumn = -1;
  get_GlobalIDFieldIndex(&guidColumn);
  if (source && guidColumn >= 0) {
    ComPtr<IObjectClass> objectClass;
    ComPtr<IDataset> dataset;
    ComPtr<IWorkspace> workspace;
    if (SUCCEEDED(source->get_Class(objectClass.Put())) && objectClass &&
        SUCCEEDED(QueryInterfaceAs(objectClass.Get(), &dataset)) && dataset) {
      // The workspace stays null if the class, its dataset or this call yields none; the search
      // below still runs and decides.
      dataset->get_Workspace(workspace.Put());
    }
    ComPtr<IStoredElementClass> storedClass;
    get_StoredElementClass(storedClass.Put());
    ComPtr<ISchematicDBDataset> stored = StoredDatasetOf(storedClass);
    if (!stored) return E_FAIL;
    // Any answer but S_OK is refused, including success codes such as S_FALSE, so an unmatched
    // data source never reaches the record.
    if (FindDataSourceID(stored.Get(), workspace.Get(), VARIANT_FALSE, &dataSourceId) != S_OK) {
      return E_FAIL;
    }
    if (objectClass) {
      objectClass->get_ObjectClassID(&classId);
      globalId = GlobalIdOf(source, objectClass.Get());
    }
    source->get_OID(&objectId);
  }
  // The subtype is passed as 0 whatever the source. The GUID string is owned by this function's
  // local and so outlives the call.
  return SetPrimaryAssociation(dataSourceId, classId, objectId, 0, globalId.Get());
}

}  // namespace orvo
