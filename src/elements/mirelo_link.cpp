#include "elements/mirelo_link.h"

#include "classes/property_keys.h"
#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "elements/element_columns.h"
#include "elements/vertex_text.h"
#include "frame/enum_interface.h"
#include "framework/variant.h"
#include "helpers/element_shapes.h"

namespace orvo {
namespace {

constexpr const OLECHAR* kVerticesKey = u"InitialListPoints";
constexpr const OLECHAR* kFromKey = u"From";
constexpr const OLECHAR* kToKey = u"To";

using NodeOnLinkEnum = EnumInterface<IEnumMireloNodeOnLink, IMireloNodeOnLink, 10>;
using SubLinkEnum = EnumInterface<IEnumMireloSubLink, IMireloSubLink, 10>;
using FeatureNodeOnLinkEnum =
    EnumInterface<IEnumMireloFeatureNodeOnLink, IMireloFeatureNodeOnLink, 8>;
using FeatureSubLinkEnum = EnumInterface<IEnumMireloFeatureSubLink, IMireloFeatureSubLink, 8>;

// The text of a property of `set`; null when there is none or it is no text.
BString TextProperty(IPropertySet* set, const OLECHAR* name) {
  Variant value;
  if (!set || set->GetProperty(BString(name).Get(), value.Put()) != S_OK ||
      value.Type() != VT_BSTR) {
    return BString();
  }
  return BString(TextOf(value.Get().bstrVal));
}

// The node element a found element is, as the ends hold it; null when none.
ComPtr<IMireloNode> AsNode(IUnknown* element) {
  ComPtr<IMireloNode> node;
  QueryInterfaceAs(element, &node);
  return node;
}

}  // namespace

HRESULT MireloLink::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloLinkImpl, IMireloReferenceLink, IMireloFeatureLinkGeometry,
                    IMireloFeatureReferenceLink>(this, riid, out)) {
    return S_OK;
  }
  return MireloLinkBase::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// Start

HRESULT MireloLink::Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) {
  const HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  return net->AddLink(static_cast<IMireloLinkImpl*>(this));
}

HRESULT MireloLink::InitializeWithAttributes(BSTR name, IMireloNetImpl* net,
                                             SchematicElementClass* klass,
                                             IEnumSchematicAttribute* attributes) {
  HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  BString text(kNoVertices);
  HRESULT applied = S_OK;
  if (attributes) {
    applied = ApplyAttributeList({.notify = false, .initial = true}, &text, attributes, nullptr);
  }
  const HRESULT vertices = SetVerticesFromText(text.View());
  const HRESULT attached = AttachToEndNodes();
  const HRESULT added = net->AddLink(static_cast<IMireloLinkImpl*>(this));
  for (const HRESULT result : {added, attached, vertices, applied}) {
    if (FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT MireloLink::CreateFeature(ULONG id, IRowBuffer* buffer) {
  const HRESULT hr =
      BringBack([this](IMireloNetImpl* net) {
    return net->AddLink(static_cast<IMireloLinkImpl*>(this));
  });
  if (FAILED(hr)) return hr;
  return MireloLinkBase::CreateFeature(id, buffer);
}

// ---------------------------------------------------------------------------
// Removal

HRESULT MireloLink::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL release) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  // Leaving the link table lets go of the table's reference.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  if (Net()) Net()->RemoveLink(static_cast<IMireloLinkImpl*>(this));
  return MireloLinkBase::RemoveElement(notify, release);
}

HRESULT MireloLink::Remove() {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  for (const CountedList<IMireloElement>* list : {&subLinks_, &nodesOnLink_}) {
    for (const ComPtr<IMireloElement>& element : list->Snapshot()) element->Remove();
  }
  if (!subLinks_.IsEmpty() || !nodesOnLink_.IsEmpty()) return E_FAIL;
  if (IsDeleted()) return S_OK;
  return RemoveElement(VARIANT_TRUE, VARIANT_FALSE);
}

HRESULT MireloLink::Remove(VARIANT_BOOL notify) {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  for (const CountedList<IMireloElement>* list : {&subLinks_, &nodesOnLink_}) {
    for (const ComPtr<IMireloElement>& element : list->Snapshot()) {
      if (ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>()) impl->Remove(notify);
    }
  }
  if (IsDeleted()) return S_OK;
  return RemoveElement(notify, VARIANT_FALSE);
}

// ---------------------------------------------------------------------------
// Rows

HRESULT MireloLink::StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  return MireloLinkBase::StoreToRow(context, row, valuesOnly);
}

