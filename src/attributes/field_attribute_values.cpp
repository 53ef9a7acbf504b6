// The field attribute's value: the listed fields of the row behind an
// in-memory object, a feature or a stored diagram.
#include "attributes/field_attribute.h"
#include "classes/element_lend.h"
#include "classes/schematic_object_class.h"
#include "dataset/dataset_helpers.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/field_interfaces.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_objects.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// One name: its value with the read's own result. Several: each value as
// text (an empty piece for one that gives none), joined with "-", S_OK. None:
// an empty text. `read` (an HRESULT of (BSTR name, VARIANT* value)) reads the
// value of one listed name; it is called in place, as a load reads a field of
// every element.
template <class FieldReader>
HRESULT ReadListed(const std::vector<BString>& names, const FieldReader& read, VARIANT* value) {
  return Guarded([&] {
    if (names.size() == 1) return read(names[0].Get(), value);
    String joined;
    for (size_t index = 0; index < names.size(); ++index) {
      if (index > 0) joined += u'-';
      Variant piece;
      if (SUCCEEDED(read(names[index].Get(), piece.GetAddress())) &&
          SUCCEEDED(piece.ChangeType(VT_BSTR))) {
        joined += TextOf(piece.Get().bstrVal);
      }
    }
    BString text(joined.View());
    value->vt = VT_BSTR;
    value->bstrVal = text.Detach();
    return S_OK;
  });
}

LONG QueryEvaluationModeOf(IUnknown* objectClass) {
  ComPtr<ISchematicObjectClass> schematic;
  LONG mode = 0;
  if (SUCCEEDED(QueryInterfaceAs(objectClass, &schematic)) && schematic) {
    schematic->get_QueryEvaluationMode(&mode);
  }
  return mode;
}

template <class I>
bool Answers(IUnknown* object) {
  ComPtr<I> answer;
  return SUCCEEDED(QueryInterfaceAs(object, &answer)) && answer;
}

ComPtr<ISchematicObject> SchematicObjectOf(IUnknown* object) {
  ComPtr<ISchematicObject> schematic;
  QueryInterfaceAs(object, &schematic);
  return schematic;
}

// The value at the field of that name of a row (a feature or a stored
// diagram), else the predefined name's.
template <class Row>
HRESULT RowFieldOrPredefined(IUnknown* object, Row* row, IFields* fields, BSTR name,
                             VARIANT* value) {
  LONG index = -1;
  if (SUCCEEDED(fields->FindField(name, &index)) && index >= 0) return row->get_Value(index, value);
  return SchematicAttribute::EvaluatePredefinedName(object, name, value);
}

}  // namespace

HRESULT SchematicAttributeField::ComputeValue(IUnknown* object, VARIANT* value) {
  // Asked of every element a load makes: an element of the attribute's own
  // class (always an in-memory object) lends what the read needs.
  return ComputeWith(object ? LentPartsOf(object) : LentParts{}, object, value);
}

HRESULT SchematicAttributeField::ComputeValueOf(IElementLend* element, IUnknown* object,
                                                VARIANT* value) {
  return ComputeWith(object ? LentPartsOf(element) : LentParts{}, object, value);
}

HRESULT SchematicAttributeField::ComputeWith(const LentParts& lent, IUnknown* object,
                                             VARIANT* value) {
  VariantInit(value);
  if (!object) return E_INVALIDARG;
  // Any other object is queried in place, without a reference of its own
  // around the reads.
  if (lent.objectClass) return InMemoryValue(lent, nullptr, object, value);
  ComPtr<IMireloObject> inMemory;
  if (SUCCEEDED(QueryInterfaceAs(object, &inMemory)) && inMemory) {
    return InMemoryValue(lent, inMemory.Get(), object, value);
  }
  if (Answers<ISchematicFeature>(object)) return FeatureValue(object, value);
  if (Answers<IStoredDiagram>(object)) return StoredDiagramValue(object, value);
  return S_OK;
}

HRESULT SchematicAttributeField::InMemoryValue(const LentParts& lent, IMireloObject* inMemory,
                                              IUnknown* object, VARIANT* value) {
  ISchematicObjectClass* objectClass = lent.objectClass;
  ComPtr<ISchematicObjectClass> answered;
  if (!objectClass) {
    inMemory->get_ObjectClass(answered.Put());
    objectClass = answered.Get();
  }
  ISchematicObjectClassImpl* classImpl = OwnImplOf(objectClass);
  ComPtr<ISchematicObjectClassImpl> asked;
  if (!classImpl && SUCCEEDED(QueryInterfaceAs(objectClass, &asked))) classImpl = asked.Get();
  if (!classImpl) return E_FAIL;
  const LONG evaluation = EvaluationMode();
  LONG queryEvaluation = 0;
  objectClass->get_QueryEvaluationMode(&queryEvaluation);
  // A class filled from its query reads the row through the attribute's
  // events; any other reads the query row of the object directly.
  const bool throughEvents = queryEvaluation == 1 &&
                             (evaluation == AttributeEvaluationOnEvents ||
                              evaluation == AttributeEvaluationOnAllEvents);
  const ComPtr<ISchematicObject> queried =
      lent.schematic ? ComPtr<ISchematicObject>() : SchematicObjectOf(object);
  ISchematicObject* schematic = lent.schematic ? lent.schematic : queried.Get();
  return ReadListed(
      fieldKeys_,
      [&](BSTR name, VARIANT* read) {
        const HRESULT hr = throughEvents
                               ? classImpl->GetFieldValue(schematic, name, read)
                               : classImpl->GetQueryFieldValue(schematic, name, read);
        if (SUCCEEDED(hr)) return hr;
        VariantClear(read);
        return EvaluatePredefinedName(object, name, read);
      },
      value);
}

