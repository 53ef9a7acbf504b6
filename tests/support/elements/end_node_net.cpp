/*
 * Keeps elements in a map keyed by type number (1 for nodes, 2 for links) and name, shared by
 * adding, removal and lookup. CreateNode has the default node class make an element, pairs it with
 * a recording feature and keeps that feature in a second map; it does not itself enter the node in
 * the element map. Clear empties both.
 */
#include "support/elements/end_node_net.h"

#include "classes/schematic_element_class.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "framework/bstring.h"

namespace orvo::testing {
namespace {

// Reads the name afresh on each call, so Remove finds an entry only while the element still has
// the name it was added under.
std::u16string NameOf(IUnknown* element) {
  ComPtr<IMireloElement> named;
  BString name;
  if (SUCCEEDED(QueryInterfaceAs(element, &named)) && named) named->get_Name(name.Put());
  return std::u16string(name.View());
}

}  // namespace

HRESULT EndNodeNet::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloNetImpl, IMireloNet, IMireloDiagramImpl, IMireloDiagram,
                    IMireloFeatureClassContainer, IMireloNetFeatureEdit>(this, riid, out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT EndNodeNet::Add(LONG elementType, IUnknown* element) {
  ComPtr<IMireloElement> held;
  QueryInterfaceAs(element, &held);
  // A second element of the same type and name replaces the first, while a node and a link may
  // share a name.
  elements_[{elementType, NameOf(element)}] = held;
  return S_OK;
}

HRESULT EndNodeNet::Remove(LONG elementType, IUnknown* element) {
  // The entry goes after the call: the element may live on its last reference.
  auto found = elements_.find({elementType, NameOf(element)});
  if (found == elements_.end()) return S_FALSE;
  // Moving the reference out delays its release until the function returns, when the map is whole
  // again.
  ComPtr<IMireloElement> held = std::move(found->second);
  elements_.erase(found);
  return S_OK;
}

HRESULT EndNodeNet::Record(const char* kind, IMireloElementImpl* element) {
  journal.push_back(std::string(kind) + " " + com::Utf16ToUtf8(NameOf(element)));
  return S_OK;
}

HRESULT EndNodeNet::get_LoadMode(ULONG* mode) {
  if (!mode) return E_POINTER;
  *mode = loadMode;
  return S_OK;
}

HRESULT EndNodeNet::GetElementByName(LONG elementType, BSTR name, IMireloElement** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  auto found = elements_.find({elementType, std::u16string(TextOf(name))});
  // S_FALSE passes a SUCCEEDED test, so callers have to check the pointer as well.
  if (found == elements_.end()) return S_FALSE;
  return found->second.CopyTo(element);
}

HRESULT EndNodeNet::get_DefaultNodeClass(ISchematicElementClass** elementClass) {
  if (!elementClass) return E_POINTER;
  return defaultNodeClass.CopyTo(elementClass);
}

HRESULT EndNodeNet::get_IsReadOnly(VARIANT_BOOL* readOnly) {
  if (!readOnly) return E_POINTER;
  *readOnly = VARIANT_FALSE;
  return S_OK;
}

HRESULT EndNodeNet::GetFeatureClass(ISchematicElementClass*, IMireloFeatureClass** featureClass) {
  if (!featureClass) return E_POINTER;
  *featureClass = nullptr;
  return S_FALSE;
}

HRESULT EndNodeNet::CreateNode(IMireloFeatureClass*, IGeometry* geometry, BSTR name,
                               IMireloFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  // Journaled before the node is made, so a failed creation also leaves its entry.
  journal.push_back("create " + com::Utf16ToUtf8(TextOf(name)));
  // The test has to set defaultNodeClass before this runs.
  ComPtr<ISchematicElementClassImpl> maker = defaultNodeClass.As<ISchematicElementClassImpl>();
  ComPtr<IMireloElement> node;
  HRESULT hr = maker->CreateMireloElement(name, static_cast<IMireloDiagram*>(this), node.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IMireloElementImpl> impl = node.As<IMireloElementImpl>();
  impl->putref_Geometry(geometry);
  Held<RecordingFeature> made = MakeRecordingFeature();
  // Feature and element now refer to each other; Clear undoes this side.
  made->element = impl;
  IMireloFeature* given = made.Get();
  impl->putref_Feature(given);
  madeFeatures[std::u16string(TextOf(name))] = made;
  // This reference is the caller's; madeFeatures holds its own.
  given->AddRef();
  *feature = given;
  return S_OK;
}

void EndNodeNet::Clear() {
  for (LONG elementType : {2, 1}) {
    // Working from a copy lets RemoveQuiet call back into RemoveNode or RemoveLink without
    // disturbing the walk over elements_, and keeps each element alive during its call.
    std::vector<ComPtr<IMireloElement>> held;
    for (auto& [key, element] : elements_) {
      if (key.first == elementType) held.push_back(element);
    }
    for (const ComPtr<IMireloElement>& element : held) {
      element.As<IMireloElementImpl>()->RemoveQuiet();
    }
  }
  // A feature the test still holds after this no longer keeps its element alive.
  for (auto& [name, feature] : madeFeatures) feature->element = nullptr;
  madeFeatures.clear();
  elements_.clear();
}

Held<EndNodeNet> MakeEndNodeNet() {
  return Held<EndNodeNet>(new EndNodeNet());
}

}  // namespace orvo::testing
