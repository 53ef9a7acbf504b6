// The node on link: its start, its removal and return, its rows, its
// change pairs and its reference link.
#include "elements/mirelo_node_on_link.h"

#include "classes/schematic_element_class.h"
#include "dataset/dataset_helpers.h"
#include "dataset/error_report.h"
#include "elements/element_columns.h"
#include "elements/kind_values.h"
#include "interfaces/error_codes.h"

namespace orvo {

// Ties a node to the link it lies on and keeps three records of that tie in step: the link's list
// of nodes, the net's table and the feature row. Creation and return enter the node in the net,
// and removal takes it out of the link's list and the net before the base class removes it.
// ReplaceReferenceLink is the one place where a new link is taken, so the setter, the first
// attachment and the attribute walks all go through it. Changes of distance or link are announced
// through a Notify method, while the Commit methods clear the pending mark and write the row.
HRESULT MireloNodeOnLink::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloNodeOnLink, IMireloNodeOnLinkImpl, IMireloFeatureNodeOnLinkGeometry>(
          this, riid, out)) {
    return S_OK;
  }
  return MireloNodeBase::InternalQueryInterface(riid, out);
}

HRESULT MireloNodeOnLink::ReportNodeOnLinkDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, IMireloNodeOnLink::iid);
}

// ---------------------------------------------------------------------------
// Start

void MireloNodeOnLink::TakeModeFromClass(SchematicElementClass* klass) {
  ComPtr<ISchematicAttribute> absolute;
  // Only the presence of the attribute counts, not its value. A null class leaves the pointer
  // empty and so gives the relative mode.
  if (klass) klass->FindAttribute(BString(u"AbsolutePosition").Get(), absolute.Put());
  relative_ = absolute ? VARIANT_FALSE : VARIANT_TRUE;
}

HRESULT MireloNodeOnLink::Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) {
  const HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  TakeModeFromClass(klass);
  // The node joins the net last, so a failed Attach never leaves it in the net's table.
  return net->AddNodeOnLink(static_cast<IMireloNodeOnLinkImpl*>(this));
}

HRESULT MireloNodeOnLink::InitializeWithAttributes(BSTR name, IMireloNetImpl* net,
                                                   SchematicElementClass* klass,
                                                   IEnumSchematicAttribute* attributes) {
  const HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  TakeModeFromClass(klass);
  // The walk enters the node in the list of the link it finds.
  const HRESULT applied =
      ApplyAttributeList({.notify = false, .reload = true}, attributes, nullptr, nullptr);
  // The node enters the net even when an attribute failed to apply. A failure to enter is reported
  // first; otherwise the walk's failure is returned although the node is already in the net.
  const HRESULT added = net->AddNodeOnLink(static_cast<IMireloNodeOnLinkImpl*>(this));
  if (FAILED(added)) return added;
  return FAILED(applied) ? applied : S_OK;
}

// ---------------------------------------------------------------------------
// Removal and return

HRESULT MireloNodeOnLink::CreateFeature(ULONG id, IRowBuffer* buffer) {
  const HRESULT hr = BringBack([this](IMireloNetImpl* net) {
    return net->AddNodeOnLink(static_cast<IMireloNodeOnLinkImpl*>(this));
  });
  if (FAILED(hr)) return hr;
  // RemoveElement keeps the reference link unless the class is released, so a returning node can
  // go back into the same link's list. This waits for BringBack to succeed and does nothing when
  // no link is held.
  EnterReferenceLink();
  return MireloNodeBase::CreateFeature(id, buffer);
}

HRESULT MireloNodeOnLink::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  // Leaving the link's list and the diagram's table lets go of their references.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  // A node whose link was never found, or was taken away by a reload, has
  // no list to leave.
  LeaveReferenceLink();
  if (Net()) Net()->RemoveNodeOnLink(static_cast<IMireloNodeOnLinkImpl*>(this));
  // Only the exact VARIANT_TRUE (-1) drops the link; a value of 1 would keep it. This must follow
  // LeaveReferenceLink, which finds the list to leave through this field.
  if (releaseClass == VARIANT_TRUE) referenceLink_ = nullptr;
  return MireloNodeBase::RemoveElement(notify, releaseClass);
}