HRESULT MireloLink::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  ComPtr<IGeometry> geometry;
  get_Geometry(nullptr, geometry.Put());  // brings the end points up to date
  record->PutRowShape(geometry.Get(), VARIANT_FALSE);
  return MireloLinkBase::FillFeatureRow(record);
}

// ---------------------------------------------------------------------------
// Attributes

HRESULT MireloLink::ApplyEndNode(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                                 IUnknown* context) {
  Variant value;
  const HRESULT hr = EvaluateFor(attribute, context, value.Put());
  if (FAILED(hr)) return hr;
  // A text is the name as it stands; any other value is the name it reads as.
  Variant text;
  if (value.Type() != VT_EMPTY && value.Type() != VT_NULL && value.Type() != VT_BSTR) {
    text.ChangeType(VT_BSTR, &value.Get());
  }
  const Variant& named = value.Type() == VT_BSTR ? value : text;
  const BSTR name = named.Type() == VT_BSTR ? named.Get().bstrVal : nullptr;
  const bool origin = which == Which::kOrigin;
  ComPtr<IMireloElement> found;
  // A node that can be neither found nor made leaves the end without one.
  FindOrCreateEndNode(name, origin ? VARIANT_TRUE : VARIANT_FALSE, found.Put());
  ComPtr<IMireloNode> node = AsNode(found.Get());
  End& end = EndOf(which);
  if (!node && name) end.keptName = BString(TextOf(name));
  if (IsSameNode(node.Get(), end.node.Get())) return S_OK;
  if (mode.notify) {
    NotifyConnectionChanged(origin ? VARIANT_TRUE : VARIANT_FALSE);
  } else {
    AddChangeFlags(origin ? changed::kLinkOrigin : changed::kSecondGroup);
  }
  if (mode.initial) {
    end.node = node;
    return S_OK;
  }
  return Reconnect(which, node.Get(), end.port);
}

HRESULT MireloLink::ApplyPort(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                              IUnknown* context) {
  LONG port = 0;
  const HRESULT hr = GetAttributeValueAsLong(attribute, context, &port);
  if (hr != S_OK) return hr;  // no value keeps the port
  End& end = EndOf(which);
  if (port == end.port) return S_OK;
  const bool origin = which == Which::kOrigin;
  if (mode.notify) {
    NotifyConnectionChanged(origin ? VARIANT_TRUE : VARIANT_FALSE);
  } else {
    AddChangeFlags(origin ? changed::kLinkOrigin : changed::kSecondGroup);
  }
  if (mode.initial) {
    end.port = port;
    return S_OK;
  }
  return Reconnect(which, end.node.Get(), port);
}

