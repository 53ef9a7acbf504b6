/*
 * Keeps the two ends of an edge, each a node, a port and a kept name, in agreement with the nodes'
 * lists of edges and with the end columns of the feature and row. The public setters come down to
 * ConnectOrigin and ConnectExtremity, which the kind of link supplies; SetEndQuiet then swaps the
 * end, moves the edge between lists and writes the feature. Loaders set the fields directly and
 * must call AttachToEndNodes afterwards. Changes are announced once per end through pending bits,
 * and change flags tell StoreToRow which end columns to write.
 */
#include "elements/mirelo_link_base.h"

#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "elements/element_columns.h"
#include "elements/mirelo_node.h"
#include "frame/prefetch.h"
#include "framework/variant.h"
#include "interfaces/error_codes.h"

namespace orvo {

bool IsSameNode(IUnknown* a, IUnknown* b) {
  // Two interface pointers to one object can differ, so unequal pointers are compared by object.
  // Two nulls count as the same node, which makes clearing an empty end no change.
  return a == b || IsSameObject(a, b);
}

MireloLinkBase::~MireloLinkBase() {
  // Lets go of the nodes while the rest of the edge is still whole, the extremity first.
  extremity_.node = nullptr;
  origin_.node = nullptr;
}

HRESULT MireloLinkBase::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloLink, IMireloLinkBaseImpl>(this, riid, out)) return S_OK;
  return MireloElement::InternalQueryInterface(riid, out);
}

HRESULT MireloLinkBase::ReportEdgeDeleted(REFIID called) {
  return ReportError(SCH_E_OBJECT_DELETED, called);
}

// ---------------------------------------------------------------------------
// The nodes' lists

HRESULT MireloLinkBase::Enter(Which which, IMireloNode* node, IMireloLink* edge) {
  ComPtr<IMireloNodeBaseImpl> base;
  // A missing node, or one that keeps no edge lists, is not an error: callers pass their ends on
  // without testing them.
  if (!node || FAILED(QueryInterfaceAs(node, &base)) || !base) return S_OK;
  return which == Which::kOrigin ? base->AddStartingLink(edge) : base->AddEndingLink(edge);
}

// The node as this library's own C++ object, or null for a missing or foreign node. The pointer is
// not counted: it is good only while the end holds the node.
MireloNodeBase* MireloLinkBase::LibraryNodeBaseOf(IMireloNode* node) {
  // A point node, as nearly every end is, is told by its interface alone.
  if (MireloNode* point = LibraryNodeOf(node)) return point;
  ComPtr<IMireloElementInternal> own;
  if (!node || FAILED(QueryInterfaceAs(node, &own)) || !own) return nullptr;
  return own->Self()->AsNodeBase();
}

HRESULT MireloLinkBase::Leave(Which which, IMireloNode* node, IMireloLink* edge) {
  ComPtr<IMireloNodeBaseImpl> base;
  if (!node || FAILED(QueryInterfaceAs(node, &base)) || !base) return S_OK;
  // Starting and ending edges are separate lists, so an edge has to leave with the same `which` it
  // entered with.
  return which == Which::kOrigin ? base->RemoveStartingLink(edge) : base->RemoveEndingLink(edge);
}

HRESULT MireloLinkBase::AttachToEndNodes() {
  // Every link a load makes enters two nodes of the library's own: the edge's
  // identity and kind are found once for both, not asked by each node.
  IMireloLink* edge = AsLink();
  MireloNodeBase* origin = LibraryNodeBaseOf(origin_.node.Get());
  MireloNodeBase* extremity = LibraryNodeBaseOf(extremity_.node.Get());
  if (!origin || !extremity) {
    // One end that is missing or foreign sends both through the interfaces. An edge with an origin
    // and no extremity is then entered at the origin alone.
    Enter(Which::kOrigin, origin_.node.Get(), edge);
    Enter(Which::kExtremity, extremity_.node.Get(), edge);
    return S_OK;
  }
  const ComPtr<IUnknown> identity = IncidentLinkList::IdentityOf(edge);
  ComPtr<IMireloLinkImpl> link;
  const bool isLink = SUCCEEDED(QueryInterfaceAs(edge, &link)) && link;
  origin->AddEdge(true, edge, identity.Get(), isLink);
  extremity->AddEdge(false, edge, identity.Get(), isLink);
  return S_OK;
}

