// The attribute list of an object class: creation by kind, lookups and name
// checks, the stored form "AttributesPropertySet", the change of an
// attribute's kind, the refresh of the attributes' parameter texts and the
// letting go of the attributes when the class ends.
//
// Each array entry is the class's hold on one attribute: its creation
// reference, taken before the attribute had a parent, so it counts on nothing.
// Every other reference on an attribute counts on the dataset.
#include <algorithm>
#include <vector>

#include "classes/attribute_factory.h"
#include "classes/property_keys.h"
#include "classes/schematic_object_class.h"
#include "classes/stored_version.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "dataset/enumerator_fill.h"
#include "dataset/error_report.h"
#include "dataset/schematic_dataset.h"
#include "frame/safe_array.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "host/geodatabase/ids.h"
#include "interfaces/enumerators.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

// The stored form nests three levels: the outer set holds the version and the list, the list maps
// each attribute's name to an item, and the item holds the kind's identifier and the parameters.
// WriteAttributeEntry and ReadAttributeEntry must agree on these keys.
constexpr const OLECHAR* kAttributesVersionKey = u"AttributesVersion";
constexpr const OLECHAR* kAttributesListKey = u"AttributesList";
constexpr const OLECHAR* kAttributeClsidKey = u"AttributeCLSID";
constexpr const OLECHAR* kAttributeParametersKey = u"AttributeParameters";
constexpr SHORT kAttributesVersion = 1;

// The property set packed under `key`: null when the key is missing or holds
// no property set.
ComPtr<IPropertySet> PackedSetOf(IPropertySet* properties, const OLECHAR* key) {
  // The conversion's result is dropped on purpose: a failure leaves `set` null, and that null is
  // the answer callers test or pass on.
  ComPtr<IPropertySet> set;
  VariantToPropertySet(GetKey(properties, key).Get(), set.Put());
  return set;
}