HRESULT MireloLink::ApplyAttributeList(ApplyMode mode, BString* vertexText,
                                       IEnumSchematicAttribute* attributes, IUnknown* context) {
  attributes->Reset();
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    BString name;
    attribute->get_Name(name.Put());
    const std::u16string_view text = name.View();
    HRESULT hr = S_OK;
    if (text == u"OriginNode") {
      hr = ApplyEndNode(mode, Which::kOrigin, attribute.Get(), context);
    } else if (text == u"ExtremityNode") {
      hr = ApplyEndNode(mode, Which::kExtremity, attribute.Get(), context);
    } else if (text == u"OriginPortNumber") {
      hr = ApplyPort(mode, Which::kOrigin, attribute.Get(), context);
    } else if (text == u"ExtremityPortNumber") {
      hr = ApplyPort(mode, Which::kExtremity, attribute.Get(), context);
    } else if (text == u"InitialListPoints") {
      BString read;
      hr = GetAttributeValueAsString(attribute.Get(), context, &read);
      if (SUCCEEDED(hr) && read.View() != vertexText->View()) {
        *vertexText = read;
        hr = PutInitialProperty(kVerticesKey, Variant(read.View()).Get());
      }
    } else if (mode.notify) {
      EvaluateAttribute(attribute.Get(), context);
    } else {
      AddChangeFlags(changed::kAttributeFields);
      hr = ApplyOtherAttribute(attribute.Get());
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT MireloLink::ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                                    IUnknown* context) {
  if (!feature) return E_FAIL;
  Feature().Assign(feature);
  ComPtr<IGeometry> shape;
  feature->get_ShapeCopy(shape.Put());
  const auto readPort = [feature](LONG column) {
    Variant value;
    feature->get_Value(column, value.Put());
    return SUCCEEDED(value.ChangeType(VT_I4)) ? value.Get().lVal : LONG{0};
  };
  const auto readNode = [this, feature](LONG column) {
    Variant value;
    feature->get_Value(column, value.Put());
    const BSTR name = value.Type() == VT_BSTR ? value.Get().bstrVal : nullptr;
    return AsNode(ElementNamed(1, name).Get());
  };
  EndOf(Which::kOrigin).port = readPort(columns::kFromPort);
  EndOf(Which::kExtremity).port = readPort(columns::kToPort);
  EndOf(Which::kOrigin).node = readNode(columns::kFromName);
  EndOf(Which::kExtremity).node = readNode(columns::kToName);
  BString text(u"");
  if (!shape) {
    BString kept = InitialVertexText();
    if (!kept.IsNull()) text = kept;
  }
  if (attributes) {
    ApplyAttributeList({.notify = true, .initial = true}, &text, attributes, context);
  }
  AttachToEndNodes();
  Geometry() = shape;
  if (!shape) {
    NotifyShapeChanged(VARIANT_FALSE);
    SetVerticesFromText(text.View());
  }
  VARIANT_BOOL pendingShape = VARIANT_FALSE;
  get_IsShapePending(&pendingShape);
  if (pendingShape != VARIANT_TRUE) {
    for (const Which which : {Which::kOrigin, Which::kExtremity}) {
      ComPtr<IMireloElementImpl> node = EndOf(which).node.As<IMireloElementImpl>();
      VARIANT_BOOL nodePending = VARIANT_FALSE;
      if (node && SUCCEEDED(node->get_IsShapePending(&nodePending)) &&
          nodePending == VARIANT_TRUE) {
        NotifyShapeChanged(VARIANT_FALSE);
        break;
      }
    }
  }
  return S_OK;
}

HRESULT MireloLink::ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) {
  BString text = InitialVertexText();
  if (text.IsNull()) text = BString(kNoVertices);
  if (attributes) {
    ApplyAttributeList({.notify = true, .initial = false}, &text, attributes, context);
  }
  return S_OK;
}

HRESULT MireloLink::PutInitialProperty(const OLECHAR* name, const VARIANT& value) {
  ComPtr<IPropertySet> properties;
  get_InitialProperties(properties.Put());
  if (!properties) {
    HRESULT hr = NewPropertySet(&properties);
    if (FAILED(hr) || !properties) return FAILED(hr) ? hr : E_FAIL;
    PutInitialPropertiesQuiet(properties.Get());
  }
  AddChangeFlags(changed::kInitialProperties);
  return properties->SetProperty(BString(name).Get(), value);
}

BString MireloLink::InitialVertexText() {
  ComPtr<IPropertySet> properties;
  get_InitialProperties(properties.Put());
  return TextProperty(properties.Get(), kVerticesKey);
}

// ---------------------------------------------------------------------------
// Connections

HRESULT MireloLink::Reconnect(Which which, IMireloNode* node, LONG port) {
  const bool origin = which == Which::kOrigin;
  const HRESULT hr = NotifyConnectionChanged(origin ? VARIANT_TRUE : VARIANT_FALSE);
  if (FAILED(hr)) return hr;
  const ComPtr<IMireloNode> old = EndOf(which).node;
  SetEndQuiet(which, node, port);
  if (!node) return S_OK;
  for (const ComPtr<IMireloElement>& element : subLinks_.Snapshot()) {
    ComPtr<IMireloLinkBaseImpl> subLink = element.As<IMireloLinkBaseImpl>();
    if (!subLink) continue;
    ComPtr<IMireloNode> subOrigin;
    ComPtr<IMireloNode> subExtremity;
    subLink->get_OriginNodeImpl(subOrigin.Put());
    subLink->get_ExtremityNodeImpl(subExtremity.Put());
    if (IsSameNode(subOrigin.Get(), old.Get())) {
      subLink->ConnectOrigin(node, port);
    } else if (IsSameNode(subExtremity.Get(), old.Get())) {
      subLink->ConnectExtremity(node, port);
    }
  }
  return S_OK;
}

