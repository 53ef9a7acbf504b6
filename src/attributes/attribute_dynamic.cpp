/*
 * Answers the value of one source-row field for an in-memory element, as the raw value or as the
 * description its domain gives. GetValue tries the value kept on the element first, then gets the
 * row from SourceRowOf, reads it through ReadField and keeps a successful result on the element.
 * SourceRowOf holds the last row under the identifiers it was found by, so consecutive elements
 * with the same source share one lookup. Both settings live in members and in one parameter
 * string: the setters change the member first and then let WriteInitString rebuild the string, and
 * ReadInitString splits it back.
 */
#include "attributes/attribute_dynamic.h"

#include "classes/schematic_object_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "helpers/domains.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"
#include "interfaces/schematic_objects.h"

namespace orvo {
namespace {

constexpr std::u16string_view kYes = u"Yes";
constexpr std::u16string_view kNo = u"No";

HRESULT ReportDeletedKind() {
  return ReportError(SCH_E_OBJECT_DELETED, ISchematicAttributeDynamic::iid);
}

// COM guarantees a stable pointer for one object only through IUnknown, so the storage pointers in
// two row keys can be compared only after this query.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IUnknown::iid, identity.PutVoid());
  return identity;
}

// Stays null for an object that does not answer IMireloObject.
ComPtr<ISchematicObjectClass> ClassOf(IUnknown* object) {
  ComPtr<IMireloObject> inMemory;
  ComPtr<ISchematicObjectClass> objectClass;
  if (SUCCEEDED(QueryInterfaceAs(object, &inMemory))) inMemory->get_ObjectClass(objectClass.Put());
  return objectClass;
}

}  // namespace

SchematicAttributeDynamic::SchematicAttributeDynamic(IUnknown* outer)
    : AttributeKind(AttributeStorageNone, AttributeEvaluationOnAllEvents, outer) {}

HRESULT SchematicAttributeDynamic::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeDynamic, clsid);
}

// ---------------------------------------------------------------------------
// Parameters

HRESULT SchematicAttributeDynamic::WriteInitString(bool notify) {
  // With the description wanted and the field STATUS, the text is "Yes#STATUS". An unchanged text
  // returns before the schema is marked as modified, even when notify is set.
  return Guarded([&] {
    String text = String(useDomainDescription_ ? kYes : kNo) + u"#" + fieldName_.View();
    if (text == InitString()) return S_OK;
    SetInitString(std::move(text));
    return notify ? MarkSchemaModified() : S_OK;
  });
}

HRESULT SchematicAttributeDynamic::ReadInitString(SHORT version) {
  // Parameters of a newer version are refused before anything is read, so the current settings
  // stay as they were.
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    StringArray pieces;
    SplitEscapedList(pieces, InitString().View(), u"#", 0);
    // "No#STATUS" splits into two pieces. With another count both settings are reset, so a failed
    // read leaves no mix of old and new values.
    if (pieces.GetCount() != 2) {
      useDomainDescription_ = false;
      fieldName_.Clear();
      return E_FAIL;
    }
    // The comparison is exact: a first piece other than "Yes" means no description.
    useDomainDescription_ = pieces[0] == kYes;
    fieldName_ = pieces[1];
    return S_OK;
  });
}

