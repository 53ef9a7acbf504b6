// The layer import: the layer's feature class, then attributes from the fields
// its renderer uses and a sublayer of the template's layer template with a
// copy of its symbology (a simple symbol and "Sequence" labels for a
// network-analysis renderer).
#include <string>
#include <vector>

#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "dataset/dataset_import.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/string_array.h"
#include "framework/variant.h"
#include "helpers/conversions.h"
#include "helpers/schema.h"
#include "host/carto/renderer_kinds.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/uid.h"
#include "interfaces/attributes.h"
#include "interfaces/class_ids.h"

namespace orvo {
namespace {

// The storage and evaluation modes the import gives its attributes.
constexpr LONG kStoredNever = 0;
// Both field-based kinds, AddFieldAttribute and AddAssociatedFieldAttribute, use this storage
// mode; of the attributes here only the constant one is stored never.
constexpr LONG kStoredInField = 1;
constexpr LONG kEvaluatedOnDemand = 1;
constexpr LONG kEvaluatedAlways = 2;

// A new attribute of `kind` named `name`, asked for I; S_FALSE (and none) when
// the class has an attribute of that name already.
template <class I>
HRESULT NewAttribute(ISchematicElementClass* elementClass, std::u16string_view name,
                     const CLSID& kind, ComPtr<I>* made) {
  // The name is looked up before anything is created. S_FALSE counts as success but leaves `made`
  // empty, so callers must compare with S_OK and not use SUCCEEDED before they touch the pointer.
  BString text(name);
  ComPtr<ISchematicAttributeContainer> container;
  if (FAILED(QueryInterfaceAs(elementClass, &container)) || !container) return E_FAIL;
  ComPtr<ISchematicAttribute> present;
  // The call's result is not looked at: only a returned attribute means that the name is taken.
  container->GetSchematicAttribute(text.Get(), VARIANT_FALSE, present.Put());
  if (present) return S_FALSE;
  ComPtr<IUID> uid;
  HRESULT hr = host::geodatabase::MakeUid(kind, &uid);
  ComPtr<ISchematicAttribute> attribute;
  if (SUCCEEDED(hr))
    hr = elementClass->CreateSchematicAttribute(text.Get(), uid.Get(), attribute.Put());
  if (FAILED(hr)) return hr;
  if (!attribute || FAILED(QueryInterfaceAs(attribute.Get(), made)) || !*made) return E_FAIL;
  return S_OK;
}

// Sets the storage mode first and the evaluation mode only if that succeeded; the first failing
// code is the answer.
HRESULT SetModes(IUnknown* attribute, LONG storage, LONG evaluation) {
  ComPtr<ISchematicAttributeManagement> modes;
  if (FAILED(QueryInterfaceAs(attribute, &modes)) || !modes) return E_FAIL;
  HRESULT hr = modes->put_StorageMode(storage);
  if (SUCCEEDED(hr)) hr = modes->put_EvaluationMode(evaluation);
  return hr;
}

// A text a renderer gives through `read`; empty when it gives none.
template <class Read>
BString FieldNameFrom(Read read) {
  // The reset drops whatever a failing call may have left in the string, so callers need only test
  // the length to tell that there is no field.
  BString name;
  if (FAILED(read(name.Put()))) name.Reset();
  return name;
}

bool IsNamed(IDataset* dataset, std::u16string_view name) {
  return dataset && com::EqualsNoCase(NameOf(dataset).View(), name);
}

}  // namespace

// ---------------------------------------------------------------------------
// The layer

HRESULT SchematicDatasetImport::ImportLayer(IUnknown* layer, ISchematicDiagramClass* diagramClass,
                                            VARIANT_BOOL withSymbology,
                                            VARIANT_BOOL replaceSymbology) {
  // Steps run from the cheapest check to the import itself: arguments, validity, feature class,
  // element class, then symbology. Nothing is created in the diagram class before the layer has
  // proved to have a feature class that is also an object class.
  ComPtr<ILayer> plain;
  if (!layer || FAILED(QueryInterfaceAs(layer, &plain)) || !plain || !diagramClass) {
    return E_INVALIDARG;
  }
  // Starts as false, so a get_Valid that fails without setting it is treated like an invalid
  // layer: S_FALSE and no import.
  VARIANT_BOOL valid = VARIANT_FALSE;
  plain->get_Valid(&valid);
  if (!valid) return S_FALSE;
  ComPtr<IFeatureLayer> featureLayer;
  ComPtr<IFeatureClass> features;
  ComPtr<IObjectClass> source;
  if (FAILED(QueryInterfaceAs(layer, &featureLayer)) || !featureLayer ||
      FAILED(featureLayer->get_FeatureClass(features.Put())) || !features ||
      FAILED(QueryInterfaceAs(features.Get(), &source)) || !source) {
    return E_FAIL;
  }
  ComPtr<ISchematicElementClass> elementClass;
  // The element class made here is what the symbology step below attaches its attributes to, and
  // its name becomes the sublayer's name.
  const HRESULT imported =
      ImportFeatureClass(source.Get(), diagramClass, VARIANT_FALSE, 1, &elementClass);
  if (FAILED(imported)) return imported;
  if (!elementClass) return E_FAIL;
  if (!withSymbology) return imported;
  // From here on the element class exists already. A layer without a renderer therefore answers
  // S_FALSE rather than an error: the class is imported, the symbology is not.
  ComPtr<IFeatureRenderer> renderer;
  featureLayer->get_Renderer(renderer.Put());
  if (!renderer) return S_FALSE;
  ComPtr<IUID> companion;
  featureLayer->get_RendererCompanion(companion.Put());
  // The result is not passed on: once the class is imported, the import answers S_OK even when the
  // renderer's symbology or attributes could not be taken over.
  AddRendererAttributes(renderer.Get(), companion.Get(), source.Get(), diagramClass,
                        elementClass.Get(), replaceSymbology);
  return S_OK;
}

HRESULT SchematicDatasetImport::AddRendererAttributes(IFeatureRenderer* renderer, IUID* companion,
                                                      IObjectClass* source,
                                                      ISchematicDiagramClass* diagramClass,
                                                      ISchematicElementClass* elementClass,
                                                      VARIANT_BOOL replace) {
  if (!renderer) return S_FALSE;
  // Fields stay null when the source gives none; AddPropertyAttributes then adds nothing and
  // AddAssociatedFieldAttribute answers S_FALSE.
  ComPtr<IFields> fields;
  source->get_Fields(fields.Put());
  // Network-analysis classes part ways here. With a network-analysis renderer the whole work goes
  // to AddNetworkAnalysisSymbology; with another renderer they get their property attributes and
  // then go on through the general path.
  ComPtr<INetworkAnalysisClass> marker;
  if (SUCCEEDED(QueryInterfaceAs(source, &marker)) && marker) {
    ComPtr<INetworkAnalysisRenderer> analysis;
    if (SUCCEEDED(QueryInterfaceAs(renderer, &analysis)) && analysis) {
      return AddNetworkAnalysisSymbology(fields.Get(), analysis.Get(), diagramClass, elementClass,
                                         replace);
    }
    ComPtr<IDataset> dataset;
    QueryInterfaceAs(source, &dataset);
    // The property attributes come before the renderer's fields, and NewAttribute leaves a taken
    // name alone. A field that is both a property and a renderer field, say "Status", thus stays a
    // property attribute.
    if (IsNamed(dataset.Get(), kNetworkAnalysisClassNames[0])) AddRootFlagAttribute(elementClass);
    AddPropertyAttributes(elementClass, fields.Get());
  }
  // The symbology is settled before the renderer's attributes: when an existing sublayer is kept
  // because `replace` is false, no attributes are added for the fields of a renderer that was not
  // copied.
  const HRESULT copied =
      CopyLayerSymbology(renderer, companion, diagramClass, elementClass, replace);
  if (FAILED(copied)) return copied;
  if (copied == S_FALSE) return S_OK;  // the sublayer stays as it was

  // The class's query evaluation mode picks the attribute kind: at 0 the field must be found among
  // the source's fields and is associated as an object, otherwise only its name is recorded,
  // without a lookup.
  LONG mode = 0;
  elementClass->get_QueryEvaluationMode(&mode);
  // The attribute takes the field's own name. Null and empty names are skipped, as SysStringLen
  // gives 0 for both, and a field met twice yields one attribute because the second NewAttribute
  // answers S_FALSE.
  const auto addAttribute = [&](BSTR field) {
    if (SysStringLen(field) == 0) return;
    if (mode == 0) {
      AddAssociatedFieldAttribute(fields.Get(), elementClass, field, field);
    } else {
      AddSingleFieldAttribute(elementClass, field, field);
    }
  };

  // The rotation field gets the fixed attribute name "InitialRotation" instead of its own, which
  // is why addAttribute cannot serve here. A renderer rotating by "ANGLE" gives an attribute
  // "InitialRotation" that reads "ANGLE".
  ComPtr<IRotationRenderer> rotation;
  LONG elementType = 0;
  elementClass->get_ElementType(&elementType);
  if (SUCCEEDED(QueryInterfaceAs(renderer, &rotation)) && rotation &&
      (elementType == 1 || elementType == 4 || elementType == 3)) {
    BString field = FieldNameFrom([&](BSTR* out) { return rotation->get_RotationField(out); });
    BString name(u"InitialRotation");
    if (field.Length() > 0) {
      if (mode == 0) {
        AddAssociatedFieldAttribute(fields.Get(), elementClass, name.Get(), field.Get());
      } else {
        AddSingleFieldAttribute(elementClass, name.Get(), field.Get());
      }
    }
  }

  // A bivariate renderer gives its value fields by its first renderer and its
  // break fields by its second.
  ComPtr<IFeatureRenderer> values(renderer), breaks(renderer);
  // Without a bivariate renderer both pointers stay on the renderer itself, so it is tried for
  // value fields and for break fields alike. A bivariate one may leave either part null, hence the
  // null checks below.
  ComPtr<IBivariateRenderer> bivariate;
  if (SUCCEEDED(QueryInterfaceAs(renderer, &bivariate)) && bivariate) {
    bivariate->get_FirstRenderer(values.Put());
    bivariate->get_SecondRenderer(breaks.Put());
  }
  // Generic, since the unique value and chart interfaces share the same indexed calls but not a
  // common type. The count stays 0 if it cannot be read, and then no attribute is added.
  const auto eachIndexed = [&](auto* kind) {
    LONG count = 0;
    kind->get_FieldCount(&count);
    for (LONG index = 0; index < count; ++index) {
      BString field = FieldNameFrom([&](BSTR* out) { return kind->get_Field(index, out); });
      addAttribute(field.Get());
    }
  };
  ComPtr<IUniqueValueRenderer> unique;
  ComPtr<IChartRenderer> chart;
  if (values && SUCCEEDED(QueryInterfaceAs(values.Get(), &unique)) && unique) {
    eachIndexed(unique.Get());
  } else if (values && SUCCEEDED(QueryInterfaceAs(values.Get(), &chart)) && chart) {
    eachIndexed(chart.Get());
  }
  // Gives up to two attributes: breaks on "POP" normalized by "AREA" add both, while without a
  // normalization field the empty name is skipped by addAttribute.
  const auto eachBreak = [&](auto* kind) {
    BString field = FieldNameFrom([&](BSTR* out) { return kind->get_Field(out); });
    BString normalization =
        FieldNameFrom([&](BSTR* out) { return kind->get_NormalizationField(out); });
    addAttribute(field.Get());
    addAttribute(normalization.Get());
  };
  // The first interface the renderer answers wins, so a renderer that answers several of these
  // adds its fields once, by the earliest branch.
  ComPtr<IClassBreaksRenderer> classBreaks;
  ComPtr<IGraduatedBreaksRenderer> graduated;
  ComPtr<ISingleFieldRenderer> single;
  if (breaks && SUCCEEDED(QueryInterfaceAs(breaks.Get(), &classBreaks)) && classBreaks) {
    eachBreak(classBreaks.Get());
  } else if (breaks && SUCCEEDED(QueryInterfaceAs(breaks.Get(), &graduated)) && graduated) {
    eachBreak(graduated.Get());
  } else if (breaks && SUCCEEDED(QueryInterfaceAs(breaks.Get(), &single)) && single) {
    BString field = FieldNameFrom([&](BSTR* out) { return single->get_Field(out); });
    addAttribute(field.Get());
  }
  return S_OK;
}

HRESULT SchematicDatasetImport::AddNetworkAnalysisSymbology(IFields* fields, IUnknown* renderer,
                                                            ISchematicDiagramClass* diagramClass,
                                                            ISchematicElementClass* elementClass,
                                                            VARIANT_BOOL replace) {
  if (!renderer || !elementClass) return E_INVALIDARG;
  // Asked for only as a check: an element class that is not an object class is refused before the
  // layer template is touched.
  ComPtr<ISchematicObjectClass> objectClass;
  if (FAILED(QueryInterfaceAs(elementClass, &objectClass)) || !objectClass) return E_FAIL;
  ComPtr<IFeatureRenderer> featureRenderer;
  QueryInterfaceAs(renderer, &featureRenderer);
  // No companion is needed, because CopyLayerSymbology takes the network-analysis branch for this
  // renderer and builds a new simple renderer there. S_FALSE means an existing sublayer was kept,
  // and then the property attributes are left out too.
  const HRESULT copied =
      CopyLayerSymbology(featureRenderer.Get(), nullptr, diagramClass, elementClass, replace);
  if (copied == S_FALSE) return S_OK;
  return AddPropertyAttributes(elementClass, fields);
}

// ---------------------------------------------------------------------------
// The sublayer

namespace {

// The labels of a network-analysis sublayer: "[Sequence]" in the renderer's
// text symbol, on top of the features.
HRESULT SequenceLabels(INetworkAnalysisRenderer* analysis, ComPtr<ILabelClassCollection>* labels,
                       ComPtr<IUID>* labelUid) {
  // The label is completed before it joins the collection. The caller gets the collection and the
  // UID separately, since the sublayer takes each through its own property.
  ComPtr<ILabelClass> label;
  HRESULT hr = QvCreateInstance(CLSID_LabelClass, &label);
  if (SUCCEEDED(hr)) hr = host::geodatabase::MakeUid(CLSID_LabelClass, labelUid);
  if (FAILED(hr)) return hr;
  BString sequence(u"Sequence"), expression(u"[Sequence]");
  label->put_Name(sequence.Get());
  label->put_IsExpressionSimple(VARIANT_TRUE);
  label->put_Expression(expression.Get());
  ComPtr<ITextSymbol> text;
  analysis->get_LabelSymbol(text.Put());
  label->putref_TextSymbol(text.Get());
  ComPtr<ILabelPlacement> placement;
  // Placement is optional: a label class that gives none keeps its defaults and is still used.
  if (SUCCEEDED(label->get_Placement(placement.Put())) && placement) {
    placement->put_OnTop(VARIANT_TRUE);
  }
  hr = QvCreateInstance(CLSID_LabelClassCollection, labels);
  if (SUCCEEDED(hr)) hr = (*labels)->Add(label.Get());
  return hr;
}

// Builds a simple renderer around the analysis renderer's feature symbol instead of cloning the
// renderer. If no simple renderer can be created, the sublayer is left untouched.
void TakeNetworkAnalysisSymbology(INetworkAnalysisRenderer* analysis, IFeatureLayer* sublayer) {
  ComPtr<ISimpleRenderer> simple;
  if (FAILED(QvCreateInstance(CLSID_SimpleRenderer, &simple))) return;
  ComPtr<ISymbol> symbol;
  analysis->get_FeatureSymbol(symbol.Put());
  simple->putref_Symbol(symbol.Get());
  ComPtr<ILabelClassCollection> labels;
  ComPtr<IUID> labelUid;
  SequenceLabels(analysis, &labels, &labelUid);
  // The renderer, labels, display switch and label UID are set together, replacing what an
  // existing sublayer had of each.
  sublayer->putref_Renderer(simple.As<IFeatureRenderer>().Get());
  sublayer->putref_LabelClasses(labels.Get());
  sublayer->put_DisplayLabels(VARIANT_TRUE);
  sublayer->putref_LabelUID(labelUid.Get());
}

}  // namespace

HRESULT SchematicDatasetImport::CopyLayerSymbology(IFeatureRenderer* renderer, IUID* companion,
                                                   ISchematicDiagramClass* diagramClass,
                                                   ISchematicElementClass* elementClass,
                                                   VARIANT_BOOL replace) {
  // Finds or makes the layer template, then the sublayer named after the element class, and gives
  // that sublayer the symbology. S_FALSE is kept for one case, an existing sublayer with `replace`
  // false; callers rely on it to stop adding attributes.
  if (!diagramClass || !renderer || !elementClass) return E_INVALIDARG;
  ComPtr<ISchematicLayer> present;
  diagramClass->get_LayerTemplate(present.Put());
  ComPtr<ISchematicLayer> layerTemplate;
  ComPtr<IGroupLayer> group;
  if (present) QueryInterfaceAs(present.Get(), &group);
  // True also when the diagram class has a layer template that is not a group layer: sublayers
  // could not be added to it, so a new template takes its place at the end.
  const bool newTemplate = !group;
  if (newTemplate) {
    if (SUCCEEDED(QvCreateInstance(CLSID_SchematicLayerTemplate, &layerTemplate))) {
      layerTemplate->Initialize();
      QueryInterfaceAs(layerTemplate.Get(), &group);
    }
    if (!group) return E_FAIL;
  } else {
    layerTemplate = present;
  }
  // The element class's name is the key between imports: a later import of the same class finds
  // its sublayer by it, so lookup here and naming below must use the same text.
  const BString name = NameOf(elementClass);
  ComPtr<ILayer> sublayer;
  layerTemplate->FindSubLayer(name.Get(), sublayer.Put());
  const bool newSublayer = !sublayer;
  if (newSublayer) {
    HRESULT hr = QvCreateInstance(CLSID_FeatureLayer, &sublayer);
    if (FAILED(hr)) return hr;
  } else if (!replace) {
    return S_FALSE;
  }
  ComPtr<IFeatureLayer> featureSublayer = sublayer.As<IFeatureLayer>();
  ComPtr<INetworkAnalysisRenderer> analysis;
  QueryInterfaceAs(renderer, &analysis);
  if (featureSublayer && !analysis) {
    // The sublayer gets a copy, so that it does not hold the source layer's own renderer object.
    // When cloning fails, the renderer and companion stay as they were, and the sublayer is still
    // kept or added.
    ComPtr<IUnknown> copy;
    ComPtr<IFeatureRenderer> copied;
    if (CloneRenderer(renderer, copy.Put()) && SUCCEEDED(QueryInterfaceAs(copy.Get(), &copied))) {
      featureSublayer->putref_Renderer(copied.Get());
      featureSublayer->putref_RendererCompanion(companion);
    }
  } else if (featureSublayer) {
    TakeNetworkAnalysisSymbology(analysis.Get(), featureSublayer.Get());
  }
  // A new sublayer joins the group only after its renderer and name are set. An existing one is
  // already in the group and must not be added again.
  if (newSublayer) {
    sublayer->put_Name(name.Get());
    group->Add(sublayer.Get());
  }
  // A new template is handed to the diagram class last, once it holds its sublayer, and the result
  // of that call becomes the answer. An early return above thus leaves the diagram class with its
  // former template.
  if (newTemplate) {
    ComPtr<IHostObject> handedOn;
    QueryInterfaceAs(layerTemplate.Get(), &handedOn);
    return diagramClass->putref_LayerTemplate(handedOn.Get());
  }
  // The template's own layer template changed in place: without the mark the
  // next schema save would not write it.
  ComPtr<ISchematicDataset> dataset;
  if (SUCCEEDED(diagramClass->get_SchematicDataset(dataset.Put())) && dataset) {
    dataset->put_SchemaModified(VARIANT_TRUE);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Attributes

HRESULT SchematicDatasetImport::AddRootFlagAttribute(ISchematicElementClass* elementClass) {
  if (!elementClass) return E_INVALIDARG;
  // A VT_I2 value owns no memory, so it needs no VariantClear after the call.
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I2;
  value.iVal = -1;
  return AddConstantAttribute(elementClass, u"RootFlag", value);
}

HRESULT SchematicDatasetImport::AddPropertyAttributes(ISchematicElementClass* elementClass,
                                                      IFields* fields) {
  // Null fields leave the count at 0, so the answer is S_OK with nothing added.
  LONG count = 0;
  if (fields) fields->get_FieldCount(&count);
  for (LONG index = 0; index < count; ++index) {
    ComPtr<IField> field;
    // Object ID, geometry and blob fields are passed over, as are fields whose type cannot be
    // read; one bad field does not stop the rest.
    FieldType type = kFieldOID;
    if (FAILED(fields->get_Field(index, field.Put())) || !field || FAILED(field->get_Type(&type)) ||
        type == kFieldOID || type == kFieldGeometry || type == kFieldBlob) {
      continue;
    }
    const BString name = NameOf(field.Get());
    ComPtr<ISchematicAttributeProperty> property;
    // Compared with S_OK because S_FALSE, for a name already present, comes with a null
    // `property`.
    if (NewAttribute(elementClass, name.View(), CLSID_SchematicAttributeProperty, &property) !=
        S_OK) {
      continue;
    }
    // Each attribute reads the property named like the field out of the PROPERTYSET field: a
    // source field "Sequence" gives an attribute "Sequence" for the property "Sequence".
    BString propertySet(u"PROPERTYSET");
    property->put_PropertyName(name.Get());
    property->put_PropertySetFieldName(propertySet.Get());
  }
  return S_OK;
}

HRESULT SchematicDatasetImport::AddConstantAttribute(ISchematicElementClass* elementClass,
                                                     std::u16string_view name,
                                                     const VARIANT& value) {
  ComPtr<ISchematicAttributeConstant> constant;
  HRESULT hr = NewAttribute(elementClass, name, CLSID_SchematicAttributeConstant, &constant);
  // An existing attribute ends the call with S_FALSE and keeps its value and modes; going on would
  // use a null pointer.
  if (hr != S_OK) return hr;
  hr = SetModes(constant.Get(), kStoredNever, kEvaluatedAlways);
  if (SUCCEEDED(hr)) hr = constant->put_ConstantValue(value);
  return hr;
}

HRESULT SchematicDatasetImport::AddFieldAttribute(ISchematicElementClass* elementClass,
                                                  std::u16string_view name,
                                                  const std::vector<std::u16string>& fieldNames) {
  ComPtr<ISchematicAttributeField> field;
  HRESULT hr = NewAttribute(elementClass, name, CLSID_SchematicAttributeField, &field);
  if (hr != S_OK) return hr;
  // The names travel as one array in a variant, in the order given. Each later step runs only if
  // the one before succeeded.
  StringArray names;
  for (const std::u16string& fieldName : fieldNames)
    names.Append(String(fieldName));
  Variant list;
  hr = SetModes(field.Get(), kStoredInField, kEvaluatedAlways);
  if (SUCCEEDED(hr)) hr = StringArrayToVariant(names, list.Put());
  if (SUCCEEDED(hr)) hr = field->put_FieldNames(list.Get());
  return hr;
}

HRESULT SchematicDatasetImport::AddSingleFieldAttribute(ISchematicElementClass* elementClass,
                                                        BSTR name, BSTR fieldName) {
  // Null strings are refused here, though an empty BSTR may be null, so callers must rule out
  // empty names first.
  if (!elementClass || !name || !fieldName) return E_INVALIDARG;
  return AddFieldAttribute(elementClass, com::View(name), {std::u16string(com::View(fieldName))});
}

HRESULT SchematicDatasetImport::AddAssociatedFieldAttribute(IFields* fields,
                                                            ISchematicElementClass* elementClass,
                                                            BSTR name, BSTR fieldName) {
  // FindField can succeed and still give a negative index for an unknown name, so both are tested.
  // A missing field answers S_FALSE before any attribute is created, which leaves no attribute
  // without a field behind.
  LONG index = -1;
  ComPtr<IField> field;
  if (!fields || FAILED(fields->FindField(fieldName, &index)) || index < 0 ||
      FAILED(fields->get_Field(index, field.Put())) || !field) {
    return S_FALSE;
  }
  ComPtr<ISchematicAttributeAssociatedFieldImpl> associated;
  HRESULT hr = NewAttribute(elementClass, com::View(name), CLSID_SchematicAttributeAssociatedField,
                            &associated);
  if (hr != S_OK) return hr;
  // The attribute holds the field object itself, not its name, and is evaluated on demand, unlike
  // the one from AddFieldAttribute.
  hr = associated->putref_Field(field.Get());
  if (SUCCEEDED(hr)) hr = SetModes(associated.Get(), kStoredInField, kEvaluatedOnDemand);
  return hr;
}

}  // namespace orvo
