/*
 * Turns a table layout into a table of the host workspace: first a collection of fields, then the
 * table or feature class itself, then its indexes. CreateLayoutTable runs these stages in order,
 * and the helpers in the unnamed namespace do one stage each from the layout's descriptors. A
 * geometry column in the layout changes two things: how that field is made and which creation call
 * of the workspace is used. The first failing HRESULT ends the work and is passed up, so a later
 * stage can count on the earlier ones.
 */
#include "storage/table_builder.h"

#include <string>

#include "com/guarded.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "storage/report.h"

namespace storage {

using com::Guarded;

namespace {

// The result points into the layout's own column array and is valid as long as the layout is. Null
// tells CreateLayoutTable to make a plain table.
const orvo::ColumnDescriptor* GeometryColumn(const orvo::TableDescriptor& layout) {
  for (LONG i = 0; i < layout.columnCount; ++i) {
    if (layout.columns[i].fieldType == orvo::kColumnGeometry) return &layout.columns[i];
  }
  return nullptr;
}

// Name, type and nullability come from the layout column; `shapeField` gives nothing but its
// geometry definition. The definition is fetched before the field is made, so a missing shape
// field is reported with a description instead of failing later in the host.
HRESULT MakeShapeField(const orvo::ColumnDescriptor& column, IField* shapeField,
                       ComPtr<IField>* field) {
  ComPtr<IGeometryDef> definition;
  if (!shapeField || FAILED(shapeField->get_GeometryDef(definition.Put())) || !definition) {
    return ReportError(E_INVALIDARG, u"An element table needs a shape field with its geometry");
  }
  HRESULT hr = MakeLayoutField(column, field);
  if (FAILED(hr)) return hr;
  ComPtr<IFieldEdit> edit = field->As<IFieldEdit>();
  return edit ? edit->putref_GeometryDef(definition.Get()) : E_NOINTERFACE;
}

// Runs before each extra field joins the collection. Names compare without regard to letter case,
// so "name" is refused when the layout has "NAME".
HRESULT CheckExtraField(const orvo::TableDescriptor& layout, IField* field) {
  BString name;
  FieldType type = kFieldString;
  if (!field || FAILED(field->get_Name(name.Put())) || FAILED(field->get_Type(&type))) {
    return E_INVALIDARG;
  }
  if (IsLayoutColumn(layout, name.View())) {
    return ReportError(E_INVALIDARG, u"The field " + std::u16string(name.View()) +
                                         u" has the name of a column of the table's layout");
  }
  // The test looks at the field's type alone and not at the layout, so a geometry field is refused
  // for a plain table too.
  if (type == kFieldOID || type == kFieldGeometry) {
    return ReportError(E_INVALIDARG, u"The field " + std::u16string(name.View()) +
                                         u" cannot join the table: its layout has the only " +
                                         u"object-ID and geometry columns");
  }
  return S_OK;
}

// Layout columns go in first and in descriptor order, so column i of the layout gets position i in
// the table. Extra fields follow: with five layout columns the first extra field is at index 5.
// Readers that address values by field index depend on this order.
HRESULT BuildFields(const orvo::TableDescriptor& layout, IField* shapeField,
                    const std::vector<ComPtr<IField>>& extraFields, ComPtr<IFieldsEdit>* fields) {
  HRESULT hr = QvCreateInstance(CLSID_Fields, fields, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < layout.columnCount; ++i) {
    const orvo::ColumnDescriptor& column = layout.columns[i];
    ComPtr<IField> field;
    hr = column.fieldType == orvo::kColumnGeometry ? MakeShapeField(column, shapeField, &field)
                                                   : MakeLayoutField(column, &field);
    if (SUCCEEDED(hr)) hr = (*fields)->AddField(field.Get());
    if (FAILED(hr)) return hr;
  }
  for (const ComPtr<IField>& field : extraFields) {
    hr = CheckExtraField(layout, field.Get());
    if (SUCCEEDED(hr)) hr = (*fields)->AddField(field.Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Template and element-class names, and their creation names, are unique without
// regard to letter case, as the dataset keys them; their indexes compare so in
// the file too, so that rows written past the storage layer (through the host's
// tables, or by another program) cannot take a name twice. Every other index
// compares exactly.
bool IgnoresLetterCase(const orvo::TableDescriptor& layout, const orvo::IndexDescriptor& index) {
  // The layouts are compared by address, so the layout must be passed by reference all the way
  // from CreateLayoutTable. A copy of one of these two descriptors would count as another table,
  // and its name indexes would compare exactly.
  if (&layout != &orvo::kDiagramClassLayout && &layout != &orvo::kElementClassLayout) return false;
  // An index over NAME and a second field compares exactly; just the one-field indexes on the two
  // names ignore letter case.
  if (index.fieldCount != 1) return false;
  const std::u16string_view field = index.fieldNames[0];
  return field == u"NAME" || field == u"CREATIONNAME";
}

// The index gets a field collection of its own, whose fields carry nothing but the column names
// from the descriptor. The collection is complete before the index is made, and the index is
// complete before AddLayoutIndexes hands it to the table.
HRESULT MakeIndex(const orvo::TableDescriptor& layout, const orvo::IndexDescriptor& descriptor,
                  ComPtr<IIndex>* index) {
  ComPtr<IFieldsEdit> fields;
  HRESULT hr = QvCreateInstance(CLSID_Fields, &fields, CLSCTX_INPROC_SERVER);
  for (LONG i = 0; SUCCEEDED(hr) && i < descriptor.fieldCount; ++i) {
    ComPtr<IField> field;
    hr = QvCreateInstance(CLSID_Field, &field, CLSCTX_INPROC_SERVER);
    ComPtr<IFieldEdit> edit = field.As<IFieldEdit>();
    BString name(descriptor.fieldNames[i]);
    if (SUCCEEDED(hr)) hr = edit ? edit->put_Name(name.Get()) : E_NOINTERFACE;
    if (SUCCEEDED(hr)) hr = fields->AddField(field.Get());
  }
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Index, index, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) return hr;
  ComPtr<IIndexEdit> edit = index->As<IIndexEdit>();
  if (!edit) return E_NOINTERFACE;
  BString name(descriptor.name);
  hr = edit->put_Name(name.Get());
  if (SUCCEEDED(hr)) hr = edit->put_IsUnique(descriptor.unique ? VARIANT_TRUE : VARIANT_FALSE);
  if (SUCCEEDED(hr)) {
    hr = edit->put_IsAscending(descriptor.ascending ? VARIANT_TRUE : VARIANT_FALSE);
  }
  if (SUCCEEDED(hr)) hr = edit->putref_Fields(fields.Get());
  // A host index without this interface makes the creation fail. Going on without it would give an
  // index that takes "Main" and "MAIN" as two names.
  if (SUCCEEDED(hr) && IgnoresLetterCase(layout, descriptor)) {
    ComPtr<IIndexLetterCase> letterCase = index->As<IIndexLetterCase>();
    hr = letterCase ? letterCase->put_IgnoresCase(VARIANT_TRUE) : E_NOINTERFACE;
  }
  return hr;
}

// Needs the finished table, because each index is added through it. It stops at the first failure
// and leaves the indexes added before in place.
HRESULT AddLayoutIndexes(const orvo::TableDescriptor& layout, ITable* table) {
  for (LONG i = 0; i < layout.indexCount; ++i) {
    ComPtr<IIndex> index;
    HRESULT hr = MakeIndex(layout, layout.indexes[i], &index);
    if (SUCCEEDED(hr)) hr = table->AddIndex(index.Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT MakeLayoutField(const orvo::ColumnDescriptor& column, ComPtr<IField>* field) {
  if (!field) return E_POINTER;
  return Guarded([&] {
    HRESULT hr = QvCreateInstance(CLSID_Field, field, CLSCTX_INPROC_SERVER);
    if (FAILED(hr)) return hr;
    ComPtr<IFieldEdit> edit = field->As<IFieldEdit>();
    if (!edit) return E_NOINTERFACE;
    BString name(column.name);
    hr = edit->put_Name(name.Get());
    // The cast carries the number over unchanged, so the layout's column type codes must have the
    // same values as the host's FieldType.
    if (SUCCEEDED(hr)) hr = edit->put_Type(static_cast<FieldType>(column.fieldType));
    if (SUCCEEDED(hr)) hr = edit->put_IsNullable(column.nullable ? VARIANT_TRUE : VARIANT_FALSE);
    // The descriptor's size has two meanings: characters for a string, digits for a double. For
    // the other types size and scale are ignored.
    if (SUCCEEDED(hr) && column.fieldType == orvo::kColumnString) {
      hr = edit->put_Length(column.size);
    }
    if (SUCCEEDED(hr) && column.fieldType == orvo::kColumnDouble) {
      hr = edit->put_Precision(column.size);
      if (SUCCEEDED(hr)) hr = edit->put_Scale(column.scale);
    }
    return hr;
  });
}

bool IsLayoutColumn(const orvo::TableDescriptor& layout, std::u16string_view name) {
  for (LONG i = 0; i < layout.columnCount; ++i) {
    if (com::EqualsNoCase(name, com::View(layout.columns[i].name))) return true;
  }
  return false;
}

HRESULT CreateLayoutTable(IFeatureWorkspace* workspace, std::u16string_view name,
                          const orvo::TableDescriptor& layout, IField* shapeField,
                          const std::vector<ComPtr<IField>>& extraFields, ComPtr<ITable>* table) {
  if (!workspace || !table) return E_POINTER;
  // Cleared at the start, so a caller does not keep an old table when a later stage fails.
  table->Reset();
  return Guarded([&] {
    ComPtr<IFieldsEdit> fields;
    HRESULT hr = BuildFields(layout, shapeField, extraFields, &fields);
    if (FAILED(hr)) return hr;
    BString tableName(name);
    // The shape field's name comes from the same column that named the field in BuildFields, so
    // the host finds it in the collection. The feature class is then asked for its ITable, and
    // both branches hand AddLayoutIndexes the same kind of pointer.
    if (const orvo::ColumnDescriptor* shape = GeometryColumn(layout)) {
      BString shapeName(shape->name);
      ComPtr<IFeatureClass> featureClass;
      hr = workspace->CreateFeatureClass(tableName.Get(), fields.Get(), nullptr, nullptr,
                                         kFeatureSimple, shapeName.Get(), nullptr,
                                         featureClass.Put());
      if (SUCCEEDED(hr)) hr = featureClass.As(table);
    } else {
      hr = workspace->CreateTable(tableName.Get(), fields.Get(), nullptr, nullptr, nullptr,
                                  table->Put());
    }
    if (SUCCEEDED(hr)) hr = AddLayoutIndexes(layout, table->Get());
    // This lets go of the pointer and does not drop the table from the workspace. When an index
    // fails, undoing the creation is up to the caller.
    if (FAILED(hr)) table->Reset();
    return hr;
  });
}

}  // namespace storage
