// The upgrade of element-class attributes of older forms, run by the import
// of older definitions before its renames are applied.
//
// - Builder form: the standard builder's properties ("STANDARDBUILDER") hold,
//   per property name, the fields whose values the property joins. The
//   property attribute of that name (of this class, or else of the nearest
//   ancestor that has one) is deleted, and one static attribute per field takes
//   its place in this class.
// - Function form: a function attribute that calls "GetAssociatedFeatureValue"
//   of "orvoSchematic.SchematicFeatureValue" reads fields of the associated
//   feature; one dynamic attribute per field takes its place.
// With several fields, a formatted attribute under the old name joins their
// values with "-". Pending renames of the import follow the replacement.
#include <algorithm>
#include <string>
#include <vector>

#include "classes/property_keys.h"
#include "classes/schematic_element_class.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "frame/safe_array.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"

namespace orvo {
namespace {

constexpr const OLECHAR* kStandardBuilderKey = u"STANDARDBUILDER";
constexpr std::u16string_view kUseDomainCodeNames = u"USE_DOMAIN_CODE_NAMES";
constexpr std::u16string_view kFeatureValueComponent = u"orvoSchematic.SchematicFeatureValue";
constexpr std::u16string_view kFeatureValueFunction = u"GetAssociatedFeatureValue";

// The storage and evaluation modes of an attribute; 1 and 1 for one that does
// not tell them.
struct Modes {
  LONG storage = AttributeStorageField;
  LONG evaluation = AttributeEvaluationOnEvents;
};

Modes ModesOf(IUnknown* attribute) {
  Modes modes;
  ComPtr<ISchematicAttributeManagement> management;
  if (SUCCEEDED(QueryInterfaceAs(attribute, &management)) && management) {
    management->get_StorageMode(&modes.storage);
    management->get_EvaluationMode(&modes.evaluation);
  }
  return modes;
}

// Storage first: a storage mode that no longer fits the evaluation mode moves
// it to the storage mode's default, so each step is an allowed pair.
void SetModes(IUnknown* attribute, const Modes& modes) {
  ComPtr<ISchematicAttributeManagement> management;
  if (FAILED(QueryInterfaceAs(attribute, &management)) || !management) return;
  management->put_StorageMode(modes.storage);
  management->put_EvaluationMode(modes.evaluation);
}

BString ReadText(ISchematicAttributeProperty* property,
                 HRESULT (ISchematicAttributeProperty::*getter)(BSTR*)) {
  BString text;
  if (FAILED((property->*getter)(text.Put()))) text.Reset();
  return text;
}

// "%s", then "-%s" for each further field.
BString JoiningFormat(int fields) {
  std::u16string format = u"%s";
  for (int i = 1; i < fields; ++i)
    format += u"-%s";
  return BString(format);
}

// The first own attribute of `klass` that is a property attribute, and no
// static one, reading the property `key`.
ComPtr<ISchematicAttributeProperty> PropertyAttributeOf(ISchematicAttributeContainer* klass,
                                                        std::u16string_view key) {
  ComPtr<IEnumSchematicAttribute> attributes;
  if (FAILED(klass->get_SchematicAttributes(attributes.Put())) || !attributes) return nullptr;
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    ComPtr<ISchematicAttributeStatic> isStatic;
    ComPtr<ISchematicAttributeProperty> property;
    if (SUCCEEDED(QueryInterfaceAs(attribute.Get(), &isStatic)) && isStatic) continue;
    if (FAILED(QueryInterfaceAs(attribute.Get(), &property)) || !property) continue;
    if (ReadText(property.Get(), &ISchematicAttributeProperty::get_PropertyName).View() == key) {
      return property;
    }
  }
  return nullptr;
}

}  // namespace

HRESULT SchematicElementClass::UpgradeClass() {
  const HRESULT builderForm = UpgradeStandardBuilderProperties();
  const HRESULT functionForm = UpgradeFeatureValueFunctions();
  if (FAILED(functionForm)) return functionForm;
  return FAILED(builderForm) ? builderForm : S_OK;
}

HRESULT SchematicElementClass::CreateUniquelyNamedAttribute(BSTR baseName, const CLSID& kind,
                                                            ISchematicAttribute** attribute) {
  if (!attribute) return E_POINTER;
  *attribute = nullptr;
  return Guarded([&] {
    const std::u16string_view base = TextOf(baseName);
    BString candidate(base);
    ComPtr<ISchematicAttribute> taken;
    for (int counter = 1;
         GetSchematicAttribute(candidate.Get(), VARIANT_FALSE, taken.Put()) == S_OK && taken;
         ++counter) {
      candidate = BString(std::u16string(base) + com::Utf8ToUtf16(std::to_string(counter)));
    }
    ComPtr<IUID> uid;
    const HRESULT hr = NewUidOf(kind, &uid);
    if (FAILED(hr)) return hr;
    return AsObjectClass()->CreateSchematicAttribute(candidate.Get(), uid.Get(), attribute);
  });
}

