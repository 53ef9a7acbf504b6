// The value side of the attribute base: the value cache on in-memory objects,
// the predefined names, the component values of the composite kinds, and the
// feature classes told of a change to or from stored-only evaluation.
#include "attributes/schematic_attribute.h"
#include "classes/element_lend.h"
#include "classes/schematic_object_class.h"
#include "dataset/dataset_helpers.h"
#include "framework/bstring.h"
#include "framework/variant.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/dataset_context.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/enumerators.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"
#include "interfaces/schematic_dataset.h"
#include "interfaces/schematic_objects.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// S_OK with the value of the dataset's context variable `name`.
HRESULT ContextVariable(ISchematicObjectClass* objectClass, BSTR name, VARIANT* value) {
  ComPtr<ISchematicDataset> dataset;
  // S_FALSE tells EvaluatePredefinedName to go on with the predefined names.
  if (!objectClass || FAILED(objectClass->get_SchematicDataset(dataset.Put())) || !dataset) {
    return S_FALSE;
  }
  ComPtr<ISchematicDatasetContext> context = dataset.As<ISchematicDatasetContext>();
  if (!context) return S_FALSE;
  const HRESULT hr = context->GetProperty(name, value);
  // A result other than S_OK may still have left something in `value`, so it is emptied before the
  // caller uses it for another answer.
  if (hr != S_OK) VariantClear(value);
  return hr == S_OK ? S_OK : S_FALSE;
}

// The stored diagram of the object, by the first form of it the object answers.
ComPtr<IStoredDiagram> StoredDiagramOf(IUnknown* object) {
  ComPtr<IUnknown> self(object);
  ComPtr<IStoredDiagram> diagram = self.As<IStoredDiagram>();
  if (diagram) return diagram;
  // The first form the object answers decides: if its getter gives no diagram, the later forms are
  // not tried and the result is null.
  if (ComPtr<IStoredElement> stored = self.As<IStoredElement>()) {
    stored->get_StoredDiagram(diagram.Put());
  } else if (ComPtr<IMireloElement> element = self.As<IMireloElement>()) {
    element->get_SchematicDiagram(diagram.Put());
  } else if (ComPtr<IMireloFeature> feature = self.As<IMireloFeature>()) {
    feature->get_SchematicDiagram(diagram.Put());
  } else if (ComPtr<IMireloDiagram> inMemory = self.As<IMireloDiagram>()) {
    inMemory->get_SchematicDiagram(diagram.Put());
  }
  return diagram;
}

HRESULT DiagramValue(IUnknown* object, std::u16string_view name, VARIANT* value) {
  ComPtr<IStoredDiagram> diagram = StoredDiagramOf(object);
  // The identifier is a number, 0 when there is no diagram or it cannot tell its own. The other
  // two names give text.
  if (name == kContextDiagramID) {
    LONG id = 0;
    if (diagram && FAILED(diagram->get_ID(&id))) id = 0;
    value->vt = VT_I4;
    value->lVal = id;
    return S_OK;
  }
  BString text;
  if (name == kContextDiagramName) {
    if (ComPtr<IDataset> dataset = diagram.As<IDataset>()) dataset->get_Name(text.Put());
  } else {
    // EvaluatePredefinedName passes three names on to here, so what remains is the diagram
    // template name, read from the diagram's class.
    ComPtr<ISchematicDiagramClass> diagramClass;
    if (diagram) diagram->get_SchematicDiagramClass(diagramClass.Put());
    if (ComPtr<ISchematicObjectClass> named = diagramClass.As<ISchematicObjectClass>()) {
      named->get_Name(text.Put());
    }
  }
  return PutTextValue(std::move(text), value);
}

}  // namespace

// A null text becomes an allocated empty one, so a missing name reads as text of length 0 and not
// as an empty variant; if it is still null, the allocation failed. Ownership of the string passes
// to `value`, whose former content is overwritten without being freed, so it must hold nothing
// that needs clearing.
HRESULT PutTextValue(BString text, VARIANT* value) {
  if (text.IsNull()) text = BString(u"");
  if (text.IsNull()) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  value->bstrVal = text.Detach();
  return S_OK;
}

// In-memory objects tell their class directly, while features are asked for their element class,
// which is then queried for the general interface. An object that is neither gives null.
ComPtr<ISchematicObjectClass> SchematicAttribute::GetObjectElementClass(IUnknown* object) {
  ComPtr<ISchematicObjectClass> objectClass;
  if (ComPtr<IMireloObject> inMemory = ComPtr<IUnknown>(object).As<IMireloObject>()) {
    inMemory->get_ObjectClass(objectClass.Put());
    return objectClass;
  }
  if (ComPtr<ISchematicFeature> feature = ComPtr<IUnknown>(object).As<ISchematicFeature>()) {
    ComPtr<ISchematicElementClass> elementClass;
    feature->get_ElementClass(elementClass.Put());
    QueryInterfaceAs(elementClass.Get(), &objectClass);
  }
  return objectClass;
}

