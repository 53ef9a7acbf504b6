// The diagram's elements: the registry through which they enter and leave its
// name tables, their lookups and enumerations, the two lookup tables of links
// and the removal of them all.
#include <initializer_list>

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "diagram/element_features.h"
#include "diagram/mirelo_diagram.h"
#include "elements/mirelo_element.h"
#include "frame/enumerators.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// The element types, in the order in which get_Elements lists them. Type t is kept in tables_[t -
// 1], so nodes (1) are in tables_[0] and links (2) in tables_[1].
constexpr std::initializer_list<LONG> kEveryType = {1, 2, 3, 4, 5};

// The name of a link before its last "-", when that "-" is not its first unit.
bool BaseNameOf(std::u16string_view name, std::u16string_view* base) {
  // Searching from the end keeps earlier dashes in the base: "A-B-2" gives "A-B". "AB" has no dash
  // and "-7" would leave an empty base, so both give false.
  const size_t dash = name.rfind(u'-');
  if (dash == std::u16string_view::npos || dash < 1) return false;
  *base = name.substr(0, dash);
  return true;
}

// The feature of `link` when it belongs to `featureClass` (the same object).
HRESULT FeatureInClass(IUnknown* link, IMireloFeatureClass* featureClass,
                       IMireloFeature** feature) {
  // A link without a feature, or with one of another class, is no error: the result is S_OK and
  // *feature stays as the caller set it, which is null in both callers.
  ComPtr<IMireloElementImpl> element;
  ComPtr<IMireloFeature> found;
  if (FAILED(QueryInterfaceAs(link, &element)) || !element ||
      FAILED(element->get_Feature(found.Put())) || !found) {
    return S_OK;
  }
  ComPtr<IObjectClass> owner;
  found->get_Class(owner.Put());
  // Detach passes the reference on to the caller instead of dropping it here.
  if (owner && IsSameObject(owner.Get(), featureClass)) *feature = found.Detach();
  return S_OK;
}

// The name `element` is registered by: lent by an element of the library's
// own that is not removed, else its get_Name's copy kept in `copy`.
HRESULT RegisteredName(IMireloElement* element, BString* copy, BSTR* name) {
  ComPtr<IMireloElementInternal> internal;
  if (SUCCEEDED(QueryInterfaceAs(element, &internal)) && internal) {
    // A lent name saves a string copy, but it is good only as long as the element keeps that name,
    // so it must not be stored.
    if (const BString* lent = internal->Self()->LendName()) {
      *name = lent->Get();
      return S_OK;
    }
  }
  // On this path the name points into `copy`, which the caller must therefore keep for as long as
  // it uses the name.
  const HRESULT hr = element->get_Name(copy->Put());
  *name = copy->Get();
  return hr;
}

}  // namespace

// Null for a type outside 1 to 5, which the lookups treat as a type without elements.
const ElementNameTable* MireloDiagram::TableOf(LONG elementType) const {
  return elementType >= 1 && elementType <= 5 ? &tables_[elementType - 1] : nullptr;
}

ElementNameTable* MireloDiagram::MutableTableOf(LONG elementType) {
  return elementType >= 1 && elementType <= 5 ? &tables_[elementType - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// The registry

HRESULT MireloDiagram::Add(LONG elementType, IUnknown* element) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IMireloElement> asElement;
  QueryInterfaceAs(element, &asElement);
  // An element that does not answer IMireloElement arrives as null, and RegisterElement answers it
  // with E_UNEXPECTED.
  return RegisterElement(*MutableTableOf(elementType), asElement.Get());
}

HRESULT MireloDiagram::Remove(LONG elementType, IUnknown* element) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IMireloElement> asElement;
  QueryInterfaceAs(element, &asElement);
  return UnregisterElement(*MutableTableOf(elementType), asElement.Get());
}