HRESULT MireloLinkBase::CreateFeature(ULONG id, IRowBuffer* buffer) {
  // RemoveElement took the edge out of the nodes' lists, so an element brought back has to enter
  // them again.
  AttachToEndNodes();
  return MireloElement::CreateFeature(id, buffer);
}

HRESULT MireloLinkBase::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL release) {
  // Leaving the nodes' lists lets go of their references on the edge.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  // Has to come before the ends are cleared, since the nodes are found through them.
  Leave(Which::kOrigin, origin_.node.Get(), AsLink());
  Leave(Which::kExtremity, extremity_.node.Get(), AsLink());
  // Without `release` the ends keep their nodes, which lets CreateFeature enter the same nodes
  // when the edge comes back.
  if (release == VARIANT_TRUE) {
    origin_.node = nullptr;
    extremity_.node = nullptr;
  }
  return MireloElement::RemoveElement(notify, release);
}

// ---------------------------------------------------------------------------
// Ends

HRESULT MireloLinkBase::SetEndQuiet(Which which, IMireloNode* node, LONG port) {
  End& end = EndOf(which);
  const ComPtr<IMireloNode> old = end.node;  // held while the lists change
  end.port = port;
  if (!IsSameNode(old.Get(), node)) end.node.Assign(node);
  // Leave comes before Enter because both run even if only the port changed: on the same node the
  // other order could take out the entry just made.
  Leave(which, old.Get(), AsLink());
  Enter(which, node, AsLink());
  WriteEndToFeature(which);
  return S_OK;
}

HRESULT MireloLinkBase::WriteEndToFeature(Which which) {
  // The flag makes StoreToRow write this end's columns later, even if there is no feature to write
  // to now.
  AddChangeFlags(which == Which::kOrigin ? changed::kLinkOrigin : changed::kSecondGroup);
  ComPtr<IMireloFeatureImpl> impl = Feature().As<IMireloFeatureImpl>();
  if (!impl) return S_OK;
  const End& end = EndOf(which);
  BString name(u"");
  if (end.node) {
    if (ComPtr<IMireloElement> node = end.node.As<IMireloElement>()) node->get_Name(name.Put());
  }
  VARIANT text;
  text.vt = VT_BSTR;
  // Lent, not copied: `name` must stay alive until the put is done, and the variant must not be
  // cleared.
  text.bstrVal = name.Get();
  VARIANT port;
  port.vt = VT_I4;
  port.lVal = end.port;  // -1 stays -1 in the feature
  const bool origin = which == Which::kOrigin;
  impl->PutRowValue(origin ? columns::kFromName : columns::kToName, text);
  impl->PutRowValue(origin ? columns::kFromPort : columns::kToPort, port);
  return Feature()->Store();
}

// An end without a node is no failure: the caller gets S_OK and a null point, and has to test the
// point.
HRESULT MireloLinkBase::GetEndPoint(Which which, IUnknown* context, IPoint** point) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloFeatureLinkGeometry::iid);
  if (!point) return E_POINTER;
  *point = nullptr;
  const End& end = EndOf(which);
  if (!end.node) return S_OK;
  ComPtr<IMireloFeatureNodeGeometry> geometry = end.node.As<IMireloFeatureNodeGeometry>();
  if (!geometry) {
    // A node on link has no ports: its point lies on its reference link.
    ComPtr<IMireloFeatureNodeOnLinkGeometry> onLink =
        end.node.As<IMireloFeatureNodeOnLinkGeometry>();
    return onLink ? onLink->get_Point(context, point) : E_FAIL;
  }
  // Ports count from 1. Port 0 and the unset -1 both mean the node's own point, while port 3 asks
  // the node where its port 3 lies.
  if (end.port <= 0) return geometry->get_Point(point);
  return geometry->GetPortPoint(context, end.port, point);
}

