/*
 * Keeps a sublink registered in step with three parties: the net's sublink table, the list of its
 * reference link and its two end nodes. Initialization with attributes and loading from a row
 * first settle the link and the ends and only then register, because the list is found through
 * referenceLink_. Edits of an end go through ConnectEnd, which checks the node against the
 * reference link and picks the port before Reconnect announces and writes. Attributes go through
 * ApplyAttributeList, whose mode decides whether a change is announced or only flagged. The cached
 * piece is dropped with each shape or connection announcement, so it has to be cut anew
 * afterwards.
 */
#include "elements/mirelo_sub_link.h"

#include "classes/schematic_element_class.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "elements/element_columns.h"
#include "framework/variant.h"

namespace orvo {
namespace {

// The side of the list of `link` that a sublink stands in; null for an
// element that keeps no sublinks.
ComPtr<IMireloLinkImpl> ListOf(IMireloLinkBaseImpl* link) {
  ComPtr<IMireloLinkImpl> list;
  // A null link gives a null list as well, which lets EnterReferenceLink and LeaveReferenceLink
  // treat both cases as nothing to do.
  if (link) QueryInterfaceAs(link, &list);
  return list;
}

}  // namespace

MireloSubLink::~MireloSubLink() {
  referenceLink_ = nullptr;
}

HRESULT MireloSubLink::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloSubLink, IMireloSubLinkImpl, IMireloFeatureSubLinkGeometry>(this, riid,
                                                                                        out)) {
    return S_OK;
  }
  return MireloLinkBase::InternalQueryInterface(riid, out);
}

// ---------------------------------------------------------------------------
// Start

HRESULT MireloSubLink::Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) {
  const HRESULT hr = MireloElement::Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  return net->AddSubLink(static_cast<IMireloSubLinkImpl*>(this));
}

HRESULT MireloSubLink::InitializeWithAttributes(BSTR name, IMireloNetImpl* net,
                                                SchematicElementClass* klass,
                                                IEnumSchematicAttribute* attributes) {
  const HRESULT hr = MireloElement::Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  HRESULT applied = S_OK;
  if (attributes) {
    // Attributes come first because they name the reference link and the ends that the next two
    // steps register with. A failure here is kept for the end and does not stop the registration.
    applied = ApplyAttributeList({.notify = false, .initial = true}, attributes, nullptr);
  }
  HRESULT attached = AttachToEndNodes();
  // The reference link's list is entered only when the end nodes accepted the sublink; the table
  // entry that follows is made either way.
  if (SUCCEEDED(attached)) attached = EnterReferenceLink();
  const HRESULT added = net->AddSubLink(static_cast<IMireloSubLinkImpl*>(this));
  // The results are ranked, not taken in order of time: a failed table entry is answered before a
  // failed attachment, and that before a failed attribute.
  for (const HRESULT result : {added, attached, applied}) {
    if (FAILED(result)) return result;
  }
  return S_OK;
}

HRESULT MireloSubLink::CreateFeature(ULONG id, IRowBuffer* buffer) {
  return BringBack(
      [this](IMireloNetImpl* net) { return net->AddSubLink(static_cast<IMireloSubLinkImpl*>(this)); },
      [&] {
        // The sublink is back in its link's list before the base creates the feature. What the
        // list answers does not change the result.
        EnterReferenceLink();
        return MireloLinkBase::CreateFeature(id, buffer);
      });
}

// ---------------------------------------------------------------------------
// Removal

HRESULT MireloSubLink::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL release) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  // Leaving the link's list and the sublink table lets go of their references.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  // Has to run while referenceLink_ is still set, since the list is found through it; that is why
  // the link is released only further down.
  LeaveReferenceLink();
  if (Net()) Net()->RemoveSubLink(static_cast<IMireloSubLinkImpl*>(this));
  // Without `release` the sublink remembers its link, so CreateFeature can enter the same list
  // again.
  if (release == VARIANT_TRUE) referenceLink_ = nullptr;
  return MireloLinkBase::RemoveElement(notify, release);
}

