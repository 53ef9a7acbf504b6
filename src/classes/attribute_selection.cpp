// The attributes an element class hands its elements for an occasion: chosen
// by their evaluation mode and an occasion code (an AttributeEvaluationEvent),
// for some codes by their name or kind; the class's own come first, then those
// its parent class chooses for the same occasion, under names not taken yet.
#include "classes/attribute_choice.h"
#include "classes/schematic_element_class.h"

namespace orvo {
namespace {

// Mode 0 is left out, and with it each attribute whose mode cannot be told, since EvaluationModeOf
// answers 0 for those.
bool OnEvents(LONG mode) {
  return mode == 1 || mode == 2;
}

// The kinds that compute their values from other attributes.
bool IsComposite(IUnknown* attribute) {
  ComPtr<IUnknown> kind;
  // The tests stop at the first interface answered, so `kind` receives at most one reference.
  return SUCCEEDED(attribute->QueryInterface(ISchematicAttributeFunction::iid, kind.PutVoid())) ||
         SUCCEEDED(attribute->QueryInterface(ISchematicAttributeQuery::iid, kind.PutVoid())) ||
         SUCCEEDED(attribute->QueryInterface(ISchematicAttributeScript::iid, kind.PutVoid())) ||
         SUCCEEDED(attribute->QueryInterface(ISchematicAttributeFormatted::iid, kind.PutVoid()));
}

}  // namespace

template <class Takes, class ParentList>
HRESULT SchematicElementClass::MergeAttributes(Takes takes, ParentList parentList,
                                               IEnumSchematicAttribute** attributes) {
  // ChooseAttributes leaves the deleted test to its caller, so it is made here for the public
  // methods that come through this one.
  if (IsDeleted()) return ReportDeleted(ISchematicElementClass::iid);
  return ChooseAttributes<ISchematicElementClassImpl>(*this, takes, parentList, attributes);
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
        // The result is not looked at: if the call leaves the flag alone, the attribute counts as
        // not reserved.
        IsReservedAttribute(attribute, &reserved);
        return OnEvents(mode) && reserved == VARIANT_FALSE;
      }
      case 9:
        return OnEvents(mode) && !IsComposite(attribute);
      default:
        // Codes without a case, such as 2, choose none of the own attributes; the parent is still
        // asked with the same code.
        return false;
    }
  };
  return MergeAttributes(
      takes,
      [eventCode](ISchematicElementClassImpl* parent, IEnumSchematicAttribute** inherited) {
        // Only names already chosen block an inherited attribute. An own "A" of mode 0 fails the
        // test for code 3, so a parent's "A" of mode 1 is still handed out.
        return parent->get_EventAttributes(eventCode, inherited);
      },
      attributes);
}

HRESULT SchematicElementClass::get_EvaluatedAttributes(IEnumSchematicAttribute** attributes) {
  // The same test as for event codes 3 to 5.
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
      // The lookup climbs to the nearest class that has the name. Unlike in get_EventAttributes,
      // an own attribute hides the parent's even when its mode then keeps it off the list.
      GetSchematicAttribute(name.Get(), VARIANT_TRUE, attribute.Put());
      ComPtr<ISchematicAttributeManagement> management;
      if (!attribute || FAILED(QueryInterfaceAs(attribute.Get(), &management)) || !management) {
        continue;
      }
      // Only code 1 looks at the mode: it takes mode 2 and leaves out 0 and 1. With code 3, an
      // attribute of mode 0 is taken as well.
      if (eventCode != 1 || EvaluationModeOf(attribute.Get()) == 2) list.push_back(attribute);
    }
    // With nothing chosen the answer is S_FALSE and a null enumerator, so callers must test the
    // pointer.
    if (list.empty()) return S_FALSE;
    return HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(list, attributes);
  });
}

}  // namespace orvo
