// The schema save of the element classes (class_saves.h): each written into
// its stored element class, made for a new class with its element table of
// the element type's layout (shape field, attribute fields) and its
// association table, with its builder properties, source object class, query,
// attributes and disconnected class name.
#include <cmath>

#include "dataset/attribute_fields.h"
#include "dataset/class_saves.h"
#include "dataset/error_report.h"
#include "dataset/stored_class_save.h"
#include "framework/create_instance.h"
#include "helpers/schema.h"
#include "host/geodatabase/ids.h"
#include "interfaces/element_types.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

using Registry = SchematicDataset::Registry;
using ClassSave = StoredClassSave<ElementClassKind>;

// The geometry type of a shape field made for a class that has none.
LONG ShapeTypeFor(ISchematicElementClass* elementClass, LONG elementType) {
  LONG geometryType = orvoGeometryNull;
  elementClass->get_GeometryType(&geometryType);
  if (geometryType != orvoGeometryNull) return geometryType;
  switch (elementType) {
    case orvoSchematicNodeType:
    case orvoSchematicNodeOnLinkType:
      return orvoGeometryPoint;
    case orvoSchematicLinkType:
    case orvoSchematicSubLinkType:
      return orvoGeometryPolyline;
    default:
      return orvoGeometryNull;
  }
}

// Whether a spatial reference is one: the unknown coordinate system is none.
bool IsSet(ISpatialReference* reference) {
  ComPtr<IUnknownCoordinateSystem> unknown;
  return reference && FAILED(QueryInterfaceAs(reference, &unknown));
}

// The spatial reference of the first template using the class that has one.
ComPtr<ISpatialReference> TemplateSpatialReference(ISchematicElementClass* elementClass) {
  ComPtr<IEnumSchematicDiagramClass> templates;
  if (FAILED(elementClass->get_SchematicDiagramClasses(templates.Put())) || !templates) {
    return nullptr;
  }
  templates->Reset();
  ComPtr<ISchematicDiagramClass> diagramClass;
  while (templates->Next(diagramClass.Put()) == S_OK && diagramClass) {
    ComPtr<IGeoDataset> geography;
    ComPtr<ISpatialReference> reference;
    if (SUCCEEDED(QueryInterfaceAs(diagramClass.Get(), &geography)) && geography &&
        SUCCEEDED(geography->get_SpatialReference(reference.Put())) && IsSet(reference.Get())) {
      return reference;
    }
  }
  return nullptr;
}

// Gives a new shape field without a spatial reference the one of the first
// template using the class, adapted to the storage's workspace.
HRESULT GiveSpatialReference(ISchematicElementClass* elementClass, IField* shape,
                             IWorkspace* workspace) {
  ComPtr<IGeometryDef> definition;
  if (!shape || FAILED(shape->get_GeometryDef(definition.Put())) || !definition) return E_FAIL;
  ComPtr<ISpatialReference> present;
  definition->get_SpatialReference(present.Put());
  if (IsSet(present.Get())) return S_OK;
  const ComPtr<ISpatialReference> reference = TemplateSpatialReference(elementClass);
  if (!reference) return E_FAIL;
  ComPtr<ISpatialReference> adapted;
  if (FAILED(ConstructSpatialReference(reference.Get(), workspace, adapted.Put()))) {
    return ReportError(SCH_E_SPATIAL_REFERENCE, ISchematicDataset::iid);
  }
  if (!adapted) CloneObject(reference.Get(), ISpatialReference::iid, adapted.PutVoid());
  ComPtr<ISpatialReferenceResolution> resolution;
  double xy = 0;
  if (SUCCEEDED(QueryInterfaceAs(adapted.Get(), &resolution)) && resolution &&
      SUCCEEDED(resolution->get_XYResolution(&xy)) && std::isnan(xy)) {
    resolution->SetDefaultXYResolution();
  }
  ComPtr<ISpatialReferenceTolerance> tolerance;
  LONG validity = kXYToleranceValid;
  if (SUCCEEDED(QueryInterfaceAs(adapted.Get(), &tolerance)) && tolerance &&
      SUCCEEDED(tolerance->get_XYToleranceValid(&validity)) && validity != kXYToleranceValid) {
    tolerance->SetDefaultXYTolerance();
  }
  ComPtr<IGeometryDefEdit> definitionEdit;
  ComPtr<IFieldEdit> shapeEdit;
  HRESULT hr = QueryInterfaceAs(definition.Get(), &definitionEdit);
  if (SUCCEEDED(hr)) hr = definitionEdit->putref_SpatialReference(adapted.Get());
  if (SUCCEEDED(hr)) hr = QueryInterfaceAs(shape, &shapeEdit);
  if (SUCCEEDED(hr)) hr = shapeEdit->putref_GeometryDef(definition.Get());
  return hr;
}