HRESULT MireloSubLink::EnterReferenceLink() {
  ComPtr<IMireloLinkImpl> list = ListOf(referenceLink_.Get());
  if (!list) return S_OK;
  return list->AddSubLink(static_cast<IMireloSubLink*>(this));
}

HRESULT MireloSubLink::LeaveReferenceLink() {
  ComPtr<IMireloLinkImpl> list = ListOf(referenceLink_.Get());
  if (!list) return S_OK;
  return list->RemoveSubLink(static_cast<IMireloSubLink*>(this));
}

// ---------------------------------------------------------------------------
// Geometry that a sublink does not keep

HRESULT MireloSubLink::RestoreInitialGeometry() {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElement::iid);
  return S_OK;
}

HRESULT MireloSubLink::putref_Geometry(IGeometry*) {
  const HRESULT hr = NotifyShapeChanged(VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  Geometry() = nullptr;
  return S_OK;
}

HRESULT MireloSubLink::NotifyShapeChanged(VARIANT_BOOL cascade) {
  // The piece is dropped after the base has made its announcement, so that one cut again while the
  // announcement runs does not outlive it.
  const HRESULT hr = MireloLinkBase::NotifyShapeChanged(cascade);
  Geometry() = nullptr;
  return hr;
}

HRESULT MireloSubLink::NotifyConnectionChanged(VARIANT_BOOL origin) {
  // Another end node means another stretch of the link, so the piece is dropped too. The answer of
  // this shape notification is ignored; only that of the connection change is returned.
  NotifyShapeChanged(VARIANT_FALSE);
  return MireloLinkBase::NotifyConnectionChanged(origin);
}

// ---------------------------------------------------------------------------
// Rows

BString MireloSubLink::ReferenceLinkName() {
  BString name;
  // The name is read from the link at each call, so a renamed link is stored under its current
  // name. Without a link the result is null, which the callers check for.
  if (ComPtr<IMireloElement> link = referenceLink_.As<IMireloElement>()) link->get_Name(name.Put());
  return name;
}

HRESULT MireloSubLink::StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloElementImpl::iid);
  if (valuesOnly != VARIANT_TRUE && row) {
    // With a link, its current name is written. Without one, the name kept by ApplyReferenceLink
    // is written, so a reference that could not be resolved is not lost from the row.
    BString name = referenceLink_ ? ReferenceLinkName() : referenceLinkName_;
    if (name.IsNull()) name = BString(u"");
    row->put_Value(columns::kSubLinkReferenceLink, Variant(name.View()).Get());
  }
  return MireloLinkBase::StoreToRow(context, row, valuesOnly);
}

HRESULT MireloSubLink::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  ComPtr<IGeometry> geometry;
  // Asking through get_Geometry rather than reading the cache makes sure a dropped piece is cut
  // before it goes into the record.
  get_Geometry(nullptr, geometry.Put());
  record->PutRowShape(geometry.Get(), VARIANT_FALSE);
  const BString name = ReferenceLinkName();
  // The column is left alone when there is no link or it has no name, whereas StoreToRow writes it
  // on every full store.
  if (name.Length()) record->PutRowValue(columns::kSubLinkReferenceLink, Variant(name.View()).Get());
  return MireloLinkBase::FillFeatureRow(record);
}

HRESULT MireloSubLink::NotifyReferenceLinkChanged() {
  // The change is announced under the same pending bit that CommitReferenceLinkChanged commits
  // before it writes the name.
  return Announce(
      pending::kReferenceLink,
      [this](IMireloNetImpl* net) { return net->RecordReferenceLinkChange(AsImpl()); }, true);
}

HRESULT MireloSubLink::CommitReferenceLinkChanged(IUnknown*) {
  Commit(pending::kReferenceLink, 0);
  return WriteReferenceLinkToFeature();
}

HRESULT MireloSubLink::WriteReferenceLinkToFeature() {
  // The flag is set before the record is looked for, so the change stays marked even when there is
  // no feature to write to.
  AddChangeFlags(changed::kReferenceLink);
  ComPtr<IMireloFeature> feature = Feature();
  // Asks for the feature when none is held yet. If that yields none either, there is nothing to
  // write and the answer is S_OK.
  if (!feature) get_Feature(feature.Put());
  ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>();
  if (!impl) return S_OK;
  BString name = ReferenceLinkName();
  if (name.IsNull()) name = BString(u"");
  impl->PutRowValue(columns::kSubLinkReferenceLink, Variant(name.View()).Get());
  return feature->Store();
}

