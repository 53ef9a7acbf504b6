/*
 * Presents one row of a template's diagram table as a stored diagram. Row values are not cached:
 * methods that need the row fetch it again by ID, and the specific setters change it, stamp it
 * with time and user, and store it at once. Values without a column of their own lie under keys in
 * the row's blob property set and take the same paths. Column values given to put_Value are the
 * exception, as they wait in pending_ until Store. These waiting values and the cached operation
 * container are dropped when the workspace's rollback count has changed, which Row checks before
 * it fetches.
 */
#include "storage/stored_diagram.h"

#include <string>

#include "com/bstr.h"
#include "com/guarded.h"
#include "com/safearray.h"
#include "com/system.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geometry/interfaces.h"
#include "interfaces/table_layouts.h"
#include "storage/class_rows.h"
#include "storage/ids.h"
#include "storage/report.h"
#include "storage/stored_dataset.h"
#include "storage/stored_diagram_table.h"
#include "storage/stored_element.h"
#include "storage/stored_element_class.h"
#include "storage/stored_values.h"
#include "storage/table_rows.h"

namespace storage {

using com::Guarded;
namespace cols = orvo::diagram_row;

namespace {

// Sets the type but no value, so the caller must fill the matching member next. The types used
// here are plain numbers and dates, which own no memory, so the result needs no VariantClear.
VARIANT Scalar(VARTYPE type) {
  VARIANT value;
  VariantInit(&value);
  value.vt = type;
  return value;
}

HRESULT NewEnvelope(ComPtr<IEnvelope>* envelope) {
  return QvCreateInstance(CLSID_Envelope, envelope, CLSCTX_INPROC_SERVER);
}

// The four bounds of an extent as they are kept: VT_ARRAY | VT_R8.
HRESULT BoundsToVariant(const double (&bounds)[4], Variant* value) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 4);
  if (!array) return E_OUTOFMEMORY;
  // The array goes into the Variant before it is filled, so that it already has an owner if
  // putting an element fails.
  value->GetAddress()->parray = array;
  value->GetAddress()->vt = VT_ARRAY | VT_R8;
  // The order is the one in which put_Extent receives the bounds from QueryCoords and get_Extent
  // returns them to PutCoords.
  for (LONG i = 0; i < 4; ++i) {
    double bound = bounds[i];
    const HRESULT hr = SafeArrayPutElement(array, &i, &bound);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT BoundsFromVariant(const VARIANT& value, double (&bounds)[4]) {
  // One dimension is required because the elements are read below with a single index.
  if (value.vt != (VT_ARRAY | VT_R8) || !value.parray || SafeArrayGetDim(value.parray) != 1) {
    return ReportWrongProperty(orvo::kBlobExtentKey);
  }
  // These starting values describe an empty array. Should the bounds not be delivered, the
  // difference is -1 and the check below refuses the value.
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(value.parray, 1, &lower);
  SafeArrayGetUBound(value.parray, 1, &upper);
  // The upper bound is inclusive, so four elements differ by 3: 0 to 3 passes, and so does 1 to 4,
  // since the loop starts at `lower`.
  if (upper - lower != 3) return ReportWrongProperty(orvo::kBlobExtentKey);
  for (LONG i = 0; i < 4; ++i) {
    LONG at = lower + i;
    const HRESULT hr = SafeArrayGetElement(value.parray, &at, &bounds[i]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

// Sets the time, in UTC, and the user on the row object only; the caller must still call Store, as
// WriteRow does.
HRESULT StampRow(IRow* row, LONG dateColumn, LONG userColumn) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  VARIANT date = Scalar(VT_DATE);
  if (!SystemTimeToVariantTime(&now, &date.date)) return E_FAIL;
  HRESULT hr = row->put_Value(dateColumn, date);
  // UNLEN does not count the terminating zero, hence the one extra place.
  OLECHAR user[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  if (SUCCEEDED(hr)) {
    // An unknown user does not stop the write: the column becomes null and the row can still be
    // stored.
    hr = GetUserNameW(user, &size) ? WriteText(row, userColumn, user) : WriteNull(row, userColumn);
  }
  return hr;
}

StoredDiagram::StoredDiagram(ComPtr<StoredDiagramTable> table, LONG id)
    : table_(std::move(table)), id_(id) {
  // Goes through table_ because the parameter has been moved from. The count is taken now so that
  // only rollbacks after this point make the diagram drop anything.
  if (IWorkspaceSql* sql = table_->Dataset().Workspace()->Sql()) {
    sql->get_RollbackCount(&rollbacksSeen_);
  }
}

StoredDiagram::~StoredDiagram() {
  // The diagram's own reference keeps the table alive until the members are destroyed, after this
  // body, so the call reaches a living object.
  table_->Forget(this, id_);
}

// ---------------------------------------------------------------------------
// The row

void StoredDiagram::DropWhatTheFileNoLongerBacks() {
  IWorkspaceSql* sql = table_->Dataset().Workspace()->Sql();
  ULONGLONG rollbacks = rollbacksSeen_;
  // Without a connection or a count, nothing is known to have been taken back, and the kept values
  // stay. Any difference counts: with 4 seen and 5 reported both are dropped, with 4 and 4 neither
  // is.
  if (!sql || FAILED(sql->get_RollbackCount(&rollbacks)) || rollbacks == rollbacksSeen_) return;
  rollbacksSeen_ = rollbacks;
  pending_.clear();
  // operationsSource_ may keep its old bytes, because get_StoredOperations compares them only
  // while operations_ is set.
  operations_.Reset();
}

// The common way to the row for reading and writing. It may empty pending_ and operations_, so
// callers must look at those after this call, not before. A row that is gone is reported as
// SCHSTG_E_DELETED.
HRESULT StoredDiagram::Row(ComPtr<IRow>* row) {
  DropWhatTheFileNoLongerBacks();
  ComPtr<ITable> table;
  HRESULT hr = table_->HostTable(&table);
  if (SUCCEEDED(hr)) hr = GetRowById(table.Get(), id_, SCHSTG_E_DELETED, row);
  return hr;
}

template <class Change>
HRESULT StoredDiagram::WriteRow(Change&& change) {
  // Fetches the row, lets `change` alter it, stamps it and stores it. A failure on the way skips
  // Store, so a half-made change stays in the row object. The stamp comes after the change and
  // therefore wins if the change wrote the same two columns. Values waiting in pending_ are not
  // included; only Store adds them.
  return Guarded([&] {
    ComPtr<IRow> row;
    HRESULT hr = Row(&row);
    if (SUCCEEDED(hr)) hr = change(row.Get());
    if (SUCCEEDED(hr)) hr = StampRow(row.Get(), cols::kLastUpdate, cols::kUpdatedBy);
    if (SUCCEEDED(hr)) hr = row->Store();
    return hr;
  });
}

// Any value other than 0 makes get_IsReadOnly answer true.
HRESULT StoredDiagram::PutLockStatus(LONG status) {
  return WriteRow([&](IRow* row) { return WriteLong(row, cols::kLockStatus, status); });
}

HRESULT StoredDiagram::Blobs(ComPtr<IPropertySet>* blobs) {
  ComPtr<IRow> row;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadPropertySet(row.Get(), cols::kBlobs, blobs);
  // Other success codes are folded into S_OK, so a caller cannot tell them apart and needs to test
  // only for failure.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT StoredDiagram::ReadBlobValue(const OLECHAR* key, VARTYPE type, Variant* value) {
  ComPtr<IPropertySet> blobs;
  HRESULT hr = Blobs(&blobs);
  if (SUCCEEDED(hr)) hr = ReadProperty(blobs.Get(), key, value);
  // A success other than S_OK means that no value was read. It is passed on so that get_Extent can
  // tell a missing extent from a stored one.
  if (hr != S_OK) return hr;
  // The type must match exactly and nothing is converted: a VT_I4 under a key read as VT_R8 is
  // reported as a wrong property, even if the number would fit.
  if (value->Type() != type) return ReportWrongProperty(key);
  return S_OK;
}

template <class T, class Take>
HRESULT StoredDiagram::ReadBlobNumber(const OLECHAR* key, VARTYPE type, T* value, Take take) {
  // A number that was never written reads as 0 with S_OK. `type` and `take` must agree, since
  // `take` picks a member of the VARIANT union: VT_R8 goes with dblVal, VT_UI2 with uiVal.
  if (!value) return E_POINTER;
  *value = T{};
  Variant stored;
  const HRESULT hr = ReadBlobValue(key, type, &stored);
  if (hr == S_OK) *value = take(stored.Get());
  return FAILED(hr) ? hr : S_OK;
}

// Built on WriteRow, so each value written this way stamps and stores the row at once and does not
// wait for Store.
HRESULT StoredDiagram::WriteBlobValue(const OLECHAR* key, const VARIANT& value) {
  return WriteRow([&](IRow* row) {
    return ChangeBlobs(row, cols::kBlobs,
                       [&](IPropertySet* blobs) { return WriteProperty(blobs, key, value); });
  });
}

// put_Extent and putref_StoredOperations pass a null object to say that there is none.
HRESULT StoredDiagram::WriteBlobObject(const OLECHAR* key, IUnknown* object) {
  return WriteRow([&](IRow* row) {
    return ChangeBlobs(row, cols::kBlobs, [&](IPropertySet* blobs) {
      return WriteObjectProperty(blobs, key, object);
    });
  });
}

// ---------------------------------------------------------------------------
// IStoredDiagram, IRow

HRESULT StoredDiagram::get_Value(LONG index, VARIANT* value) {
  if (!value) return E_POINTER;
  // Initialises without clearing, so whatever the caller's VARIANT held before is not released
  // here.
  VariantInit(value);
  ComPtr<IRow> row;
  // The row is fetched even if a waiting value will answer. This reports a deleted row, and it
  // drops values that a rollback has made obsolete before pending_ is searched.
  HRESULT hr = Row(&row);
  if (FAILED(hr)) return hr;
  const auto pending = pending_.find(index);
  if (pending != pending_.end()) return pending->second.CopyTo(value);
  return row->get_Value(index, value);
}

HRESULT StoredDiagram::put_Value(LONG index, VARIANT value) {
  return Guarded([&] {
    // The row takes the value on trial, so that one it refuses fails here.
    ComPtr<IRow> row;
    // The trial uses a row object that is never stored here. Only pending_ changes, and it is
    // written when Store is called.
    ComPtr<IFields> fields;
    ComPtr<IField> field;
    VARIANT_BOOL editable = VARIANT_FALSE;
    HRESULT hr = Row(&row);
    if (SUCCEEDED(hr)) hr = row->get_Fields(fields.Put());
    if (SUCCEEDED(hr)) hr = fields->get_Field(index, field.Put());
    if (SUCCEEDED(hr)) hr = field->get_Editable(&editable);
    // Checked before the trial, so a field that is not editable never gets into pending_.
    if (SUCCEEDED(hr) && editable == VARIANT_FALSE) {
      return ReportError(E_INVALIDARG, u"The field is not one a stored diagram writes");
    }
    if (SUCCEEDED(hr)) hr = row->put_Value(index, value);
    if (FAILED(hr)) return hr;
    Variant kept;
    // The value is read back so that pending_ keeps what the row made of it, not the caller's
    // VARIANT. A second value for the same column replaces the first.
    hr = row->get_Value(index, kept.Put());
    if (SUCCEEDED(hr)) pending_[index] = std::move(kept);
    return hr;
  });
}

HRESULT StoredDiagram::get_Fields(IFields** fields) {
  if (!fields) return E_POINTER;
  *fields = nullptr;
  // Asks the table and not the row, so the fields can be had even when the row is gone.
  ComPtr<ITable> table;
  const HRESULT hr = table_->HostTable(&table);
  return SUCCEEDED(hr) ? table->get_Fields(fields) : hr;
}

HRESULT StoredDiagram::get_ID(LONG* id) {
  if (!id) return E_POINTER;
  *id = id_;
  return S_OK;
}

HRESULT StoredDiagram::Store() {
  // Writes the waiting values in one pass. WriteRow fetches the row first, which drops them if a
  // rollback came in between; then, as with no waiting values at all, only the stamp is written.
  const HRESULT hr = WriteRow([&](IRow* row) {
    HRESULT hr = S_OK;
    for (const auto& [index, value] : pending_) {
      if (SUCCEEDED(hr)) hr = row->put_Value(index, value.Get());
    }
    return hr;
  });
  // Cleared only on success, so after a failed Store the values are still there for another try.
  if (SUCCEEDED(hr)) pending_.clear();
  return hr;
}

HRESULT StoredDiagram::get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) {
  if (!diagramClass) return E_POINTER;
  *diagramClass = nullptr;
  HRESULT hr = table_->CheckLive();
  if (FAILED(hr)) return hr;
  // Looks among the open datasets for the one with the same number as this storage dataset and
  // opens none itself. If there is none, the caller gets S_FALSE and null.
  ComPtr<ISchematicDataset> dataset =
      table_->Dataset().Workspace()->FindOpen(table_->Dataset().Number());
  ComPtr<ISchematicDatasetImpl> impl = dataset.As<ISchematicDatasetImpl>();
  if (!impl) return S_FALSE;
  return impl->GetSchematicDiagramClassByID(table_->Id(), diagramClass);
}

HRESULT StoredDiagram::get_PropertySet(IPropertySet** properties) {
  if (!properties) return E_POINTER;
  *properties = nullptr;
  ComPtr<IPropertySet> blobs;
  ComPtr<IPropertySet> own;
  HRESULT hr = Blobs(&blobs);
  if (SUCCEEDED(hr)) hr = ReadObjectProperty(blobs.Get(), orvo::kBlobDiagramPropertiesKey, &own);
  // Only a failure ends the call early. With no property set stored, the result is S_OK and a null
  // pointer.
  if (FAILED(hr)) return hr;
  *properties = own.Detach();
  return S_OK;
}

HRESULT StoredDiagram::putref_PropertySet(IPropertySet* properties) {
  return WriteBlobObject(orvo::kBlobDiagramPropertiesKey, properties);
}

// This date has a column of its own, apart from the update time that StampRow sets in the same
// write, so the stamp does not overwrite it.
HRESULT StoredDiagram::put_LastModificationDate(DATE date) {
  VARIANT value = Scalar(VT_DATE);
  value.date = date;
  return WriteRow([&](IRow* row) { return row->put_Value(cols::kLastModification, value); });
}

// As with the date, this is not the column of the stamp: kModifiedBy takes the given user,
// kUpdatedBy the one running the process.
HRESULT StoredDiagram::put_ModifiedBy(BSTR user) {
  return WriteRow([&](IRow* row) { return WriteText(row, cols::kModifiedBy, com::View(user)); });
}

HRESULT StoredDiagram::get_HasOID(VARIANT_BOOL* hasOID) {
  if (!hasOID) return E_POINTER;
  *hasOID = VARIANT_TRUE;
  return S_OK;
}

HRESULT StoredDiagram::get_OID(LONG* oid) {
  return get_ID(oid);
}

// Hands out the template's table object that the diagram belongs to, not the host table the row is
// read from.
HRESULT StoredDiagram::get_Table(ITable** table) {
  if (!table) return E_POINTER;
  *table = static_cast<ITable*>(table_.Get());
  (*table)->AddRef();
  return S_OK;
}

HRESULT StoredDiagram::Delete() {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// IStoredDiagramImpl

HRESULT StoredDiagram::BeginStorageScope(VARIANT_BOOL, LONG) {
  // Scopes are only counted. Opening one begins no transaction and holds back no write.
  ++scopes_;
  return S_OK;
}

HRESULT StoredDiagram::EndStorageScope(LONG) {
  // An end without a beginning is refused, which keeps the count from falling below zero.
  if (scopes_ == 0) {
    return Guarded(
        [] { return ReportError(E_UNEXPECTED, u"No storage scope of the diagram is open"); });
  }
  --scopes_;
  return S_OK;
}

HRESULT StoredDiagram::get_NeedsStorageScope(VARIANT_BOOL* needed) {
  if (!needed) return E_POINTER;
  *needed = VARIANT_TRUE;
  return S_OK;
}

HRESULT StoredDiagram::get_StorageScopeDepth(LONG* depth) {
  if (!depth) return E_POINTER;
  *depth = scopes_;
  return S_OK;
}

HRESULT StoredDiagram::get_LayoutBlob(IMemoryBlobStream** blob) {
  if (!blob) return E_POINTER;
  *blob = nullptr;
  ComPtr<IPropertySet> blobs;
  ComPtr<IMemoryBlobStream> layout;
  HRESULT hr = Blobs(&blobs);
  if (SUCCEEDED(hr)) hr = ReadObjectProperty(blobs.Get(), orvo::kBlobLayoutKey, &layout);
  if (FAILED(hr)) return hr;
  *blob = layout.Detach();
  return S_OK;
}

HRESULT StoredDiagram::put_LayoutBlob(IMemoryBlobStream* blob, LONG) {
  return WriteBlobObject(orvo::kBlobLayoutKey, blob);
}

HRESULT StoredDiagram::get_StoredOperations(IStoredOperationContainer** operations) {
  if (!operations) return E_POINTER;
  *operations = nullptr;
  return Guarded([&] {
    ComPtr<IPropertySet> blobs;
    ComPtr<IMemoryBlobStream> stream;
    std::vector<BYTE> source;
    // The stored bytes are read on every call, even when a container is cached, because the
    // comparison below needs them.
    HRESULT hr = Blobs(&blobs);
    if (SUCCEEDED(hr)) {
      hr = ReadObjectProperty(blobs.Get(), orvo::kBlobStoredOperationsKey, &stream);
    }
    if (SUCCEEDED(hr) && stream) hr = host::geodatabase::ReadAllBytes(stream.Get(), &source);
    if (FAILED(hr)) return hr;
    // The cached container is valid only for the bytes it was loaded from. While they stay the
    // same, repeated calls return the same object; once the row holds others, a new one is loaded.
    // With nothing stored the source is empty, and an empty container is reused in the same way.
    if (operations_ && source == operationsSource_) return operations_.CopyTo(operations);
    ComPtr<IStoredOperationContainer> container;
    hr = QvCreateInstance(CLSID_StoredOperationContainer, &container, CLSCTX_INPROC_SERVER);
    // Without a stored stream the new container stays empty and is handed out like that, so
    // success never comes with null.
    if (SUCCEEDED(hr) && stream) {
      ComPtr<IStream> read = stream.As<IStream>();
      hr = read ? container.As<IPersistStream>()->Load(read.Get()) : E_NOINTERFACE;
    }
    if (FAILED(hr)) return hr;
    // Set only after loading has succeeded, so a stream that cannot be read leaves the previous
    // cache as it was.
    operations_ = container;
    operationsSource_ = std::move(source);
    return container.CopyTo(operations);
  });
}

HRESULT StoredDiagram::putref_StoredOperations(IStoredOperationContainer* operations, LONG) {
  return Guarded([&] {
    if (!operations) {
      // Null removes the stored operations. The cache goes only after the row has been written, so
      // it stays in step when the write fails.
      const HRESULT hr = WriteBlobObject(orvo::kBlobStoredOperationsKey, nullptr);
      if (SUCCEEDED(hr)) operations_.Reset();
      return hr;
    }
    ComPtr<IPersistStream> persist;
    CLSID clsid{};
    HRESULT hr = operations->QueryInterface(IPersistStream::iid, persist.PutVoid());
    if (SUCCEEDED(hr)) hr = persist->GetClassID(&clsid);
    // get_StoredOperations loads the bytes into this one class, whatever wrote them, so a
    // container of another class is refused before it is saved.
    if (FAILED(hr) || clsid != CLSID_StoredOperationContainer) {
      return ReportError(E_INVALIDARG,
                         u"Only a stored-operation container of the storage layer "
                         u"can be kept with a stored diagram");
    }
    ComPtr<IMemoryBlobStream> stream;
    std::vector<BYTE> saved;
    hr = QvCreateInstance(CLSID_MemoryBlobStream, &stream, CLSCTX_INPROC_SERVER);
    // FALSE leaves the container's own mark for unsaved changes alone.
    if (SUCCEEDED(hr)) hr = persist->Save(stream.As<IStream>().Get(), FALSE);
    if (SUCCEEDED(hr)) hr = host::geodatabase::ReadAllBytes(stream.Get(), &saved);
    if (SUCCEEDED(hr)) hr = WriteBlobObject(orvo::kBlobStoredOperationsKey, stream.Get());
    if (FAILED(hr)) return hr;
    // Must follow the write, which may itself reset operations_ when Row notices a rollback. From
    // now on the caller's own object is the cached one, and get_StoredOperations returns it as
    // long as the row holds the bytes in `saved`.
    operations_.Assign(operations);
    operationsSource_ = std::move(saved);
    return S_OK;
  });
}

HRESULT StoredDiagram::put_ContextValue(double value, LONG) {
  // The type has to stay the one get_ContextValue asks for, because ReadBlobValue refuses any
  // other. The flag and the update value below are paired in the same way.
  VARIANT stored = Scalar(VT_R8);
  stored.dblVal = value;
  return WriteBlobValue(orvo::kBlobContextValueKey, stored);
}

HRESULT StoredDiagram::get_ContextValue(double* value) {
  return ReadBlobNumber(orvo::kBlobContextValueKey, VT_R8, value,
                        [](const VARIANT& v) { return v.dblVal; });
}

// Derived from the lock column on each call, so a change by PutLockStatus shows at once. If the
// row cannot be read, the answer stays false and the failure is returned.
HRESULT StoredDiagram::get_IsReadOnly(VARIANT_BOOL* readOnly) {
  if (!readOnly) return E_POINTER;
  *readOnly = VARIANT_FALSE;
  ComPtr<IRow> row;
  LONG status = 0;
  HRESULT hr = Row(&row);
  if (SUCCEEDED(hr)) hr = ReadLong(row.Get(), cols::kLockStatus, &status);
  if (FAILED(hr)) return hr;
  *readOnly = status != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT StoredDiagram::get_DiagramFlag(USHORT* flag) {
  return ReadBlobNumber(orvo::kBlobDiagramFlagKey, VT_UI2, flag,
                        [](const VARIANT& v) { return v.uiVal; });
}

HRESULT StoredDiagram::put_DiagramFlag(USHORT flag, LONG) {
  VARIANT stored = Scalar(VT_UI2);
  stored.uiVal = flag;
  return WriteBlobValue(orvo::kBlobDiagramFlagKey, stored);
}

HRESULT StoredDiagram::put_Extent(IEnvelope* extent, LONG) {
  return Guarded([&] {
    double bounds[4] = {0, 0, 0, 0};
    // Starts as true so that a null extent is treated like an empty one, without a call through
    // the null pointer.
    VARIANT_BOOL empty = VARIANT_TRUE;
    HRESULT hr = extent ? extent->get_IsEmpty(&empty) : S_OK;
    if (SUCCEEDED(hr) && empty == VARIANT_FALSE) {
      hr = extent->QueryCoords(&bounds[0], &bounds[1], &bounds[2], &bounds[3]);
    }
    if (FAILED(hr)) return hr;
    // An empty extent is no extent.
    if (empty != VARIANT_FALSE) return WriteBlobObject(orvo::kBlobExtentKey, nullptr);
    Variant value;
    hr = BoundsToVariant(bounds, &value);
    // Only the four numbers are kept, not the envelope's spatial reference. They must already be
    // in the reference of the table, which get_Extent attaches when it reads them back.
    return SUCCEEDED(hr) ? WriteBlobValue(orvo::kBlobExtentKey, value.Get()) : hr;
  });
}

HRESULT StoredDiagram::put_UpdateValue(ULONG value, LONG) {
  VARIANT stored = Scalar(VT_UI4);
  stored.ulVal = value;
  return WriteBlobValue(orvo::kBlobUpdateValueKey, stored);
}

HRESULT StoredDiagram::get_UpdateValue(ULONG* value) {
  return ReadBlobNumber(orvo::kBlobUpdateValueKey, VT_UI4, value,
                        [](const VARIANT& v) { return v.ulVal; });
}

HRESULT StoredDiagram::get_DiagramObjectClass(IObjectClass** objectClass) {
  if (!objectClass) return E_POINTER;
  *objectClass = nullptr;
  // Unlike get_Table, which hands out the same object, this first makes sure that the table is
  // still live.
  const HRESULT hr = table_->CheckLive();
  if (FAILED(hr)) return hr;
  *objectClass = static_cast<IObjectClass*>(table_.Get());
  (*objectClass)->AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------
// IStoredDiagramElements

HRESULT StoredDiagram::get_StoredElements(IEnumStoredElement** elements) {
  if (!elements) return E_POINTER;
  *elements = nullptr;
  return Guarded([&] {
    std::vector<ComPtr<StoredElementClass>> classes;
    LONG templateId = 0;
    // The elements of a diagram are spread over the template's element classes, so the enumerator
    // receives these classes, the diagram itself and the template's ID.
    HRESULT hr = table_->ElementClasses(&classes);
    if (SUCCEEDED(hr)) hr = table_->TemplateId(&templateId);
    if (FAILED(hr)) return hr;
    return MakeStoredElementEnumerator(std::move(classes), this, templateId, elements);
  });
}

// ---------------------------------------------------------------------------
// IDataset

HRESULT StoredDiagram::get_Name(BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  ComPtr<IRow> row;
  const HRESULT hr = Row(&row);
  // Reads the stored name past pending_, so a name given to put_Value shows here only after Store.
  return FAILED(hr) ? hr : ReadTextOut(row.Get(), cols::kName, name);
}

HRESULT StoredDiagram::get_Workspace(IWorkspace** workspace) {
  return table_->get_Workspace(workspace);
}

// Also answers for CanDelete and CanRename below. All three are false, in line with Copy, Delete
// and Rename, which return E_NOTIMPL.
HRESULT StoredDiagram::CanCopy(VARIANT_BOOL* can) {
  if (!can) return E_POINTER;
  *can = VARIANT_FALSE;
  return S_OK;
}
HRESULT StoredDiagram::CanDelete(VARIANT_BOOL* can) {
  return CanCopy(can);
}
HRESULT StoredDiagram::CanRename(VARIANT_BOOL* can) {
  return CanCopy(can);
}

// The rest of the dataset interface has no meaning for one stored diagram.
HRESULT StoredDiagram::get_FullName(IName** name) {
  // Even a refused call sets the result to null where a pointer was given, so the caller is not
  // left with an undefined value to release.
  if (name) *name = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredDiagram::get_BrowseName(BSTR* name) {
  if (name) *name = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredDiagram::put_BrowseName(BSTR) {
  return E_NOTIMPL;
}
HRESULT StoredDiagram::get_Type(LONG*) {
  return E_NOTIMPL;
}
HRESULT StoredDiagram::get_Category(BSTR* category) {
  if (category) *category = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredDiagram::get_Subsets(IEnumDataset** subsets) {
  if (subsets) *subsets = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredDiagram::Copy(BSTR, IWorkspace*, IDataset** copy) {
  if (copy) *copy = nullptr;
  return E_NOTIMPL;
}
HRESULT StoredDiagram::Rename(BSTR) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// IGeoDataset

HRESULT StoredDiagram::get_SpatialReference(ISpatialReference** reference) {
  return table_->get_SpatialReference(reference);
}

// Rebuilds the envelope that put_Extent took apart: bounds kept as 0, 0, 100, 50 go back to
// PutCoords in that order. Success always brings an envelope; when no extent is stored it is a new
// one without coordinates.
HRESULT StoredDiagram::get_Extent(IEnvelope** extent) {
  if (!extent) return E_POINTER;
  *extent = nullptr;
  return Guarded([&] {
    Variant stored;
    ComPtr<IEnvelope> envelope;
    ComPtr<ISpatialReference> reference;
    HRESULT hr = ReadBlobValue(orvo::kBlobExtentKey, VT_ARRAY | VT_R8, &stored);
    // Remembered here because `hr` is overwritten by the steps below. A missing extent is a
    // success other than S_OK, so the later steps still run and only those that need bounds are
    // skipped.
    const bool kept = hr == S_OK;
    double bounds[4] = {};
    if (kept) hr = BoundsFromVariant(stored.Get(), bounds);
    if (SUCCEEDED(hr)) hr = NewEnvelope(&envelope);
    if (SUCCEEDED(hr) && kept) hr = envelope->PutCoords(bounds[0], bounds[1], bounds[2], bounds[3]);
    // The reference comes from the table, so the extent agrees with what get_SpatialReference
    // reports for the diagram.
    if (SUCCEEDED(hr)) hr = get_SpatialReference(reference.Put());
    if (SUCCEEDED(hr)) hr = envelope->putref_SpatialReference(reference.Get());
    if (FAILED(hr)) return hr;
    *extent = envelope.Detach();
    return S_OK;
  });
}

}  // namespace storage