// The class's shape field, made from its geometry type when it has none.
ComPtr<IField> ShapeFieldOf(ISchematicElementClass* elementClass, LONG elementType,
                            IWorkspace* workspace, KeptFailure& failure) {
  ComPtr<IField> shape;
  elementClass->get_ShapeField(shape.Put());
  if (shape) return shape;
  HRESULT hr =
      BuildShapeField(ShapeTypeFor(elementClass, elementType), nullptr, workspace, shape.Put());
  if (FAILED(hr)) {
    failure.Record(hr);
    return nullptr;
  }
  elementClass->putref_ShapeField(shape.Get());
  // The class keeps a copy of its own, which the table is made with.
  ComPtr<IField> kept;
  elementClass->get_ShapeField(kept.Put());
  return kept ? kept : shape;
}

// A new class's stored element class with its tables, or null when it cannot
// be made (the failure kept).
ComPtr<IStoredElementClass> CreateStored(ClassSave& save, ISchematicElementClass* elementClass,
                                         BSTR name, LONG elementType, IWorkspace* workspace) {
  KeptFailure& failure = save.Failure();
  ISchematicDBDataset* storage = save.Dataset().Storage();
  ComPtr<ISchematicObjectClassImpl> impl;
  BString tableName, valid;
  ComPtr<IFieldsEdit> fields;
  HRESULT hr = QueryInterfaceAs(elementClass, &impl);
  if (SUCCEEDED(hr)) hr = impl->get_CreationName(tableName.Put());
  if (SUCCEEDED(hr) && tableName.Length() == 0) tableName = BString(TextOf(name));
  if (SUCCEEDED(hr)) hr = MakeValidName(workspace, tableName.Get(), valid.Put());
  if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_Fields, &fields, CLSCTX_INPROC_SERVER);
  if (FAILED(hr)) {
    failure.Record(hr);
    return nullptr;
  }
  const ComPtr<IField> shape = ShapeFieldOf(elementClass, elementType, workspace, failure);
  // A class no template uses yet has no spatial reference to take.
  GiveSpatialReference(elementClass, shape.Get(), workspace);
  if (shape) failure.Record(fields->AddField(shape.Get()));
  failure.Record(AddAttributeFields(fields.Get(), elementClass));
  const ComPtr<IFields> set = fields.As<IFields>();
  BString noKeyword(u"");
  ComPtr<IStoredElementClass> stored;
  BString createdName;
  hr = CreateWithProposal(
      storage, valid.Get(), ElementClassKind::kElementTable,
      [&](BSTR table, ComPtr<IStoredElementClass>* made) {
        return storage->CreateElementClassTable(table, elementType, set.Get(), nullptr, nullptr,
                                                noKeyword.Get(), made->Put());
      },
      &stored, &createdName);
  failure.Record(hr);
  if (FAILED(hr)) return nullptr;
  save.TakeCreated(elementClass, name, stored.Get(), createdName);
  return stored;
}

void WriteProperties(ISchematicElementClass* elementClass, IStoredElementClass* stored,
                     KeptFailure& failure) {
  ComPtr<ISchematicElementClassImpl> impl;
  ComPtr<ISchematicObjectClassImpl> objectClass;
  if (FAILED(QueryInterfaceAs(elementClass, &impl)) || !impl ||
      FAILED(QueryInterfaceAs(elementClass, &objectClass)) || !objectClass) {
    return failure.Record(E_NOINTERFACE);
  }
  ComPtr<IPropertySet> builderProperties;
  impl->get_BuilderProperties(builderProperties.Put());
  failure.Record(stored->putref_BuilderProperties(builderProperties.Get()));
  LONG dataSourceId = -2, objectClassId = 0;
  elementClass->get_AssociatedDataSourceID(&dataSourceId);
  if (dataSourceId != -2) elementClass->get_AssociatedObjectClassID(&objectClassId);
  LONG storedDataSourceId = -2, storedObjectClassId = -2;
  HRESULT hr = stored->GetAssociatedObjectClass(&storedDataSourceId, &storedObjectClassId);
  if (SUCCEEDED(hr) &&
      (dataSourceId != storedDataSourceId || objectClassId != storedObjectClassId)) {
    hr = stored->SetAssociatedObjectClass(dataSourceId, objectClassId);
  }
  failure.Record(hr);
  LONG queryDataSourceId = -2;
  ComPtr<IPropertySet> query, attributes;
  hr = objectClass->get_DataSourceID(&queryDataSourceId);
  if (SUCCEEDED(hr)) hr = objectClass->get_QueryPropertySet(query.Put());
  if (SUCCEEDED(hr)) hr = stored->PutQuery(queryDataSourceId, query.Get());
  failure.Record(hr);
  hr = objectClass->get_AttributesPropertySet(attributes.Put());
  if (SUCCEEDED(hr)) hr = stored->putref_AttributesPropertySet(attributes.Get());
  failure.Record(hr);
  BString disconnected;
  hr = impl->get_DisconnectedAssociatedClassName(disconnected.Put());
  if (SUCCEEDED(hr)) hr = stored->put_DisconnectedAssociatedClassName(disconnected.Get());
  failure.Record(hr);
}