HRESULT MireloLink::ConnectEnd(Which which, IMireloNode* node, LONG port, REFIID called) {
  if (IsDeleted()) return ReportEdgeDeleted(called);
  ComPtr<IMireloNodeOnLink> nodeOnLink;
  // A link ends only at nodes.
  if (node && SUCCEEDED(QueryInterfaceAs(node, &nodeOnLink)) && nodeOnLink) return E_FAIL;
  const End& end = EndOf(which);
  if (IsSameNode(node, end.node.Get()) && port == end.port) return S_OK;
  if (!node && end.node) {
    // An end a sublink stands on cannot be let go of.
    for (const ComPtr<IMireloElement>& element : subLinks_.Snapshot()) {
      ComPtr<IMireloLinkBaseImpl> subLink = element.As<IMireloLinkBaseImpl>();
      ComPtr<IMireloNode> subOrigin;
      ComPtr<IMireloNode> subExtremity;
      if (!subLink) continue;
      subLink->get_OriginNodeImpl(subOrigin.Put());
      subLink->get_ExtremityNodeImpl(subExtremity.Put());
      if (IsSameNode(subOrigin.Get(), end.node.Get()) ||
          IsSameNode(subExtremity.Get(), end.node.Get())) {
        return E_FAIL;
      }
    }
  }
  return Reconnect(which, node, port);
}

HRESULT MireloLink::ConnectOrigin(IMireloNode* node, LONG port) {
  return ConnectEnd(Which::kOrigin, node, port, IMireloLinkBaseImpl::iid);
}

HRESULT MireloLink::ConnectExtremity(IMireloNode* node, LONG port) {
  return ConnectEnd(Which::kExtremity, node, port, IMireloLinkBaseImpl::iid);
}

HRESULT MireloLink::ConnectEnds(IUnknown* origin, LONG originPort, IUnknown* extremity,
                                LONG extremityPort, IGeometry* geometry) {
  if (EndOf(Which::kOrigin).port == -1) EndOf(Which::kOrigin).port = originPort;
  if (EndOf(Which::kExtremity).port == -1) EndOf(Which::kExtremity).port = extremityPort;
  for (const auto& [which, node] : {std::pair{Which::kOrigin, origin},
                                    std::pair{Which::kExtremity, extremity}}) {
    End& end = EndOf(which);
    ComPtr<IMireloNodeBaseImpl> base;
    if (end.node || FAILED(QueryInterfaceAs(node, &base)) || !base) continue;
    end.node = AsNode(node);
    which == Which::kOrigin ? base->AddStartingLink(AsLink()) : base->AddEndingLink(AsLink());
  }
  LONG type = 3;
  if (ElementClass()) ElementClass()->get_GeometryType(&type);
  ComPtr<IGeometry> shape;
  if (geometry) ::TransformGeometry(geometry, type, 2, 0, shape.Put());
  Geometry() = shape;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Shape notification

HRESULT MireloLink::NotifyShapeChanged(VARIANT_BOOL cascade) {
  const HRESULT hr = MireloLinkBase::NotifyShapeChanged(cascade);
  if (hr != S_OK) return hr;
  if (cascade == VARIANT_TRUE) {
    // What stands on the link follows its geometry.
    for (const CountedList<IMireloElement>* list : {&nodesOnLink_, &subLinks_}) {
      for (const ComPtr<IMireloElement>& element : list->Snapshot()) {
        if (ComPtr<IMireloElementEditImpl> edit = element.As<IMireloElementEditImpl>()) {
          edit->NotifyShapeChanged(VARIANT_FALSE);
        }
      }
    }
  }
  return S_OK;
}

HRESULT MireloLink::NotifyConnectionChanged(VARIANT_BOOL origin) {
  NotifyShapeChanged(VARIANT_TRUE);
  return MireloLinkBase::NotifyConnectionChanged(origin);
}

// ---------------------------------------------------------------------------
// End-node names

HRESULT MireloLink::SaveEndNodeNames() {
  for (const auto& [which, key] :
       {std::pair{Which::kOrigin, kFromKey}, std::pair{Which::kExtremity, kToKey}}) {
    BString name(u"");
    if (ComPtr<IMireloElement> node = EndOf(which).node.As<IMireloElement>()) {
      node->get_Name(name.Put());
    }
    HRESULT hr = PutInitialProperty(key, Variant(name.View()).Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT MireloLink::RestoreEndNodes() {
  ComPtr<IPropertySet> properties;
  get_InitialProperties(properties.Put());
  if (!properties || !Net()) return S_OK;
  for (const auto& [which, key] :
       {std::pair{Which::kOrigin, kFromKey}, std::pair{Which::kExtremity, kToKey}}) {
    Variant value;
    if (properties->GetProperty(BString(key).Get(), value.Put()) != S_OK ||
        value.Type() != VT_BSTR) {
      continue;
    }
    ComPtr<IMireloNode> node = AsNode(ElementNamed(1, value.Get().bstrVal).Get());
    if (node && !IsSameNode(node.Get(), EndOf(which).node.Get())) {
      Reconnect(which, node.Get(), EndOf(which).port);
    }
  }
  return S_OK;
}

HRESULT MireloLink::get_EndNamesKey(BSTR* key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  return Guarded([&] {
    std::u16string text;
    ComPtr<IPropertySet> properties;
    get_InitialProperties(properties.Put());
    if (properties && Net()) {
      const BString from = TextProperty(properties.Get(), kFromKey);
      const BString to = TextProperty(properties.Get(), kToKey);
      if (from.Length() && to.Length()) {
        text = std::u16string(from.View()) + u"-" + std::u16string(to.View());
      }
    }
    if (text.empty()) {
      text = std::u16string(EndOf(Which::kOrigin).keptName.View()) + u"-" +
             std::u16string(EndOf(Which::kExtremity).keptName.View());
    }
    *key = BString(text).Detach();
    return S_OK;
  });
}

// ---------------------------------------------------------------------------
// What stands on the link

HRESULT MireloLink::AddSubLink(IUnknown* element) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkImpl::iid);
  ComPtr<IMireloElement> item;
  if (!element || FAILED(QueryInterfaceAs(element, &item)) || !item) return E_UNEXPECTED;
  return subLinks_.Add(item.Get());
}

HRESULT MireloLink::AddNodeOnLink(IUnknown* element) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkImpl::iid);
  ComPtr<IMireloElement> item;
  if (!element || FAILED(QueryInterfaceAs(element, &item)) || !item) return E_UNEXPECTED;
  return nodesOnLink_.Add(item.Get());
}

