/*
 * Answers with one named property from a property set that belongs to an element, feature or
 * diagram. The field name and property name are kept as members and as one init text joined by a
 * number sign, and the setters keep the two in step. ComputeValue sends in-memory objects to
 * InMemoryValue and other features to FeatureValue. An in-memory element without initial
 * properties goes on to ElementRowValue, which reads its row and installs the set, so later
 * property attributes of that element find it at once. The paths that find a set end in ValueIn,
 * which picks out the property.
 */
#include "attributes/property_attribute.h"

#include "classes/property_keys.h"
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "framework/string_array.h"
#include "helpers/conversions.h"
#include "interfaces/class_ids.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// Where an element keeps the blob its initial properties were read from.
constexpr const OLECHAR* kRawPropertiesKey = u"__IntAttrProperty";

// The caller owns the returned string and has to free it.
HRESULT GiveText(const String& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = text.AllocSysString();
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

SchematicAttributeProperty::SchematicAttributeProperty(IUnknown* outer)
    : AttributeKind(AttributeStorageField, AttributeEvaluationOnEvents, outer) {}

HRESULT SchematicAttributeProperty::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeProperty, clsid);
}

// ---------------------------------------------------------------------------
// Parameters

void SchematicAttributeProperty::SetNames(String propertySetFieldName, String propertyName) {
  propertySetFieldName_ = std::move(propertySetFieldName);
  propertyName_ = std::move(propertyName);
}

void SchematicAttributeProperty::ClearNames() {
  propertySetFieldName_.Clear();
  propertyName_.Clear();
}

HRESULT SchematicAttributeProperty::ReplaceInitString(String text, bool notify) {
  // Compared before the move, since afterwards the old text is gone. Loading passes notify as
  // false, so reading stored parameters does not count as a schema change.
  const bool changed = text.View() != InitString().View();
  SetInitString(std::move(text));
  return notify && changed ? MarkSchemaModified() : S_OK;
}

HRESULT SchematicAttributeProperty::WriteInitString(bool notify) {
  return Guarded([&] {
    // Field "Props" and property "Flow" give "Props#Flow". Both names are written even when empty,
    // so the separator is always there for ReadInitString to split on.
    return ReplaceInitString(propertySetFieldName_ + u"#" + propertyName_.View(), notify);
  });
}

HRESULT SchematicAttributeProperty::ReadInitString(SHORT version) {
  // Returns before the names are cleared, unlike the malformed text below. After a newer version
  // the present names survive and are written again by SetParameters, while after a malformed text
  // the rewritten form is just "#".
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    StringArray parts;
    if (SplitEscapedList(parts, InitString().View(), u"#", 0) != 2) {
      ClearNames();
      return E_FAIL;
    }
    SetNames(parts[0], parts[1]);
    return S_OK;
  });
}

HRESULT SchematicAttributeProperty::get_PropertySetFieldName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeProperty::iid);
  return GiveText(propertySetFieldName_, name);
}

HRESULT SchematicAttributeProperty::put_PropertySetFieldName(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeProperty::iid);
  // Only the member changes here. WriteInitString then rebuilds the text and marks the schema if
  // the text differs.
  const HRESULT hr = Guarded([&] {
    propertySetFieldName_ = String::FromBSTR(name);
    return S_OK;
  });
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeProperty::get_PropertyName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeProperty::iid);
  return GiveText(propertyName_, name);
}

HRESULT SchematicAttributeProperty::put_PropertyName(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeProperty::iid);
  const HRESULT hr = Guarded([&] {
    propertyName_ = String::FromBSTR(name);
    return S_OK;
  });
  return FAILED(hr) ? hr : WriteInitString(true);
}

// ---------------------------------------------------------------------------
// Storage

const String& SchematicAttributeProperty::DefaultStorageName() const {
  // Asked only while no storage name is set. Once the base has stored the answer, a later change
  // of the property name does not alter the storage name.
  return propertyName_.IsEmpty() ? SchematicAttribute::DefaultStorageName() : propertyName_;
}

HRESULT SchematicAttributeProperty::get_StorageField(IField** field) {
  if (IsDeleted()) return ReportDeleted();
  BString name;
  // The returned name is not used. The call is made because it fills an empty storage name from
  // the property name, and the base's table search finds nothing under an empty one.
  const HRESULT hr = get_StorageName(name.Put());
  if (FAILED(hr)) return hr;
  return SchematicAttribute::get_StorageField(field);
}

HRESULT SchematicAttributeProperty::NewStorageField(IField** field) {
  return NewStringStorageField(field);
}

// ---------------------------------------------------------------------------
// Value

HRESULT SchematicAttributeProperty::ValueIn(IPropertySet* properties, VARIANT* value) const {
  return Guarded([&] {
    // Detach hands the contents over without copying them. The target is expected to be empty, as
    // GetValue leaves it.
    Variant found = GetKey(properties, propertyName_.c_str());
    found.Detach(value);
    return S_OK;
  });
}