void WriteClass(ClassSave& save, ISchematicElementClass* elementClass, IWorkspace* workspace) {
  KeptFailure& failure = save.Failure();
  BString name;
  LONG elementType = 0;
  HRESULT hr = elementClass->get_Name(name.Put());
  if (SUCCEEDED(hr)) hr = elementClass->get_ElementType(&elementType);
  if (FAILED(hr)) return failure.Record(hr);
  ComPtr<IStoredElementClass> stored = save.Find(elementClass, name.Get());
  LONG storedType = elementType;
  // A stored class of another element type has another layout: the class gets
  // a table of its own.
  if (stored && (FAILED(stored->get_ElementType(&storedType)) || storedType != elementType)) {
    stored.Reset();
  }
  const bool created = !stored;
  if (stored) {
    ComPtr<IClass> table;
    QueryInterfaceAs(stored.Get(), &table);
    failure.Record(AddMissingAttributeFields(table.Get(), elementClass));
    save.TakeStored(elementClass, stored.Get());
  } else {
    stored = CreateStored(save, elementClass, name.Get(), elementType, workspace);
    if (!stored) return;  // tried again at the next save
  }
  WriteProperties(elementClass, stored.Get(), failure);
  if (created) {
    ComPtr<ITable> elements, associations;
    hr = stored->get_ElementTable(elements.Put());
    if (SUCCEEDED(hr)) {
      stored->get_AssociationTable(associations.Put());
      hr = associations ? GrantPrivileges(save.Dataset().Storage(), {elements, associations})
                        : E_UNEXPECTED;
    }
    failure.Record(hr);
  }
}

// Whether the stored class is no registered class's: none of its name, or one
// of another element type or geometry type. One without a name is left alone.
bool IsOrphan(SchematicDataset& dataset, IStoredElementClass* stored, const BString& name) {
  if (name.Length() == 0) return false;
  ComPtr<ISchematicElementClass> elementClass;
  ISchematicChildReference* child =
      dataset.FindChild(Registry::kElementClasses, dataset.KeyOf(Registry::kElementClasses, name.View()));
  if (!child || FAILED(QueryInterfaceAs(child, &elementClass)) || !elementClass) return true;
  LONG elementType = 0, storedType = -1, geometryType = 0, shapeType = -1;
  ComPtr<IFeatureClass> features;
  elementClass->get_ElementType(&elementType);
  elementClass->get_GeometryType(&geometryType);
  stored->get_ElementType(&storedType);
  if (SUCCEEDED(stored->get_FeatureClass(features.Put())) && features) {
    features->get_ShapeType(&shapeType);
  }
  return elementType != storedType || geometryType != shapeType;
}

}  // namespace

HRESULT SaveElementClasses(SchematicDataset& dataset, bool force) {
  ComPtr<ISchematicDBElementClassContainer> container;
  if (FAILED(QueryInterfaceAs(dataset.Storage(), &container)) || !container) return E_UNEXPECTED;
  KeptFailure failure;
  failure.Record(dataset.EnsureLoaded());
  ClassSave save(dataset, container.Get(), failure);
  ComPtr<IWorkspace> workspace;
  dataset.Storage()->get_Workspace(workspace.Put());
  save.Run([&] { return save.WriteNames(); });
  save.Run([&] {
    return save.DeleteOrphans(force, [&](IStoredElementClass* stored, const BString& name) {
      return IsOrphan(dataset, stored, name);
    });
  });
  save.Run([&] { return save.WriteEach(workspace.Get(), WriteClass); });
  save.Run([&] { return save.WriteParents(); });
  return failure.Raise();
}

}  // namespace orvo