HRESULT MireloLink::RemoveSubLink(IUnknown* element) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkImpl::iid);
  ComPtr<IMireloElement> item;
  if (!element || FAILED(QueryInterfaceAs(element, &item)) || !item) return E_UNEXPECTED;
  return subLinks_.Remove(item.Get());
}

HRESULT MireloLink::RemoveNodeOnLink(IUnknown* element) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkImpl::iid);
  ComPtr<IMireloElement> item;
  if (!element || FAILED(QueryInterfaceAs(element, &item)) || !item) return E_UNEXPECTED;
  return nodesOnLink_.Remove(item.Get());
}

namespace {

// The items of `list` that answer the enumerator's item interface, or whose
// feature does (`throughFeature`), into a new enumerator.
template <class Enum>
HRESULT Enumerate(const CountedList<IMireloElement>& list, bool throughFeature,
                  typename Enum::EnumType** out) {
  return MakeFilledEnumerator<Enum>(
      [&](Enum& made) {
        for (const ComPtr<IMireloElement>& element : list.Snapshot()) {
          ComPtr<IUnknown> source(element.Get());
          if (throughFeature) {
            ComPtr<IMireloFeature> feature;
            if (ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>()) {
              impl->get_Feature(feature.Put());
            }
            source = ComPtr<IUnknown>(feature.Get());
          }
          ComPtr<typename Enum::ItemType> item;
          if (source && SUCCEEDED(QueryInterfaceAs(source.Get(), &item)) && item) {
            made.Add(item.Get());
          }
        }
      },
      out);
}

}  // namespace

HRESULT MireloLink::get_NodesOnLink(IEnumMireloNodeOnLink** nodes) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloReferenceLink::iid);
  return Enumerate<NodeOnLinkEnum>(nodesOnLink_, false, nodes);
}

HRESULT MireloLink::get_SubLinks(IEnumMireloSubLink** subLinks) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloReferenceLink::iid);
  return Enumerate<SubLinkEnum>(subLinks_, false, subLinks);
}

HRESULT MireloLink::get_FeatureNodesOnLink(IEnumMireloFeatureNodeOnLink** nodes) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureReferenceLink::iid);
  return Enumerate<FeatureNodeOnLinkEnum>(nodesOnLink_, true, nodes);
}

HRESULT MireloLink::get_FeatureSubLinks(IEnumMireloFeatureSubLink** subLinks) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureReferenceLink::iid);
  return Enumerate<FeatureSubLinkEnum>(subLinks_, true, subLinks);
}

}  // namespace orvo
