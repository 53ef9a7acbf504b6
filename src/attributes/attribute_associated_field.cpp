/*
 * An attribute whose value is a field of the source row an element stands for. ComputeValue lets
 * the thread's helper find that row, while GetRowValue reads from a row the caller already has.
 * The field's name and alias are saved together in the init string, which WriteInitString joins
 * and ReadInitString splits. The field's description is kept apart from them: get_Field resolves
 * it when first needed, and putref_Field sets it together with the names.
 */
#include "attributes/attribute_associated_field.h"

#include "attributes/source_rows.h"
#include "classes/schematic_object_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// The two reports give the same error code and differ in the interface named as its source, so
// each method uses the one for the interface it belongs to.
HRESULT ReportDeletedKind() {
  return ReportError(SCH_E_OBJECT_DELETED, ISchematicAttributeAssociatedField::iid);
}
HRESULT ReportDeletedImpl() {
  return ReportError(SCH_E_OBJECT_DELETED, ISchematicAttributeAssociatedFieldImpl::iid);
}

HRESULT TextValue(const String& text, VARIANT* value) {
  // The type is set after the copy succeeded, so a failed allocation leaves the variant as the
  // caller initialised it. On success the caller owns the string.
  BSTR copy = text.AllocSysString();
  if (!copy) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  value->bstrVal = copy;
  return S_OK;
}

}  // namespace

SchematicAttributeAssociatedField::SchematicAttributeAssociatedField(IUnknown* outer)
    : AttributeKind(AttributeStorageField, AttributeEvaluationOnEvents, outer) {
  // The thread's helper; without one every value fails.
  if (FAILED(QvCreateInstance(CLSID_SchematicAssociatedObjectHelper, &helper_))) helper_.Reset();
}

HRESULT SchematicAttributeAssociatedField::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeAssociatedField, clsid);
}

HRESULT SchematicAttributeAssociatedField::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ISchematicAttributeAssociatedFieldImpl>(this, riid, out)) return S_OK;
  return AttributeKind::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// Parameters

HRESULT SchematicAttributeAssociatedField::WriteInitString(bool notify) {
  return Guarded([&] {
    // Field "NAME" with alias "Owner name" gives "NAME#Owner name"; with no alias the text is
    // "NAME#".
    String text = fieldName_ + u"#" + aliasName_.View();
    // An unchanged text returns here, so writing the same parameters again does not mark the
    // schema as modified.
    if (text == InitString()) return S_OK;
    SetInitString(std::move(text));
    return notify ? MarkSchemaModified() : S_OK;
  });
}

HRESULT SchematicAttributeAssociatedField::ReadInitString(SHORT version) {
  // Parameters of a newer version are refused before the current names are touched.
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    StringArray pieces;
    SplitEscapedList(pieces, InitString().View(), u"#", 0);
    // Exactly two pieces are needed. Otherwise both names are cleared, so that no mixture of old
    // and new parameters remains.
    if (pieces.GetCount() != 2) {
      fieldName_.Clear();
      aliasName_.Clear();
      return E_FAIL;
    }
    fieldName_ = pieces[0];
    aliasName_ = pieces[1];
    return S_OK;
  });
}

HRESULT SchematicAttributeAssociatedField::get_FieldName(BSTR* name) {
  if (IsDeleted()) return ReportDeletedKind();
  if (!name) return E_POINTER;
  *name = fieldName_.AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicAttributeAssociatedField::put_FieldName(BSTR name) {
  if (IsDeleted()) return ReportDeletedKind();
  if (!name) return E_FAIL;
  // Setting the present name again leaves before the alias is cleared, so it loses nothing and
  // marks nothing.
  if (fieldName_ == TextOf(name)) return S_OK;
  const HRESULT hr = Guarded([&] {
    fieldName_ = String::FromBSTR(name);
    // The alias belonged to the former field. If it stayed, ResolveField could fall back on it and
    // find that field instead of the newly named one.
    aliasName_.Clear();
    return S_OK;
  });
  // A description resolved already is kept.
  return FAILED(hr) ? hr : WriteInitString(true);
}

// ---------------------------------------------------------------------------
// Values

HRESULT SchematicAttributeAssociatedField::ComputeValue(IUnknown* object, VARIANT* value) {
  if (!helper_) return E_FAIL;
  BString name;
  const HRESULT hr = Guarded([&] {
    name = BString(fieldName_.View());
    return S_OK;
  });
  // `name` is declared outside the lambda because the helper call below still needs it.
  if (FAILED(hr)) return hr;
  // The frame keeps what it gives unless the row's read failed.
  return helper_->GetAssociatedValue(object, name.Get(), value);
}

HRESULT SchematicAttributeAssociatedField::GetRowValue(IRowBuffer* row, IUnknown* object,
                                                       VARIANT* value) {
  if (IsDeleted()) return ReportDeletedImpl();
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!row) return E_INVALIDARG;
  return Guarded([&] {
    const BString name(fieldName_.View());
    const LONG index = FieldIndexIn(row, name.Get());
    // A row without the field gives the field's name.
    if (index < 0) return TextValue(fieldName_, value);
    const HRESULT hr = row->get_Value(index, value);
    // Just a value really read from the row is passed on to the object; the field name given as a
    // substitute above is not.
    if (SUCCEEDED(hr)) PutStoredValue(object, *value);
    return hr;
  });
}