// Keeps names unique within one type's table. Adding the same element again succeeds and changes
// nothing, while a different element under a name in use is refused with SCH_E_ELEMENT_EXISTS.
HRESULT MireloDiagram::RegisterElement(ElementNameTable& table, IMireloElement* element) {
  if (!element) return E_UNEXPECTED;
  BString copy;
  BSTR name = nullptr;
  HRESULT hr = RegisteredName(element, &copy, &name);
  if (FAILED(hr)) return hr;
  // The limit itself is already too long. A null name has length 0 and passes this test.
  if (SysStringLen(name) >= kElementNameLimit) {
    return ReportError(SCH_E_NAME_TOO_LONG, IMireloDiagram::iid, name ? name : u"");
  }
  IMireloElement* held = nullptr;
  hr = table.InsertIfAbsent(name, element, &held);
  // S_FALSE means that the name is taken and `held` is its holder; any other result, success or
  // failure, is final.
  if (hr != S_FALSE) return hr;
  // The table never gives a name to a second element.
  if (IsSameObject(held, element)) return S_OK;
  return ReportError(SCH_E_ELEMENT_EXISTS, IMireloDiagram::iid, name ? name : u"");
}

// The search goes by the name the element gives now, so an element registered under a different
// name is not found and the result is S_FALSE.
HRESULT MireloDiagram::UnregisterElement(ElementNameTable& table, IMireloElement* element) {
  if (!element) return E_UNEXPECTED;
  BString name;
  HRESULT hr = element->get_Name(name.Put());
  if (FAILED(hr)) return hr;
  IMireloElement* held = table.Find(name.Get());
  // Only the element itself leaves: another one of its name stays.
  if (!held || !IsSameObject(held, element)) return S_FALSE;
  table.Remove(name.Get());
  // Taking out the entry leaves the table's reference to be released here. It comes after the
  // removal, since this may be the last reference and the table must not point to a destroyed
  // element.
  held->Release();
  return S_OK;
}

// ---------------------------------------------------------------------------
// IMireloNetLookahead

void MireloDiagram::ExpectElements(LONG elementType, ULONG count) {
  // The count only makes room in advance; an unknown type is ignored.
  if (ElementNameTable* table = MutableTableOf(elementType)) table->Reserve(count);
}

void MireloDiagram::PrefetchName(LONG elementType, const OLECHAR* text, ULONG length) {
  if (const ElementNameTable* table = TableOf(elementType)) {
    table->Prefetch(std::u16string_view(text ? text : u"", length));
  }
}

// ---------------------------------------------------------------------------
// IMireloNet

template <class Take>
HRESULT MireloDiagram::EnumerateElements(std::initializer_list<LONG> elementTypes, Take take,
                                         IEnumMireloElement** elements) {
  // The enumerator is filled before this method returns, because the callback uses its parameters
  // by reference. What the caller walks is therefore a list of its own, and elements may enter or
  // leave the tables meanwhile. Elements come type by type in the order given, and a type without
  // a table adds none.
  return MakeFilledEnumerator<EnumMireloElements>(
      [&](EnumMireloElements& made) {
        for (LONG elementType : elementTypes) {
          const ElementNameTable* table = TableOf(elementType);
          if (!table) continue;
          table->ForEach([&](IMireloElement* element) {
            if (element && take(element)) made.Add(element);
          });
        }
      },
      elements);
}

HRESULT MireloDiagram::get_Elements(IEnumMireloElement** elements) {
  if (!IsAttached()) return ReportDetached();
  return EnumerateElements(
      kEveryType, [](IMireloElement*) { return true; }, elements);
}

HRESULT MireloDiagram::GetElementByName(LONG elementType, BSTR name, IMireloElement** element) {
  const HRESULT hr = LendElementByName(elementType, name, element);
  // An unknown type gives S_OK with a null element, so the result alone does not show that there
  // is something to AddRef.
  if (hr == S_OK && *element) (*element)->AddRef();
  return hr;
}

// Gives the pointer without a reference: the caller must not release it, and must not use it after
// the element may have left the diagram. A null name or a name not found gives S_FALSE, an unknown
// type S_OK with null.
HRESULT MireloDiagram::LendElementByName(LONG elementType, BSTR name, IMireloElement** element) {
  if (!IsAttached()) return ReportDetached();
  if (!element) return E_POINTER;
  *element = nullptr;
  if (!name) return S_FALSE;
  const ElementNameTable* table = TableOf(elementType);
  if (!table) return S_OK;
  IMireloElement* found = table->Find(name);
  if (!found) return S_FALSE;
  *element = found;
  return S_OK;
}