ComPtr<ISchematicAttribute> SchematicElementClass::JoinFields(BSTR name,
                                                              const StringArray& fields) {
  ComPtr<ISchematicAttribute> made;
  ComPtr<ISchematicAttributeFormatted> formatted;
  CreateUniquelyNamedAttribute(name, CLSID_SchematicAttributeFormatted, made.Put());
  if (!made || FAILED(QueryInterfaceAs(made.Get(), &formatted)) || !formatted) return nullptr;
  formatted->put_FormatString(JoiningFormat(fields.GetCount()).Get());
  Variant names;
  StringArrayToVariant(fields, names.Put());
  formatted->put_AttributeNames(names.Get());
  // Computed on demand and kept nowhere, through allowed pairs only.
  ComPtr<ISchematicAttributeManagement> management;
  if (SUCCEEDED(QueryInterfaceAs(made.Get(), &management)) && management) {
    management->put_EvaluationMode(AttributeEvaluationOnAllEvents);
    management->put_StorageMode(AttributeStorageNone);
    management->put_EvaluationMode(AttributeEvaluationOnDemand);
  }
  return made;
}

// ---------------------------------------------------------------------------
// Builder form

HRESULT SchematicElementClass::UpgradeStandardBuilderProperties() {
  if (!builderProperties_) return S_OK;
  ComPtr<IPropertySet> entries;
  const Variant standard = GetKey(builderProperties_.Get(), kStandardBuilderKey);
  if (standard.Type() != VT_UNKNOWN || FAILED(QueryInterfaceAs(standard.Get().punkVal, &entries)) ||
      !entries) {
    return S_OK;
  }
  LONG count = 0;
  if (FAILED(entries->get_Count(&count))) return S_FALSE;
  if (count == 0) return S_OK;
  Variant names, values;
  if (FAILED(entries->GetAllProperties(names.Put(), values.Put()))) return S_FALSE;
  bool failed = false;
  const HRESULT hr = Guarded([&] {
    const SafeArray nameItems(names.Get(), VT_BSTR);
    const SafeArray valueItems(values.Get(), VT_VARIANT);
    const LONG read = std::min(nameItems.Count(), valueItems.Count());
    for (LONG i = 0; i < read; ++i)
      UpgradeBuilderEntry(nameItems.Elements<BSTR>()[i], valueItems.Elements<VARIANT>()[i],
                          &failed);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return failed ? E_FAIL : S_OK;
}

void SchematicElementClass::UpgradeBuilderEntry(BSTR key, const VARIANT& entry, bool* failed) {
  ComPtr<IPropertySet> entrySet;
  if (entry.vt != VT_UNKNOWN || FAILED(QueryInterfaceAs(entry.punkVal, &entrySet)) || !entrySet) {
    return;
  }
  Variant keys, ignored;
  if (FAILED(entrySet->GetAllProperties(keys.Put(), ignored.Put()))) return;
  Variant domainProbe;
  const VARIANT_BOOL useDomain =
      entrySet->GetProperty(BString(kUseDomainCodeNames).Get(), domainProbe.Put()) == S_OK
          ? VARIANT_TRUE
          : VARIANT_FALSE;
  StringArray fields;
  {
    const SafeArray keyItems(keys.Get(), VT_BSTR);
    for (LONG i = 0; i < keyItems.Count(); ++i) {
      const std::u16string_view field = TextOf(keyItems.Elements<BSTR>()[i]);
      if (field != kUseDomainCodeNames) fields.Append(String(field));
    }
  }

  // The attribute replaced may be an ancestor's: the nearest class that has one.
  ComPtr<ISchematicAttributeProperty> old;
  for (ComPtr<ISchematicElementClass> klass(this); klass && !old;) {
    ComPtr<ISchematicAttributeContainer> container;
    if (SUCCEEDED(QueryInterfaceAs(klass.Get(), &container)) && container) {
      old = PropertyAttributeOf(container.Get(), TextOf(key));
    }
    ComPtr<ISchematicElementClass> parent;
    klass->get_Parent(parent.Put());
    klass = std::move(parent);
  }
  if (!old) return;
  const BString oldName = ReadText(old.Get(), &ISchematicAttributeProperty::get_Name);
  const BString propertySetField =
      ReadText(old.Get(), &ISchematicAttributeProperty::get_PropertySetFieldName);
  const Modes modes = ModesOf(old.Get());

  // The composite attributes keep themselves while their parts change.
  BYTE check = 1;
  get_ComponentCheck(&check);
  put_ComponentCheck(0);
  if (fields.GetCount() == 1) old->put_Name(BString(fields[0].View()).Get());
  old->Delete();
  ComPtr<ISchematicAttribute> last;
  for (int j = 0; j < fields.GetCount(); ++j) {
    const BString field(fields[j].View());
    ComPtr<ISchematicAttribute> made;
    ComPtr<ISchematicAttributeStatic> piece;
    ComPtr<ISchematicAttributeStaticImpl> pieceImpl;
    ComPtr<ISchematicAttributeProperty> property;
    CreateUniquelyNamedAttribute(field.Get(), CLSID_SchematicAttributeStatic, made.Put());
    if (!made || FAILED(QueryInterfaceAs(made.Get(), &piece)) || !piece ||
        FAILED(QueryInterfaceAs(made.Get(), &pieceImpl)) || !pieceImpl ||
        FAILED(QueryInterfaceAs(made.Get(), &property)) || !property) {
      *failed = true;
      continue;
    }
    piece->put_UseDomainDescription(useDomain);
    piece->put_FieldName(field.Get());
    pieceImpl->put_PieceIndex(j);
    pieceImpl->put_PieceCount(fields.GetCount());
    property->put_PropertyName(key);
    property->put_PropertySetFieldName(propertySetField.Get());
    SetModes(made.Get(), modes);
    last = std::move(made);
  }
  if (fields.GetCount() > 1) {
    last = JoinFields(oldName.Get(), fields);
    if (!last) *failed = true;
  }
  put_ComponentCheck(check);
  ReplaceAttribute(old.Get(), last.Get());
}

// ---------------------------------------------------------------------------
// Function form

HRESULT SchematicElementClass::UpgradeFeatureValueFunctions() {
  // Replacements add dynamic and formatted attributes only, so one pass over
  // the function attributes there are now finds each of them, in array order,
  // once; the array itself changes under the pass.
  std::vector<ComPtr<ISchematicAttributeFunction>> functions;
  const HRESULT listed = Guarded([&] {
    for (ISchematicChildReference* entry : OwnAttributes()) {
      ComPtr<ISchematicAttributeFunction> function;
      if (SUCCEEDED(QueryInterfaceAs(entry, &function)) && function) {
        functions.push_back(std::move(function));
      }
    }
    return S_OK;
  });
  if (FAILED(listed)) return listed;
  HRESULT result = S_OK;
  for (const ComPtr<ISchematicAttributeFunction>& function : functions) {
    BString component, name;
    if (FAILED(function->get_ComponentName(component.Put())) ||
        FAILED(function->get_FunctionName(name.Put())) ||
        component.View() != kFeatureValueComponent || name.View() != kFeatureValueFunction) {
      continue;
    }
    const HRESULT hr = ReplaceFeatureValueFunction(function.Get());
    if (FAILED(hr)) result = hr;
  }
  return result;
}

HRESULT SchematicElementClass::ReplaceFeatureValueFunction(ISchematicAttributeFunction* function) {
  // The first argument is the feature; each further one names a field, as
  // "field" or "<anything>,field", the second form asking for descriptions.
  StringArray arguments, fields;
  VARIANT_BOOL useDomain = VARIANT_FALSE;
  HRESULT hr = Guarded([&] {
    Variant names;
    function->get_ArgumentNames(names.Put());
    VariantToStringArray(names.Get(), &arguments);
    for (int k = 1; k < arguments.GetCount(); ++k) {
      StringArray pieces;
      SplitEscapedList(pieces, arguments[k].View(), u",", 0);
      if (pieces.GetCount() > 1) useDomain = VARIANT_TRUE;
      fields.Append(pieces[pieces.GetCount() > 1 ? 1 : 0]);
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  BString name;
  function->get_Name(name.Put());
  const Modes modes = ModesOf(function);

  BYTE check = 1;
  get_ComponentCheck(&check);
  put_ComponentCheck(0);
  function->Delete();
  // An attribute that did not leave the array is not replaced: nothing else
  // may take its name.
  if (HoldsAttribute(function)) {
    put_ComponentCheck(check);
    return E_FAIL;
  }
  HRESULT result = S_OK;
  ComPtr<ISchematicAttribute> last;
  for (const String& fieldName : fields) {
    const BString field(fieldName.View());
    ComPtr<ISchematicAttribute> made;
    ComPtr<ISchematicAttributeDynamic> dynamic;
    CreateUniquelyNamedAttribute(field.Get(), CLSID_SchematicAttributeDynamic, made.Put());
    if (!made || FAILED(QueryInterfaceAs(made.Get(), &dynamic)) || !dynamic) {
      result = E_FAIL;
      continue;
    }
    dynamic->put_UseDomainDescription(useDomain);
    dynamic->put_FieldName(field.Get());
    SetModes(made.Get(), modes);
    last = std::move(made);
  }
  if (fields.GetCount() > 1) {
    last = JoinFields(name.Get(), fields);
    if (!last) result = E_FAIL;
  }
  put_ComponentCheck(check);
  ReplaceAttribute(function, last.Get());
  return result;
}

}  // namespace orvo