// ---------------------------------------------------------------------------
// The source field

void SchematicAttributeAssociatedField::ResolveField() {
  // Starts from nothing and reports no error. Whatever is missing on the way (name, owner, source
  // class or field) leaves field_ null, and get_Field tries again at its next call.
  field_.Reset();
  fieldIndex_ = -1;
  if (fieldName_.IsEmpty()) return;
  // The source class is looked up once and then kept. While there is no owner it stays unset, so a
  // later call can still find it.
  if (!sourceClass_ && Owner()) sourceClass_ = AssociatedSourceClass(Owner()->AsObjectClass());
  ComPtr<IFields> fields;
  if (!sourceClass_ || FAILED(sourceClass_->get_Fields(fields.Put())) || !fields) return;
  const BString name(fieldName_.View());
  const BString alias(aliasName_.View());
  LONG index = -1;
  // The name goes first and the alias is the fallback: when field "OWNER" with alias "Owner name"
  // has been renamed "OWNER_1" in the source, the alias still finds it.
  if (FAILED(fields->FindField(name.Get(), &index)) || index < 0) {
    if (FAILED(fields->FindFieldByAliasName(alias.Get(), &index))) index = -1;
  }
  if (index < 0) return;
  // The index is set just when the field object was obtained too, so a failure here leaves -1 with
  // it.
  if (SUCCEEDED(fields->get_Field(index, field_.Put()))) fieldIndex_ = index;
}

HRESULT SchematicAttributeAssociatedField::get_Field(IField** field) {
  if (IsDeleted()) return ReportDeletedImpl();
  if (!field) return E_POINTER;
  *field = nullptr;
  if (!field_) {
    const HRESULT hr = Guarded([&] {
      ResolveField();
      return S_OK;
    });
    if (FAILED(hr)) return hr;
  }
  return field_.CopyTo(field);
}

HRESULT SchematicAttributeAssociatedField::putref_Field(IField* field) {
  if (IsDeleted()) return ReportDeletedImpl();
  // The old description and names go first, so a failure further down leaves the attribute without
  // a description and not with the former field's.
  field_.Reset();
  fieldName_.Clear();
  aliasName_.Clear();
  ComPtr<IFieldCopy> copier;
  if (!field || FAILED(QueryInterfaceAs(field, &copier))) return S_OK;
  BString name, alias;
  HRESULT hr = field->get_Name(name.Put());
  if (SUCCEEDED(hr)) hr = field->get_AliasName(alias.Put());
  ComPtr<IField> copy;
  // The attribute keeps its own copy, so later edits to the caller's field object do not change
  // it.
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Field, &copy);
  if (SUCCEEDED(hr)) hr = copier->CopyTo(copy.Get());
  // The names are taken after the copy has succeeded and field_ after the names, so a description
  // is not kept without the names that belong to it.
  if (SUCCEEDED(hr)) {
    hr = Guarded([&] {
      fieldName_ = String(name.View());
      aliasName_ = String(alias.View());
      return S_OK;
    });
  }
  if (FAILED(hr)) return hr;
  field_ = std::move(copy);
  return WriteInitString(true);
}

HRESULT SchematicAttributeAssociatedField::NewStorageField(IField** field) {
  ComPtr<IField> description;
  HRESULT hr = get_Field(description.Put());
  // A missing description ends with get_Field's own result, and `field` is then not written.
  // Callers should set it to null beforehand and check it even after success.
  if (FAILED(hr) || !description) return hr;
  BString name;
  hr = get_StorageName(name.Put());
  // The new field has the source field's description but carries the attribute's storage name,
  // which can differ from the name in the source.
  return FAILED(hr) ? hr : CopyAsStorageField(description.Get(), name.Get(), field);
}

}  // namespace orvo
