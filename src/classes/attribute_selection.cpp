// The attributes an element class hands its elements for an occasion: chosen
// by their evaluation mode and an occasion code (an AttributeEvaluationEvent),
// for some codes by their name or kind; the class's own come first, then those
// its parent class chooses for the same occasion, under names not taken yet.
#include <vector>

#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/name_utilities.h"

namespace orvo {
namespace {

using AttributeList = std::vector<ComPtr<ISchematicAttribute>>;

// An attribute that does not answer ISchematicAttributeManagement counts as
// evaluated on demand (0).
LONG EvaluationModeOf(IUnknown* attribute) {
  LONG mode = 0;
  ComPtr<ISchematicAttributeManagement> management;
  if (SUCCEEDED(QueryInterfaceAs(attribute, &management)) && management &&
      FAILED(management->get_EvaluationMode(&mode))) {
    mode = 0;
  }
  return mode;
}

bool OnEvents(LONG mode) {
  return mode == 1 || mode == 2;
}

// The kinds that compute their values from other attributes.
bool IsComposite(IUnknown* attribute) {
  ComPtr<IUnknown> kind;
  return SUCCEEDED(attribute->QueryInterface(ISchematicAttributeFunction::iid, kind.PutVoid())) ||
         SUCCEEDED(attribute->QueryInterface(ISchematicAttributeQuery::iid, kind.PutVoid())) ||
         SUCCEEDED(attribute->QueryInterface(ISchematicAttributeScript::iid, kind.PutVoid())) ||
         SUCCEEDED(attribute->QueryInterface(ISchematicAttributeFormatted::iid, kind.PutVoid()));
}

bool HasName(const AttributeList& list, const BString& name) {
  for (const ComPtr<ISchematicAttribute>& attribute : list) {
    if (NameOf(attribute.Get()) == name) return true;
  }
  return false;
}

// Adds the items of `parents` whose names (compared exactly) are not in `list` yet.
void MergeParents(IEnumSchematicAttribute* parents, AttributeList& list) {
  parents->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (parents->Next(attribute.Put()) == S_OK && attribute) {
    if (!HasName(list, NameOf(attribute.Get()))) list.push_back(attribute);
  }
}

}  // namespace

template <class Takes, class ParentList>
HRESULT SchematicElementClass::MergeAttributes(Takes takes, ParentList parentList,
                                               IEnumSchematicAttribute** attributes) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  return Guarded([&] {
    AttributeList list;
    for (ISchematicChildReference* entry : OwnAttributes()) {
      ComPtr<ISchematicAttribute> attribute;
      if (!entry || FAILED(QueryInterfaceAs(entry, &attribute)) || !attribute) continue;
      if (takes(attribute.Get())) list.push_back(std::move(attribute));
    }
    ComPtr<ISchematicElementClassImpl> parent;
    if (ParentClass()) QueryInterfaceAs(ParentClass(), &parent);
    ComPtr<IEnumSchematicAttribute> inherited;
    // A parent's selection that fails leaves the own attributes alone.
    if (parent && SUCCEEDED(parentList(parent.Get(), inherited.Put())) && inherited) {
      MergeParents(inherited.Get(), list);
    }
    return HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(list, attributes);
  });
}

HRESULT SchematicElementClass::get_EventAttributes(LONG eventCode,
                                                   IEnumSchematicAttribute** attributes) {
  auto takes = [this, eventCode](ISchematicAttribute* attribute) {
    const LONG mode = EvaluationModeOf(attribute);
    switch (eventCode) {
      case 1:
        return mode == 2;
      case 3:
      case 4:
      case 5:
        return OnEvents(mode);
      case 6:
      case 7:
      case 8: {
        VARIANT_BOOL reserved = VARIANT_FALSE;
        IsReservedAttribute(attribute, &reserved);
        return OnEvents(mode) && reserved == VARIANT_FALSE;
      }
      case 9:
        return OnEvents(mode) && !IsComposite(attribute);
      default:
        return false;
    }
  };
  return MergeAttributes(
      takes,
      [eventCode](ISchematicElementClassImpl* parent, IEnumSchematicAttribute** inherited) {
        return parent->get_EventAttributes(eventCode, inherited);
      },
      attributes);
}

HRESULT SchematicElementClass::get_EvaluatedAttributes(IEnumSchematicAttribute** attributes) {
  return MergeAttributes(
      [](ISchematicAttribute* attribute) { return OnEvents(EvaluationModeOf(attribute)); },
      [](ISchematicElementClassImpl* parent, IEnumSchematicAttribute** inherited) {
        return parent->get_EvaluatedAttributes(inherited);
      },
      attributes);
}

HRESULT SchematicElementClass::get_PredefinedAttributes(LONG eventCode,
                                                        IEnumSchematicAttribute** attributes) {
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  return Guarded([&]() -> HRESULT {
    AttributeList list;
    for (const OLECHAR* predefined : PredefinedAttributeNames(elementType_)) {
      BString name(predefined);
      ComPtr<ISchematicAttribute> attribute;
      GetSchematicAttribute(name.Get(), VARIANT_TRUE, attribute.Put());
      ComPtr<ISchematicAttributeManagement> management;
      if (!attribute || FAILED(QueryInterfaceAs(attribute.Get(), &management)) || !management) {
        continue;
      }
      if (eventCode != 1 || EvaluationModeOf(attribute.Get()) == 2) list.push_back(attribute);
    }
    if (list.empty()) return S_FALSE;
    return HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(list, attributes);
  });
}

}  // namespace orvo