// Removes the sublinks at the node first, then the node itself with notification and without
// releasing the class. A node already removed counts as success.
HRESULT MireloNodeOnLink::Remove() {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  for (const IncidentLinkList* list : {&EndingSubLinks(), &StartingSubLinks()}) {
    // The walk runs over a snapshot because removed sublinks take themselves out of the very list
    // being read.
    for (const ComPtr<IMireloLink>& subLink : list->Snapshot()) {
      if (ComPtr<IMireloElement> element = subLink.As<IMireloElement>()) element->Remove();
    }
  }
  // A sublink that refused to go still has its end here, so the node stays and the caller gets
  // E_FAIL.
  if (!EndingSubLinks().IsEmpty() || !StartingSubLinks().IsEmpty()) return E_FAIL;
  // Removing the sublinks may have removed this node as well; RemoveElement would then answer with
  // the deleted error instead of success.
  if (IsDeleted()) return S_OK;
  return RemoveElement(VARIANT_TRUE, VARIANT_FALSE);
}

// Works as Remove() does but hands the caller's notify flag to each sublink and to the node. It
// does not test whether sublinks remain before it removes the node.
HRESULT MireloNodeOnLink::Remove(VARIANT_BOOL notify) {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  for (const IncidentLinkList* list : {&EndingSubLinks(), &StartingSubLinks()}) {
    for (const ComPtr<IMireloLink>& subLink : list->Snapshot()) {
      if (ComPtr<IMireloElementImpl> element = subLink.As<IMireloElementImpl>()) {
        element->Remove(notify);
      }
    }
  }
  if (IsDeleted()) return S_OK;
  return RemoveElement(notify, VARIANT_FALSE);
}

// ---------------------------------------------------------------------------
// The reference link

void MireloNodeOnLink::EnterReferenceLink() {
  if (ComPtr<IMireloLinkImpl> link = referenceLink_.As<IMireloLinkImpl>()) {
    link->AddNodeOnLink(static_cast<IMireloNodeOnLink*>(this));
  }
}

void MireloNodeOnLink::LeaveReferenceLink() {
  if (ComPtr<IMireloLinkImpl> link = referenceLink_.As<IMireloLinkImpl>()) {
    link->RemoveNodeOnLink(static_cast<IMireloNodeOnLink*>(this));
  }
}

void MireloNodeOnLink::ReplaceReferenceLink(IMireloLink* link) {
  // COM identity is compared, since one object can be reached through different interface
  // pointers. The same link, or null for null, leaves the list membership untouched.
  if (IsSameObject(link, referenceLink_.Get())) {
    referenceLink_.Assign(link);
    return;
  }
  // The order matters: leaving reads the old link from the field and entering reads the new one,
  // so the assignment has to stand between them.
  LeaveReferenceLink();
  referenceLink_.Assign(link);
  // A removed node may hold a link but must not stand in its list; CreateFeature enters it on
  // return.
  if (!IsDeleted()) EnterReferenceLink();
}

BString MireloNodeOnLink::ReferenceLinkName() const {
  BString name;
  if (ComPtr<IMireloElement> link = referenceLink_.As<IMireloElement>()) link->get_Name(name.Put());
  return name;
}

HRESULT MireloNodeOnLink::get_ReferenceLinkFeature(IMireloFeatureLink** link) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!link) return E_POINTER;
  *link = nullptr;
  ComPtr<IMireloElementImpl> element = referenceLink_.As<IMireloElementImpl>();
  ComPtr<IMireloFeature> feature;
  // A node without a link, or whose link has no feature, answers S_FALSE with a null result rather
  // than an error.
  if (!element || FAILED(element->get_Feature(feature.Put())) || !feature) return S_FALSE;
  return QueryInterfaceInto(feature.Get(), link);
}

HRESULT MireloNodeOnLink::putref_ReferenceLinkFeature(IMireloFeatureLink* link) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  ComPtr<IMireloFeatureImpl> feature;
  ComPtr<IMireloElementImpl> element;
  ComPtr<IMireloLink> found;
  // A feature that leads to no link element leaves the result null, and putref_ReferenceLink then
  // refuses it with E_INVALIDARG. Null passed in ends the same way.
  if (link && SUCCEEDED(QueryInterfaceAs(link, &feature)) && feature &&
      SUCCEEDED(feature->get_Element(element.Put())) && element) {
    QueryInterfaceAs(element.Get(), &found);
  }
  return putref_ReferenceLink(found.Get());
}

