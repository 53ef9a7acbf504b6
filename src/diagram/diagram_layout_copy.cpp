// The copy of a diagram's layout onto another diagram that shows the same
// stored elements: shapes, positions of nodes on links and rotations, put on
// the target through its features' own interfaces.
//
// A stored element of this diagram is paired with the first stored element of
// the target (in the target's walk order) of the same source object; a node
// pairs with a node or a drawing, a link with a link, a node on link with a
// node on link, and a sublink with nothing.
#include <cstdint>
#include <unordered_map>

#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "framework/bstring.h"

namespace orvo {
namespace {

// What a stored element tells of itself.
struct StoredElementKey {
  LONG elementType = 0;
  BString name;
};

uint64_t SourceKey(LONG classId, LONG objectId) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(classId)) << 32) |
         static_cast<uint32_t>(objectId);
}

// The stored element's source object, type and name; false for an element
// that answers neither of the two interfaces.
bool ReadStoredElement(IStoredElement* element, uint64_t* source, StoredElementKey* key) {
  ComPtr<IStoredElementInfo> info;
  ComPtr<IStoredElementIdentity> identity;
  if (FAILED(QueryInterfaceAs(element, &info)) || !info ||
      FAILED(QueryInterfaceAs(element, &identity)) || !identity) {
    return false;
  }
  LONG classId = -2, objectId = -2;
  if (FAILED(identity->GetSourceObject(&classId, &objectId))) return false;
  *source = SourceKey(classId, objectId);
  info->get_Name(key->name.Put());
  ComPtr<IStoredElementClass> storedClass;
  info->get_StoredElementClass(storedClass.Put());
  if (storedClass) storedClass->get_ElementType(&key->elementType);
  return true;
}

ComPtr<IEnumStoredElement> StoredElementsOf(IMireloDiagram* diagram) {
  ComPtr<IStoredDiagram> stored;
  diagram->get_SchematicDiagram(stored.Put());
  ComPtr<IStoredDiagramElements> elements = stored.As<IStoredDiagramElements>();
  ComPtr<IEnumStoredElement> walk;
  if (elements) elements->get_StoredElements(walk.Put());
  return walk;
}

bool IsPointType(LONG elementType) {
  return elementType == 1 || elementType == 3;
}

bool TakesPair(LONG from, LONG to) {
  if (IsPointType(from)) return IsPointType(to);
  return (from == 2 || from == 4) && to == from;
}

void CopyPlacement(LONG elementType, IMireloFeature* from, IMireloFeature* to) {
  if (elementType == 4) {
    ComPtr<IMireloFeatureNodeOnLinkGeometry> source, target;
    double position = 0;
    if (SUCCEEDED(QueryInterfaceAs(from, &source)) && source &&
        SUCCEEDED(QueryInterfaceAs(to, &target)) && target &&
        SUCCEEDED(source->GetPosition(nullptr, VARIANT_TRUE, &position))) {
      target->PutPosition(nullptr, VARIANT_TRUE, position);
    }
  } else {
    ComPtr<IGeometry> shape, targetShape;
    from->get_Shape(shape.Put());
    to->get_Shape(targetShape.Put());
    LONG type = 0, targetType = 0;
    if (shape && targetShape && SUCCEEDED(shape->get_GeometryType(&type)) &&
        SUCCEEDED(targetShape->get_GeometryType(&targetType)) && type == targetType) {
      to->putref_Shape(shape.Get());
    }
  }
  ComPtr<IMireloFeatureRotation> sourceRotation, targetRotation;
  double rotation = 0;
  if (SUCCEEDED(QueryInterfaceAs(from, &sourceRotation)) && sourceRotation &&
      SUCCEEDED(QueryInterfaceAs(to, &targetRotation)) && targetRotation &&
      SUCCEEDED(sourceRotation->get_Rotation(&rotation))) {
    targetRotation->put_Rotation(rotation);
  }
}

}  // namespace

HRESULT MireloDiagram::CopyLayoutTo(IMireloDiagram* target) {
  if (!target) return E_INVALIDARG;
  ComPtr<IEnumStoredElement> own = StoredElementsOf(this);
  ComPtr<IEnumStoredElement> theirs = StoredElementsOf(target);
  if (!own || !theirs) return S_OK;
  return Guarded([&] {
    // The target's stored elements by source object, the first of each kept:
    // one walk of the target, not one per element of this diagram.
    std::unordered_map<uint64_t, StoredElementKey> targets;
    theirs->Reset();
    ComPtr<IStoredElement> element;
    while (theirs->Next(element.Put()) == S_OK && element) {
      uint64_t source = 0;
      StoredElementKey key;
      if (ReadStoredElement(element.Get(), &source, &key)) targets.try_emplace(source, std::move(key));
    }
    own->Reset();
    while (own->Next(element.Put()) == S_OK && element) {
      uint64_t source = 0;
      StoredElementKey key;
      if (!ReadStoredElement(element.Get(), &source, &key)) continue;
      const auto match = targets.find(source);
      if (match == targets.end() || !TakesPair(key.elementType, match->second.elementType)) {
        continue;
      }
      ComPtr<IMireloFeature> to, from;
      target->GetFeatureByName(match->second.elementType, match->second.name.Get(), to.Put());
      GetFeatureByName(key.elementType, key.name.Get(), from.Put());
      if (to && from) CopyPlacement(key.elementType, from.Get(), to.Get());
    }
    return S_OK;
  });
}

}  // namespace orvo
