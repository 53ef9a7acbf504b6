/*
 * The attribute double answers reads from values the test assigns, and the feature double backs
 * its record with a vector of name and value pairs. Reads of that record go through RowValues, and
 * among the interface methods PutRowValue is the one that changes it. Value, shape and display
 * puts, like stores, append text to one journal, so a test can compare their order as strings.
 */
#include "support/elements/element_doubles.h"

#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "frame/enum_interface.h"
#include "interfaces/enumerators.h"
#include "interfaces/table_layouts.h"
#include "support/classes/schematic_object_doubles.h"

namespace orvo::testing {
namespace {

using AttributeEnum = EnumInterface<IEnumSchematicAttribute, ISchematicAttribute, 4>;

}  // namespace

ValueAttribute::ValueAttribute(std::u16string_view name, Variant value, LONG storageMode)
    : SchematicAttribute(storageMode, 1), value(std::move(value)) {
  Init(nullptr, BString(name).Get());
}

HRESULT ValueAttribute::InternalQueryInterface(REFIID riid, void** out) {
  // The flag is read at query time, so a test can switch it after construction; while it is false
  // the query falls through to the base.
  if (associated && FindInterface<ISchematicAttributeAssociatedFieldImpl>(this, riid, out)) {
    return S_OK;
  }
  return SchematicAttribute::InternalQueryInterface(riid, out);
}

HRESULT ValueAttribute::GetValue(IUnknown*, VARIANT* out) {
  if (!out) return E_POINTER;
  // The value is handed out even when `result` is a failure, and what the copy itself returns does
  // not reach the caller.
  value.CopyTo(out);
  return result;
}

HRESULT ValueAttribute::ClearStoredValue(IUnknown*) {
  ++cleared;
  return S_OK;
}

HRESULT ValueAttribute::GetRowValue(IRowBuffer*, IUnknown*, VARIANT* out) {
  if (!out) return E_POINTER;
  return rowValue.CopyTo(out);
}

Held<ValueAttribute> MakeValueAttribute(std::u16string_view name, Variant value,
                                        LONG storageMode) {
  return Held<ValueAttribute>(new ValueAttribute(name, std::move(value), storageMode));
}

ComPtr<IEnumSchematicAttribute> AttributeList(std::vector<Held<ValueAttribute>> attributes) {
  ComPtr<IEnumSchematicAttribute> list;
  MakeFilledEnumerator<AttributeEnum>(
      [&](AttributeEnum& made) {
        for (const Held<ValueAttribute>& attribute : attributes) {
          made.Add(static_cast<ISchematicAttribute*>(attribute.Get()));
        }
      },
      list.Put());
  return list;
}

// ---------------------------------------------------------------------------

RecordingFeature::RecordingFeature() {
  // The column's position is its index in the record: with n node columns these take 0 to n-1 and
  // the attribute field is n.
  for (const ColumnDescriptor& column : kNodeElementColumns) row_.emplace_back(column.name, Variant());
  row_.emplace_back(kAttributeField, Variant());
}

HRESULT RecordingFeature::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloFeature, IMireloFeatureImpl>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT RecordingFeature::get_Fields(IFields** fields) {
  return RowValues(row_).Fields(fields);
}

HRESULT RecordingFeature::get_Value(LONG index, VARIANT* value) {
  return RowValues(row_).Value(index, value);
}

HRESULT RecordingFeature::put_Value(LONG index, VARIANT value) {
  // Only journals: row_ keeps its old value, so a later get_Value does not show this put. The "row
  // " prefix sets it apart from PutRowValue's entries.
  journal.push_back("row " + std::to_string(index) + "=" + ValueText(value));
  return S_OK;
}

HRESULT RecordingFeature::Store() {
  journal.push_back("store");
  return S_OK;
}

HRESULT RecordingFeature::get_ShapeCopy(IGeometry** copy) {
  if (!copy) return E_POINTER;
  return shape.CopyTo(copy);
}

HRESULT RecordingFeature::get_IsDisplayed(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = displayed;
  return S_OK;
}

HRESULT RecordingFeature::put_IsDisplayed(VARIANT_BOOL value) {
  journal.push_back("displayed " + std::to_string(value));
  displayed = value;
  return S_OK;
}

HRESULT RecordingFeature::put_UpdateStatus(LONG status) {
  updateStatus = status;
  return S_OK;
}

HRESULT RecordingFeature::get_Element(IMireloElementImpl** out) {
  return element.CopyTo(out);
}

HRESULT RecordingFeature::PutRowValue(LONG index, VARIANT value) {
  // Checked before journaling, so a refused index leaves no entry and never reaches At, whose
  // bounds check throws.
  if (index < 0 || static_cast<size_t>(index) >= row_.size()) return E_INVALIDARG;
  journal.push_back(std::to_string(index) + "=" + ValueText(value));
  return At(index).Copy(&value);
}

HRESULT RecordingFeature::PutRowShape(IGeometry* given, VARIANT_BOOL) {
  journal.push_back("shape");
  shape.Assign(given);
  return S_OK;
}

Held<RecordingFeature> MakeRecordingFeature() {
  return Held<RecordingFeature>(new RecordingFeature());
}

std::string ValueText(const VARIANT& value) {
  Variant text;
  // A VT_I4 of 7 becomes "I4 7". Types other than these three are marked "?", and a value that
  // cannot be converted to text gives the mark alone, with no space after it.
  const char* type = value.vt == VT_R8 ? "R8" : value.vt == VT_I4 ? "I4" : value.vt == VT_BSTR ? "BSTR" : "?";
  if (FAILED(text.ChangeType(VT_BSTR, &value))) return type;
  return std::string(type) + " " + com::Utf16ToUtf8(TextOf(text.Get().bstrVal));
}

}  // namespace orvo::testing