// ---------------------------------------------------------------------------
// The value cache

ComPtr<IMireloObjectImpl> SchematicAttribute::CacheOf(IUnknown* object) const {
  // Null in stored-only mode, and for objects that cannot keep values. Reading, writing and
  // clearing the cache all go through this test and answer S_FALSE when it gives null.
  ComPtr<IMireloObjectImpl> cache;
  if (evaluationMode_ != AttributeEvaluationStoredOnly) QueryInterfaceAs(object, &cache);
  return cache;
}

HRESULT SchematicAttribute::GetStoredValue(IUnknown* object, VARIANT* value) {
  return GetStoredValue(CacheOf(object).Get(), value);
}

HRESULT SchematicAttribute::PutStoredValue(IUnknown* object, const VARIANT& value) {
  return PutStoredValue(CacheOf(object).Get(), value);
}

// `value` is initialised without being cleared, so it must not own anything on entry.
HRESULT SchematicAttribute::GetStoredValue(IMireloObjectImpl* cache, VARIANT* value) {
  VariantInit(value);
  if (!cache) return S_FALSE;
  return Guarded([&] {
    const HRESULT hr = cache->GetUserData(cacheKey_.Get(), value);
    if (hr != S_OK) VariantClear(value);
    // A failed read counts as nothing kept, so callers compute the value instead of reporting the
    // cache's error.
    return hr == S_OK ? S_OK : S_FALSE;
  });
}

HRESULT SchematicAttribute::PutStoredValue(IMireloObjectImpl* cache, const VARIANT& value) {
  if (!cache) return S_FALSE;
  // Unlike a read, a failure to keep the value is passed on, and the caller decides whether it
  // matters.
  return Guarded([&] { return cache->SetUserData(cacheKey_.Get(), value); });
}

// The plain form keeps nothing on the element: the result lives in `scratch`, and `value` points
// there even when GetValue fails.
HRESULT SchematicAttribute::LendValue(IElementLend* element, Variant* scratch,
                                      const VARIANT** value) {
  *value = &scratch->Get();
  return GetValue(element->LendSchematicObject(), scratch->Put());
}

// Lends the element's kept copy when there is one, else computes the value and offers it to the
// element. A deleted attribute, stored-only mode and a removed element take the ordinary GetValue
// route, which reports or evaluates as usual.
HRESULT SchematicAttribute::LendKeptEvaluation(IElementLend* element, Variant* scratch,
                                               const VARIANT** value) {
  const VARIANT* kept = nullptr;
  // A removed element reports itself as GetValue would have it do.
  if (deleted_ || evaluationMode_ == AttributeEvaluationStoredOnly ||
      element->LendKeptValue(cacheKey_.View(), &kept) == E_FAIL) {
    // The qualified call bypasses a kind's own LendValue, which could otherwise lead back here
    // without end.
    return SchematicAttribute::LendValue(element, scratch, value);
  }
  // A null pointer means that the element has no value under this key yet.
  if (kept) {
    *value = kept;
    return S_OK;
  }
  *value = &scratch->Get();
  const HRESULT hr = ComputeValueOf(element, element->LendSchematicObject(), scratch->Put());
  // Only a value the kind could compute is kept: a failure is asked again.
  if (SUCCEEDED(hr)) {
    // When the element takes the value, its own copy is lent; when it answers null, `value` goes
    // on pointing at `scratch`.
    if (const VARIANT* taken = element->KeepValue(cacheKey_.View(), scratch->GetAddress())) {
      *value = taken;
    }
  }
  return hr;
}

HRESULT SchematicAttribute::ClearStoredValue(IUnknown* object) {
  // In stored-only mode this finds no cache, so values kept earlier must be cleared before the
  // mode is switched.
  ComPtr<IMireloObjectImpl> cache = CacheOf(object);
  if (!cache) return S_FALSE;
  return Guarded([&] { return cache->RemoveUserData(cacheKey_.Get()); });
}

// ---------------------------------------------------------------------------
// Predefined names and components