SchematicAttributeField::LentParts SchematicAttributeField::LentPartsOf(IUnknown* object) const {
  ComPtr<IElementLend> lend;
  if (!Owner() || FAILED(QueryInterfaceAs(object, &lend)) || !lend) return {};
  return LentPartsOf(lend.Get());
}

SchematicAttributeField::LentParts SchematicAttributeField::LentPartsOf(
    IElementLend* element) const {
  SchematicObjectClass* owner = Owner();
  if (!owner || !element) return {};
  ISchematicObjectClass* own = owner->AsObjectClass();
  ISchematicElementClass* lentClass = element->LendElementClass();
  if (!lentClass || static_cast<ISchematicObjectClass*>(lentClass) != own) return {};
  return {own, element->LendSchematicObject()};
}

ISchematicObjectClassImpl* SchematicAttributeField::OwnImplOf(ISchematicObjectClass* objectClass) const {
  SchematicObjectClass* owner = Owner();
  if (!owner || !objectClass || objectClass != owner->AsObjectClass()) return nullptr;
  return static_cast<ISchematicObjectClassImpl*>(owner);
}

HRESULT SchematicAttributeField::FeatureValue(IUnknown* object, VARIANT* value) {
  ComPtr<ISchematicFeature> feature;
  QueryInterfaceAs(object, &feature);
  ComPtr<IFields> fields;
  if (FAILED(feature->get_Fields(fields.Put())) || !fields) return S_FALSE;
  ComPtr<ISchematicElementClass> elementClass;
  feature->get_ElementClass(elementClass.Put());
  ComPtr<ISchematicObjectClassImpl> classImpl;
  if (FAILED(QueryInterfaceAs(elementClass.Get(), &classImpl)) || !classImpl) return S_FALSE;
  if (EvaluationMode() == AttributeEvaluationStoredOnly) {
    const ComPtr<ISchematicObject> schematic = SchematicObjectOf(object);
    return ReadListed(
        fieldKeys_,
        [&](BSTR name, VARIANT* read) {
          return classImpl->GetFieldValue(schematic.Get(), name, read);
        },
        value);
  }
  if (QueryEvaluationModeOf(elementClass.Get()) != 0) {
    return StoredValueOfFeature(feature.Get(), value);
  }
  return ReadListed(
      fieldKeys_,
      [&](BSTR name, VARIANT* read) {
        return RowFieldOrPredefined(object, feature.Get(), fields.Get(), name, read);
      },
      value);
}

HRESULT SchematicAttributeField::StoredValueOfFeature(ISchematicFeature* feature, VARIANT* value) {
  BString storageName;
  switch (StorageMode()) {
    case AttributeStorageNone:
      return E_FAIL;
    case AttributeStorageField: {
      HRESULT hr = get_StorageName(storageName.Put());
      if (FAILED(hr)) return hr;
      ComPtr<IFields> fields;
      LONG index = -1;
      if (FAILED(feature->get_Fields(fields.Put())) || !fields ||
          FAILED(fields->FindField(storageName.Get(), &index)) || index < 0) {
        return S_FALSE;
      }
      return feature->get_Value(index, value);
    }
    case AttributeStorageProperty: {
      HRESULT hr = get_StorageName(storageName.Put());
      if (FAILED(hr)) return hr;
      ComPtr<IStoredElement> stored;
      ComPtr<IPropertySet> properties;
      if (FAILED(feature->get_SchematicElement(stored.Put())) || !stored ||
          FAILED(stored->get_PropertySet(properties.Put())) || !properties) {
        return S_FALSE;
      }
      return properties->GetProperty(storageName.Get(), value);
    }
    default:
      return S_OK;
  }
}

HRESULT SchematicAttributeField::StoredDiagramValue(IUnknown* row, VARIANT* value) {
  ComPtr<IStoredDiagram> diagram;
  QueryInterfaceAs(row, &diagram);
  ComPtr<IFields> fields;
  if (FAILED(diagram->get_Fields(fields.Put())) || !fields) return S_FALSE;
  ComPtr<ISchematicDiagramClass> diagramClass;
  diagram->get_SchematicDiagramClass(diagramClass.Put());
  if (QueryEvaluationModeOf(diagramClass.Get()) != 0) {
    ComPtr<ISchematicObjectClassImpl> classImpl = diagramClass.As<ISchematicObjectClassImpl>();
    if (!classImpl) return E_FAIL;
    BString storageName;
    const HRESULT hr = get_StorageName(storageName.Put());
    if (FAILED(hr)) return hr;
    // The read's own failure is the attribute's: a value that could not be
    // read is no value. Any value it gave is the answer.
    const ComPtr<ISchematicObject> schematic = SchematicObjectOf(row);
    if (!schematic) return E_NOINTERFACE;
    const HRESULT read = classImpl->GetFieldValue(schematic.Get(), storageName.Get(), value);
    return FAILED(read) ? read : S_OK;
  }
  return ReadListed(
      fieldKeys_,
      [&](BSTR name, VARIANT* read) {
        return RowFieldOrPredefined(row, diagram.Get(), fields.Get(), name, read);
      },
      value);
}

}  // namespace orvo
