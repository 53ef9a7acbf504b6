// The import of older definitions: a class of a dataset carried over from an
// older release takes its query from a text "data source::SQL#parameters", its
// attributes from texts "kind#name#parameters", and the names its attributes
// are known under today, applied together at EndImport.
#include <algorithm>
#include <iterator>

#include "classes/attribute_factory.h"
#include "classes/legacy_names.h"
#include "classes/schematic_object_class.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "dataset/schematic_dataset.h"
#include "framework/variant.h"
#include "interfaces/class_ids.h"
#include "interfaces/dataset.h"

namespace orvo {
namespace {

constexpr std::u16string_view kListSeparator = u"#";
constexpr std::u16string_view kDataSourceSeparator = u"::";
// The container margin's role, as an older text names it and as the legacy
// model's import gives it.
constexpr std::u16string_view kContainerMarginRoles[] = {u"CM", u"ContainerMargin"};
constexpr const OLECHAR* kContainerMarginUnit = u"ContainerMarginUnit";
constexpr LONG kContainerMarginUnitValue = 2;

// The kind words of the older attribute texts; static, dynamic and associated
// field attributes have no older form.
struct OlderKind {
  std::u16string_view word;
  const CLSID* kind;
};
constexpr OlderKind kOlderKinds[] = {
    {u"AttributeField", &CLSID_SchematicAttributeField},
    {u"AttributeConstant", &CLSID_SchematicAttributeConstant},
    {u"AttributeFormatted", &CLSID_SchematicAttributeFormatted},
    {u"AttributeExecuteQuery", &CLSID_SchematicAttributeQuery},
    {u"AttributeGeometry", &CLSID_SchematicAttributeGeometry},
    {u"AttributePropertySet", &CLSID_SchematicAttributeProperty},
    {u"AttributeExecuteFunction", &CLSID_SchematicAttributeFunction},
    {u"AttributeScript", &CLSID_SchematicAttributeScript},
};

const CLSID* OlderKindOf(std::u16string_view word) {
  const auto found =
      std::find_if(std::begin(kOlderKinds), std::end(kOlderKinds),
                   [&](const OlderKind& kind) { return com::EqualsNoCase(kind.word, word); });
  return found == std::end(kOlderKinds) ? nullptr : found->kind;
}

bool IsOfKind(ISchematicAttribute* attribute, const CLSID& kind) {
  ComPtr<IUID> uid;
  GUID clsid{};
  return SUCCEEDED(attribute->get_ClassUID(uid.Put())) && uid &&
         SUCCEEDED(ClassIdOf(uid.Get(), &clsid)) && clsid == kind;
}

bool IsAttribute(IUnknown* candidate, IUnknown* attribute) {
  return candidate && (candidate == attribute || IsSameObject(candidate, attribute));
}

}  // namespace

HRESULT SchematicObjectClass::Upgrade() {
  if (deleted_) return ReportDeleted();
  return UpgradeClass();
}

HRESULT SchematicObjectClass::ImportQueryDefinition(BSTR query, BSTR fieldIds) {
  if (deleted_) return ReportDeleted();
  return Guarded([&]() -> HRESULT {
    StringArray pieces;
    SplitEscapedList(pieces, TextOf(query), kListSeparator, 0);
    StringArray source;
    SplitEscapedList(source, pieces[0].View(), kDataSourceSeparator, 0);
    // The data source is one of the registry's, held uncounted as the class
    // query holds it: the registry tells the class when it leaves.
    ComPtr<ISchematicDataSource> dataSource;
    if (source.GetCount() >= 2) {
      if (dataset_)
        dataset_->FindDataSourceByName(BString(source[0].View()).Get(), dataSource.Put());
      querySql_ = std::move(source[1]);
    }
    if (pieces.GetCount() >= 2) {
      String parameters;
      HRESULT hr = TranslateLegacyPredefinedNames(pieces[1].View(), &parameters);
      if (SUCCEEDED(hr)) hr = ParseQueryParameters(parameters.View());
      if (FAILED(hr)) return hr;
    }
    const HRESULT hr = TranslateLegacyPredefinedNames(TextOf(fieldIds), &queryFieldIds_);
    if (FAILED(hr)) return hr;
    queryDataSource_ = dataSource.Get();
    return S_OK;
  });
}

HRESULT SchematicObjectClass::ImportAttributeDefinition(BSTR text) {
  if (deleted_) return ReportDeleted();
  StringArray pieces;
  const HRESULT split = Guarded([&] {
    SplitEscapedList(pieces, TextOf(text), kListSeparator, 3);
    return S_OK;
  });
  if (FAILED(split)) return split;
  if (pieces.GetCount() < 3) return E_FAIL;
  const CLSID* kind = OlderKindOf(pieces[0].View());
  if (!kind) return E_FAIL;
  ComPtr<IUID> uid;
  HRESULT hr = NewUidOf(*kind, &uid);
  if (FAILED(hr)) return hr;
  const BString name(pieces[1].View());
  ComPtr<ISchematicAttribute> attribute;
  if (FAILED(CreateAttribute(name.Get(), uid.Get(), attribute.Put()))) {
    // A definition read once more sets the parameters of the attribute it made.
    if (FindAttribute(name.Get(), attribute.Put()) != S_OK || !attribute ||
        !IsOfKind(attribute.Get(), *kind)) {
      return E_FAIL;
    }
  }
  ComPtr<ISchematicAttributeV9xImpl> older;
  if (FAILED(QueryInterfaceAs(attribute.Get(), &older)) || !older) return E_FAIL;
  return older->put_InitString(BString(pieces[2].View()).Get());
}

HRESULT SchematicObjectClass::ImportAttribute(ISchematicAttribute* attribute, BSTR name) {
  if (deleted_) return ReportDeleted();
  if (!attribute) return E_FAIL;
  BString current;
  HRESULT hr = attribute->get_Name(current.Put());
  if (FAILED(hr)) return hr;
  if (current.View() == TextOf(name)) return S_OK;
  // Without an owning class there is no class whose names the rename could
  // take into account.
  ComPtr<ISchematicObjectClass> owner;
  if (FAILED(attribute->get_ObjectClass(owner.Put())) || !owner) return E_FAIL;
  if (IsSameObject(owner.Get(), AsObjectClass())) return ImportOwnAttribute(attribute, name);
  ComPtr<ISchematicObjectClassV9xImpl> ownerImport;
  if (FAILED(QueryInterfaceAs(owner.Get(), &ownerImport)) || !ownerImport) return E_FAIL;
  hr = ownerImport->ImportAttribute(attribute, name);
  // Where its own class has the name taken, this class takes a copy of its own.
  return hr == S_FALSE ? CopyAttribute(name, attribute) : hr;
}

HRESULT SchematicObjectClass::ImportOwnAttribute(ISchematicAttribute* attribute, BSTR name) {
  ComPtr<ISchematicAttribute> taken;
  if (FindAttribute(name, taken.Put()) == S_OK && taken) return S_FALSE;
  for (uint32_t i = 0; i < pendingRenames_.Count(); ++i) {
    const PendingRenameEntry& entry = *pendingRenames_[i];
    if (!IsAttribute(entry.attribute, attribute)) {
      if (entry.name == TextOf(name)) return S_FALSE;
      continue;
    }
    // The attribute keeps its first rename; a second name gets a copy.
    if (entry.name == TextOf(name)) return S_OK;
    return CopyAttribute(name, attribute);
  }
  const HRESULT hr = AddPendingRename(attribute, name);
  if (FAILED(hr)) return hr;
  const auto& roles = kContainerMarginRoles;
  if (std::find(std::begin(roles), std::end(roles), TextOf(name)) != std::end(roles)) {
    AddContainerMarginUnit();
  }
  return S_OK;
}

HRESULT SchematicObjectClass::AddPendingRename(ISchematicAttribute* attribute, BSTR name) {
  ComPtr<ISchematicChildReference> hold;
  if (FAILED(QueryInterfaceAs(attribute, &hold)) || !hold) return E_FAIL;
  return Guarded([&] {
    auto* entry = new PendingRenameEntry{String(TextOf(name)), nullptr};
    try {
      pendingRenames_.Append(entry);
    } catch (...) {
      delete entry;
      throw;
    }
    hold->AddRefWithoutParent();
    entry->attribute = hold.Get();
    return S_OK;
  });
}

void SchematicObjectClass::AddContainerMarginUnit() {
  ComPtr<IUID> constantKind;
  ComPtr<ISchematicAttribute> unit;
  if (FAILED(NewUidOf(CLSID_SchematicAttributeConstant, &constantKind)) ||
      FAILED(
          CreateAttribute(BString(kContainerMarginUnit).Get(), constantKind.Get(), unit.Put()))) {
    return;
  }
  ComPtr<ISchematicAttributeConstant> constant;
  if (SUCCEEDED(QueryInterfaceAs(unit.Get(), &constant)) && constant) {
    constant->put_ConstantValue(Variant(kContainerMarginUnitValue).Get());
  }
}

HRESULT SchematicObjectClass::EndImport() {
  if (deleted_) return ReportDeleted();
  for (uint32_t i = 0; i < pendingRenames_.Count(); ++i) {
    const PendingRenameEntry& entry = *pendingRenames_[i];
    ComPtr<ISchematicAttribute> attribute;
    if (entry.name.IsEmpty() || FAILED(QueryInterfaceAs(entry.attribute, &attribute)) ||
        !attribute) {
      continue;
    }
    // A name still taken is refused by the attribute's own check; the
    // attribute then keeps its name.
    attribute->put_Name(BString(entry.name.View()).Get());
  }
  pendingRenames_.Clear(false);
  return S_OK;
}

HRESULT SchematicObjectClass::ReplaceAttribute(IUnknown* oldAttribute, IUnknown* newAttribute) {
  ComPtr<ISchematicChildReference> replacement;
  if (newAttribute) QueryInterfaceAs(newAttribute, &replacement);
  for (uint32_t i = 0; i < pendingRenames_.Count(); ++i) {
    PendingRenameEntry& entry = *pendingRenames_[i];
    if (!IsAttribute(entry.attribute, oldAttribute)) continue;
    if (replacement) replacement->AddRefWithoutParent();
    entry.attribute->ReleaseWithoutParent();
    entry.attribute = replacement.Get();
  }
  return S_OK;
}

}  // namespace orvo