HRESULT SchematicAttribute::EvaluatePredefinedName(IUnknown* object, BSTR name, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!name) return E_FAIL;
  const std::u16string_view text = TextOf(name);
  ComPtr<ISchematicObjectClass> objectClass = GetObjectElementClass(object);
  // The dataset's context variables come first, so a variable that bears a predefined name hides
  // the predefined value.
  if (ContextVariable(objectClass.Get(), name, value) == S_OK) return S_OK;
  if (text == kContextObjectName) {
    BString objectName;
    if (ComPtr<ISchematicObject> named = ComPtr<IUnknown>(object).As<ISchematicObject>()) {
      named->get_Name(objectName.Put());
    }
    // An object without a name gives empty text, whereas an object without a class gives an empty
    // variant for the type name below.
    return PutTextValue(std::move(objectName), value);
  }
  if (text == kContextTypeName) {
    if (!objectClass) return S_OK;
    BString className;
    objectClass->get_Name(className.Put());
    return PutTextValue(std::move(className), value);
  }
  if (text == kContextDiagramID || text == kContextDiagramName ||
      text == kContextDiagramTemplateName) {
    return DiagramValue(object, text, value);
  }
  // An unknown name is not an error: it succeeds with an empty value.
  return S_OK;
}

HRESULT SchematicAttribute::EvaluateComponentValue(IUnknown* object,
                                                   const AttributeComponentEntry* entry,
                                                   VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  if (!object || !entry) return E_FAIL;
  // An entry that holds an attribute is evaluated through it; its name is used as a predefined
  // name only when there is none.
  if (entry->attribute) return entry->attribute->GetValue(object, value);
  BString name;
  // Building the string may throw, and the guard turns that into a failure code.
  const HRESULT hr = Guarded([&] {
    name = BString(entry->name.View());
    return S_OK;
  });
  return FAILED(hr) ? hr : EvaluatePredefinedName(object, name.Get(), value);
}

HRESULT SchematicAttribute::EvaluateComponentAsText(IUnknown* object,
                                                    const AttributeComponentEntry* entry,
                                                    String* text) {
  if (!text) return E_POINTER;
  if (!entry) return E_FAIL;
  // The text starts as the component's name and is replaced only after both evaluation and
  // conversion succeed. A value of 12 gives "12", while a failure returns E_FAIL with the name
  // still in `text`.
  return Guarded([&] {
    *text = entry->name;
    Variant value;
    if (FAILED(EvaluateComponentValue(object, entry, value.GetAddress())) ||
        FAILED(value.ChangeType(VT_BSTR))) {
      return E_FAIL;
    }
    *text = String::FromBSTR(value.Get().bstrVal);
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// Stored-only evaluation

HRESULT SchematicAttribute::UpdateParentFieldsForStoredOnly() {
  // Telling the tables is best effort: an attribute without an owner, an owner that is not an
  // element class and failing calls below all end in S_OK.
  if (!owner_) return S_OK;
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<ISchematicElementClassImpl> elementClassImpl;
  if (FAILED(QueryInterfaceAs(owner_->AsObjectClass(), &elementClass)) || !elementClass ||
      FAILED(QueryInterfaceAs(owner_->AsObjectClass(), &elementClassImpl)) || !elementClassImpl) {
    return S_OK;
  }
  ComPtr<ISchematicDataset> dataset;
  ComPtr<IEnumMireloDiagram> diagrams;
  if (SUCCEEDED(owner_->AsObjectClass()->get_SchematicDataset(dataset.Put())) && dataset &&
      SUCCEEDED(dataset->get_MireloDiagrams(diagrams.Put())) && diagrams) {
    diagrams->Reset();
    ComPtr<IMireloDiagram> diagram;
    // Each in-memory diagram may hold its own feature class for this element class, and each one
    // found rebuilds its evaluators.
    while (diagrams->Next(diagram.Put()) == S_OK && diagram) {
      ComPtr<IMireloFeatureClassContainer> container = diagram.As<IMireloFeatureClassContainer>();
      ComPtr<IMireloFeatureClass> featureClass;
      // The exact test for S_OK skips a container that answers S_FALSE.
      if (container && container->GetFeatureClass(elementClass.Get(), featureClass.Put()) == S_OK) {
        if (ComPtr<IMireloFeatureClassImpl> impl = featureClass.As<IMireloFeatureClassImpl>()) {
          impl->RebuildEvaluators();
        }
      }
    }
  }
  // The stored element table is refreshed whether or not a diagram was found in memory, since its
  // description is held by the table's extension.
  ComPtr<IStoredElementClass> stored;
  ComPtr<ITable> table;
  ComPtr<IUnknown> extension;
  if (SUCCEEDED(elementClassImpl->get_StoredElementClass(stored.Put())) && stored &&
      SUCCEEDED(stored->get_ElementTable(table.Put())) && table &&
      SUCCEEDED(table->get_Extension(extension.Put()))) {
    if (ComPtr<IStoredElementTableExtension> refresh =
            extension.As<IStoredElementTableExtension>()) {
      refresh->RefreshTableDescription();
    }
  }
  return S_OK;
}

}  // namespace orvo