// Goes from the feature to its element and from there to the node. A feature without an element
// gives null, which the setters pass on as an end without a node.
ComPtr<IMireloNode> MireloLinkBase::NodeOfFeature(IMireloFeatureNode* feature) {
  ComPtr<IMireloFeatureImpl> impl;
  ComPtr<IMireloElementImpl> element;
  ComPtr<IMireloNode> node;
  if (SUCCEEDED(QueryInterfaceAs(feature, &impl)) && impl &&
      SUCCEEDED(impl->get_Element(element.Put())) && element) {
    QueryInterfaceAs(element.Get(), &node);
  }
  return node;
}

// Three outcomes to tell apart: S_OK with null for an end without a node, S_FALSE with null for a
// node that has no feature, and otherwise the feature in the wanted interface.
HRESULT MireloLinkBase::GetEndFeature(Which which, IMireloFeatureNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  const End& end = EndOf(which);
  if (!end.node) return S_OK;
  ComPtr<IMireloElementImpl> element = end.node.As<IMireloElementImpl>();
  ComPtr<IMireloFeature> feature;
  if (!element || FAILED(element->get_Feature(feature.Put())) || !feature) return S_FALSE;
  return QueryInterfaceInto(feature.Get(), node);
}

HRESULT MireloLinkBase::GetEndImpl(Which which, IMireloNode** node, LONG* port, REFIID called) {
  if (IsDeleted()) return ReportEdgeDeleted(called);
  if (!node || !port) return E_POINTER;
  const End& end = EndOf(which);
  *port = end.port;
  return end.node.CopyTo(node);
}

// ---------------------------------------------------------------------------
// IMireloLink

HRESULT MireloLinkBase::get_OriginPortNumber(LONG* port) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLink::iid);
  if (!port) return E_POINTER;
  *port = origin_.port;
  return S_OK;
}

HRESULT MireloLinkBase::put_OriginPortNumber(LONG port) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLink::iid);
  // A new port is a reconnect to the same node, so it passes the same checks and announcements as
  // a new node.
  return ConnectOrigin(origin_.node.Get(), port);
}

HRESULT MireloLinkBase::get_ExtremityPortNumber(LONG* port) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLink::iid);
  if (!port) return E_POINTER;
  *port = extremity_.port;
  return S_OK;
}

HRESULT MireloLinkBase::put_ExtremityPortNumber(LONG port) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLink::iid);
  return ConnectExtremity(extremity_.node.Get(), port);
}

HRESULT MireloLinkBase::get_OriginNode(IMireloFeatureNode** node) {
  return GetEndFeature(Which::kOrigin, node);
}

HRESULT MireloLinkBase::putref_OriginNode(IMireloFeatureNode* node) {
  // The port is kept when the node changes, so the old number now applies to the new node.
  return ConnectOrigin(NodeOfFeature(node).Get(), origin_.port);
}

HRESULT MireloLinkBase::get_ExtremityNode(IMireloFeatureNode** node) {
  return GetEndFeature(Which::kExtremity, node);
}

HRESULT MireloLinkBase::putref_ExtremityNode(IMireloFeatureNode* node) {
  return ConnectExtremity(NodeOfFeature(node).Get(), extremity_.port);
}

HRESULT MireloLinkBase::SetOrigin(IMireloFeatureNode* node, LONG port) {
  return ConnectOrigin(NodeOfFeature(node).Get(), port);
}

HRESULT MireloLinkBase::SetExtremity(IMireloFeatureNode* node, LONG port) {
  return ConnectExtremity(NodeOfFeature(node).Get(), port);
}

HRESULT MireloLinkBase::GetOrigin(IMireloFeatureNode** node, LONG* port) {
  if (!port) return E_POINTER;
  *port = origin_.port;
  return get_OriginNode(node);
}

HRESULT MireloLinkBase::GetExtremity(IMireloFeatureNode** node, LONG* port) {
  if (!port) return E_POINTER;
  *port = extremity_.port;
  return get_ExtremityNode(node);
}

// ---------------------------------------------------------------------------
// IMireloLinkBaseImpl

HRESULT MireloLinkBase::get_OriginNodeImpl(IMireloNode** node) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkBaseImpl::iid);
  if (!node) return E_POINTER;
  return origin_.node.CopyTo(node);
}

HRESULT MireloLinkBase::putref_OriginNodeKeepPort(IMireloNode* node) {
  return ConnectOrigin(node, origin_.port);
}