HRESULT MireloDiagram::GetElementsByType(LONG elementType, IEnumMireloElement** elements) {
  if (!IsAttached()) return ReportDetached();
  return EnumerateElements(
      {elementType}, [](IMireloElement*) { return true; }, elements);
}

HRESULT MireloDiagram::GetElementsByClass(ISchematicElementClass* elementClass,
                                          IEnumMireloElement** elements) {
  if (!IsAttached()) return ReportDetached();
  if (!elements) return E_POINTER;
  *elements = nullptr;
  if (!elementClass) return E_INVALIDARG;
  // If the class does not tell its type, 0 remains, which has no table, and the enumeration is
  // empty.
  LONG elementType = 0;
  elementClass->get_ElementType(&elementType);
  return EnumerateElements(
      {elementType},
      [elementClass](IMireloElement* element) { return IsElementOfClass(element, elementClass); },
      elements);
}

// Takes the elements of the class's whole type, not just those of the class; a caller that needs
// only the latter must sift them with a test such as IsElementOfClass.
HRESULT MireloDiagram::HoldElementsOfClassType(ISchematicElementClass* elementClass,
                                               HeldElements* held) {
  if (!IsAttached()) return ReportDetached();
  if (!held) return E_POINTER;
  if (!elementClass) return E_INVALIDARG;
  LONG elementType = 0;
  elementClass->get_ElementType(&elementType);
  const ElementNameTable* table = TableOf(elementType);
  if (!table) return S_OK;
  // Room for the whole table is made first, so that a failure to get it is returned before any
  // element is added.
  HRESULT hr = Guarded([&] {
    held->Reserve(table->Count());
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  table->ForEach([&](IMireloElement* element) {
    if (element) held->Add(element);
  });
  return S_OK;
}

HRESULT MireloDiagram::get_Features(IEnumMireloFeature** features) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IEnumMireloElement> elements;
  // The elements are first gathered in an enumerator of their own, which is then turned into one
  // of their features; the same two steps serve the lookups by type and by class below.
  const HRESULT hr = get_Elements(elements.Put());
  if (FAILED(hr)) return hr;
  return ElementEnumToFeatureEnum(elements.Get(), features);
}

HRESULT MireloDiagram::GetFeatureByName(LONG elementType, BSTR name, IMireloFeature** feature) {
  if (!IsAttached()) return ReportDetached();
  if (!feature) return E_POINTER;
  *feature = nullptr;
  ComPtr<IMireloElement> element;
  const HRESULT hr = GetElementByName(elementType, name, element.Put());
  // Passes on the lookup's own answer, S_FALSE for a name not found or S_OK for an unknown type,
  // with *feature null.
  if (!element) return hr;
  ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
  if (!impl) return E_INVALIDARG;
  return impl->get_Feature(feature);
}

HRESULT MireloDiagram::GetFeaturesByType(LONG elementType, IEnumMireloFeature** features) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IEnumMireloElement> elements;
  const HRESULT hr = GetElementsByType(elementType, elements.Put());
  if (FAILED(hr)) return hr;
  return ElementEnumToFeatureEnum(elements.Get(), features);
}

HRESULT MireloDiagram::GetFeaturesByClass(ISchematicElementClass* elementClass,
                                          IEnumMireloFeature** features) {
  if (!IsAttached()) return ReportDetached();
  ComPtr<IEnumMireloElement> elements;
  const HRESULT hr = GetElementsByClass(elementClass, elements.Put());
  if (FAILED(hr)) return hr;
  return ElementEnumToFeatureEnum(elements.Get(), features);
}

// ---------------------------------------------------------------------------
// The lookup tables of links