// The item interface of every entry of the array that answers it, counted:
// callers may change the array while they work through them.
template <class I>
std::vector<ComPtr<I>> EntriesAs(const HeapArray<ISchematicChildReference*>& entries) {
  // The counted items also keep an attribute alive when the class lets go of its entry during the
  // caller's loop.
  std::vector<ComPtr<I>> items;
  for (ISchematicChildReference* entry : entries) {
    ComPtr<I> item;
    if (SUCCEEDED(QueryInterfaceAs(entry, &item)) && item) items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

HRESULT SchematicObjectClass::CreateSchematicAttribute(BSTR name, IUID* kind,
                                                       ISchematicAttribute** attribute) {
  if (deleted_) return ReportDeleted();
  ComPtr<ISchematicAttribute> taken;
  // The result alone does not tell that a name is taken: FindAttribute answers S_OK with no
  // attribute for a null name. Such a name passes here and is refused by CreateAttribute with
  // E_INVALIDARG.
  if (FindAttribute(name, taken.Put()) == S_OK && taken) {
    return ReportError(SCH_E_NAME_ALREADY_USED, ISchematicObjectClass::iid);
  }
  // CreateAttribute tests the name again because CopyAttribute and ReadAttributeEntry call it
  // directly. Those two also go without OnAttributeAdded, which runs here only after the attribute
  // is in the array.
  const HRESULT hr = CreateAttribute(name, kind, attribute);
  if (FAILED(hr)) return hr;
  return OnAttributeAdded();
}

HRESULT SchematicObjectClass::CreateAttribute(BSTR name, IUID* kind,
                                              ISchematicAttribute** attribute) {
  if (!attribute) return E_POINTER;
  *attribute = nullptr;
  // CopyAttribute relies on this test: it does not look at the result of get_ClassUID, so a source
  // that tells no kind ends here.
  if (!kind) return E_FAIL;
  // A nameless attribute could never be found, renamed or stored.
  if (!name) return E_INVALIDARG;
  ComPtr<ISchematicAttribute> taken;
  if (FindAttribute(name, taken.Put()) == S_OK && taken) {
    return ReportError(SCH_E_NAME_ALREADY_USED, ISchematicObjectClass::iid, name);
  }
  if (!IsAttributeClassAllowed(kind)) {
    return ReportError(SCH_E_ATTRIBUTE_KIND_NOT_ALLOWED, ISchematicObjectClass::iid, name);
  }
  GUID clsid{};
  if (FAILED(ClassIdOf(kind, &clsid))) return E_FAIL;
  // Two tests stand between a class identifier and an attribute: an identifier outside
  // kAttributeKinds gives -1 and fails here, while a listed kind without a constructor fails in
  // NewAttribute.
  const int index = AttributeKindIndex(clsid);
  if (index < 0) return E_FAIL;
  return NewAttribute(index, name, attribute);
}

HRESULT SchematicObjectClass::NewAttribute(int kindIndex, BSTR name,
                                           ISchematicAttribute** attribute) {
  const AttributeFactory& factory = CurrentAttributeFactory();
  const AttributeFactory::Constructor construct =
      factory.constructors[static_cast<size_t>(kindIndex)];
  // All three functions are tested before anything is constructed, since an attribute made without
  // childReferenceOf could be neither given a parent nor released.
  if (!construct || !factory.childReferenceOf || !factory.init) return E_FAIL;
  SchematicAttribute* made = nullptr;
  try {
    made = construct();
  } catch (...) {
    // A constructor may throw, and the exception must not leave through an HRESULT method. The
    // floating-point state is reset before the failure is answered.
    _fpreset();
    return E_FAIL;
  }
  if (!made) return E_FAIL;
  ISchematicChildReference* hold = factory.childReferenceOf(made);
  // The parent is set after the construction and before the first query. The creation reference
  // therefore stays uncounted on the dataset, while the reference handed out by the query below
  // counts on it.
  hold->put_Parent(dataset_ ? dataset_->AsParent() : nullptr);
  HRESULT hr = hold->QueryInterface(ISchematicAttribute::iid, reinterpret_cast<void**>(attribute));
  // The attribute gets its class and name before it enters the array, so that FindAttribute does
  // not meet an entry still without its name.
  if (SUCCEEDED(hr)) hr = factory.init(made, this, name);
  if (SUCCEEDED(hr)) hr = AppendAttribute(*attribute);
  if (FAILED(hr)) {
    // Two references may exist here: the creation reference, let go without the parent, and the
    // query's, released the ordinary way if the query succeeded. The append is the last step that
    // can fail, so there is no array entry to take back.
    hold->ReleaseWithoutParent();
    if (*attribute) (*attribute)->Release();
    *attribute = nullptr;
    return hr;
  }
  return S_OK;
}

HRESULT SchematicObjectClass::AppendAttribute(IUnknown* attribute) {
  ComPtr<ISchematicChildReference> entry;
  if (FAILED(QueryInterfaceAs(attribute, &entry)) || !entry) return E_FAIL;
  // The entry keeps the creation reference; the query's own goes with `entry`.
  return attributes_.Add(entry.Get()) ? S_OK : E_OUTOFMEMORY;
}

// Kind and parameters come from the source, the name from the caller. CreateAttribute applies its
// usual tests, so a taken name or a kind this class does not allow stops the copy before any
// parameters are read.
HRESULT SchematicObjectClass::CopyAttribute(BSTR name, ISchematicAttribute* source) {
  ComPtr<ISchematicAttributeImpl> sourceImpl;
  if (FAILED(QueryInterfaceAs(source, &sourceImpl)) || !sourceImpl) return E_FAIL;
  ComPtr<IUID> kind;
  source->get_ClassUID(kind.Put());
  ComPtr<ISchematicAttribute> copy;
  HRESULT hr = CreateAttribute(name, kind.Get(), copy.Put());
  if (FAILED(hr)) return hr;
  ComPtr<ISchematicAttributeImpl> copyImpl;
  if (FAILED(QueryInterfaceAs(copy.Get(), &copyImpl)) || !copyImpl) return E_FAIL;
  ComPtr<IPropertySet> parameters;
  sourceImpl->GetParameters(parameters.Put());
  return copyImpl->SetParameters(parameters.Get());
}

// ---------------------------------------------------------------------------
// Lookups, names and removal

HRESULT SchematicObjectClass::FindAttribute(BSTR name, ISchematicAttribute** attribute) {
  if (!attribute) return E_POINTER;
  *attribute = nullptr;
  // There are three answers without an error: S_OK with an attribute, S_OK with null for a null
  // name, and S_FALSE with null when no own attribute matches. Callers therefore test the pointer
  // as well as the result.
  if (!name) return S_OK;
  for (ISchematicChildReference* entry : attributes_) {
    ComPtr<ISchematicAttribute> candidate;
    if (FAILED(QueryInterfaceAs(entry, &candidate)) || !candidate) continue;
    BString candidateName;
    if (FAILED(candidate->get_Name(candidateName.Put()))) continue;
    // Letter case is ignored, so "Length" is found when "LENGTH" is asked for, and the creation
    // tests built on this lookup refuse the second name.
    if (com::EqualsNoCase(candidateName.View(), TextOf(name))) {
      *attribute = candidate.Detach();
      return S_OK;
    }
  }
  return S_FALSE;
}

HRESULT SchematicObjectClass::CheckAttributeName(IUnknown*, BSTR name) {
  if (deleted_) return ReportDeleted();
  ComPtr<ISchematicAttribute> taken;
  // The asking attribute is not consulted, so any entry of that name counts, whatever its letter
  // case. A null name finds nothing and passes.
  if (FindAttribute(name, taken.Put()) == S_OK && taken) {
    return ReportError(SCH_E_NAME_ALREADY_USED, ISchematicObjectClass::iid, name);
  }
  return S_OK;
}

HRESULT SchematicObjectClass::RemoveAttribute(IUnknown* attribute) {
  if (!attribute) return S_OK;
  for (int32_t i = 0; i < attributes_.Count(); ++i) {
    ISchematicChildReference* entry = attributes_[i];
    // The caller may hold a different interface of the same object, whose pointer differs from the
    // entry's. The cheap pointer test comes first, the identity test only when it fails.
    if (static_cast<IUnknown*>(entry) != attribute && !IsSameObject(entry, attribute)) continue;
    // The entry leaves the array before its reference is let go, because that release may end the
    // object and the array must not keep a pointer to it. An attribute that is not found answers
    // S_OK, so a second removal does nothing.
    attributes_.RemoveAt(i);
    entry->ReleaseWithoutParent();
    return S_OK;
  }
  return S_OK;
}

bool SchematicObjectClass::HoldsAttribute(IUnknown* attribute) const {
  // The same identity test as in RemoveAttribute, so an attribute counts as held exactly when that
  // method would find it.
  return std::any_of(attributes_.begin(), attributes_.end(), [&](ISchematicChildReference* entry) {
    return static_cast<IUnknown*>(entry) == attribute || IsSameObject(entry, attribute);
  });
}

HRESULT SchematicObjectClass::DetachAllAttributes() {
  // The count taken at the start bounds the rounds: with 3 entries there are at most 3, even if a
  // Detach adds attributes. The second condition ends the loop early when one Detach takes several
  // entries with it.
  for (int32_t left = attributes_.Count(); left > 0 && attributes_.Count() > 0; --left) {
    ISchematicChildReference* first = attributes_[0];
    ComPtr<ISchematicAttributeImpl> attribute;
    // Detach may remove the entry from the array and drop the creation reference. `attribute`
    // keeps the object alive until the round ends, so `first` can still be compared afterwards.
    if (SUCCEEDED(QueryInterfaceAs(first, &attribute)) && attribute) attribute->Detach();
    // An entry that did not leave through its own Detach is let go here.
    if (attributes_.Count() > 0 && attributes_[0] == first) {
      attributes_.RemoveAt(0);
      first->ReleaseWithoutParent();
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// The container

HRESULT SchematicObjectClass::get_SchematicAttributes(IEnumSchematicAttribute** attributes) {
  if (deleted_) return ReportDeleted();
  if (!attributes) return E_POINTER;
  *attributes = nullptr;
  return Guarded([&] {
    // The enumerator is filled from a temporary counted list, so it does not follow later changes
    // of the array.
    return HandOutEnumerator<IEnumSchematicAttribute, ISchematicAttribute, 4>(
        EntriesAs<ISchematicAttribute>(attributes_), attributes);
  });
}

HRESULT SchematicObjectClass::GetSchematicAttribute(BSTR name, VARIANT_BOOL withParent,
                                                    ISchematicAttribute** attribute) {
  if (deleted_) return ReportDeleted();
  const HRESULT hr = FindAttribute(name, attribute);
  // Only S_FALSE, a name not found here, leads on to the parent. A match, a null name and a null
  // out pointer all end the search at once.
  if (hr != S_FALSE) return hr;
  // Only VARIANT_TRUE (-1) asks for the parent; another nonzero value such as 1 stays with the
  // class's own attributes.
  if (withParent != VARIANT_TRUE || !parent_) return S_FALSE;
  ComPtr<ISchematicAttributeContainer> parent;
  if (FAILED(QueryInterfaceAs(parent_, &parent)) || !parent) return S_FALSE;
  // The parent is asked with VARIANT_TRUE too, so the search climbs class by class and the nearest
  // one with the name wins.
  return parent->GetSchematicAttribute(name, VARIANT_TRUE, attribute);
}

// ---------------------------------------------------------------------------
// Parameter texts

HRESULT SchematicObjectClass::ReloadAttributeInitStrings() {
  HRESULT result = S_OK;
  // A counted copy: a composite whose components are gone may delete itself here.
  for (const auto& update : EntriesAs<ISchematicObjectModelUpdate>(attributes_)) {
    if (!HoldsAttribute(update.Get())) continue;  // deleted by an earlier one's reload
    const HRESULT hr = update->ReloadInitString();
    // A failure does not stop the walk; the last one is answered. If the first of three attributes
    // fails and the others succeed, all three are still reloaded and the first one's failure is
    // returned.
    if (FAILED(hr)) result = hr;
  }
  return result;
}

HRESULT SchematicObjectClass::UpdateAttributeInitStrings() {
  HRESULT result = S_OK;
  for (const auto& update : EntriesAs<ISchematicObjectModelUpdate>(attributes_)) {
    const HRESULT hr = update->UpdateInitString();
    if (FAILED(hr)) result = hr;
  }
  return result;
}

HRESULT SchematicObjectClass::UpdateInitString() {
  if (deleted_) return ReportDeleted();
  // Filling the counted list can throw, hence the guard around the walk.
  return Guarded([&] { return UpdateAttributeInitStrings(); });
}

HRESULT SchematicObjectClass::ReloadInitString() {
  if (deleted_) return ReportDeleted();
  const HRESULT hr = Guarded([&] { return ReloadAttributeInitStrings(); });
  // This runs whether or not the reload succeeded, as some attributes may have changed before one
  // failed.
  DropQueryCache();
  return hr;
}

HRESULT SchematicObjectClass::ReleaseDatasetChild(IUnknown* child) {
  // Nothing in the walk calls back into the class, so the array stays as it is.
  for (ISchematicChildReference* entry : attributes_) {
    // Entries that do not answer the interface are passed over, and the results of the others are
    // not collected.
    ComPtr<ISchematicDatasetChildRelease> holder;
    if (SUCCEEDED(QueryInterfaceAs(entry, &holder)) && holder) holder->ReleaseDatasetChild(child);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// The change of an attribute's kind

HRESULT SchematicObjectClass::ChangeAttributeType(BSTR name, IUID* kind) {
  if (deleted_) return ReportDeleted();
  ComPtr<ISchematicAttribute> attribute;
  HRESULT hr = FindAttribute(name, attribute.Put());
  if (FAILED(hr)) return hr;
  // Both a null name (S_OK) and an unknown one (S_FALSE) arrive here without an attribute.
  if (!attribute) return E_FAIL;
  ComPtr<ISchematicAttributeImpl> impl;
  if (FAILED(QueryInterfaceAs(attribute.Get(), &impl)) || !impl) return E_FAIL;
  ComPtr<IUID> oldKind;
  ComPtr<IPropertySet> oldParameters;
  // Kind and parameters are read before the deletion, because they are all that the restoration
  // below has to work with. They are not handed to an attribute of the new kind.
  attribute->get_ClassUID(oldKind.Put());
  impl->GetParameters(oldParameters.Put());

  // Composite attributes must not delete themselves while their parts change.
  BYTE check = 1;
  // The initial 1 is what is put back if the current setting cannot be read.
  get_ComponentCheck(&check);
  put_ComponentCheck(0);
  // If the deletion fails, nothing is created and the method goes straight to putting the
  // component check back.
  hr = attribute->Delete();
  if (SUCCEEDED(hr)) {
    ComPtr<ISchematicAttribute> changed;
    hr = AsObjectClass()->CreateSchematicAttribute(name, kind, changed.Put());
    if (FAILED(hr)) {
      // The attribute comes back with its old kind and parameters.
      ComPtr<ISchematicAttribute> restored;
      // `hr` keeps the failure of the new kind, so the caller learns that the change did not
      // happen even when the old attribute is back.
      AsObjectClass()->CreateSchematicAttribute(name, oldKind.Get(), restored.Put());
      ComPtr<ISchematicAttributeImpl> restoredImpl;
      if (SUCCEEDED(QueryInterfaceAs(restored.Get(), &restoredImpl)) && restoredImpl) {
        restoredImpl->SetParameters(oldParameters.Get());
      }
    }
  }
  put_ComponentCheck(check);
  return hr;
}

// ---------------------------------------------------------------------------
// The stored form

HRESULT SchematicObjectClass::WriteAttributeEntry(ISchematicChildReference* entry,
                                                  IPropertySet* list) {
  ComPtr<ISchematicAttribute> attribute;
  ComPtr<ISchematicAttributeImpl> impl;
  ComPtr<IPropertySet> parameters;
  if (FAILED(QueryInterfaceAs(entry, &attribute)) || !attribute ||
      FAILED(QueryInterfaceAs(entry, &impl)) || !impl ||
      FAILED(impl->GetParameters(parameters.Put()))) {
    // S_FALSE is no failure to get_AttributesPropertySet: the attribute is left out and the
    // writing goes on. The E_FAIL answers further down end the whole writing instead.
    return S_FALSE;
  }
  ComPtr<IPropertySet> item;
  if (FAILED(NewPropertySet(&item))) return S_FALSE;
  BString name;
  ComPtr<IUID> kind;
  attribute->get_Name(name.Put());
  attribute->get_ClassUID(kind.Put());
  Variant kindValue, packedParameters, packedItem;
  if (FAILED(UIDToVariant(kind.Get(), kindValue.Put())) || kindValue.Type() == VT_EMPTY) {
    return S_FALSE;  // an attribute whose kind cannot be told is left out
  }
  if (FAILED(PropertySetToVariant(parameters.Get(), packedParameters.Put()))) return E_FAIL;
  HRESULT hr = SetKey(item.Get(), kAttributeClsidKey, kindValue.Get());
  if (SUCCEEDED(hr)) hr = SetKey(item.Get(), kAttributeParametersKey, packedParameters.Get());
  if (FAILED(hr)) return hr;
  if (FAILED(PropertySetToVariant(item.Get(), packedItem.Put()))) return E_FAIL;
  // The name is the key of the list, which works because CreateAttribute lets no two attributes of
  // a class share a name.
  return list->SetProperty(name.Get(), packedItem.Get());
}

HRESULT SchematicObjectClass::get_AttributesPropertySet(IPropertySet** properties) {
  if (deleted_) return ReportDeleted();
  if (!properties) return E_POINTER;
  *properties = nullptr;
  return Guarded([&]() -> HRESULT {
    ComPtr<IPropertySet> outer, list;
    // Both sets stay local until every entry is written, so a failure on the way hands out no
    // partly filled set.
    if (FAILED(NewPropertySet(&outer)) || FAILED(NewPropertySet(&list))) return E_FAIL;
    HRESULT hr = SetKey(outer.Get(), kAttributesVersionKey, Variant(kAttributesVersion).Get());
    if (FAILED(hr)) return hr;
    for (ISchematicChildReference* entry : attributes_) {
      hr = WriteAttributeEntry(entry, list.Get());
      if (FAILED(hr)) return hr;
    }
    Variant packedList;
    if (FAILED(PropertySetToVariant(list.Get(), packedList.Put()))) return E_FAIL;
    hr = SetKey(outer.Get(), kAttributesListKey, packedList.Get());
    if (FAILED(hr)) return hr;
    *properties = outer.Detach();
    return S_OK;
  });
}

// One entry of a stored list: S_OK when read, S_FALSE when passed over, or the
// failure that the list's reading answers.
HRESULT SchematicObjectClass::ReadAttributeEntry(BSTR name, const VARIANT& value) {
  // A value that is no object counts as a failure, whereas an object that holds no property set is
  // merely passed over by the next test.
  if (value.vt != VT_UNKNOWN) return E_FAIL;
  ComPtr<IPropertySet> item;
  if (FAILED(VariantToPropertySet(value, item.Put())) || !item) return S_FALSE;
  const Variant kindValue = GetKey(item.Get(), kAttributeClsidKey);
  ComPtr<IUID> kind;
  if (kindValue.Type() == VT_EMPTY || FAILED(VariantToUID(kindValue.Get(), kind.Put())) || !kind) {
    return E_FAIL;
  }
  ComPtr<ISchematicAttribute> attribute;
  // CreateAttribute is used directly, so OnAttributeAdded does not run per entry; the list's
  // reader refreshes all attributes once at the end.
  if (FAILED(CreateAttribute(name, kind.Get(), attribute.Put())) || !attribute) return E_FAIL;
  ComPtr<ISchematicAttributeImpl> impl;
  if (FAILED(QueryInterfaceAs(attribute.Get(), &impl)) || !impl) return E_FAIL;
  // Missing parameters give a null set, which is passed to SetParameters as it is.
  const ComPtr<IPropertySet> parameters = PackedSetOf(item.Get(), kAttributeParametersKey);
  return impl->SetParameters(parameters.Get());
}

HRESULT SchematicObjectClass::ReadAttributesPropertySet(IPropertySet* properties) {
  if (!properties) return S_OK;
  SHORT version = 0;
  const StoredVersion read = ReadStoredVersion(properties, kAttributesVersionKey, &version);
  // A stored version of 2 is refused before any entry is read, as kAttributesVersion is 1. Only a
  // refused or a newer version stops the reading.
  if (read == StoredVersion::kRefused ||
      (read == StoredVersion::kRead && version > kAttributesVersion)) {
    return E_FAIL;
  }
  return Guarded([&]() -> HRESULT {
    const ComPtr<IPropertySet> list = PackedSetOf(properties, kAttributesListKey);
    LONG count = 0;
    // A missing or empty list is nothing to read and answers S_OK, without the reload at the end.
    if (!list || FAILED(list->get_Count(&count)) || count == 0) return S_OK;
    Variant names, values;
    HRESULT hr = list->GetAllProperties(names.Put(), values.Put());
    if (FAILED(hr)) return hr;
    const SafeArray nameItems(names.Get(), VT_BSTR);
    const SafeArray valueItems(values.Get(), VT_VARIANT);
    HRESULT result = S_OK;
    // The shorter array sets the limit: 3 names with 2 values read 2 entries, and no index runs
    // past either array.
    const LONG entries = std::min(nameItems.Count(), valueItems.Count());
    for (LONG i = 0; i < entries; ++i) {
      hr = ReadAttributeEntry(nameItems.Elements<BSTR>()[i], valueItems.Elements<VARIANT>()[i]);
      // A failed entry is remembered, but the entries after it are still read.
      if (FAILED(hr)) result = hr;
    }
    // Composite attributes find the parts that were read after them.
    hr = ReloadInitString();
    // A failed reload takes precedence over a failed entry.
    return FAILED(hr) ? hr : result;
  });
}

}  // namespace orvo