HRESULT MireloLinkBase::get_ExtremityNodeImpl(IMireloNode** node) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkBaseImpl::iid);
  if (!node) return E_POINTER;
  return extremity_.node.CopyTo(node);
}

HRESULT MireloLinkBase::putref_ExtremityNodeKeepPort(IMireloNode* node) {
  return ConnectExtremity(node, extremity_.port);
}

HRESULT MireloLinkBase::GetOriginImpl(IMireloNode** node, LONG* port) {
  return GetEndImpl(Which::kOrigin, node, port, IMireloLinkBaseImpl::iid);
}

HRESULT MireloLinkBase::GetExtremityImpl(IMireloNode** node, LONG* port) {
  return GetEndImpl(Which::kExtremity, node, port, IMireloLinkBaseImpl::iid);
}

HRESULT MireloLinkBase::SetOriginImpl(IMireloNode* node, LONG port) {
  // Unlike SetOrigin, this bypasses ConnectOrigin: nothing is announced and no sublink is moved.
  return SetEndQuiet(Which::kOrigin, node, port);
}

HRESULT MireloLinkBase::SetExtremityImpl(IMireloNode* node, LONG port) {
  return SetEndQuiet(Which::kExtremity, node, port);
}

// An edge has no key at this level: null with S_OK. MireloLink overrides this with its two end
// names.
HRESULT MireloLinkBase::get_EndNamesKey(BSTR* key) {
  if (!key) return E_POINTER;
  *key = nullptr;
  return S_OK;
}

// ---------------------------------------------------------------------------
// What the kinds' attribute walks and loaders share

void MireloLinkBase::MarkEndChange(ApplyMode mode, Which which) {
  const bool origin = which == Which::kOrigin;
  if (mode.notify) {
    NotifyConnectionChanged(origin ? VARIANT_TRUE : VARIANT_FALSE);
  } else {
    AddChangeFlags(origin ? changed::kLinkOrigin : changed::kSecondGroup);
  }
}

HRESULT MireloLinkBase::ApplyEndNodeFound(ApplyMode mode, Which which, ComPtr<IMireloNode> node,
                                          const BSTR* name) {
  End& end = EndOf(which);
  // If "N7" names no node, the text is kept here, and StoreToRow writes it as the end's name for
  // as long as the end has no node.
  if (!node && name) end.keptName = BString(TextOf(*name));
  if (IsSameNode(node.Get(), end.node.Get())) return S_OK;
  MarkEndChange(mode, which);
  // A load sets just the field. The edge enters the node's list later, in AttachToEndNodes, once
  // the whole walk is done.
  if (mode.initial) {
    end.node = std::move(node);
    return S_OK;
  }
  // MarkEndChange may have announced this already; the second announcement inside Reconnect then
  // gives S_FALSE, which Reconnect lets pass.
  return Reconnect(which, node.Get(), end.port);
}

HRESULT MireloLinkBase::ApplyPort(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                                  IUnknown* context) {
  LONG port = 0;
  const HRESULT hr = GetAttributeValueAsLong(attribute, context, &port);
  if (hr != S_OK) return hr;  // no value keeps the port
  End& end = EndOf(which);
  // The same port again needs no announcement and leaves the flags alone.
  if (port == end.port) return S_OK;
  MarkEndChange(mode, which);
  if (mode.initial) {
    end.port = port;
    return S_OK;
  }
  return Reconnect(which, end.node.Get(), port);
}

void MireloLinkBase::TakeUnsetEnds(IUnknown* origin, LONG originPort, IUnknown* extremity,
                                   LONG extremityPort) {
  // -1 marks a port nobody has set. With 2 offered, an end at -1 becomes 2, but an end at 0 stays
  // 0, because 0 counts as set. Ports and nodes are filled independently of each other.
  if (origin_.port == -1) origin_.port = originPort;
  if (extremity_.port == -1) extremity_.port = extremityPort;
  for (const auto& [which, node] : {std::pair{Which::kOrigin, origin},
                                    std::pair{Which::kExtremity, extremity}}) {
    End& end = EndOf(which);
    ComPtr<IMireloNodeBaseImpl> base;
    // Passes over an end that already has a node, one that is offered none, and an object that
    // cannot list edges.
    if (end.node || !node || FAILED(QueryInterfaceAs(node, &base)) || !base) continue;
    QueryInterfaceAs(node, &end.node);
    // This path does not go through AttachToEndNodes, so each newly taken node is entered here.
    Enter(which, end.node.Get(), AsLink());
  }
}