HRESULT MireloDiagram::BuildLookupTables() {
  // Enters each link of tables_[1] under up to two keys: its base name and its end names key.
  // Entries from an earlier build are not replaced, so ClearLookupTables must come first when the
  // links have changed.
  return Guarded([&] {
    tables_[1].ForEach([&](IMireloElement* link) {
      BString name;
      if (FAILED(link->get_Name(name.Put()))) return;
      std::u16string_view base;
      // The first link met under a key keeps it.
      if (BaseNameOf(name.View(), &base) && !baseNames_.Lookup(base, nullptr)) {
        baseNames_.TryInsertAddRef(base, link);
      }
      ComPtr<IMireloLinkBaseImpl> edge;
      BString key;
      // An empty key is not entered, as it would make unrelated links share one entry.
      if (SUCCEEDED(QueryInterfaceAs(link, &edge)) && edge &&
          SUCCEEDED(edge->get_EndNamesKey(key.Put())) && key.Length() > 0 &&
          !endNames_.Lookup(key.View(), nullptr)) {
        endNames_.TryInsertAddRef(key.View(), link);
      }
    });
    return S_OK;
  });
}

// The tables hold a reference to each link they contain, so the links stay alive until this call,
// even after leaving the diagram.
HRESULT MireloDiagram::ClearLookupTables() {
  baseNames_.ReleaseValuesAndClear();
  endNames_.ReleaseValuesAndClear();
  return S_OK;
}

HRESULT MireloDiagram::GetFeatureByBaseName(IMireloFeatureClass* featureClass, BSTR name,
                                            IMireloFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  IUnknown* link = nullptr;
  // The name given is the key itself, without a dash suffix: "L" finds the link kept for "L-1". A
  // miss is told by a null feature, not by the result.
  if (baseNames_.Lookup(TextOf(name), &link) && link) FeatureInClass(link, featureClass, feature);
  return S_OK;
}

// The key picks one link, whose name must then start with the prefix. No other link of the same
// key is tried, since the table keeps just the first.
HRESULT MireloDiagram::GetFeatureByEndNamesKey(IMireloFeatureClass* featureClass,
                                               BSTR namePrefix, BSTR key,
                                               IMireloFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  IUnknown* link = nullptr;
  if (!endNames_.Lookup(TextOf(key), &link) || !link) return S_OK;
  ComPtr<IMireloElement> element;
  BString name;
  if (FAILED(QueryInterfaceAs(link, &element)) || !element ||
      FAILED(element->get_Name(name.Put())) || !name.View().starts_with(TextOf(namePrefix))) {
    return S_OK;
  }
  return FeatureInClass(link, featureClass, feature);
}

// ---------------------------------------------------------------------------
// The removal of every element

namespace {

// The record of an element that its removal left: deleted, so that no feature
// of it outlives the element the diagram lets go of.
void DeleteFeatureRecord(IMireloElementImpl* element) {
  ComPtr<IMireloFeature> feature;
  // An element without a feature has no record to delete.
  if (FAILED(element->get_Feature(feature.Put())) || !feature) return;
  if (ComPtr<IMireloFeatureImpl> record = feature.As<IMireloFeatureImpl>()) record->DeleteRow();
}

}  // namespace

HRESULT MireloDiagram::RemoveAllElements() {
  // Nodes on links (4) go before the links (2), and links before the nodes (1), so that an element
  // leaves before the one it rests on.
  for (LONG elementType : {5, 4, 2, 1, 3}) {
    ComPtr<IEnumMireloElement> elements;
    if (FAILED(EnumerateElements(
            {elementType}, [](IMireloElement*) { return true; }, elements.Put())) ||
        !elements) {
      continue;
    }
    ComPtr<IMireloElement> element;
    // The walk is over the enumerator's own list, so a removal may take the element out of its
    // table while the loop runs.
    while (elements->Next(element.Put()) == S_OK && element) {
      ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
      // A failed removal does not stop the others; the element's record is deleted here instead.
      if (impl && FAILED(impl->Remove(0))) DeleteFeatureRecord(impl.Get());
    }
  }
  // Lets go of whatever is still in the tables, such as elements whose removal failed.
  for (ElementNameTable& table : tables_)
    table.ReleaseAll(this);
  return S_OK;
}

}  // namespace orvo
