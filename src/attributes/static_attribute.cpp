/*
 * Answers an attribute's value from a property or source field, either whole or as one piece of a
 * text divided by dashes. The names and the domain-description flag travel in the "#"-separated
 * parameter text, while the piece count and index travel under two keys of a property set.
 * GetValue leaves a count of 1 to SchematicAttribute; otherwise it looks for a stored value,
 * computes the whole, cuts out the piece and stores that. For storage, NewStorageField copies the
 * source field when it can and otherwise makes a string field.
 */
#include "attributes/static_attribute.h"

#include "classes/property_keys.h"
#include "classes/schematic_object_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "framework/string_array.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/class_ids.h"

namespace orvo {
namespace {

constexpr const OLECHAR* kPieceCountKey = u"ParametersPieceCount";
constexpr const OLECHAR* kPieceIndexKey = u"ParametersPieceIndex";
constexpr std::u16string_view kYes = u"Yes";

// A piece key read back: its VT_I4 value, -1 for none or another type.
LONG ReadPiece(IPropertySet* parameters, const OLECHAR* key) {
  const Variant value = GetKey(parameters, key);
  return value.Type() == VT_I4 ? value.Get().lVal : -1;
}

}  // namespace

// Pieces count from 0. For "12-34-56", index 1 gives "34". An index past the end gives the last
// piece, so index 7 gives "56", and a text without a dash is returned whole. A negative index
// gives an empty text. The result points into the caller's text and lives only as long as it does.
std::u16string_view PieceOf(std::u16string_view text, LONG index) {
  if (index < 0) return {};
  for (LONG piece = 0;; ++piece) {
    const size_t dash = text.find(u'-');
    // When no dash is left, substr takes the rest of the text, so one return serves both the inner
    // pieces and the last one.
    if (dash == std::u16string_view::npos || piece == index) return text.substr(0, dash);
    text.remove_prefix(dash + 1);
  }
}

SchematicAttributeStatic::SchematicAttributeStatic(IUnknown* outer)
    : AttributeKind(outer) {}

HRESULT SchematicAttributeStatic::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeStatic, clsid);
}

HRESULT SchematicAttributeStatic::InternalQueryInterface(REFIID riid, void** out) {
  // The property kind's interface comes from the property kind.
  if (FindInterface<ISchematicAttributeStaticImpl>(this, riid, out)) return S_OK;
  return AttributeKind::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// Parameters

HRESULT SchematicAttributeStatic::WriteInitString(bool notify) {
  return Guarded([&] {
    // Example: the names A and B, the flag on and the field C give "A#B#Yes#C". An empty field
    // name still leaves its "#", which keeps the count at the four parts ReadInitString requires.
    String text = PropertySetFieldName() + u"#" + PropertyName().View();
    text.Append(u"#").Append(useDomainDescription_ ? kYes : u"No").Append(u"#").Append(fieldName_);
    return ReplaceInitString(std::move(text), notify);
  });
}

HRESULT SchematicAttributeStatic::ReadInitString(SHORT version) {
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    StringArray parts;
    // Any other number of parts resets the names, the flag and the field together, so a failed
    // reading leaves no mix of old and new values.
    if (SplitEscapedList(parts, InitString().View(), u"#", 0) != 4) {
      ClearNames();
      useDomainDescription_ = false;
      fieldName_.Clear();
      return E_FAIL;
    }
    SetNames(parts[0], parts[1]);
    // Exactly "Yes" turns the flag on; any other text, also in another case, reads as off.
    useDomainDescription_ = parts[2].View() == kYes;
    fieldName_ = parts[3];
    return S_OK;
  });
}

HRESULT SchematicAttributeStatic::WriteFurtherParameters(IPropertySet* parameters) {
  return Guarded([&] {
    HRESULT hr = SetKey(parameters, kPieceCountKey, Variant(pieceCount_).Get());
    if (SUCCEEDED(hr)) hr = SetKey(parameters, kPieceIndexKey, Variant(pieceIndex_).Get());
    return hr;
  });
}

HRESULT SchematicAttributeStatic::ReadFurtherParameters(IPropertySet* parameters) {
  return Guarded([&] {
    // A missing key reads as -1, not 1, so GetValue then takes the piece path.
    pieceCount_ = ReadPiece(parameters, kPieceCountKey);
    pieceIndex_ = ReadPiece(parameters, kPieceIndexKey);
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// ISchematicAttributeStatic and ISchematicAttributeStaticImpl

HRESULT SchematicAttributeStatic::get_FieldName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeStatic::iid);
  if (!name) return E_POINTER;
  *name = fieldName_.AllocSysString();
  // A null result can only mean a failed allocation, as AllocSysString gives an empty name a
  // string of its own.
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicAttributeStatic::put_FieldName(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeStatic::iid);
  const HRESULT hr = Guarded([&] {
    fieldName_ = String::FromBSTR(name);
    return S_OK;
  });
  // The parameter text is rebuilt only after the member has changed, since it is composed from the
  // members.
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeStatic::get_UseDomainDescription(VARIANT_BOOL* use) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeStatic::iid);
  if (!use) return E_POINTER;
  *use = useDomainDescription_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT SchematicAttributeStatic::put_UseDomainDescription(VARIANT_BOOL use) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeStatic::iid);
  // Only VARIANT_TRUE, which is -1, turns the flag on; a caller passing 1 turns it off.
  useDomainDescription_ = use == VARIANT_TRUE;
  return WriteInitString(true);
}

