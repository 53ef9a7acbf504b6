// The field attribute's parameters: its list of field names, their text and
// the kind interface that reads and replaces them.
#include "attributes/field_attribute.h"

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "framework/escaped_list.h"
#include "helpers/conversions.h"
#include "interfaces/class_ids.h"
#include "interfaces/error_codes.h"

namespace orvo {

SchematicAttributeField::SchematicAttributeField(IUnknown* outer)
    : AttributeKind(AttributeStorageField, AttributeEvaluationOnEvents, outer) {}

HRESULT SchematicAttributeField::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeField, clsid);
}

HRESULT SchematicAttributeField::WriteInitString(bool notify) {
  String text;
  // The text is built in full before anything is stored, so a failure here leaves the old
  // parameter text in place.
  const HRESULT hr = Guarded([&] {
    for (int index = 0; index < fieldNames_.GetCount(); ++index) {
      if (index > 0) text += u',';
      text += fieldNames_[index].View();
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // Has to be compared before SetInitString replaces the old text; writing the same names again
  // leaves the schema unmarked.
  const bool changed = text != InitString();
  SetInitString(std::move(text));
  return notify && changed ? MarkSchemaModified() : S_OK;
}

HRESULT SchematicAttributeField::ReadInitString(SHORT version) {
  // Version 1 and anything below it is read; a higher one is refused before the list is touched.
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    StringArray names;
    // An empty text is an empty list, not one empty name.
    if (!InitString().IsEmpty()) framework::SplitEscapedList(names, InitString(), u",", 0);
    SetFieldNames(std::move(names));
    return S_OK;
  });
}

void SchematicAttributeField::SetFieldNames(StringArray names) {
  // The keys are built while `names` still holds its texts, and both members change only after the
  // copies have succeeded. So entry i of fieldKeys_ stays the BSTR of entry i of fieldNames_, even
  // when a copy raises.
  std::vector<BString> keys;
  keys.reserve(static_cast<size_t>(names.GetCount()));
  for (int index = 0; index < names.GetCount(); ++index) keys.emplace_back(names[index].View());
  fieldNames_ = std::move(names);
  fieldKeys_ = std::move(keys);
}

HRESULT SchematicAttributeField::get_FieldNames(VARIANT* names) {
  if (IsDeleted()) return ReportError(SCH_E_OBJECT_DELETED, ISchematicAttributeField::iid);
  if (!names) return E_POINTER;
  return StringArrayToVariant(fieldNames_, names);
}

HRESULT SchematicAttributeField::put_FieldNames(VARIANT names) {
  if (IsDeleted()) return ReportError(SCH_E_OBJECT_DELETED, ISchematicAttributeField::iid);
  const HRESULT hr = Guarded([&] {
    StringArray converted;
    VariantToStringArray(names, &converted);
    SetFieldNames(std::move(converted));
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // The parameter text follows the list at once: names A and B are stored as "A,B", and the schema
  // is marked modified only if the text was different before.
  return WriteInitString(true);
}

}  // namespace orvo
