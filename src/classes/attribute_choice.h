// The attributes a template or an element class hands its objects for an
// occasion: those of its own that a test chooses, in their order, then those
// its parent class chooses for the same occasion, each under a name (compared
// exactly) that none chosen before has.
#pragma once

#include <vector>

#include "classes/schematic_object_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/name_utilities.h"
#include "interfaces/enumerators.h"

namespace orvo {

using AttributeList = std::vector<ComPtr<ISchematicAttribute>>;

// The modes of an attribute; one that does not answer
// ISchematicAttributeManagement, or cannot tell, counts as 0 (evaluated on
// demand, not stored).
inline LONG EvaluationModeOf(IUnknown* attribute) {
  LONG mode = 0;
  ComPtr<ISchematicAttributeManagement> management;
  if (SUCCEEDED(QueryInterfaceAs(attribute, &management)) && management &&
      FAILED(management->get_EvaluationMode(&mode))) {
    mode = 0;
  }
  return mode;
}
inline LONG StorageModeOf(IUnknown* attribute) {
  LONG mode = 0;
  ComPtr<ISchematicAttributeManagement> management;
  if (SUCCEEDED(QueryInterfaceAs(attribute, &management)) && management &&
      FAILED(management->get_StorageMode(&mode))) {
    mode = 0;
  }
  return mode;
}

// Adds the items of `inherited` whose names are not in `list` yet.
inline void MergeInherited(IEnumSchematicAttribute* inherited, AttributeList& list) {
  inherited->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (inherited->Next(attribute.Put()) == S_OK && attribute) {
    const BString name = NameOf(attribute.Get());
    bool taken = false;
    for (const ComPtr<ISchematicAttribute>& chosen : list)
      taken = taken || NameOf(chosen.Get()) == name;
    if (!taken) list.push_back(attribute);
  }
}

// The own attributes of `klass` that `takes(ISchematicAttribute*)` chooses,
// then what `parentChoice(IParentImpl*, IEnumSchematicAttribute**)` gives of
// the parent (asked for IParentImpl), into a new enumerator. A parent whose
// choice fails leaves the own attributes alone. The caller has made the
// deleted test.
template <class IParentImpl, class Takes, class ParentChoice>
HRESULT ChooseAttributes(SchematicObjectClass& klass, Takes takes, ParentChoice parentChoice,
                         IEnumSchematicAttribute** attributes) {
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  return Guarded([&] {
    AttributeList list;
    for (ISchematicChildReference* entry : klass.OwnAttributes()) {
      ComPtr<ISchematicAttribute> attribute;
      if (!entry || FAILED(QueryInterfaceAs(entry, &attribute)) || !attribute) continue;
      if (takes(attribute.Get())) list.push_back(std::move(attribute));
    }
    ComPtr<IParentImpl> parent;
    if (klass.ParentClass()) QueryInterfaceAs(klass.ParentClass(), &parent);
    ComPtr<IEnumSchematicAttribute> inherited;
    if (parent && SUCCEEDED(parentChoice(parent.Get(), inherited.Put())) && inherited) {
      MergeInherited(inherited.Get(), list);
    }
    return HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(list, attributes);
  });
}

}  // namespace orvo
