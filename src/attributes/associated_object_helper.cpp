/*
 * Gives the value of a named field from the source row behind an object, and keeps the last row so
 * that several fields of one object cost one lookup. GetAssociatedValue calls Refresh, which asks
 * HasObjectChanged whether the cached row still serves. If it does not, the object is resolved
 * either in memory or as a stored row, and both ways fill row_ and fieldIndex_. The members are
 * used without a lock, so an instance must stay on one thread.
 */
#include "attributes/associated_object_helper.h"

#include <atomic>

#include "com/guarded.h"
#include "framework/bstring.h"
#include "interfaces/class_ids.h"
#include "interfaces/schematic_objects.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

constexpr const OLECHAR* kStampName = u"__AssocHelperStamp";

// Stamps are unique in the process, so no two resolutions, on any thread, give one.
std::atomic<uint64_t> lastStamp{0};

// The type must match exactly: 7 as VT_I8 is no ID here, and neither are 0 and negative numbers.
bool IsPositiveId(const VARIANT& value) {
  return value.vt == VT_I4 && value.lVal > 0;
}

// The stamp the object holds; 0 for none.
uint64_t StampOf(IMireloObjectImpl* object) {
  Variant stamp;
  const HRESULT hr = com::Guarded([&] {
    const BString name(kStampName);
    return object->GetUserData(name.Get(), stamp.Put());
  });
  // Zero can stand for "no stamp" because lastStamp is raised before it is read, which makes 1 the
  // first stamp given.
  return hr == S_OK && stamp.Type() == VT_UI8 ? stamp.Get().ullVal : 0;
}

// The storage object of the dataset a stored element row belongs to.
}  // namespace

HRESULT SchematicAssociatedObjectHelper::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAssociatedObjectHelper, clsid);
}

HRESULT SchematicAssociatedObjectHelper::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicAssociatedObjectHelper>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT SchematicAssociatedObjectHelper::GetAssociatedValue(IUnknown* object, BSTR fieldName,
                                                            VARIANT* value) {
  if (!object || !fieldName) return E_UNEXPECTED;
  if (!value) return E_POINTER;
  // Sets the variant without freeing what it held, so the caller must pass one that owns nothing.
  VariantInit(value);
  // A source row that cannot be found is no failure: the value is empty.
  if (FAILED(Refresh(object, fieldName)) || !row_ || fieldIndex_ < 0) return S_OK;
  return row_->get_Value(fieldIndex_, value);
}

bool SchematicAssociatedObjectHelper::HasObjectChanged(IUnknown* object) {
  // Another pointer settles it. An equal pointer proves nothing yet and is checked below by object
  // ID or by stamp.
  if (object != lastObject_) return true;
  ComPtr<IStoredElement> stored;
  if (SUCCEEDED(QueryInterfaceAs(object, &stored))) {
    LONG oid = -2;
    if (FAILED(stored->get_OID(&oid)) || oid == objectIdStamp_) return false;
    objectIdStamp_ = oid;
    return true;
  }
  ComPtr<IMireloObjectImpl> inMemory;
  if (SUCCEEDED(QueryInterfaceAs(object, &inMemory))) {
    // An object that could not be stamped is never taken for the last one.
    return objectStamp_ == 0 || StampOf(inMemory.Get()) != objectStamp_;
  }
  return false;
}

HRESULT SchematicAssociatedObjectHelper::Refresh(IUnknown* object, BSTR fieldName) {
  if (!object) return E_INVALIDARG;
  if (!HasObjectChanged(object)) {
    // The row is kept and just the field is looked up again. After a failed resolution row_ is
    // null, the index becomes -2 and the value stays empty without another try.
    FindFieldIndex(fieldName);
    return S_OK;
  }
  row_.Reset();
  fieldIndex_ = -2;
  // Kept before the resolution: a failed one answers empty for this object
  // until another is asked for.
  lastObject_ = object;
  ComPtr<IMireloObject> inMemory;
  if (SUCCEEDED(QueryInterfaceAs(object, &inMemory))) {
    // Stamped before the resolution, so an object whose source cannot be found is remembered too.
    // Otherwise each further field asked of it would repeat the failing lookup.
    StampObject(object);
    return ResolveInMemory(object, fieldName);
  }
  ComPtr<IStoredElement> stored;
  if (SUCCEEDED(QueryInterfaceAs(object, &stored))) return ResolveStoredRow(object, fieldName);
  return E_INVALIDARG;
}