HRESULT MireloNodeOnLink::get_ReferenceLink(IMireloLink** link) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!link) return E_POINTER;
  return referenceLink_.CopyTo(link);
}

HRESULT MireloNodeOnLink::putref_ReferenceLink(IMireloLink* link) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  // Only a link keeps a list of nodes on links: a sublink cannot carry one.
  ComPtr<IMireloLinkImpl> carrier;
  if (!link || FAILED(QueryInterfaceAs(link, &carrier)) || !carrier) return E_INVALIDARG;
  // The announcement comes before anything is touched, so when it fails the old link, both lists
  // and the row stay as they were.
  const HRESULT hr = NotifyReferenceLinkChanged();
  if (FAILED(hr)) return hr;
  // The swap must come before the row is written, because StoreReferenceLinkField takes the name
  // from the link now held.
  ReplaceReferenceLink(link);
  // The cached point stays until the next shape notification.
  StoreReferenceLinkField();
  return S_OK;
}

HRESULT MireloNodeOnLink::AttachToReferenceLink(IMireloLink* link, double position, VARIANT_BOOL,
                                                double rotation) {
  if (Rotation() == 0) SetRotation(rotation);
  if (position_ == 0) position_ = position;
  if (referenceLink_) return S_OK;
  ReplaceReferenceLink(link);
  return S_OK;
}

HRESULT MireloNodeOnLink::GetPosition(double* position, VARIANT_BOOL* relative) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  if (!position || !relative) return E_POINTER;
  *position = position_;
  *relative = relative_;
  return S_OK;
}

// Takes the value and the mode as given and writes the row at once; this overload makes no
// announcement itself.
HRESULT MireloNodeOnLink::PutPosition(double position, VARIANT_BOOL relative) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  position_ = position;
  relative_ = relative;
  return StorePositionField();
}

// ---------------------------------------------------------------------------
// Change pairs

HRESULT MireloNodeOnLink::NotifyShapeChanged(VARIANT_BOOL propagate) {
  const HRESULT hr = MireloNodeBase::NotifyShapeChanged(propagate);
  // Sublinks are told only after a plain S_OK; any other code, even a success such as S_FALSE,
  // stops the spread here.
  if (hr == S_OK && propagate == VARIANT_TRUE) {
    for (const IncidentLinkList* list : {&EndingSubLinks(), &StartingSubLinks()}) {
      for (const ComPtr<IMireloLink>& subLink : list->Snapshot()) {
        if (ComPtr<IMireloElementEditImpl> edit = subLink.As<IMireloElementEditImpl>()) {
          edit->NotifyShapeChanged(VARIANT_TRUE);
        }
      }
    }
  }
  // The cache is only a copy: whatever the announcement answered, it may be stale now.
  DropPoint();
  return hr;
}

HRESULT MireloNodeOnLink::NotifyDistanceChanged() {
  const HRESULT hr = Announce(pending::kSecond, [this](IMireloNetImpl* net) {
    return net->RecordDistanceChange(AsImpl());
  });
  // A new distance also moves the point, so a shape change follows, but only when the distance
  // change was announced with S_OK.
  if (hr != S_OK) return hr;
  return NotifyShapeChanged(VARIANT_TRUE);
}

HRESULT MireloNodeOnLink::CommitDistanceChanged(IUnknown*) {
  ClearPending(pending::kSecond);
  return StorePositionField();
}

HRESULT MireloNodeOnLink::CommitPositionChanged(IUnknown* context) {
  const HRESULT hr = MireloNodeBase::CommitPositionChanged(context);
  // The position is written only after the base commit has succeeded.
  if (FAILED(hr)) return hr;
  return StorePositionField();
}

// Announces only. Callers swap the link afterwards, so the old one is still held while the net
// records the change.
HRESULT MireloNodeOnLink::NotifyReferenceLinkChanged() {
  return Announce(
      pending::kReferenceLink,
      [this](IMireloNetImpl* net) { return net->RecordReferenceLinkChange(AsImpl()); }, true);
}

HRESULT MireloNodeOnLink::CommitReferenceLinkChanged(IUnknown*) {
  ClearPending(pending::kReferenceLink);
  return StoreReferenceLinkField();
}

// ---------------------------------------------------------------------------
// Rows

