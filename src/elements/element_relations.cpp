// The element's feature associations and its two relation strings, with the
// identifiers of the related element that the relation string names.
#include "dataset/dataset_helpers.h"
#include "elements/association_ids.h"
#include "elements/mirelo_element.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {

// ---------------------------------------------------------------------------
// Associations

HRESULT MireloElement::NewAssociationList(ComPtr<IEnumMireloFeatureAssociationImpl>* list) {
  // Success without an object counts as failure, so after S_OK callers use the list without a null
  // test.
  const HRESULT hr = QvCreateInstance(CLSID_EnumMireloFeatureAssociation, list);
  return SUCCEEDED(hr) && *list ? S_OK : E_FAIL;
}

// The extras and the list in them are made when the first association arrives; an element without
// any carries neither.
HRESULT MireloElement::AppendAssociation(IMireloFeatureAssociation* association) {
  Extras* extras = OwnExtras();
  if (!extras) return E_OUTOFMEMORY;
  if (!extras->associations) {
    const HRESULT hr = NewAssociationList(&extras->associations);
    if (FAILED(hr)) return hr;
  }
  return extras->associations->Add(association);
}

HRESULT MireloElement::SetAssociation(VARIANT_BOOL primary, IMireloFeatureAssociation* association) {
  // Any nonzero `primary` counts as true here, whereas the relation methods below compare with
  // VARIANT_TRUE.
  if (primary) {
    // Clearing a primary association that was never set must not make an extras block just to hold
    // a null.
    if (!association && !extras_) return S_OK;
    Extras* extras = OwnExtras();
    if (!extras) return E_OUTOFMEMORY;
    extras->primaryAssociation.Assign(association);
    return S_OK;
  }
  AppendAssociation(association);
  return S_OK;
}

HRESULT MireloElement::AddAssociation(IMireloFeatureAssociation* association) {
  const HRESULT hr = NotifyAssociationsChanged();
  if (FAILED(hr)) return hr;
  SetAssociation(VARIANT_FALSE, association);
  changeBits_ |= changed::kAssociations;
  return S_OK;
}

HRESULT MireloElement::AddAssociations(IEnumMireloFeatureAssociation* associations) {
  LONG count = 0;
  // A null list, one that cannot be counted and an empty one are all no change: nothing is
  // announced and no change bit is set.
  if (!associations || FAILED(associations->get_Count(&count)) || count == 0) return S_OK;
  const HRESULT hr = NotifyAssociationsChanged();
  if (FAILED(hr)) return hr;
  // The caller may have read part of the enumerator already, so the walk starts over. The position
  // is not put back afterwards.
  associations->Reset();
  ComPtr<IMireloFeatureAssociation> association;
  while (associations->Next(association.Put()) == S_OK && association) {
    AppendAssociation(association.Get());
  }
  changeBits_ |= changed::kAssociations;
  return S_OK;
}

// Removes rather than refreshes: every further association with the same source as `association`
// goes, the others are carried over in their order. With entries A, B and A2, where A2 has the
// source of A, passing A leaves B. The primary association is not looked at.
HRESULT MireloElement::UpdateAssociations(IMireloFeatureAssociation* association) {
  if (!ExtrasOrNone().associations || !association) return S_OK;
  const AssociationIds removed = AssociationIds::Of(association);
  // The survivors are gathered in a separate list, since the current one is being enumerated and
  // must stay whole until the change is accepted.
  ComPtr<IEnumMireloFeatureAssociationImpl> kept;
  if (FAILED(NewAssociationList(&kept))) return E_FAIL;
  ComPtr<IEnumMireloFeatureAssociation> current =
      extras_->associations.As<IEnumMireloFeatureAssociation>();
  if (current) {
    current->Reset();
    ComPtr<IMireloFeatureAssociation> entry;
    while (current->Next(entry.Put()) == S_OK && entry) {
      if (!AssociationIds::Of(entry.Get()).SameSource(removed)) kept->Add(entry.Get());
    }
  }
  // Last chance to stop: a refused announcement drops `kept`, and the element still has its old
  // list.
  const HRESULT hr = NotifyAssociationsChanged();
  if (FAILED(hr)) return hr;
  // A list left with no entry replaces the old one too: removing the only
  // further association leaves none.
  extras_->associations = kept;
  changeBits_ |= changed::kAssociations;
  return S_OK;
}

// Replaces the whole list without an announcement, setting the change bit directly. The entries
// are not copied: the element keeps an interface of the object it is given.
HRESULT MireloElement::putref_Associations(IUnknown* associations) {
  if (deleted_) return ReportDeleted();
  changeBits_ |= changed::kAssociations;
  if (!associations && !extras_) return S_OK;
  Extras* extras = OwnExtras();
  if (!extras) return E_OUTOFMEMORY;
  QueryInterfaceAs(associations, &extras->associations);
  return S_OK;
}

