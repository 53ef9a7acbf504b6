// What the element base offers the kinds for their attributes: the evaluation
// of one attribute with its value kept by its storage mode, the keeping of
// every other attribute's value, the typed readers of a value, and the finding
// and making of the nodes and links that attributes name.
#include "classes/property_keys.h"
#include "com/numbers.h"
#include "dataset/dataset_helpers.h"
#include "elements/element_columns.h"
#include "elements/mirelo_element.h"
#include "elements/net_lookup.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "host/geometry/interfaces.h"
#include "interfaces/object_classes.h"

namespace orvo {
namespace {

bool IsEmptyOrNull(const Variant& value) {
  return value.Type() == VT_EMPTY || value.Type() == VT_NULL;
}

// The change bit of a field-stored value in `column` of the feature record.
ULONG ChangeBitOfColumn(LONG column) {
  if (column > columns::kPropertySet) return changed::kAttributeFields;
  // KeepInFeature turns the owned columns away before it asks for a bit, so what falls through
  // both tests counts as a source identifier.
  if (column == 4 || column == columns::kSubtype) return changed::kInitialAndSubtype;
  return changed::kSourceIds;
}

// The columns an attribute value never goes to: the record's identity (ID and
// the diagram, object and name columns) and the element pointer it keeps.
bool IsOwnedColumn(LONG column) {
  return column <= 3 || column == columns::kPropertySet;
}

// Only VARCMP_EQ counts as equal. VarCmp answers VARCMP_NULL as soon as one side is null, so two
// nulls compare as different, and so do values it cannot compare.
bool AreEqual(const VARIANT& a, const VARIANT& b) {
  return VarCmp(const_cast<VARIANT*>(&a), const_cast<VARIANT*>(&b), 0, 0) == VARCMP_EQ;
}

}  // namespace

// Reads the value from the row when the row is a row buffer and the attribute can read its
// associated field; if either interface is missing, the attribute works the value out from this
// element.
HRESULT MireloElement::EvaluateFor(ISchematicAttribute* attribute, IUnknown* row,
                                   VARIANT* value) {
  IUnknown* self = static_cast<ISchematicObject*>(this);
  ComPtr<IRowBuffer> buffer;
  ComPtr<ISchematicAttributeAssociatedFieldImpl> associated;
  if (row && SUCCEEDED(QueryInterfaceAs(row, &buffer)) && buffer &&
      SUCCEEDED(QueryInterfaceAs(attribute, &associated)) && associated) {
    return associated->GetRowValue(buffer.Get(), self, value);
  }
  return attribute->GetValue(self, value);
}

// Gives a pointer to the value instead of a copy where the attribute can lend it. Otherwise the
// pointer leads into `scratch`, which must therefore live as long as the pointer is used.
HRESULT MireloElement::LendEvaluated(ISchematicAttribute* attribute, IUnknown* row,
                                     Variant* scratch, const VARIANT** value) {
  ComPtr<IAttributeLend> lend;
  // LendValue takes no row, so a value that may come from a row goes through EvaluateFor.
  if (!row && SUCCEEDED(QueryInterfaceAs(attribute, &lend)) && lend) {
    return lend->LendValue(static_cast<IMireloElementInternal*>(this), scratch, value);
  }
  *value = &scratch->Get();
  return EvaluateFor(attribute, row, scratch->Put());
}

// Evaluates the attribute and keeps the result where its storage mode says: in attributeValues_,
// in a field of the feature, or in initialProperties_. An attribute lacking one of the three
// interfaces is passed over with S_OK.
HRESULT MireloElement::EvaluateAttribute(ISchematicAttribute* attribute, IUnknown* row) {
  ComPtr<ISchematicAttributeImpl> impl;
  ComPtr<ISchematicAttributeManagement> management;
  ComPtr<ISchematicAttributeManagementImpl> storage;
  if (FAILED(QueryInterfaceAs(attribute, &impl)) || !impl ||
      FAILED(QueryInterfaceAs(attribute, &management)) || !management ||
      FAILED(QueryInterfaceAs(attribute, &storage)) || !storage) {
    return S_OK;
  }
  // The stored value is cleared before the evaluation, so a failure or S_FALSE below leaves no new
  // value in its place.
  impl->ClearStoredValue(static_cast<ISchematicObject*>(this));
  Variant value;
  HRESULT hr = EvaluateFor(attribute, row, value.Put());
  if (FAILED(hr)) return hr;
  // S_FALSE means there is nothing to keep: no set, field or change bit is touched.
  if (hr == S_FALSE) return S_OK;
  BString name;
  LONG mode = -1;
  if (FAILED(hr = storage->get_StorageName(name.Put()))) return hr;
  if (FAILED(hr = management->get_StorageMode(&mode))) return hr;
  switch (mode) {
    case AttributeStorageNone:
      if (FAILED(hr = EnsureSet(&attributeValues_))) return hr;
      return attributeValues_->SetProperty(name.Get(), value.Get());
    case AttributeStorageField:
      return KeepInFeature(name.Get(), value.Get());
    case AttributeStorageProperty:
      if (FAILED(hr = EnsureSet(&initialProperties_))) return hr;
      if (FAILED(hr = initialProperties_->SetProperty(name.Get(), value.Get()))) return hr;
      // Marked only once the property is written. A value kept under AttributeStorageNone sets no
      // change bit, while the field mode sets its bit in KeepInFeature.
      changeBits_ |= changed::kInitialProperties;
      return S_OK;
    default:
      return S_OK;
  }
}

// Writes the value to the feature's field of that name and stores the feature. Having no feature,
// no such field or an owned column is not an error: the value is dropped and S_OK returned.
HRESULT MireloElement::KeepInFeature(BSTR storageName, const VARIANT& value) {
  if (!feature_) return S_OK;
  ComPtr<IFields> fields;
  LONG index = -1;
  if (FAILED(feature_->get_Fields(fields.Put())) || !fields ||
      FAILED(fields->FindField(storageName, &index)) || index < 0 || IsOwnedColumn(index)) {
    return S_OK;
  }
  Variant current;
  feature_->get_Value(index, current.Put());
  // An equal value costs no write and no Store, and leaves the change bits as they were.
  if (AreEqual(current.Get(), value)) return S_OK;
  ComPtr<IMireloFeatureImpl> impl = feature_.As<IMireloFeatureImpl>();
  if (!impl) return S_OK;
  HRESULT hr = impl->PutRowValue(index, value);
  if (FAILED(hr)) return hr;
  hr = feature_->Store();
  // The bit is set even when Store failed, because the row already holds the new value by then;
  // the failure is still returned.
  changeBits_ |= ChangeBitOfColumn(index);
  return FAILED(hr) ? hr : S_OK;
}

// With `notify` the attribute is evaluated and kept by its storage mode, and a failure there is
// not passed on. Without it the value goes to attributeValues_ whatever the storage mode, and
// `row` is not used.
HRESULT MireloElement::ApplyPlainAttribute(bool notify, ISchematicAttribute* attribute,
                                           IUnknown* row) {
  if (notify) {
    EvaluateAttribute(attribute, row);
    return S_OK;
  }
  changeBits_ |= changed::kAttributeFields;
  return ApplyOtherAttribute(attribute);
}

HRESULT MireloElement::ApplyOtherAttribute(ISchematicAttribute* attribute) {
  if (deleted_) return ReportDeleted();
  Variant value;
  if (FAILED(attribute->GetValue(static_cast<ISchematicObject*>(this), value.Put()))) {
    // A failed evaluation is kept as an empty value, so a value kept earlier under the same name
    // does not linger.
    value.Clear();
  }
  HRESULT hr = EnsureSet(&attributeValues_);
  if (FAILED(hr)) return hr;
  BString name;
  if (ComPtr<ISchematicAttributeManagementImpl> storage =
          ComPtr<ISchematicAttribute>(attribute).As<ISchematicAttributeManagementImpl>()) {
    storage->get_StorageName(name.Put());
  }
  if (name.IsNull()) name = BString(u"");
  return attributeValues_->SetProperty(name.Get(), value.Get());
}

// ---------------------------------------------------------------------------
// Typed readers

HRESULT MireloElement::GetAttributeValueAsLong(ISchematicAttribute* attribute, IUnknown* row,
                                               LONG* out) {
  if (!out) return E_POINTER;
  *out = 0;
  Variant value;
  const HRESULT hr = EvaluateFor(attribute, row, value.Put());
  if (FAILED(hr)) return hr;
  // S_FALSE with 0 in `out` lets the caller tell a missing value from a real 0.
  if (IsEmptyOrNull(value)) return S_FALSE;
  const HRESULT changed = value.ChangeType(VT_I4);
  if (SUCCEEDED(changed)) *out = value.Get().lVal;
  return changed;
}

// Tries the cheapest reading first: a double is taken directly, other types are converted, and
// text the conversion refuses is parsed for a leading number. An empty or null value gives S_FALSE
// and 0.
HRESULT MireloElement::GetAttributeValueAsDouble(ISchematicAttribute* attribute, IUnknown* row,
                                                 double* out) {
  if (!out) return E_POINTER;
  *out = 0;
  Variant scratch;
  const VARIANT* value = nullptr;
  const HRESULT hr = LendEvaluated(attribute, row, &scratch, &value);
  if (FAILED(hr)) return hr;
  if (value->vt == VT_EMPTY || value->vt == VT_NULL) return S_FALSE;
  // Positions mostly come as doubles already, which the conversion would copy.
  if (value->vt == VT_R8) {
    *out = value->dblVal;
    return S_OK;
  }
  Variant number;
  const HRESULT changed = number.ChangeType(VT_R8, value);
  if (SUCCEEDED(changed)) {
    *out = number.Get().dblVal;
    return changed;
  }
  // For text such as "12.5 m" the conversion fails and wcstod still reads 12.5; text that starts
  // with no number gives 0, also with S_OK.
  if (value->vt != VT_BSTR) return changed;
  *out = wcstod(value->bstrVal, nullptr);
  return S_OK;
}

HRESULT MireloElement::GetAttributeValueAsBool(ISchematicAttribute* attribute, IUnknown* row,
                                               bool* out) {
  if (!out) return E_POINTER;
  *out = false;
  Variant value;
  const HRESULT hr = EvaluateFor(attribute, row, value.Put());
  if (FAILED(hr)) return hr;
  if (IsEmptyOrNull(value)) return S_OK;
  // The conversion turns a nonzero number such as 5 into VARIANT_TRUE, which is -1, so the
  // comparison holds for it. A value that does not convert leaves false and is no failure.
  if (SUCCEEDED(value.ChangeType(VT_BOOL))) *out = value.Get().boolVal == VARIANT_TRUE;
  return S_OK;
}

HRESULT MireloElement::GetAttributeValueAsString(ISchematicAttribute* attribute, IUnknown* row,
                                                 BString* out) {
  if (!out) return E_POINTER;
  out->Reset();
  Variant value;
  const HRESULT hr = EvaluateFor(attribute, row, value.Put());
  // A failed evaluation that left no value reads as an empty string with S_OK; the failure is
  // reported only when a value came with it.
  if (FAILED(hr)) return IsEmptyOrNull(value) ? S_OK : hr;
  // Nothing is converted here: a number leaves `out` reset and returns the evaluation's own
  // result.
  if (value.Type() != VT_BSTR) return hr;
  const HRESULT copied = Guarded([&] {
    *out = BString(TextOf(value.Get().bstrVal));
    return S_OK;
  });
  return FAILED(copied) ? copied : hr;
}

// ---------------------------------------------------------------------------
// The nodes and links attributes name

IMireloElement* MireloElement::FindElementNamed(LONG elementType, BSTR name,
                                               ComPtr<IMireloElement>* held) const {
  if (!net_) return nullptr;
  // The library's diagram lends what its table holds; any other is asked as a
  // client would ask it, and the answer held.
  ComPtr<IMireloNetLookup> lookup;
  // On this path `held` stays empty and the returned pointer carries no reference, so the caller
  // must not release it. On the other path the pointer lasts only as long as `held`.
  if (SUCCEEDED(QueryInterfaceAs(net_, &lookup)) && lookup) {
    IMireloElement* lent = nullptr;
    lookup->LendElementByName(elementType, name, &lent);
    return lent;
  }
  ComPtr<IMireloNet> net;
  if (SUCCEEDED(QueryInterfaceAs(net_, &net)) && net) {
    net->GetElementByName(elementType, name, held->Put());
  }
  return held->Get();
}

// Gives a counted pointer on either path of FindElementNamed: the reference already held, or a new
// one taken on the lent element.
ComPtr<IMireloElement> MireloElement::ElementNamed(LONG elementType, BSTR name) const {
  ComPtr<IMireloElement> held;
  IMireloElement* found = FindElementNamed(elementType, name, &held);
  return held ? held : ComPtr<IMireloElement>(found);
}

namespace {

// The feature of an element; null when it has none.
ComPtr<IMireloFeature> FeatureOf(IUnknown* element) {
  ComPtr<IMireloElementImpl> impl;
  ComPtr<IMireloFeature> feature;
  if (SUCCEEDED(QueryInterfaceAs(element, &impl)) && impl) impl->get_Feature(feature.Put());
  return feature;
}

}  // namespace

// Sets the displayed flag on the feature of a node that was found. An element of another
// implementation, or a deleted one, is asked for its feature through get_Feature; a live one of
// ours uses feature_ directly. A node without a feature is left alone.
void MireloElement::ShowFoundNode(IMireloElement* found) {
  ComPtr<IMireloElementInternal> internal;
  if (FAILED(QueryInterfaceAs(found, &internal)) || !internal) {
    if (ComPtr<IMireloFeature> feature = FeatureOf(found)) feature->put_IsDisplayed(VARIANT_TRUE);
    return;
  }
  MireloElement* own = internal->Self();
  // What the link reads of its end node next (its feature, its lists of
  // links) lies in lines of their own, which a load meets out of memory
  // order: they are asked for together rather than waited for one by one.
  own->PrefetchRecordParts(0);
  if (own->deleted_) {
    if (ComPtr<IMireloFeature> feature = FeatureOf(found)) feature->put_IsDisplayed(VARIANT_TRUE);
  } else if (own->feature_) {
    own->feature_->put_IsDisplayed(VARIANT_TRUE);
  }
}

// The class to use comes back in `lent`. If the lookup lent it, the returned pointer is null and
// nothing is counted; otherwise the returned pointer owns the class, and the caller must keep it
// for as long as it uses `lent`.
ComPtr<ISchematicElementClass> MireloElement::DefaultNodeClass(IMireloNetLookup* lookup,
                                                              ISchematicElementClass** lent) const {
  *lent = nullptr;
  HRESULT answer = S_OK;
  if (lookup && lookup->LendLoadNodeClass(lent, &answer)) {
    // Once the lookup has answered, its answer stands: a failure yields no class and
    // get_DefaultNodeClass is not tried.
    if (FAILED(answer)) *lent = nullptr;
    return nullptr;
  }
  ComPtr<IMireloDiagramImpl> diagram;
  ComPtr<ISchematicElementClass> nodeClass;
  if (SUCCEEDED(QueryInterfaceAs(net_, &diagram)) && diagram &&
      SUCCEEDED(diagram->get_DefaultNodeClass(nodeClass.Put()))) {
    *lent = nodeClass.Get();
  }
  return nodeClass;
}

HRESULT MireloElement::FindOrCreateEndNode(BSTR name, VARIANT_BOOL origin,
                                           IMireloElement** node) {
  return FindOrCreateEndNode(name, origin, IMireloElement::iid, reinterpret_cast<void**>(node));
}

// Looks for the node by name and makes it only when there is none, then returns it as `iid` with a
// reference for the caller. A found node is also marked displayed.
HRESULT MireloElement::FindOrCreateEndNode(BSTR name, VARIANT_BOOL origin, REFIID iid,
                                           void** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  if (!net_) return E_FAIL;
  // The library's diagram lends its default node class and its nodes while a
  // load makes the links of every row: no counted reference per end.
  ComPtr<IMireloNetLookup> lookup;
  // The result is not needed: a null `lookup` sends the steps below along the counted path.
  QueryInterfaceAs(net_, &lookup);
  ISchematicElementClass* lentClass = nullptr;
  const ComPtr<ISchematicElementClass> heldClass = DefaultNodeClass(lookup.Get(), &lentClass);
  // The default class is required even when the node already exists, since this test comes before
  // the search.
  if (!lentClass) return E_FAIL;
  // A null or empty name asks for the link's own end node; a given name is
  // used as it stands.
  BString ownEndName;
  HRESULT hr = S_OK;
  if (IsNullOrEmpty(name)) {
    hr = Guarded([&] {
      // For a link named "L7" this gives "L7_FromNode" when `origin` is set and "L7_ToNode" when
      // it is not.
      ownEndName =
          BString(std::u16string(name_.View()) + (origin ? u"_FromNode" : u"_ToNode"));
      return S_OK;
    });
    if (FAILED(hr)) return hr;
  }
  // Borrowed from `ownEndName` or from the caller's `name`, both of which outlast its uses below.
  const BSTR nodeName = IsNullOrEmpty(name) ? ownEndName.Get() : name;
  ComPtr<IMireloElement> held;
  IMireloElement* found = nullptr;
  if (lookup) {
    lookup->LendElementByName(1, nodeName, &found);
  } else {
    found = FindElementNamed(1, nodeName, &held);
  }
  if (found) {
    // A node met before its feature exists (while a load makes the elements)
    // is taken as it is.
    ShowFoundNode(found);
    // A plain element request skips QueryInterface, but needs the AddRef because `found` is only
    // borrowed.
    if (iid != IMireloElement::iid) return found->QueryInterface(iid, node);
    found->AddRef();
    *node = found;
    return S_OK;
  }
  // Making a node may outlast the load's hold on the class: it is held here.
  const ComPtr<ISchematicElementClass> nodeClass(lentClass);
  // The modes only tell how a missing node is made.
  ULONG loadMode = 0;
  net_->get_LoadMode(&loadMode);
  LONG evaluationMode = 0;
  nodeClass->get_QueryEvaluationMode(&evaluationMode);
  ComPtr<IUnknown> result;
  // Mode 2 makes the element directly whatever the load mode, and mode 1 does so unless the load
  // mode is 1. With evaluationMode 1, loadMode 0 leads to CreateMireloElement and loadMode 1 to
  // CreateNode, as does evaluationMode 0.
  if (evaluationMode == 2 || (evaluationMode == 1 && loadMode != 1)) {
    ComPtr<ISchematicElementClassImpl> maker = nodeClass.As<ISchematicElementClassImpl>();
    ComPtr<IMireloDiagram> publicDiagram;
    QueryInterfaceAs(net_, &publicDiagram);
    ComPtr<IMireloElement> made;
    if (!maker) return E_FAIL;
    hr = maker->CreateMireloElement(nodeName, publicDiagram.Get(), made.Put());
    if (FAILED(hr)) return hr;
    if (ComPtr<IMireloNodeImpl> madeNode = made.As<IMireloNodeImpl>()) {
      // A failed rebuild fails the whole call, although the node has been made by then.
      if (FAILED(hr = madeNode->RebuildGeometry())) return hr;
    }
    result = ComPtr<IUnknown>(made.Get());
  } else {
    ComPtr<IMireloFeatureClassContainer> container;
    ComPtr<IMireloNetFeatureEdit> edit;
    ComPtr<IMireloFeatureClass> featureClass;
    ComPtr<IPoint> point;
    if (FAILED(QueryInterfaceAs(net_, &container)) || !container ||
        FAILED(QueryInterfaceAs(net_, &edit)) || !edit) {
      return E_FAIL;
    }
    container->GetFeatureClass(nodeClass.Get(), featureClass.Put());
    if (FAILED(hr = QvCreateInstance(CLSID_Point, &point))) return hr;
    // No position is passed to this method, so the new node starts at 0,0.
    point->PutCoords(0, 0);
    ComPtr<IGeometry> geometry = point.As<IGeometry>();
    ComPtr<IMireloFeature> feature;
    hr = edit->CreateNode(featureClass.Get(), geometry.Get(), nodeName, feature.Put());
    if (FAILED(hr)) return hr;
    if (feature) {
      feature->put_UpdateStatus(1);
      // The caller gets the feature's element, not the feature. If the feature gives none,
      // `result` stays null and the call ends in E_FAIL below.
      ComPtr<IMireloElementImpl> element;
      if (ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>()) {
        impl->get_Element(element.Put());
      }
      result = ComPtr<IUnknown>(element.Get());
    }
  }
  if (!result) return E_FAIL;
  return result->QueryInterface(iid, node);
}

// Evaluates the attribute to a node name, finds or makes that node, and returns both. `nodeName`
// is filled before the search, so the caller has the name even when the node then fails.
HRESULT MireloElement::ResolveEndNodeAttribute(ISchematicAttribute* attribute, IUnknown* row,
                                               VARIANT* nodeName, VARIANT_BOOL origin,
                                               IMireloNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  Variant value;
  HRESULT hr = EvaluateFor(attribute, row, value.Put());
  if (FAILED(hr)) return hr;
  Variant name;
  // An empty or null value is not converted, because null has no string form. The name then stays
  // empty, and FindOrCreateEndNode falls back to the link's own end name.
  if (!IsEmptyOrNull(value) && FAILED(hr = name.ChangeType(VT_BSTR, &value.Get()))) return hr;
  name.CopyTo(nodeName);
  // `text` points into the string `nodeName` owns, so it must not be used after the VariantClear
  // below.
  BSTR text = nodeName->vt == VT_BSTR ? nodeName->bstrVal : nullptr;
  ComPtr<IUnknown> found(ElementNamed(1, text).Get());
  if (found) {
    ComPtr<IMireloFeature> feature = FeatureOf(found.Get());
    VARIANT_BOOL displayed = VARIANT_TRUE;
    // A hidden node is shown again only when its class is the diagram's default node class; one of
    // another class stays hidden. `displayed` starts as true, so a feature that cannot answer is
    // left alone.
    if (feature && SUCCEEDED(feature->get_IsDisplayed(&displayed)) && displayed == 0) {
      ComPtr<ISchematicElementClass> defaultClass;
      ComPtr<IMireloDiagramImpl> diagram;
      ComPtr<IMireloElement> element;
      ComPtr<ISchematicElementClass> elementClass;
      if (SUCCEEDED(QueryInterfaceAs(net_, &diagram)) && diagram &&
          SUCCEEDED(diagram->get_DefaultNodeClass(defaultClass.Put())) &&
          SUCCEEDED(QueryInterfaceAs(found.Get(), &element)) && element &&
          SUCCEEDED(element->get_ElementClass(elementClass.Put())) && defaultClass &&
          IsSameObject(defaultClass.Get(), elementClass.Get())) {
        feature->put_IsDisplayed(VARIANT_TRUE);
      }
    }
  } else {
    ComPtr<IMireloElement> made;
    // A node that can be neither found nor made is the failure.
    if (FAILED(hr = FindOrCreateEndNode(text, origin, made.Put()))) return hr;
    found = ComPtr<IUnknown>(made.Get());
  }
  // When the attribute gave no name, the caller gets the name the node really has, for instance
  // "L7_FromNode". SysStringLen is 0 for a null string too.
  if (SysStringLen(text) == 0 && found) {
    ComPtr<IMireloElement> element;
    BString foundName;
    if (SUCCEEDED(QueryInterfaceAs(found.Get(), &element)) && element &&
        SUCCEEDED(element->get_Name(foundName.Put()))) {
      VariantClear(nodeName);
      nodeName->vt = VT_BSTR;
      // Detach passes the string to `nodeName`, which the caller then frees.
      nodeName->bstrVal = foundName.Detach();
    }
  }
  if (!found) return S_OK;
  return QueryInterfaceInto(found.Get(), node);
}

// Evaluates the attribute to text and looks for an element of that name. Finding none is not a
// failure: `found` is null and S_OK returned.
HRESULT MireloElement::FindNamedAttribute(ISchematicAttribute* attribute, IUnknown* row,
                                          VARIANT* name, std::initializer_list<LONG> elementTypes,
                                          ComPtr<IMireloElement>* found) {
  Variant value;
  HRESULT hr = EvaluateFor(attribute, row, value.Put());
  if (FAILED(hr)) return hr;
  Variant text;
  // Unlike in ResolveEndNodeAttribute, a null value is converted too, and its failure ends the
  // call before `name` is set.
  if (FAILED(hr = text.ChangeType(VT_BSTR, &value.Get()))) return hr;
  text.CopyTo(name);
  // The types are tried in the order given and the first match wins.
  for (LONG elementType : elementTypes) {
    *found = ElementNamed(elementType, text.Get().bstrVal);
    if (*found) break;
  }
  return S_OK;
}

// Only searches, where ResolveEndNodeAttribute would make a missing node. Type 1 is preferred to
// type 4 when both hold the name.
HRESULT MireloElement::FindEndNodeAttribute(ISchematicAttribute* attribute, IUnknown* row,
                                            VARIANT* nodeName, IMireloNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  ComPtr<IMireloElement> found;
  const HRESULT hr = FindNamedAttribute(attribute, row, nodeName, {1, 4}, &found);
  if (FAILED(hr)) return hr;
  // The result is not passed on, so an element that is not a node still ends in S_OK.
  if (found) QueryInterfaceInto(found.Get(), node);
  return S_OK;
}

// The counterpart of FindEndNodeAttribute for links, searching type 2 alone.
HRESULT MireloElement::FindLinkAttribute(ISchematicAttribute* attribute, IUnknown* row,
                                         VARIANT* linkName, IMireloLink** link) {
  if (!link) return E_POINTER;
  *link = nullptr;
  ComPtr<IMireloElement> found;
  const HRESULT hr = FindNamedAttribute(attribute, row, linkName, {2}, &found);
  if (FAILED(hr)) return hr;
  if (found) QueryInterfaceInto(found.Get(), link);
  return S_OK;
}

}  // namespace orvo