// Takes any number and does not rewrite the parameter text, which does not hold the piece values;
// WriteFurtherParameters saves them.
HRESULT SchematicAttributeStatic::put_PieceCount(LONG count) {
  pieceCount_ = count;
  return S_OK;
}

HRESULT SchematicAttributeStatic::put_PieceIndex(LONG index) {
  pieceIndex_ = index;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Storage

const String& SchematicAttributeStatic::DefaultStorageName() const {
  // The source field's name serves as the column name when there is one, which lets
  // CopySourceField find the field by storage name.
  return fieldName_.IsEmpty() ? SchematicAttribute::DefaultStorageName() : fieldName_;
}

HRESULT SchematicAttributeStatic::get_StorageField(IField** field) {
  // Names the base class outright, so any version of this method in a class between the two is
  // passed over.
  return SchematicAttribute::get_StorageField(field);
}

HRESULT SchematicAttributeStatic::NewStorageField(IField** field) {
  // A domain description is text whatever the type of the coded field, so a copy of that field
  // could not hold it. A copy that cannot be made also ends in the string field instead of an
  // error.
  if (!fieldName_.IsEmpty() && !useDomainDescription_) {
    ComPtr<IField> copy;
    if (SUCCEEDED(CopySourceField(&copy)) && copy) return copy.CopyTo(field);
  }
  return NewStringStorageField(field);
}

// S_FALSE means there is no source field to copy, while a failure code means copying went wrong.
// NewStorageField falls back to a string field in both cases, because copy stays null until the
// last step.
HRESULT SchematicAttributeStatic::CopySourceField(ComPtr<IField>* copy) {
  ComPtr<IClassHelper> helper;
  ComPtr<IClass> source;
  ComPtr<IFields> fields;
  if (!Owner() || FAILED(QueryInterfaceAs(Owner()->AsObjectClass(), &helper)) || !helper ||
      FAILED(helper->Reserved1(source.Put())) || !source ||
      FAILED(source->get_Fields(fields.Put())) || !fields) {
    return S_FALSE;
  }
  BString name;
  HRESULT hr = get_StorageName(name.Put());
  if (FAILED(hr)) return hr;
  LONG index = -1;
  ComPtr<IField> found;
  if (FAILED(fields->FindField(name.Get(), &index)) || index < 0 ||
      FAILED(fields->get_Field(index, found.Put())) || !found) {
    return S_FALSE;
  }
  ComPtr<IField> made;
  // The changes below are made on this copy, so the source class's own field keeps its type, name
  // and alias.
  if (FAILED(hr = CopyOfField(found.Get(), &made))) return hr;
  ComPtr<IFieldEdit> edit = made.As<IFieldEdit>();
  FieldType type = kFieldString;
  // A copy without the edit interface leaves hr at success from the step before, so E_NOINTERFACE
  // is supplied for that case.
  if (!edit || FAILED(hr = made->get_Type(&type))) return FAILED(hr) ? hr : E_NOINTERFACE;
  // An object ID of the source is a plain number here.
  if (type == kFieldOID && FAILED(hr = edit->put_Type(kFieldInteger))) return hr;
  const BString noAlias(u"");
  if (FAILED(hr = edit->put_Name(name.Get())) || FAILED(hr = edit->put_AliasName(noAlias.Get()))) {
    return hr;
  }
  *copy = std::move(made);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Value

HRESULT SchematicAttributeStatic::GetValue(IUnknown* object, VARIANT* value) {
  if (IsDeleted()) return ReportDeleted();
  if (!value) return E_POINTER;
  if (pieceCount_ == 1) return SchematicAttribute::GetValue(object, value);
  // A piece stored by an earlier call is returned at once, so neither the evaluation nor the
  // cutting is repeated.
  if (GetStoredValue(object, value) == S_OK) return S_OK;
  VariantClear(value);
  Variant whole;
  const HRESULT hr = ComputeValue(object, whole.GetAddress());
  // A failed evaluation is answered as such, and asked again next time.
  if (FAILED(hr)) return hr;
  // No value is a success with an empty result. It is not stored, so the next call evaluates
  // again.
  if (whole.Type() == VT_EMPTY || whole.Type() == VT_NULL) return S_OK;
  return Guarded([&] {
    Variant piece;
    // Only a text can be cut: the whole "12-34" with index 1 gives "34". A number or date leaves
    // the piece empty, and that empty piece is stored as well.
    if (whole.Type() == VT_BSTR) piece = Variant(PieceOf(TextOf(whole.Get().bstrVal), pieceIndex_));
    // Storing has to come before Detach, which moves the content to the caller and leaves piece
    // empty.
    PutStoredValue(object, piece.Get());
    piece.Detach(value);
    return S_OK;
  });
}

}  // namespace orvo