LONG MireloLinkBase::PortInRow(IMireloFeature* feature, LONG column) {
  Variant value;
  feature->get_Value(column, value.Put());
  // A Null column does not convert and gives 0, not -1, so TakeUnsetEnds will later treat that
  // port as set.
  return SUCCEEDED(value.ChangeType(VT_I4)) ? value.Get().lVal : LONG{0};
}

ComPtr<IMireloNode> MireloLinkBase::EndNodeNamed(BSTR name, bool orNodeOnLink) const {
  ComPtr<IMireloNode> node;
  // Type 1 is tried first and wins if both types have an element of this name; type 4, the nodes
  // on links, is tried only if the caller allows it.
  for (const LONG elementType : {1, 4}) {
    if (elementType == 4 && !orNodeOnLink) break;
    if (ComPtr<IMireloElement> found = ElementNamed(elementType, name)) {
      QueryInterfaceAs(found.Get(), &node);
    }
    if (node) break;
  }
  return node;
}

ComPtr<IMireloNode> MireloLinkBase::EndNodeInRow(IMireloFeature* feature, LONG column,
                                                bool orNodeOnLink) const {
  Variant value;
  feature->get_Value(column, value.Put());
  // Only a text can be a name: a Null or numeric column means no node, and no lookup is made.
  if (value.Type() != VT_BSTR) return nullptr;
  return EndNodeNamed(value.Get().bstrVal, orNodeOnLink);
}

// ---------------------------------------------------------------------------
// End-node names

BString MireloLinkBase::InitialPropertyText(const OLECHAR* name) {
  ComPtr<IPropertySet> properties;
  get_InitialProperties(properties.Put());
  Variant value;
  // No property set, no such property and a value that is not a text all give a null string.
  // Callers test IsNull to tell this from a text that is kept but empty.
  if (!properties || properties->GetProperty(BString(name).Get(), value.Put()) != S_OK ||
      value.Type() != VT_BSTR) {
    return BString();
  }
  return BString(TextOf(value.Get().bstrVal));
}