HRESULT MireloElement::get_Associations(IEnumMireloFeatureAssociation** associations) {
  if (deleted_) return ReportDeleted();
  if (!associations) return E_POINTER;
  *associations = nullptr;
  // Having no list is not an error: the caller gets S_OK and a null enumerator, and must test for
  // it.
  if (const ComPtr<IEnumMireloFeatureAssociationImpl>& list = ExtrasOrNone().associations) {
    list->QueryInterface(IEnumMireloFeatureAssociation::iid,
                         reinterpret_cast<void**>(associations));
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Relation strings

HRESULT MireloElement::SetRelationString(VARIANT_BOOL which, BSTR text) {
  // With no extras there is no string to clear, so none are made.
  if (!text && !extras_) return S_OK;
  Extras* extras = OwnExtras();
  if (!extras) return E_OUTOFMEMORY;
  return Guarded([&] {
    BString& target = which == VARIANT_TRUE ? extras->relation : extras->relationTag;
    // The new string is built before it is assigned; if building it throws, the old one is still
    // in place.
    target = text ? BString(TextOf(text)) : BString();
    return S_OK;
  });
}

HRESULT MireloElement::PutRelation(VARIANT_BOOL which, BSTR text) {
  const HRESULT hr = NotifyRelationChanged(which);
  if (FAILED(hr)) return hr;
  return PutRelationQuiet(which, text);
}

// PutRelation without the announcement. The identifiers are refreshed even when the string could
// not be set, so that they follow whichever string is now in place; the failure to set it is
// reported afterwards.
HRESULT MireloElement::PutRelationQuiet(VARIANT_BOOL which, BSTR text) {
  const HRESULT set = SetRelationString(which, text);
  if (which != VARIANT_TRUE) return FAILED(set) ? set : S_OK;
  changeBits_ |= changed::kRelationIds;
  const HRESULT updated = UpdateRelationIds();
  if (FAILED(updated)) return updated;
  return FAILED(set) ? set : S_OK;
}

HRESULT MireloElement::GetRelation(VARIANT_BOOL which, BSTR* text) {
  if (deleted_) return ReportDeleted();
  if (!text) return E_POINTER;
  const Extras& extras = ExtrasOrNone();
  return (which == VARIANT_TRUE ? extras.relation : extras.relationTag).CopyTo(text);
}

HRESULT MireloElement::get_HasRelationTag(VARIANT_BOOL* hasTag) {
  if (deleted_) return ReportDeleted();
  if (!hasTag) return E_POINTER;
  *hasTag = ExtrasOrNone().relationTag.Length() > 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Resolves the relation string by name at each call and keeps nothing, so the result reflects the
// diagram as it is now. Null without a net or when no type has an element of that name.
ComPtr<IMireloElement> MireloElement::FindRelatedElement() const {
  ComPtr<IMireloNet> diagram;
  ComPtr<IMireloElement> found;
  if (!net_ || FAILED(QueryInterfaceAs(net_, &diagram)) || !diagram) return found;
  // The order matters when elements of different types share the name: a node (1) wins over a
  // drawing (3), then come links (2), nodes on links (4) and sublinks (5).
  for (LONG elementType : {1, 3, 2, 4, 5}) {
    diagram->GetElementByName(elementType, ExtrasOrNone().relation.Get(), found.Put());
    if (found) break;
  }
  return found;
}

// Both identifiers start at -2 and keep it, with S_OK, when the relation string is empty or names
// no element that can be found. Callers must read the values, not the code, to learn whether there
// is a related element.
HRESULT MireloElement::GetRelationIds(LONG* classId, LONG* objectId) {
  if (!classId || !objectId) return E_POINTER;
  *classId = -2;
  *objectId = -2;
  if (ExtrasOrNone().relation.Length() == 0) return S_OK;
  ComPtr<IMireloElement> related = FindRelatedElement();
  ComPtr<IMireloElementImpl> impl = related.As<IMireloElementImpl>();
  if (!impl) return S_OK;
  impl->get_ID(objectId);
  ComPtr<IMireloDiagramImpl> diagram;
  VARIANT_BOOL readOnly = VARIANT_FALSE;
  // net_ cannot be null here, since FindRelatedElement finds nothing without it.
  if (*objectId == -2 && SUCCEEDED(QueryInterfaceAs(net_, &diagram)) && diagram &&
      SUCCEEDED(diagram->get_IsReadOnly(&readOnly)) && readOnly) {
    // A read-only diagram's elements keep no ID until asked: the stored row gives it.
    ComPtr<IStoredElement> stored;
    if (SUCCEEDED(related->get_SchematicElement(stored.Put())) && stored &&
        SUCCEEDED(stored->get_OID(objectId))) {
      // Given to the related element too, so that it has its identifier from now on.
      impl->put_ID(*objectId);
    }
  }
  ComPtr<IStoredElementClass> storedClass;
  if (SUCCEEDED(related->get_StoredElementClass(storedClass.Put())) && storedClass) {
    storedClass->get_ID(classId);
  }
  return S_OK;
}

// Writes both columns even when nothing was found: after the relation string is cleared, the row
// gets -2 and -2 in place of the identifiers of the former element. Without a feature there is no
// row to write, which counts as success.
HRESULT MireloElement::UpdateRelationIds() {
  if (!feature_) return S_OK;
  ComPtr<IMireloFeatureImpl> impl = feature_.As<IMireloFeatureImpl>();
  if (!impl) return S_OK;
  LONG classId = -2;
  LONG objectId = -2;
  GetRelationIds(&classId, &objectId);
  impl->PutRowValue(element_row::kRelationObjectId, Variant(objectId).Get());
  impl->PutRowValue(element_row::kRelationClassId, Variant(classId).Get());
  return S_OK;
}

}  // namespace orvo
