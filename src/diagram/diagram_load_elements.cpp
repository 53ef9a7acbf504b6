// The element step of a load: the feature classes of the template's element
// classes, the elements made from the class queries, and the feature classes
// filled from the stored rows or from the elements made.
#include <algorithm>

#include "classes/schematic_diagram_class.h"
#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "elements/class_reference_hold.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

bool IsOneOf(ULONG value, std::initializer_list<ULONG> values) {
  for (ULONG candidate : values) {
    if (candidate == value) return true;
  }
  return false;
}

// The element types the passes take, in their order: the point kinds first,
// so that the links find their end nodes, and the kinds that stand on links
// after them.
const std::initializer_list<LONG> kPasses[] = {{1, 3}, {2}, {4}, {5}};

}  // namespace

HRESULT MireloDiagram::PrepareFeatureClasses() {
  SetContextVariables();
  ComPtr<IMireloWorkspaceImpl> workspace = MireloWorkspace();
  if (!workspace) return E_FAIL;
  ComPtr<IEnumSchematicElementClass> classes;
  static_cast<ISchematicDiagramClass*>(owner_)->get_AssociatedSchematicElementClasses(
      classes.Put());
  if (!classes) return E_FAIL;
  classes->Reset();
  HRESULT kept = S_OK;
  ComPtr<ISchematicElementClass> elementClass;
  while (classes->Next(elementClass.Put()) == S_OK && elementClass) {
    const HRESULT hr = CacheNewFeatureClass(workspace.Get(), elementClass.Get());
    if (FAILED(hr)) kept = hr;
  }
  return kept;
}

HRESULT MireloDiagram::LoadElements(bool create) {
  // Let go of on every way out, a component's exception among them.
  struct Release {
    HeldNodeClass& held;
    ~Release() { held = HeldNodeClass(); }
  } release{loadNodeClass_};
  loadNodeClass_.answer = static_cast<ISchematicDiagramClass*>(owner_)->get_DefaultSchematicNodeClass(
      loadNodeClass_.nodeClass.Put());
  loadNodeClass_.held = true;
  return LoadElementPasses(create);
}

HRESULT MireloDiagram::LoadElementPasses(bool create) {
  ComPtr<IEnumSchematicElementClass> classes;
  static_cast<ISchematicDiagramClass*>(owner_)->get_AssociatedSchematicElementClasses(
      classes.Put());
  if (!classes) return E_FAIL;
  HRESULT kept = S_OK;
  if (create) {
    const HRESULT hr = PrepareFeatureClasses();
    if (FAILED(hr)) kept = hr;
  }
  ComPtr<IEnumMireloFeatureClass> featureClasses;
  HRESULT hr = get_FeatureClasses(featureClasses.Put());
  if (FAILED(hr)) return hr;
  if (create && IsOneOf(loadMode_, {1, 3, 6})) layoutLoaded_ = false;
  for (const std::initializer_list<LONG>& pass : kPasses) {
    featureClasses->Reset();
    ComPtr<IMireloFeatureClass> featureClass;
    while (featureClasses->Next(featureClass.Put()) == S_OK && featureClass) {
      LONG elementType = 0;
      featureClass->get_ElementType(&elementType);
      if (std::find(pass.begin(), pass.end(), elementType) == pass.end()) continue;
      ComPtr<ISchematicElementClass> elementClass;
      featureClass->get_ElementClass(elementClass.Put());
      if (!elementClass) return E_FAIL;
      hr = LoadFeatureClass(featureClass.Get(), elementClass.Get(), create);
      if (FAILED(hr)) kept = hr;
      if (kept == SCH_E_ELEMENT_EXISTS) return kept;
    }
  }
  if (unrecordedChanges_ && loadMode_ == 1) FlushJournal(nullptr);
  return kept;
}

HRESULT MireloDiagram::LoadFeatureClass(IMireloFeatureClass* featureClass,
                                        ISchematicElementClass* elementClass, bool create) {
  LONG evaluation = 0;
  if (ComPtr<ISchematicObjectClass> objectClass =
          ComPtr<ISchematicElementClass>(elementClass).As<ISchematicObjectClass>()) {
    objectClass->get_QueryEvaluationMode(&evaluation);
  }
  // A read-only diagram has every class built from its query: its stored rows
  // may be another user's.
  const bool readOnly = readOnly_ == VARIANT_TRUE;
  const bool built = readOnly || (evaluation == 2 && IsOneOf(loadMode_, {1, 5, 8})) ||
                     (evaluation == 1 && IsOneOf(loadMode_, {4, 7}));
  const bool stored = !readOnly && ((evaluation == 0 && IsOneOf(loadMode_, {1, 3, 6})) ||
                                    (evaluation == 1 && loadMode_ == 1));
  ComPtr<IMireloFeatureClassImpl> impl;
  QueryInterfaceAs(featureClass, &impl);
  if (built) {
    if (create) return CreateElementsOfClass(elementClass);
    return impl ? impl->Load(VARIANT_TRUE, readOnly_) : E_FAIL;
  }
  if (stored) {
    layoutLoaded_ = true;
    if (create) return impl ? impl->Load(VARIANT_FALSE, VARIANT_FALSE) : E_FAIL;
  }
  return S_OK;
}

HRESULT MireloDiagram::CreateElementsOfClass(ISchematicElementClass* elementClass) {
  ComPtr<ISchematicElementClassImpl> impl;
  if (FAILED(QueryInterfaceAs(elementClass, &impl)) || !impl) return E_FAIL;
  // Each element of the class the walk makes places its geometry in the class's reference.
  const ClassReferenceHold reference(elementClass);
  return impl->CreateMireloElementsFromQuery(static_cast<LONG>(loadMode_), this);
}

}  // namespace orvo