HRESULT MireloLinkBase::SaveEndNodeNames() {
  for (const Which which : {Which::kOrigin, Which::kExtremity}) {
    BString name(u"");
    // An end without a node saves an empty name, so that a name saved earlier does not linger.
    if (ComPtr<IMireloElement> node = EndOf(which).node.As<IMireloElement>()) {
      node->get_Name(name.Put());
    }
    HRESULT hr = PutInitialProperty(EndNameKey(which), Variant(name.View()).Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Changes and rows

HRESULT MireloLinkBase::get_Modified(VARIANT_BOOL* modified) {
  // The point of a numbered port is worked out by the node for a context, so such a link counts
  // its shape as changed whenever it is asked. Ports 0 and -1 add nothing.
  if (origin_.port >= 1 || extremity_.port >= 1) AddChangeFlags(changed::kShape);
  return MireloElement::get_Modified(modified);
}

HRESULT MireloLinkBase::NotifyConnectionChanged(VARIANT_BOOL origin) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementEditImpl::iid);
  // One bit per end, so a change of the origin does not hide a later one of the extremity.
  const ULONG bit = origin == VARIANT_TRUE ? pending::kThird : pending::kSecond;
  if ((origin == VARIANT_TRUE || origin == VARIANT_FALSE) && (PendingBits() & bit)) {
    // This end is already waiting to be committed; a second record would add nothing.
    return S_FALSE;
  }
  if (!Net()) return E_FAIL;
  // Set before the net is told, so that an announcement made during the recording finds the bit
  // and stops.
  SetPending(bit);
  const HRESULT hr = Net()->RecordConnectionChange(AsImpl(), origin);
  // Without this a failed recording would block every later announcement for this end.
  if (FAILED(hr)) ClearPending(bit);
  return hr;
}

HRESULT MireloLinkBase::CommitConnectionChanged(IUnknown*, VARIANT_BOOL origin) {
  const bool isOrigin = origin == VARIANT_TRUE;
  Commit(isOrigin ? pending::kThird : pending::kSecond, 0);
  // Writes the end as it is at commit time, so several changes under one pending bit come out as
  // the last one.
  return WriteEndToFeature(isOrigin ? Which::kOrigin : Which::kExtremity);
}

// Writes an end's name and port through `put`. The name is the node's lent one, else what get_Name
// gives; `fallback` serves only an end without a node. If nothing is found, an empty text is
// written, not a null one.
template <class Put>
void MireloLinkBase::PutEndColumns(Which which, const BString* fallback, Put put) {
  End& end = EndOf(which);
  // A node of the library's own lends its name: the put copies it.
  BString name;
  BSTR shown = nullptr;
  if (end.node) {
    if (const MireloNode* own = LibraryNodeOf(end.node.Get())) {
      if (const BString* lent = own->LendName()) shown = lent->Get();
    }
    if (!shown) {
      if (ComPtr<IMireloElement> node = end.node.As<IMireloElement>()) node->get_Name(name.Put());
    }
  } else if (fallback) {
    shown = fallback->Get();
  }
  if (!shown) {
    if (name.IsNull()) name = BString(u"");
    shown = name.Get();
  }
  // Changes the end itself, not just the column: an unset -1 becomes 0 for good, and TakeUnsetEnds
  // no longer fills it. WriteEndToFeature, by contrast, passes -1 on.
  if (end.port < 0) end.port = 0;
  VARIANT text;
  text.vt = VT_BSTR;
  // Borrowed from the node, the fallback or `name`, all of which outlive both puts.
  text.bstrVal = shown;
  VARIANT port;
  port.vt = VT_I4;
  port.lVal = end.port;
  const bool origin = which == Which::kOrigin;
  put(origin ? columns::kFromName : columns::kToName, text);
  put(origin ? columns::kFromPort : columns::kToPort, port);
}

HRESULT MireloLinkBase::StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  if (valuesOnly != VARIANT_TRUE && row) {
    const auto put = [row](LONG index, const VARIANT& value) { row->put_Value(index, value); };
    // An unchanged end is skipped unless the element is new. An end without a node is written each
    // time, so that its kept name reaches the row.
    if ((ChangeBits() & (changed::kLinkOrigin | changed::kNew)) || !origin_.node) {
      PutEndColumns(Which::kOrigin, &origin_.keptName, put);
    }
    if ((ChangeBits() & (changed::kSecondGroup | changed::kNew)) || !extremity_.node) {
      PutEndColumns(Which::kExtremity, &extremity_.keptName, put);
    }
  }
  return MireloElement::StoreToRow(context, row, valuesOnly);
}

void MireloLinkBase::PrefetchRecordParts(int step) const {
  MireloElement::PrefetchRecordParts(step);
  if (step == 1) {
    // Step 1 asks for the node objects; step 2 reads them, so the steps have to run in this order.
    MireloNode::PrefetchObjectOf(origin_.node.Get());
    MireloNode::PrefetchObjectOf(extremity_.node.Get());
  } else if (step == 2) {
    // The end nodes' points and names, which the shape and the end columns read.
    for (const End* end : {&origin_, &extremity_}) {
      if (const MireloNode* node = LibraryNodeOf(end->node.Get())) node->PrefetchRecordParts(1);
    }
  }
}

HRESULT MireloLinkBase::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  // The kept names are not the feature's: an end without a node is empty there.
  const auto put = [record](LONG index, const VARIANT& value) {
    record->PutRowValue(index, value);
  };
  // These columns are put whatever the change flags say, since the record is being filled from
  // scratch.
  PutEndColumns(Which::kOrigin, nullptr, put);
  PutEndColumns(Which::kExtremity, nullptr, put);
  VARIANT flow;
  flow.vt = VT_I4;
  // The flow direction starts at 0 in a freshly filled record.
  flow.lVal = 0;
  record->PutRowValue(columns::kFlowDirection, flow);
  return MireloElement::FillFeatureRow(record);
}

}  // namespace orvo