// ---------------------------------------------------------------------------
// The public and the quiet side

HRESULT MireloSubLink::get_ReferenceLinkElement(IMireloFeatureLink** link) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloSubLink::iid);
  if (!link) return E_POINTER;
  *link = nullptr;
  ComPtr<IMireloElementImpl> element = referenceLink_.As<IMireloElementImpl>();
  ComPtr<IMireloFeature> feature;
  // A missing link and a link without a feature both give S_FALSE with a null output, while
  // get_ReferenceLink answers a missing link with S_OK and null.
  if (!element || FAILED(element->get_Feature(feature.Put())) || !feature) return S_FALSE;
  return QueryInterfaceInto(feature.Get(), link);
}

HRESULT MireloSubLink::get_ReferenceLink(IMireloLink** link) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloSubLink::iid);
  if (!link) return E_POINTER;
  *link = nullptr;
  if (!referenceLink_) return S_OK;
  QueryInterfaceInto(referenceLink_.Get(), link);
  return S_OK;
}

HRESULT MireloSubLink::Attach(IMireloLink* referenceLink, IMireloNode* origin, LONG originPort,
                              IMireloNode* extremity, LONG extremityPort) {
  ComPtr<IMireloLinkBaseImpl> link;
  // A reference link already set is kept and the one given is ignored, without an error; the ends
  // are still filled in below.
  if (!referenceLink_ && referenceLink) {
    // Only a link keeps sublinks: a piece of a sublink has nowhere to stand.
    if (!ListOf(ComPtr<IMireloLink>(referenceLink).As<IMireloLinkBaseImpl>().Get())) {
      return E_INVALIDARG;
    }
    QueryInterfaceAs(referenceLink, &link);
  }
  if (link) {
    // The member is set first because EnterReferenceLink finds the list through it.
    referenceLink_ = link;
    EnterReferenceLink();
  }
  TakeUnsetEnds(origin, originPort, extremity, extremityPort);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Connections

HRESULT MireloSubLink::Reconnect(Which which, IMireloNode* node, LONG port) {
  // The announcement precedes the edit, so when it is refused the end keeps its node and port.
  const HRESULT hr = NotifyConnectionChanged(which == Which::kOrigin ? VARIANT_TRUE : VARIANT_FALSE);
  if (FAILED(hr)) return hr;
  return SetEndQuiet(which, node, port);
}

// Needs referenceLink_ to be set, which ConnectEnd checks. A node on link must sit on this very
// reference link and always gets port 0. Another node must be one of the link's own ends and takes
// that end's port: if it is the extremity, connected at port 3, the sublink gets 3 too.
HRESULT MireloSubLink::PortOnReferenceLink(IMireloNode* node, LONG* port) {
  ComPtr<IMireloNodeOnLink> onLink;
  if (node && SUCCEEDED(QueryInterfaceAs(node, &onLink)) && onLink) {
    ComPtr<IMireloLink> itsLink;
    onLink->get_ReferenceLink(itsLink.Put());
    if (!itsLink || !IsSameNode(itsLink.Get(), referenceLink_.Get())) return E_FAIL;
    *port = 0;
    return S_OK;
  }
  // The reference link's origin is tried before its extremity, whichever end
  // of the sublink is connected: a sublink of a loop takes the origin's port.
  for (const Which side : {Which::kOrigin, Which::kExtremity}) {
    ComPtr<IMireloNode> end;
    LONG endPort = 0;
    const HRESULT hr = side == Which::kOrigin
                           ? referenceLink_->GetOriginImpl(end.Put(), &endPort)
                           : referenceLink_->GetExtremityImpl(end.Put(), &endPort);
    // An end that cannot be read is passed over and the other one is still tried.
    if (SUCCEEDED(hr) && IsSameNode(end.Get(), node)) {
      *port = endPort;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT MireloSubLink::ConnectEnd(Which which, IMireloNode* node, LONG port) {
  if (IsDeleted()) return ReportEdgeDeleted(IMireloLinkBaseImpl::iid);
  if (referenceLink_) {
    // The port is overwritten with the one the reference link dictates, so the caller's number
    // counts only for a sublink without a reference link.
    const HRESULT hr = PortOnReferenceLink(node, &port);
    if (FAILED(hr)) return hr;
  }
  // Unlike the link's, an edit that changes nothing is made all the same.
  return Reconnect(which, node, port);
}

HRESULT MireloSubLink::ConnectOrigin(IMireloNode* node, LONG port) {
  return ConnectEnd(Which::kOrigin, node, port);
}

HRESULT MireloSubLink::ConnectExtremity(IMireloNode* node, LONG port) {
  return ConnectEnd(Which::kExtremity, node, port);
}

HRESULT MireloSubLink::RestoreEndNodes() {
  // An end may be one of the reference link's own end nodes or a node on it.
  return RestoreSavedEnds(true, [this](Which which, IMireloNode* node, LONG port) {
    // Saved ends pass the same check as new ones, so a node that does not lie on the reference
    // link is not connected again. The refusal is not reported from here.
    ConnectEnd(which, node, port);
  });
}

// ---------------------------------------------------------------------------
// Attributes

HRESULT MireloSubLink::ApplyReferenceLink(ApplyMode mode, ISchematicAttribute* attribute,
                                          IUnknown* context) {
  // The reference link is fixed when the sublink is first set up; a later evaluation of the
  // attribute leaves it as it is and succeeds.
  if (!mode.initial) return S_OK;
  Variant name;
  ComPtr<IMireloLink> found;
  const HRESULT hr = FindLinkAttribute(attribute, context, name.Put(), found.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IMireloLinkBaseImpl> link = found.As<IMireloLinkBaseImpl>();
  // The attribute gave a name but no link was found. The name is kept so that StoreToRow can still
  // write it.
  if (!link && name.Type() == VT_BSTR) referenceLinkName_ = BString(TextOf(name.Get().bstrVal));
  if (IsSameNode(link.Get(), referenceLink_.Get())) return S_OK;
  // With notify the change goes through the announcement and its later commit; without it only the
  // flag marks it, as during InitializeWithAttributes.
  if (mode.notify) {
    NotifyReferenceLinkChanged();
  } else {
    AddChangeFlags(changed::kReferenceLink);
  }
  // The callers enter the sublink in the new link's list.
  referenceLink_ = link;
  return S_OK;
}

HRESULT MireloSubLink::ApplyEndNode(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                                    IUnknown* context) {
  Variant name;
  ComPtr<IMireloNode> node;
  const HRESULT hr = FindEndNodeAttribute(attribute, context, name.Put(), node.Put());
  if (FAILED(hr)) return hr;
  // The name is passed by pointer into the local variant, and only when it is text; null tells
  // ApplyEndNodeFound that there is no name.
  return ApplyEndNodeFound(mode, which, std::move(node),
                           name.Type() == VT_BSTR ? &name.Get().bstrVal : nullptr);
}

HRESULT MireloSubLink::ApplyAttributeList(ApplyMode mode, IEnumSchematicAttribute* attributes,
                                          IUnknown* context) {
  // The enumerator may have been walked before, so it is set back to the start.
  attributes->Reset();
  HRESULT result = S_OK;
  ComPtr<ISchematicAttribute> attribute;
  while (attributes->Next(attribute.Put()) == S_OK && attribute) {
    BString name;
    attribute->get_Name(name.Put());
    const std::u16string_view text = name.View();
    HRESULT hr = S_OK;
    // The five names below drive the sublink's own link, ends and ports. Other names are evaluated
    // when the mode notifies; otherwise they are flagged as attribute fields and applied directly.
    if (com::SameText(text, u"ReferenceLink")) {
      hr = ApplyReferenceLink(mode, attribute.Get(), context);
    } else if (com::SameText(text, u"OriginNode")) {
      hr = ApplyEndNode(mode, Which::kOrigin, attribute.Get(), context);
    } else if (com::SameText(text, u"ExtremityNode")) {
      hr = ApplyEndNode(mode, Which::kExtremity, attribute.Get(), context);
    } else if (com::SameText(text, u"OriginPortNumber")) {
      hr = ApplyPort(mode, Which::kOrigin, attribute.Get(), context);
    } else if (com::SameText(text, u"ExtremityPortNumber")) {
      hr = ApplyPort(mode, Which::kExtremity, attribute.Get(), context);
    } else if (mode.notify) {
      hr = EvaluateAttribute(attribute.Get(), context);
    } else {
      AddChangeFlags(changed::kAttributeFields);
      hr = ApplyOtherAttribute(attribute.Get());
    }
    // A failing attribute does not stop the walk.
    if (FAILED(hr)) result = hr;
  }
  return result;
}

HRESULT MireloSubLink::ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) {
  // With `initial` false the ReferenceLink attribute has no effect here, while ends, ports and
  // other attributes are applied. Failures are dropped and S_OK is answered.
  if (attributes) ApplyAttributeList({.notify = true, .initial = false}, attributes, context);
  return S_OK;
}

// Rebuilds the sublink from its row. The row's ports, nodes and link are set directly in the
// members, attributes may then override them, and only the settled result is registered with the
// nodes and the link.
HRESULT MireloSubLink::ApplyAttributes(IMireloFeature* feature,
                                       IEnumSchematicAttribute* attributes, IUnknown* context) {
  if (!feature) return E_FAIL;
  Feature().Assign(feature);
  ComPtr<IGeometry> shape;
  feature->get_ShapeCopy(shape.Put());
  EndOf(Which::kOrigin).port = PortInRow(feature, columns::kFromPort);
  EndOf(Which::kExtremity).port = PortInRow(feature, columns::kToPort);
  EndOf(Which::kOrigin).node = EndNodeInRow(feature, columns::kFromName, true);
  EndOf(Which::kExtremity).node = EndNodeInRow(feature, columns::kToName, true);
  Variant linkName;
  feature->get_Value(columns::kSubLinkReferenceLink, linkName.Put());
  // A column that holds no text clears the reference link, so no link from before the load
  // lingers.
  referenceLink_ = linkName.Type() == VT_BSTR
                       ? ElementNamed(2, linkName.Get().bstrVal).As<IMireloLinkBaseImpl>()
                       : ComPtr<IMireloLinkBaseImpl>();
  // Applied after the row so that an attribute wins over the stored column; `initial` is true so
  // that the reference link may be set as well.
  if (attributes) {
    ApplyAttributeList({.notify = true, .initial = true}, attributes, context);
  }
  AttachToEndNodes();
  EnterReferenceLink();
  // The stored shape enters the cache only now, because a shape announcement made while attributes
  // were applied would have dropped it.
  Geometry() = shape;
  // A row without a shape gets a fresh piece. The announcement has to come before the cut, since
  // it empties the cache that the cut fills.
  if (!shape) {
    NotifyShapeChanged(VARIANT_FALSE);
    CutFromReferenceLink(nullptr);
  }
  VARIANT_BOOL pendingShape = VARIANT_FALSE;
  get_IsShapePending(&pendingShape);
  // Needed only when no shape change is pending on the sublink itself. If the link or an end node
  // still has one pending, the stored shape may be out of date, so the sublink announces a change
  // too and drops it.
  if (pendingShape != VARIANT_TRUE) {
    // The piece follows what it stands on.
    const ComPtr<IMireloElementImpl> sources[] = {referenceLink_.As<IMireloElementImpl>(),
                                                 EndOf(Which::kOrigin).node.As<IMireloElementImpl>(),
                                                 EndOf(Which::kExtremity).node.As<IMireloElementImpl>()};
    for (const ComPtr<IMireloElementImpl>& source : sources) {
      VARIANT_BOOL pending = VARIANT_FALSE;
      if (source && SUCCEEDED(source->get_IsShapePending(&pending)) && pending == VARIANT_TRUE) {
        NotifyShapeChanged(VARIANT_FALSE);
        // One pending source is enough; a second announcement would add nothing.
        break;
      }
    }
  }
  return S_OK;
}

}  // namespace orvo