void SchematicAssociatedObjectHelper::StampObject(IUnknown* object) {
  // Stays 0 when any step below fails. HasObjectChanged then reports a change each time, which
  // costs a new lookup but cannot give another object's row.
  objectStamp_ = 0;
  ComPtr<IMireloObjectImpl> userData;
  if (FAILED(QueryInterfaceAs(object, &userData))) return;
  const uint64_t stamp = ++lastStamp;
  VARIANT value;
  value.vt = VT_UI8;
  value.ullVal = stamp;
  const HRESULT hr = com::Guarded([&] {
    const BString name(kStampName);
    return userData->SetUserData(name.Get(), value);
  });
  if (SUCCEEDED(hr)) objectStamp_ = stamp;
}

HRESULT SchematicAssociatedObjectHelper::ResolveInMemory(IUnknown* object, BSTR fieldName) {
  ComPtr<IMireloObject> inMemory;
  ComPtr<ISchematicObjectClass> objectClass;
  // Refresh has already had this interface from the object, so the answer is not checked again.
  QueryInterfaceAs(object, &inMemory);
  if (FAILED(inMemory->get_ObjectClass(objectClass.Put())) || !objectClass) return E_FAIL;
  SourceObjectIds ids;
  if (FAILED(ReadSourceObjectIds(object, &ids)) || !IsPositiveId(ids.objectId.Get())) {
    return E_FAIL;
  }
  ComPtr<IObjectClass> source;
  // The temporary pointer from StorageOfClass lives until the whole call ends, so the raw pointer
  // taken from it stays valid inside Find.
  const HRESULT hr = sources_.Find(StorageOfClass(objectClass.Get()).Get(), ids.dataSourceId.Get(),
                                   ids.classId.Get(), &source);
  if (FAILED(hr)) return hr;
  row_ = SourceRow(source.Get(), ids.objectId.Get().lVal);
  // Must follow the assignment of row_, since the index is looked up in that row. A source without
  // the row still ends in S_OK, and the value is then empty.
  FindFieldIndex(fieldName);
  return S_OK;
}

HRESULT SchematicAssociatedObjectHelper::ResolveStoredRow(IUnknown* object, BSTR fieldName) {
  ComPtr<IStoredElement> stored;
  QueryInterfaceAs(object, &stored);
  LONG oid = -2;
  stored->get_OID(&oid);
  // Kept before the steps that can fail, so a stored row without a usable source ID is recognised
  // next time and not resolved again.
  objectIdStamp_ = oid;
  SourceObjectIds ids;
  if (FAILED(stored->get_Value(element_row::kUoid, ids.objectId.Put())) ||
      !IsPositiveId(ids.objectId.Get())) {
    return E_FAIL;
  }
  // The object ID alone is required at this point. The results of these two reads are not
  // examined, and Find decides whether the source can be determined.
  stored->get_Value(element_row::kDataSourceId, ids.dataSourceId.Put());
  stored->get_Value(element_row::kUcid, ids.classId.Put());
  ComPtr<IObjectClass> source;
  const HRESULT hr = sources_.Find(StorageOfRow(object).Get(), ids.dataSourceId.Get(),
                                   ids.classId.Get(), &source);
  if (FAILED(hr)) return hr;
  row_ = SourceRow(source.Get(), ids.objectId.Get().lVal);
  FindFieldIndex(fieldName);
  return S_OK;
}

void SchematicAssociatedObjectHelper::FindFieldIndex(BSTR fieldName) {
  // Any negative index means "no value" to GetAssociatedValue; -2 stands for a missing row.
  fieldIndex_ = row_ ? FieldIndexIn(row_.Get(), fieldName) : -2;
}

}  // namespace orvo
