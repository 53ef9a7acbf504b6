// The shapes of an element class's elements: its geometry type, known from the
// element type, from its stored table or from its attributes, and the shape
// field its element table is made with.
//
// Once a class is stored neither can change, but while an older release is
// imported: the stored table's shapes are of the type it was made with.
#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "framework/create_instance.h"
#include "helpers/schema.h"
#include "interfaces/element_types.h"

namespace orvo {

LONG SchematicElementClass::DefaultGeometryType() {
  switch (elementType_) {
    case orvoSchematicLinkType:
    case orvoSchematicSubLinkType:
      return orvoGeometryPolyline;
    case orvoSchematicNodeOnLinkType:
      return orvoGeometryPoint;
    case orvoSchematicNodeType:
    case orvoSchematicDrawingType:
      break;
    default:
      return orvoGeometryNull;
  }
  ComPtr<IStoredElementClass> stored;
  ComPtr<IFeatureClass> features;
  get_StoredElementClass(stored.Put());
  LONG shapeType = orvoGeometryNull;
  if (stored && SUCCEEDED(stored->get_FeatureClass(features.Put())) && features &&
      SUCCEEDED(features->get_ShapeType(&shapeType))) {
    return shapeType;
  }
  // A node drawn with a container is a polygon, as every drawing is.
  ComPtr<ISchematicAttribute> containerMark;
  BString name(u"ContainerMark");
  GetSchematicAttribute(name.Get(), VARIANT_TRUE, containerMark.Put());
  return containerMark || elementType_ == orvoSchematicDrawingType ? orvoGeometryPolygon
                                                                   : orvoGeometryPoint;
}

HRESULT SchematicElementClass::get_GeometryType(LONG* geometryType) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!geometryType) return E_POINTER;
  HRESULT hr = S_OK;
  if (geometryType_ == orvoGeometryNull) {
    hr = Guarded([&] {
      geometryType_ = DefaultGeometryType();
      return S_OK;
    });
  }
  *geometryType = geometryType_;
  return hr;
}

HRESULT SchematicElementClass::put_GeometryType(LONG geometryType) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  LONG id = -2;
  get_ID(&id);
  const bool importing = Dataset() && Dataset()->LegacyModelPending();
  if (id != -2 && !importing) return S_FALSE;
  if (!VerifyConsistency(elementType_, geometryType)) {
    BString name(Name());
    return ReportError(E_FAIL, ISchematicElementClass::iid, name.Get());
  }
  if (shapeField_) {
    ComPtr<IGeometryDef> definition;
    ComPtr<IGeometryDefEdit> edit;
    shapeField_->get_GeometryDef(definition.Put());
    if (SUCCEEDED(QueryInterfaceAs(definition.Get(), &edit)) && edit) {
      edit->put_GeometryType(geometryType);
    }
  }
  geometryType_ = geometryType;
  return S_OK;
}

HRESULT SchematicElementClass::get_ShapeField(IField** field) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!field) return E_POINTER;
  if (!shapeField_) {
    ComPtr<IStoredElementClass> stored;
    ComPtr<ITable> table;
    ComPtr<IFeatureClassImpl> features;
    ComPtr<IFields> fields;
    LONG index = -1;
    get_StoredElementClass(stored.Put());
    if (stored && SUCCEEDED(stored->get_ElementTable(table.Put())) && table &&
        SUCCEEDED(QueryInterfaceAs(table.Get(), &features)) && features &&
        SUCCEEDED(features->get_ShapeFieldIndex(&index)) && index >= 1 &&
        SUCCEEDED(table->get_Fields(fields.Put())) && fields &&
        SUCCEEDED(fields->get_Field(index, shapeField_.Put())) && shapeField_) {
      ComPtr<IGeometryDef> definition;
      LONG type = orvoGeometryNull;
      if (SUCCEEDED(shapeField_->get_GeometryDef(definition.Put())) && definition &&
          SUCCEEDED(definition->get_GeometryType(&type))) {
        geometryType_ = type;
      }
    }
  }
  return shapeField_.CopyTo(field);
}

HRESULT SchematicElementClass::putref_ShapeField(IField* field) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  LONG id = -2;
  get_ID(&id);
  if (id != -2) return S_FALSE;
  ComPtr<IFieldCopy> source;
  if (!field || FAILED(QueryInterfaceAs(field, &source)) || !source) {
    shapeField_.Reset();
    return S_OK;
  }
  // The class keeps a copy: what the caller does with its field later is its own.
  ComPtr<IField> copy;
  HRESULT hr = QvCreateInstance(CLSID_Field, &copy, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(hr)) hr = source->CopyTo(copy.Get());
  ComPtr<IFieldEdit> edit;
  if (SUCCEEDED(hr)) hr = QueryInterfaceAs(copy.Get(), &edit);
  if (FAILED(hr)) return hr;
  BString shape(u"SHAPE");
  edit->put_Name(shape.Get());
  // The shape is a column of the table's layout (see attribute fields).
  edit->put_Required(VARIANT_TRUE);
  ComPtr<IGeometryDef> definition;
  copy->get_GeometryDef(definition.Put());
  if (definition) {
    LONG type = orvoGeometryNull;
    definition->get_GeometryType(&type);
    if (!VerifyConsistency(elementType_, type)) {
      // A shape of a type the elements cannot have takes the class's own type.
      get_GeometryType(&type);
      ComPtr<IGeometryDefEdit> definitionEdit;
      if (FAILED(QueryInterfaceAs(definition.Get(), &definitionEdit)) || !definitionEdit) {
        return E_FAIL;
      }
      definitionEdit->put_GeometryType(type);
    }
    geometryType_ = type;
  }
  shapeField_ = std::move(copy);
  if (Dataset()) Dataset()->put_SchemaModified(VARIANT_TRUE);
  return S_OK;
}

}  // namespace orvo