HRESULT SchematicAttributeDynamic::get_FieldName(BSTR* name) {
  if (IsDeleted()) return ReportDeletedKind();
  if (!name) return E_POINTER;
  *name = fieldName_.AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicAttributeDynamic::put_FieldName(BSTR name) {
  if (IsDeleted()) return ReportDeletedKind();
  const HRESULT hr = Guarded([&] {
    fieldName_ = String::FromBSTR(name);
    return S_OK;
  });
  // The member must be set by now, because WriteInitString builds the string from it.
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeDynamic::get_UseDomainDescription(VARIANT_BOOL* use) {
  if (IsDeleted()) return ReportDeletedKind();
  if (!use) return E_POINTER;
  *use = useDomainDescription_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT SchematicAttributeDynamic::put_UseDomainDescription(VARIANT_BOOL use) {
  if (IsDeleted()) return ReportDeletedKind();
  // VARIANT_TRUE is -1, so a caller that passes 1 switches the description off.
  useDomainDescription_ = use == VARIANT_TRUE;
  return WriteInitString(true);
}

HRESULT SchematicAttributeDynamic::get_StorageName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted();
  if (!name) return E_POINTER;
  *name = nullptr;
  // This getter can change the attribute: with a field name set and no storage name yet, it stores
  // the attribute's own name as the storage name, and later calls find it there.
  if (StorageName().IsEmpty() && !fieldName_.IsEmpty()) {
    BString own;
    HRESULT hr = SchematicAttribute::get_Name(own.Put());
    if (SUCCEEDED(hr)) hr = SchematicAttribute::put_StorageName(own.Get());
    if (FAILED(hr)) return hr;
  }
  *name = StorageName().AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicAttributeDynamic::NewStorageField(IField** field) {
  // Success with `field` untouched: there is nothing to describe until a field name is set.
  if (fieldName_.IsEmpty()) return S_OK;
  if (!useDomainDescription_ && Owner()) {
    ComPtr<IObjectClass> source = AssociatedSourceClass(Owner()->AsObjectClass());
    BString name;
    HRESULT hr = get_StorageName(name.Put());
    if (FAILED(hr)) return hr;
    ComPtr<IFields> fields;
    LONG index = -1;
    ComPtr<IField> found;
    if (source && SUCCEEDED(source->get_Fields(fields.Put())) && fields &&
        SUCCEEDED(fields->FindField(name.Get(), &index)) && index >= 0 &&
        SUCCEEDED(fields->get_Field(index, found.Put())) && found) {
      // A failed copy ends here, but a copy that succeeds without making a field goes on to the
      // text field below.
      hr = CopyAsStorageField(found.Get(), name.Get(), field);
      if (FAILED(hr) || *field) return hr;
    }
  }
  // A description, or a field the source class does not tell, is kept as text.
  return NewStringStorageField(field);
}

// ---------------------------------------------------------------------------
// Values

HRESULT SchematicAttributeDynamic::Delete() {
  if (IsDeleted()) return ReportDeleted();
  ClearCaches();
  return AttributeKind::Delete();
}

void SchematicAttributeDynamic::ClearCaches() {
  fieldIndex_ = -1;
  sources_.Clear();
  rowKey_ = RowKey{};
  rowKept_ = false;
  row_.Reset();
}

HRESULT SchematicAttributeDynamic::GetValue(IUnknown* object, VARIANT* value) {
  if (IsDeleted()) return ReportDeleted();
  if (!value) return E_POINTER;
  VariantInit(value);
  // S_FALSE or a failure both mean that no kept value can be used, so the value is computed below.
  if (GetStoredValue(object, value) == S_OK) return S_OK;
  VariantClear(value);
  // Only elements held in memory have a source row here.
  ComPtr<IMireloObject> inMemory;
  if (FAILED(QueryInterfaceAs(object, &inMemory))) return S_OK;
  return Guarded([&] {
    ComPtr<IRow> row = SourceRowOf(object);
    // Nothing is kept on the element here, so its next evaluation asks for the row again.
    if (!row) return S_FALSE;
    const BString name(fieldName_.View());
    // The index is looked up for each row, since successive elements may stand for rows of
    // different source classes.
    fieldIndex_ = FieldIndexIn(row.Get(), name.Get());
    if (fieldIndex_ < 0) return S_OK;
    const HRESULT hr = ReadField(row.Get(), fieldIndex_, value);
    // A value that could not be read is asked for again.
    if (SUCCEEDED(hr)) PutStoredValue(object, *value);
    return hr;
  });
}

HRESULT SchematicAttributeDynamic::ReadField(IRow* row, LONG index, VARIANT* value) {
  if (!useDomainDescription_) return row->get_Value(index, value);
  Variant described;
  HRESULT hr = GetDomainCodeName(row, index, described.Put());
  if (FAILED(hr)) return hr;
  // A field without a value has no text: it stays without one.
  if (described.Type() == VT_NULL || described.Type() == VT_EMPTY) {
    described.Detach(value);
    return S_OK;
  }
  // A description that is not text yet is converted, so 5 becomes "5". `value` is filled only
  // after the conversion succeeded.
  hr = described.ChangeType(VT_BSTR);
  if (SUCCEEDED(hr)) described.Detach(value);
  return hr;
}

ComPtr<IRow> SchematicAttributeDynamic::SourceRowOf(IUnknown* object) {
  SourceObjectIds ids;
  if (FAILED(ReadSourceObjectIds(object, &ids)) || ids.objectId.Type() != VT_I4) return nullptr;
  const ComPtr<ISchematicDBDataset> storage = StorageOfClass(ClassOf(object).Get());
  // An identifier that is not a VT_I4 enters the key as -2, the value RowKey starts with.
  const auto idOf = [](const Variant& id) { return id.Type() == VT_I4 ? id.Get().lVal : -2; };
  RowKey key{IdentityOf(storage.Get()), idOf(ids.dataSourceId), idOf(ids.classId),
             ids.objectId.Get().lVal};
  // The flag is needed beside the key because a null row_ is an answer too: a row that was not
  // found is not searched again for the same key.
  if (rowKept_ && key == rowKey_) return row_;
  ComPtr<IObjectClass> source;
  // A class that cannot be found is not remembered, and the earlier row stays kept under its own
  // key.
  if (FAILED(sources_.Find(storage.Get(), ids.dataSourceId.Get(), ids.classId.Get(), &source))) {
    return nullptr;
  }
  // The row is fetched before the key is replaced, so an exception from the lookup leaves the old
  // row and key matching.
  row_ = SourceRow(source.Get(), key.objectId);
  rowKey_ = std::move(key);
  rowKept_ = true;
  return row_;
}

}  // namespace orvo