HRESULT SchematicAttributeProperty::ComputeValue(IUnknown* object, VARIANT* value) {
  ComPtr<IUnknown> self(object);
  // In-memory objects are tested first, so one that also answers ISchematicFeature still takes
  // this path.
  if (self.As<IMireloObject>()) return InMemoryValue(object, value);
  if (ComPtr<ISchematicFeature> feature = self.As<ISchematicFeature>()) {
    return FeatureValue(feature.Get(), value);
  }
  return E_FAIL;
}

HRESULT SchematicAttributeProperty::InMemoryValue(IUnknown* object, VARIANT* value) {
  ComPtr<IUnknown> self(object);
  ComPtr<IMireloElement> element = self.As<IMireloElement>();
  bool isFeature = false;
  if (!element) {
    // An in-memory feature is not itself an element here, so the element it holds is used instead.
    // The flag remembers this, because such an element must not go on to the row read at the end.
    if (ComPtr<IMireloFeatureImpl> feature = self.As<IMireloFeatureImpl>()) {
      isFeature = true;
      ComPtr<IMireloElementImpl> inner;
      feature->get_Element(inner.Put());
      element = inner.As<IMireloElement>();
    }
  }
  if (!element) {
    ComPtr<IMireloDiagram> diagram = self.As<IMireloDiagram>();
    if (!diagram) return E_FAIL;
    ComPtr<IStoredDiagram> stored;
    if (FAILED(diagram->get_SchematicDiagram(stored.Put())) || !stored) return E_FAIL;
    ComPtr<IPropertySet> properties;
    stored->get_PropertySet(properties.Put());
    // A diagram without a property set succeeds with an empty value, and GetValue keeps that as
    // the result.
    return properties ? ValueIn(properties.Get(), value) : S_OK;
  }
  ComPtr<IPropertySet> initial;
  element->get_InitialProperties(initial.Put());
  // Once a set is installed it answers for every property attribute of the element, and the row is
  // not read again.
  if (initial) return ValueIn(initial.Get(), value);
  // A feature's element that has none yet keeps them for its own row.
  if (isFeature) return S_OK;
  return ElementRowValue(element.Get(), value);
}

HRESULT SchematicAttributeProperty::ElementRowValue(IMireloElement* element, VARIANT* value) {
  ComPtr<IUnknown> self(element);
  ComPtr<IMireloObjectImpl> cache = self.As<IMireloObjectImpl>();
  if (!cache) return E_FAIL;
  return Guarded([&] {
    const BString rawKey(kRawPropertiesKey);
    Variant raw;
    // The key does not contain the field name. The first property attribute to read the row
    // therefore decides which blob the element keeps.
    if (cache->GetUserData(rawKey.Get(), raw.Put()) != S_OK) {
      ComPtr<ISchematicObjectClass> objectClass;
      if (ComPtr<IMireloObject> inMemory = self.As<IMireloObject>()) {
        inMemory->get_ObjectClass(objectClass.Put());
      }
      ComPtr<ISchematicObjectClassImpl> classImpl = objectClass.As<ISchematicObjectClassImpl>();
      if (!classImpl) return E_FAIL;
      const BString field(propertySetFieldName_.View());
      // Empties whatever the failed lookup may have left, so that the read starts from a clean
      // value.
      raw.Clear();
      const HRESULT read =
          classImpl->GetQueryFieldValue(self.As<ISchematicObject>().Get(), field.Get(), raw.Put());
      // Kept whatever the read gave, so the row is read once per element.
      cache->SetUserData(rawKey.Get(), raw.Get());
      // Tested only after the value is kept. The next call finds the kept value and goes straight
      // to the conversion below.
      if (FAILED(read)) return read;
    }
    ComPtr<IPropertySet> properties;
    const HRESULT hr = VariantToPropertySet(raw.Get(), properties.Put());
    if (FAILED(hr)) return hr;
    // Nothing is installed when there is no set. A later attribute comes back here and converts
    // the kept raw value instead of reading the row again.
    if (!properties) return S_OK;
    ComPtr<IMireloElementImpl> install = self.As<IMireloElementImpl>();
    if (!install) return E_FAIL;
    // Installed before the property is looked up, so the set is there for other attributes even if
    // this property is absent.
    install->putref_InitialProperties(properties.Get());
    return ValueIn(properties.Get(), value);
  });
}

HRESULT SchematicAttributeProperty::FeatureValue(ISchematicFeature* feature, VARIANT* value) {
  return Guarded([&] {
    ComPtr<IFields> fields;
    LONG index = -1;
    const BString field(propertySetFieldName_.View());
    if (FAILED(feature->get_Fields(fields.Put())) || !fields ||
        FAILED(fields->FindField(field.Get(), &index)) || index < 0) {
      // A missing field is S_FALSE, which counts as success: GetValue keeps the empty value. A
      // failure to read a field that does exist is returned as an error and asked again next time.
      return S_FALSE;
    }
    Variant raw;
    HRESULT hr = feature->get_Value(index, raw.Put());
    if (FAILED(hr)) return hr;
    ComPtr<IPropertySet> properties;
    if (FAILED(hr = VariantToPropertySet(raw.Get(), properties.Put()))) return hr;
    return properties ? ValueIn(properties.Get(), value) : S_OK;
  });
}

}  // namespace orvo