HRESULT MireloNodeOnLink::StorePositionField() {
  // The change bit is set before the feature is looked for, so a node without a feature still has
  // its position written by a later StoreToRow.
  AddChangeFlags(changed::kSecondGroup);
  ComPtr<IMireloFeatureImpl> record = Feature().As<IMireloFeatureImpl>();
  if (!record) return S_OK;
  record->PutRowValue(columns::kInitialPosition, DoubleValue(position_));
  return Feature()->Store();
}

HRESULT MireloNodeOnLink::StoreReferenceLinkField() {
  AddChangeFlags(changed::kReferenceLink);
  ComPtr<IMireloFeatureImpl> record = Feature().As<IMireloFeatureImpl>();
  if (!record) return S_OK;
  const BString name = ReferenceLinkName();
  record->PutRowValue(columns::kNodeReferenceLink, Variant(name.View()).Get());
  return Feature()->Store();
}

HRESULT MireloNodeOnLink::StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  // The node's own columns are skipped for a null row or when only values are wanted; the base
  // call below runs in either case.
  if (valuesOnly != VARIANT_TRUE && row) {
    // The held link's current name wins, and the pending name serves only when there is no link.
    // This column is written without testing a change bit.
    const BString name = referenceLink_ ? ReferenceLinkName() : pendingLinkName_;
    row->put_Value(columns::kNodeReferenceLink, Variant(name.View()).Get());
    if (ChangeBits() & (changed::kRotation | changed::kNew)) {
      row->put_Value(columns::kRotation, DoubleValue(Rotation()));
    }
    // Several paths mark a position: StorePositionField sets kSecondGroup and a quiet attribute
    // walk sets kPosition. A new node writes it regardless.
    if (ChangeBits() & (changed::kSecondGroup | changed::kNew | changed::kPosition)) {
      row->put_Value(columns::kInitialPosition, DoubleValue(position_));
    }
  }
  return MireloNodeBase::StoreToRow(context, row, valuesOnly);
}

HRESULT MireloNodeOnLink::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  ComPtr<IGeometry> point;
  // Called for its effect on the cache: it computes the point that Geometry() hands to the row
  // next. The local copy is not used further.
  get_Geometry(nullptr, point.Put());
  record->PutRowShape(Geometry().Get(), VARIANT_FALSE);
  record->PutRowValue(columns::kRotation, DoubleValue(Rotation()));
  record->PutRowValue(columns::kInitialPosition, DoubleValue(position_));
  const BString name = ReferenceLinkName();
  // A node without a link leaves the column as it is instead of overwriting it.
  if (!name.IsNull()) record->PutRowValue(columns::kNodeReferenceLink, Variant(name.View()).Get());
  return MireloNodeBase::FillFeatureRow(record);
}

// ---------------------------------------------------------------------------
// Element operations

HRESULT MireloNodeOnLink::UpdateShapeFromStore() {
  const HRESULT hr = MireloNodeBase::UpdateShapeFromStore();
  if (FAILED(hr)) return hr;
  // The rotation goes back to its initial value after the base update; 0 stands in when none is
  // supplied.
  double initial = 0;
  get_InitialRotation(&initial);
  return PutFeatureRotation(initial);
}

HRESULT MireloNodeOnLink::RestoreInitialGeometry() {
  if (IsDeleted()) return ReportNodeOnLinkDeleted();
  ComPtr<IPropertySet> properties;
  get_InitialProperties(properties.Put());
  if (properties) {
    // The relative key is tried first, and the first one holding a VT_R8 value wins. With
    // RelativePosition at 0.5 the node is put at 0.5 in relative mode and the absolute key is not
    // read. With neither key the position stays and only the rotation is restored.
    for (const bool relative : {true, false}) {
      Variant value;
      const BString key(relative ? u"RelativePosition" : u"AbsolutePosition");
      if (properties->GetProperty(key.Get(), value.Put()) != S_OK || value.Type() != VT_R8) {
        continue;
      }
      const HRESULT hr =
          PutPosition(nullptr, relative ? VARIANT_TRUE : VARIANT_FALSE, value.Get().dblVal);
      // A refused position ends the restore before the rotation is touched.
      if (FAILED(hr)) return hr;
      break;
    }
  }
  double initial = 0;
  get_InitialRotation(&initial);
  return PutFeatureRotation(initial);
}

}  // namespace orvo
