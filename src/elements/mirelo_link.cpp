/*
 * Makes, edits and removes the edge between two end nodes, and keeps what stands on it in step.
 * The loading paths read ends, ports and vertices from attributes or a feature row straight into
 * the fields, then enter the link in its nodes' lists and set its vertices. Later edits pass
 * through ConnectEnd, which checks them, and Reconnect, which announces the change, swaps the end
 * and moves the sublinks at the old node. Removal starts with the sublinks and nodes on links and
 * ends with the link itself. The ends and their columns are handled by the base class.
 */
#include "elements/mirelo_link.h"

#include "classes/property_keys.h"
#include "classes/schematic_element_class.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "elements/element_columns.h"
#include "elements/vertex_text.h"
#include "frame/enum_interface.h"
#include "frame/prefetch.h"
#include "framework/variant.h"
#include "helpers/element_shapes.h"

namespace orvo {
namespace {

// The key the vertex text is kept under: ApplyAttributeList writes it and InitialVertexText reads
// it back.
constexpr const OLECHAR* kVerticesKey = u"InitialListPoints";

using NodeOnLinkEnum = EnumInterface<IEnumMireloNodeOnLink, IMireloNodeOnLink, 10>;
using SubLinkEnum = EnumInterface<IEnumMireloSubLink, IMireloSubLink, 10>;
using FeatureNodeOnLinkEnum =
    EnumInterface<IEnumMireloFeatureNodeOnLink, IMireloFeatureNodeOnLink, 8>;
using FeatureSubLinkEnum = EnumInterface<IEnumMireloFeatureSubLink, IMireloFeatureSubLink, 8>;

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
  // The walk compares a vertex attribute with this start text, so an attribute that repeats it
  // writes no initial property.
  VertexText text{kNoVertices};
  HRESULT applied = S_OK;
  if (attributes) {
    // With `initial` set, the walk writes the ends straight into their fields: the link is in no
    // node's list yet, so there is nothing to move.
    applied = ApplyAttributeList({.notify = false, .initial = true}, &text, attributes, nullptr);
  }
  // From here on failures are gathered, not returned at once: a link with a bad attribute still
  // gets its vertices, its place in the nodes' lists and its entry in the net.
  const HRESULT vertices = SetVerticesFromText(text.View());
  // Must follow the walk, which is what sets the end nodes this enters the link with.
  const HRESULT attached = AttachToEndNodes();
  const HRESULT added = net->AddLink(static_cast<IMireloLinkImpl*>(this));
  // The order decides which failure the caller sees: if both the vertex text and an attribute
  // failed, the vertex error is returned.
  for (const HRESULT result : {added, attached, vertices, applied}) {
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// BringBack is handed two steps: the entry in the net's link table, and the base's CreateFeature,
// which puts the edge back into the lists of the end nodes it still holds.
HRESULT MireloLink::CreateFeature(ULONG id, IRowBuffer* buffer) {
  return BringBack(
      [this](IMireloNetImpl* net) { return net->AddLink(static_cast<IMireloLinkImpl*>(this)); },
      [&] { return MireloLinkBase::CreateFeature(id, buffer); });
}

// ---------------------------------------------------------------------------
// Removal

HRESULT MireloLink::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL release) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  // Leaving the link table lets go of the table's reference.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  if (Net()) Net()->RemoveLink(static_cast<IMireloLinkImpl*>(this));
  // What stands on the link holds it: letting go of both lists breaks the cycle.
  if (release == VARIANT_TRUE) {
    standing_.Clear();
  }
  return MireloLinkBase::RemoveElement(notify, release);
}

// Whether the link may go is judged by the lists, not by what the single Remove calls return: an
// element that is still listed afterwards keeps the link in place with E_FAIL.
HRESULT MireloLink::Remove() {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  for (const CountedList<IMireloElement>* list : {&SubLinks(), &NodesOnLink()}) {
    // The loop runs over a snapshot because an element being removed can call RemoveSubLink or
    // RemoveNodeOnLink on this link and change the list.
    for (const ComPtr<IMireloElement>& element : list->Snapshot()) element->Remove();
  }
  if (!standing_.IsEmpty()) return E_FAIL;
  // Removing the elements runs their own code, which may have removed this link too; `self` keeps
  // the object alive so that the question can still be asked.
  if (IsDeleted()) return S_OK;
  return RemoveElement(VARIANT_TRUE, VARIANT_FALSE);
}

// Differs from Remove() in two ways: the caller's `notify` is handed down to the elements, and the
// link goes even if something is still listed. Elements without IMireloElementImpl are passed
// over.
HRESULT MireloLink::Remove(VARIANT_BOOL notify) {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  for (const CountedList<IMireloElement>* list : {&SubLinks(), &NodesOnLink()}) {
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

void MireloLink::PrefetchRecordParts(int step) const {
  // The base's later steps read the end pointers out of this object, so its own bytes, the base
  // part included, are asked for first.
  if (step == 0) return PrefetchBytes(this, sizeof(MireloLink));
  MireloLinkBase::PrefetchRecordParts(step);
}

HRESULT MireloLink::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  ComPtr<IGeometry> geometry;
  // The result is not checked: without a geometry a null shape is put and the other columns are
  // still filled.
  get_Geometry(nullptr, geometry.Put());  // brings the end points up to date
  record->PutRowShape(geometry.Get(), VARIANT_FALSE);
  return MireloLinkBase::FillFeatureRow(record);
}

// ---------------------------------------------------------------------------
// Attributes

HRESULT MireloLink::ApplyEndNode(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                                 IUnknown* context) {
  // The name is read where the link keeps it, not copied: finding or making
  // the node leaves this link's kept values alone.
  Variant scratch;
  // Points at a value kept elsewhere or into `scratch`, so `scratch` has to live as long as
  // `value` is read.
  const VARIANT* value = nullptr;
  const HRESULT hr = LendEvaluated(attribute, context, &scratch, &value);
  if (FAILED(hr)) return hr;
  // A text is the name as it stands; any other value is the name it reads as.
  Variant text;
  // A number 12 is looked up as the name "12". Empty and Null are not converted, so `name` ends up
  // null for them.
  if (value->vt != VT_EMPTY && value->vt != VT_NULL && value->vt != VT_BSTR) {
    text.ChangeType(VT_BSTR, value);
  }
  const VARIANT& named = value->vt == VT_BSTR ? *value : text.Get();
  const BSTR name = named.vt == VT_BSTR ? named.bstrVal : nullptr;
  const bool origin = which == Which::kOrigin;
  ComPtr<IMireloNode> found;
  // A node that can be neither found nor made leaves the end without one.
  FindOrCreateEndNode(name, origin ? VARIANT_TRUE : VARIANT_FALSE, IMireloNode::iid,
                      found.PutVoid());
  // The name goes along so that it can be kept when no node was found; a null name leaves the kept
  // one as it is.
  return ApplyEndNodeFound(mode, which, std::move(found), name ? &name : nullptr);
}

// Node and port of one end are separate attributes and may come in either order: each changes its
// own half and passes the other on as it stands.
HRESULT MireloLink::ApplyAttributeList(ApplyMode mode, VertexText* vertexText,
                                       IEnumSchematicAttribute* attributes, IUnknown* context) {
  return WalkAttributes(attributes, true, [&](std::u16string_view text,
                                               ISchematicAttribute* attribute) {
    if (com::SameText(text, u"OriginNode")) {
      return ApplyEndNode(mode, Which::kOrigin, attribute, context);
    }
    if (com::SameText(text, u"ExtremityNode")) {
      return ApplyEndNode(mode, Which::kExtremity, attribute, context);
    }
    if (com::SameText(text, u"OriginPortNumber")) {
      return ApplyPort(mode, Which::kOrigin, attribute, context);
    }
    if (com::SameText(text, u"ExtremityPortNumber")) {
      return ApplyPort(mode, Which::kExtremity, attribute, context);
    }
    if (com::SameText(text, u"InitialListPoints")) {
      BString read;
      const HRESULT hr = GetAttributeValueAsString(attribute, context, &read);
      // A text equal to the current one is no change, so the initial property is not written
      // again.
      if (FAILED(hr) || read.View() == vertexText->View()) return hr;
      // Only the text is recorded here. InitializeWithAttributes and ApplyAttributes turn it into
      // vertices after the walk; ApplyAttribute keeps the text and leaves the geometry alone.
      vertexText->read = read;
      return PutInitialProperty(kVerticesKey, Variant(read.View()).Get());
    }
    return ApplyPlainAttribute(mode.notify, attribute, context);
  });
}

// Takes over a stored feature. The row gives the ends first, the attributes may then override
// them, and only the final ends are entered in the nodes' lists; entering earlier would leave the
// link listed at a node it no longer ends at.
HRESULT MireloLink::ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                                    IUnknown* context) {
  if (!feature) return E_FAIL;
  Feature().Assign(feature);
  ComPtr<IGeometry> shape;
  feature->get_ShapeCopy(shape.Put());
  EndOf(Which::kOrigin).port = PortInRow(feature, columns::kFromPort);
  EndOf(Which::kExtremity).port = PortInRow(feature, columns::kToPort);
  // `false` keeps nodes on links out of the search, in line with ConnectEnd, which refuses them as
  // ends.
  EndOf(Which::kOrigin).node = EndNodeInRow(feature, columns::kFromName, false);
  EndOf(Which::kExtremity).node = EndNodeInRow(feature, columns::kToName, false);
  VertexText text{u""};
  // A stored shape brings its own vertices; the kept vertex text matters only for a feature
  // without one.
  if (!shape) {
    BString kept = InitialVertexText();
    if (!kept.IsNull()) text.read = std::move(kept);
  }
  if (attributes) {
    // The result is dropped on purpose of loading on: the first failing attribute ends the walk,
    // yet the link still gets its nodes and its geometry.
    ApplyAttributeList({.notify = true, .initial = true}, &text, attributes, context);
  }
  AttachToEndNodes();
  // Set before the vertices: without a shape this clears the old geometry, and SetVerticesFromText
  // then builds on the empty state.
  Geometry() = shape;
  if (!shape) {
    NotifyShapeChanged(VARIANT_FALSE);
    SetVerticesFromText(text.View());
  }
  VARIANT_BOOL pendingShape = VARIANT_FALSE;
  get_IsShapePending(&pendingShape);
  if (pendingShape != VARIANT_TRUE) {
    // The end points come from the nodes, so a node whose shape is still pending makes this link's
    // shape pending as well. One such node is enough, and a link that is already pending skips the
    // question.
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

// Edits a link already in place: `initial` is off, so a changed end goes through Reconnect and the
// sublinks follow. The walk starts from the kept vertex text, which makes an unchanged text a
// no-op. A failing attribute ends the walk but is not reported.
HRESULT MireloLink::ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) {
  VertexText text{kNoVertices};
  BString kept = InitialVertexText();
  if (!kept.IsNull()) text.read = std::move(kept);
  if (attributes) {
    ApplyAttributeList({.notify = true, .initial = false}, &text, attributes, context);
  }
  return S_OK;
}

BString MireloLink::InitialVertexText() {
  return InitialPropertyText(kVerticesKey);
}

// ---------------------------------------------------------------------------
// Connections

HRESULT MireloLink::Reconnect(Which which, IMireloNode* node, LONG port) {
  const bool origin = which == Which::kOrigin;
  // Announced before anything changes, so a failure leaves the end as it was. S_FALSE, meaning
  // this end is already waiting to be committed, does not count as failure.
  const HRESULT hr = NotifyConnectionChanged(origin ? VARIANT_TRUE : VARIANT_FALSE);
  if (FAILED(hr)) return hr;
  // Read before SetEndQuiet overwrites it; the sublinks below are matched against this node.
  const ComPtr<IMireloNode> old = EndOf(which).node;
  SetEndQuiet(which, node, port);
  // There is no node to move sublinks to. ConnectEnd has already refused to let go of an end that
  // a sublink stands on.
  if (!node) return S_OK;
  for (const ComPtr<IMireloElement>& element : SubLinks().Snapshot()) {
    ComPtr<IMireloLinkBaseImpl> subLink = element.As<IMireloLinkBaseImpl>();
    if (!subLink) continue;
    ComPtr<IMireloNode> subOrigin;
    ComPtr<IMireloNode> subExtremity;
    subLink->get_OriginNodeImpl(subOrigin.Put());
    subLink->get_ExtremityNodeImpl(subExtremity.Put());
    // If the link A-B becomes C-B, a sublink starting at A now starts at C, one ending at A ends
    // at C, and one touching neither stays. If only the port changes, the old and new node are the
    // same and the sublinks there take the new port.
    if (IsSameNode(subOrigin.Get(), old.Get())) {
      subLink->ConnectOrigin(node, port);
    } else if (IsSameNode(subExtremity.Get(), old.Get())) {
      subLink->ConnectExtremity(node, port);
    }
  }
  return S_OK;
}

// The gate in front of Reconnect for both ends. `called` is the interface named in the error when
// the link is deleted.
HRESULT MireloLink::ConnectEnd(Which which, IMireloNode* node, LONG port, REFIID called) {
  if (IsDeleted()) return ReportEdgeDeleted(called);
  ComPtr<IMireloNodeOnLink> nodeOnLink;
  // A link ends only at nodes.
  if (node && SUCCEEDED(QueryInterfaceAs(node, &nodeOnLink)) && nodeOnLink) return E_FAIL;
  const End& end = EndOf(which);
  // An end that stays the same is not announced, stored or passed on to sublinks.
  if (IsSameNode(node, end.node.Get()) && port == end.port) return S_OK;
  if (!node && end.node) {
    // An end a sublink stands on cannot be let go of.
    for (const ComPtr<IMireloElement>& element : SubLinks().Snapshot()) {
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
  // Fills only what is still unset: an end that already has a node or port keeps it.
  TakeUnsetEnds(origin, originPort, extremity, extremityPort);
  LONG type = 3;
  if (ElementClass()) ElementClass()->get_GeometryType(&type);
  ComPtr<IGeometry> shape;
  // The geometry is brought to the type of the element class, or to 3 without a class. A null
  // `geometry` leaves the link without one.
  if (geometry) ::TransformGeometry(geometry, type, 2, 0, shape.Put());
  Geometry() = shape;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Shape notification

HRESULT MireloLink::NotifyShapeChanged(VARIANT_BOOL cascade) {
  const HRESULT hr = MireloLinkBase::NotifyShapeChanged(cascade);
  // Only S_OK goes further: S_FALSE stops here just like an error, and what stands on the link is
  // not told.
  if (hr != S_OK) return hr;
  if (cascade == VARIANT_TRUE) {
    // What stands on the link follows its geometry.
    for (const CountedList<IMireloElement>* list : {&NodesOnLink(), &SubLinks()}) {
      for (const ComPtr<IMireloElement>& element : list->Snapshot()) {
        if (ComPtr<IMireloElementEditImpl> edit = element.As<IMireloElementEditImpl>()) {
          // Passed on without cascade, so the elements are not asked to spread it further.
          edit->NotifyShapeChanged(VARIANT_FALSE);
        }
      }
    }
  }
  return S_OK;
}

HRESULT MireloLink::NotifyConnectionChanged(VARIANT_BOOL origin) {
  // An end that moves changes the polyline too, so the shape is announced first, with cascade. Its
  // result is dropped; the caller gets that of the connection.
  NotifyShapeChanged(VARIANT_TRUE);
  return MireloLinkBase::NotifyConnectionChanged(origin);
}

// ---------------------------------------------------------------------------
// End-node names

HRESULT MireloLink::RestoreEndNodes() {
  return RestoreSavedEnds(false, [this](Which which, IMireloNode* node, LONG port) {
    // Goes straight to Reconnect, past the checks of ConnectEnd, so that a saved end is put back
    // even where a sublink stands.
    Reconnect(which, node, port);
  });
}

HRESULT MireloLink::get_EndNamesKey(BSTR* key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  return Guarded([&] {
    std::u16string text;
    if (Net()) {
      const BString from = SavedEndNodeName(Which::kOrigin);
      const BString to = SavedEndNodeName(Which::kExtremity);
      // Saved names are used only as a pair: "N1" and "N2" give "N1-N2". If one is missing, both
      // sides come from the kept names instead, and two empty kept names give "-".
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
  return standing_.Add(kSubLinks, item.Get());
}

HRESULT MireloLink::AddNodeOnLink(IUnknown* element) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkImpl::iid);
  ComPtr<IMireloElement> item;
  if (!element || FAILED(QueryInterfaceAs(element, &item)) || !item) return E_UNEXPECTED;
  return standing_.Add(kNodesOnLink, item.Get());
}

HRESULT MireloLink::RemoveSubLink(IUnknown* element) {
  // Refused once the link is deleted, so whatever stands on it has to leave first; Remove keeps to
  // that order.
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkImpl::iid);
  ComPtr<IMireloElement> item;
  if (!element || FAILED(QueryInterfaceAs(element, &item)) || !item) return E_UNEXPECTED;
  return standing_.Remove(kSubLinks, item.Get());
}

HRESULT MireloLink::RemoveNodeOnLink(IUnknown* element) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkImpl::iid);
  ComPtr<IMireloElement> item;
  if (!element || FAILED(QueryInterfaceAs(element, &item)) || !item) return E_UNEXPECTED;
  return standing_.Remove(kNodesOnLink, item.Get());
}

namespace {

// The items of `list` that answer the enumerator's item interface, or whose
// feature does (`throughFeature`), into a new enumerator.
template <class Enum>
HRESULT Enumerate(const CountedList<IMireloElement>& list, bool throughFeature,
                  typename Enum::EnumType** out) {
  return MakeFilledEnumerator<Enum>(
      [&](Enum& made) {
        // A snapshot, because asking the elements for features and interfaces runs their code
        // while the loop is going.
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
          // An element without a feature, or without the wanted interface, is left out without an
          // error, so the enumerator can hold fewer items than the list.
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
  return Enumerate<NodeOnLinkEnum>(NodesOnLink(), false, nodes);
}

HRESULT MireloLink::get_SubLinks(IEnumMireloSubLink** subLinks) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloReferenceLink::iid);
  return Enumerate<SubLinkEnum>(SubLinks(), false, subLinks);
}

HRESULT MireloLink::get_FeatureNodesOnLink(IEnumMireloFeatureNodeOnLink** nodes) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureReferenceLink::iid);
  return Enumerate<FeatureNodeOnLinkEnum>(NodesOnLink(), true, nodes);
}

HRESULT MireloLink::get_FeatureSubLinks(IEnumMireloFeatureSubLink** subLinks) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureReferenceLink::iid);
  return Enumerate<FeatureSubLinkEnum>(SubLinks(), true, subLinks);
}

}  // namespace orvo
