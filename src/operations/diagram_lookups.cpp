/*
 * Small queries over diagrams and features that turn failed calls and missing objects into null or
 * false, so that the operations can chain them without checking each HRESULT.
 */
#include "operations/diagram_lookups.h"

#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"

namespace orvo {

ComPtr<ISchematicDatasetEventsTrigger> DatasetEventsOf(IMireloDiagram* diagram) {
  ComPtr<ISchematicDiagramClass> diagramClass;
  if (!diagram || FAILED(diagram->get_SchematicDiagramClass(diagramClass.Put())) || !diagramClass) {
    return nullptr;
  }
  ComPtr<ISchematicDataset> dataset;
  diagramClass->get_SchematicDataset(dataset.Put());
  return dataset.As<ISchematicDatasetEventsTrigger>();
}

ComPtr<IMireloFeature> FeatureNamed(IMireloDiagram* diagram, LONG type, const BString& name) {
  ComPtr<IMireloFeature> feature;
  // A failed lookup is not reported apart from a missing feature.
  if (diagram && !name.IsNull()) diagram->GetFeatureByName(type, name.Get(), feature.Put());
  return feature;
}

BString NameOf(IMireloFeature* feature) {
  BString name;
  if (feature) feature->get_Name(name.Put());
  return name;
}

bool IsSameFeature(IMireloFeature* a, IMireloFeature* b) {
  if (!a || !b) return false;
  if (IsSameObject(a, b)) return true;
  LONG oidA = 0;
  LONG oidB = 0;
  // Object IDs alone do not settle it: ID 7 in one class and ID 7 in another are different
  // features, so the classes are compared next.
  if (FAILED(a->get_OID(&oidA)) || FAILED(b->get_OID(&oidB)) || oidA != oidB) return false;
  ComPtr<IObjectClass> classA;
  ComPtr<IObjectClass> classB;
  a->get_Class(classA.Put());
  b->get_Class(classB.Put());
  return classA && classB && IsSameObject(classA.Get(), classB.Get());
}

}  // namespace orvo
