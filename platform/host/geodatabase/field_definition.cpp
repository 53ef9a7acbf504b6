/*
 * Converts between COM field objects and plain FieldDefinition values, in both directions, and
 * finds a definition by name. Reading goes through IField alone and so works for any
 * implementation, while making builds this library's own Field and Fields objects through their
 * setters. Results are put together aside and handed over only when complete. An alias that only
 * repeats the name is dropped on reading, and Field supplies it again when asked.
 */
#include "host/geodatabase/field_definition.h"

#include "com/text.h"
#include "framework/bstring.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/field.h"
#include "host/geodatabase/fields.h"
#include "host/geodatabase/geometry_def.h"

namespace host::geodatabase {

HRESULT ReadFieldDefinition(IField* field, FieldDefinition* definition) {
  if (!field) return ReportError(E_POINTER, u"No field was given");
  return Guarded([&] {
    // Filled step by step and moved to the caller's definition at the end, so a failure on the way
    // leaves that definition unchanged.
    FieldDefinition read;
    BString name, alias;
    // COM's flags are VARIANT_BOOL, not bool, so they are read into these and converted once all
    // the calls have succeeded.
    VARIANT_BOOL nullable = VARIANT_TRUE, editable = VARIANT_TRUE, required = VARIANT_FALSE;
    ComPtr<IGeometryDef> geometry;
    HRESULT hr = field->get_Name(name.Put());
    if (SUCCEEDED(hr)) hr = field->get_AliasName(alias.Put());
    if (SUCCEEDED(hr)) hr = field->get_Type(&read.type);
    if (SUCCEEDED(hr)) hr = field->get_Length(&read.length);
    if (SUCCEEDED(hr)) hr = field->get_Precision(&read.precision);
    if (SUCCEEDED(hr)) hr = field->get_Scale(&read.scale);
    if (SUCCEEDED(hr)) hr = field->get_IsNullable(&nullable);
    if (SUCCEEDED(hr)) hr = field->get_Editable(&editable);
    if (SUCCEEDED(hr)) hr = field->get_Required(&required);
    if (SUCCEEDED(hr)) hr = field->get_DefaultValue(read.default_value.Put());
    if (SUCCEEDED(hr)) hr = field->get_Domain(read.domain.Put());
    if (SUCCEEDED(hr)) hr = field->get_GeometryDef(geometry.Put());
    // A field may have no geometry definition; the geometry type and spatial reference then keep
    // the defaults of a new FieldDefinition.
    if (SUCCEEDED(hr) && geometry) {
      hr = geometry->get_GeometryType(&read.geometry_type);
      if (SUCCEEDED(hr)) hr = geometry->get_SpatialReference(read.spatial_reference.Put());
    }
    if (FAILED(hr)) return ReportError(hr, u"A field's definition cannot be read");
    // The field may be any implementation of IField, so its type code is checked here even though
    // Field's own setter already refuses unknown codes.
    if (!IsFieldType(read.type)) return ReportError(E_INVALIDARG, u"A field has no known type");
    read.name.assign(name.View());
    // An alias equal to the name is no alias of its own.
    if (alias.View() != name.View()) read.alias.assign(alias.View());
    read.nullable = nullable != VARIANT_FALSE;
    read.editable = editable != VARIANT_FALSE;
    read.required = required != VARIANT_FALSE;
    *definition = std::move(read);
    return S_OK;
  });
}

HRESULT MakeField(const FieldDefinition& definition, ComPtr<IField>* out) {
  return Guarded([&] {
    // The caller's earlier field is released first, so a failure leaves the pointer empty and not
    // at an old field.
    out->Reset();
    ComPtr<Field> field;
    HRESULT hr = com::MakeObject(&field);
    if (FAILED(hr)) return hr;
    // The setters take BSTRs, so the texts are copied into wrappers that own them for the length
    // of the calls.
    BString name(definition.name), alias(definition.alias);
    hr = field->put_Name(name.Get());
    // An empty alias is passed on as it is. A field read with name POP and alias POP has none in
    // its definition, and the new field answers POP again through its fallback.
    if (SUCCEEDED(hr)) hr = field->put_AliasName(alias.Get());
    // Refuses an unknown type code, so a definition filled in by hand with a bad type ends here
    // with E_INVALIDARG.
    if (SUCCEEDED(hr)) hr = field->put_Type(definition.type);
    if (SUCCEEDED(hr)) hr = field->put_Length(definition.length);
    if (SUCCEEDED(hr)) hr = field->put_Precision(definition.precision);
    if (SUCCEEDED(hr)) hr = field->put_Scale(definition.scale);
    if (SUCCEEDED(hr))
      hr = field->put_IsNullable(definition.nullable ? VARIANT_TRUE : VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = field->put_Editable(definition.editable ? VARIANT_TRUE : VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = field->put_Required(definition.required ? VARIANT_TRUE : VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = field->put_DefaultValue(definition.default_value.Get());
    if (SUCCEEDED(hr)) hr = field->putref_Domain(definition.domain.Get());
    // Only geometry fields get a geometry definition. For other types, a geometry type or spatial
    // reference in the definition is not carried over to the field.
    if (SUCCEEDED(hr) && definition.type == kFieldGeometry) {
      ComPtr<IGeometryDef> geometry;
      hr = GeometryDef::Create(definition.geometry_type, definition.spatial_reference.Get(),
                               &geometry);
      if (SUCCEEDED(hr)) hr = field->putref_GeometryDef(geometry.Get());
    }
    // Reached with success only when every setter has accepted its value, so a half-made field
    // does not get out.
    if (SUCCEEDED(hr)) out->Assign(field.Get());
    return hr;
  });
}

HRESULT MakeFields(const std::vector<FieldDefinition>& definitions, ComPtr<IFields>* out) {
  return Guarded([&] {
    out->Reset();
    ComPtr<Fields> fields;
    HRESULT hr = com::MakeObject(&fields);
    // Fields are added in the order of the list. After a failure the loop runs on, but both steps
    // are skipped and the first error code is kept. An empty list gives a Fields object to which
    // nothing was added.
    for (const FieldDefinition& definition : definitions) {
      ComPtr<IField> field;
      if (SUCCEEDED(hr)) hr = MakeField(definition, &field);
      if (SUCCEEDED(hr)) hr = fields->AddField(field.Get());
    }
    if (SUCCEEDED(hr)) out->Assign(fields.Get());
    return hr;
  });
}

// Searches from the front without regard to case and gives the first match. With definitions
// OBJECTID and Shape, the name SHAPE gives 1; an unknown name gives -1, which must be tested
// before it is used as an index.
int FindDefinition(const std::vector<FieldDefinition>& definitions, std::u16string_view name) {
  for (size_t i = 0; i < definitions.size(); ++i) {
    if (com::EqualsNoCase(definitions[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace host::geodatabase
