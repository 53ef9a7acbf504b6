// The element's change protocol: the notify operations that announce a change
// to the diagram once per pending bit, and the commits its flush calls.
#include "elements/mirelo_element.h"

namespace orvo {
namespace {

// Only VARIANT_TRUE, which is -1, picks `onTrue`; any other value, a plain 1 included, gives
// `otherwise`.
ULONG Pick(VARIANT_BOOL which, ULONG onTrue, ULONG otherwise) {
  return which == VARIANT_TRUE ? onTrue : otherwise;
}

}  // namespace

HRESULT MireloElement::NotifyShapeChanged(VARIANT_BOOL) {
  return Announce(pending::kShape, [this](IMireloNetImpl* net) { return net->RecordShapeChange(this); });
}

// Brings the feature's row up to date before the change is committed. When the geometry cannot be
// read, for instance because the element has none, the row keeps its shape and the commit still
// goes ahead.
HRESULT MireloElement::CommitShapeChanged(IUnknown* context) {
  if (feature_) {
    ComPtr<IGeometry> shape;
    if (SUCCEEDED(get_Geometry(context, shape.Put()))) {
      if (ComPtr<IMireloFeatureImpl> impl = feature_.As<IMireloFeatureImpl>()) {
        impl->PutRowShape(shape.Get(), VARIANT_TRUE);
      }
    }
  }
  Commit(pending::kShape, changed::kShape);
  return S_OK;
}

HRESULT MireloElement::NotifyAssociationsChanged() {
  return Announce(pending::kAssociations, [this](IMireloNetImpl* net) {
    return net->RecordAssociationsChange(this);
  });
}

HRESULT MireloElement::CommitAssociationsChanged(IUnknown*) {
  Commit(pending::kAssociations, changed::kAssociations);
  return S_OK;
}

HRESULT MireloElement::NotifyRelationChanged(VARIANT_BOOL which) {
  return Announce(Pick(which, pending::kRelation, pending::kRelationTag),
               [this, which](IMireloNetImpl* net) { return net->RecordRelationChange(this, which); });
}

HRESULT MireloElement::CommitRelationChanged(IUnknown*, VARIANT_BOOL which) {
  // The related element is looked up from the relation string alone, so a changed tag commits
  // without a change bit and leaves the identifiers in the row as they are.
  if (which != VARIANT_TRUE) {
    Commit(pending::kRelationTag, 0);
    return S_OK;
  }
  Commit(pending::kRelation, changed::kRelationIds);
  UpdateRelationIds();
  return S_OK;
}

HRESULT MireloElement::NotifyValuesChanged(VARIANT_BOOL which) {
  // The diagram's answer is passed on.
  return Announce(
      Pick(which, pending::kExtraValues, pending::kAttributeValues),
      [this, which](IMireloNetImpl* net) { return net->RecordUserDataChange(this, which); },
      true);
}

HRESULT MireloElement::CommitValuesChanged(IUnknown*, VARIANT_BOOL which) {
  Commit(Pick(which, pending::kExtraValues, pending::kAttributeValues), 0);
  return S_OK;
}

HRESULT MireloElement::NotifyRemoved(VARIANT_BOOL noUndo) {
  return Announce(pending::kRemoved, [this, noUndo](IMireloNetImpl* net) {
    return net->RecordRemove(this, noUndo);
  });
}

HRESULT MireloElement::CommitRemoved(IUnknown*) {
  Commit(pending::kRemoved, 0);
  DropFeatureAndMarkDeleted();
  return S_OK;
}

HRESULT MireloElement::NotifyPositionChanged() {
  return Announce(pending::kPosition, [this](IMireloNetImpl* net) {
    return net->RecordPositionChange(this);
  });
}

HRESULT MireloElement::CommitPositionChanged(IUnknown*) {
  // The one commit here that tests deleted_ itself: a deleted element returns before Commit is
  // reached.
  if (deleted_) return ReportDeleted();
  Commit(pending::kPosition, changed::kPosition);
  return S_OK;
}

// `feature` only travels through to the net's RecordCreate; this method stores nothing of it on
// the element.
HRESULT MireloElement::NotifyCreated(IMireloFeature* feature) {
  return Announce(pending::kCreated, [this, feature](IMireloNetImpl* net) {
    return net->RecordCreate(this, feature);
  });
}

HRESULT MireloElement::CommitCreated(IUnknown*) {
  Commit(pending::kCreated, 0);
  return S_OK;
}

// Adds to the bits already set and announces nothing to the diagram.
HRESULT MireloElement::AddChangeFlags(ULONG bits) {
  changeBits_ |= bits;
  return S_OK;
}

HRESULT MireloElement::MarkShapeChanged() {
  changeBits_ |= changed::kShape;
  return S_OK;
}

// `mask` names the bits to keep, not those to clear: with changeBits_ at binary 0110, a mask of
// 0010 leaves 0010, and a mask of 0 clears everything.
HRESULT MireloElement::ClearChangeFlags(ULONG mask) {
  if (deleted_) return ReportDeleted();
  changeBits_ &= mask;
  return S_OK;
}

HRESULT MireloElement::get_IsShapePending(VARIANT_BOOL* pending) {
  if (deleted_) return ReportDeleted();
  if (!pending) return E_POINTER;
  *pending = (pendingBits_ & pending::kShape) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Looks at changeBits_ alone, whichever bit is set; pendingBits_ plays no part in the answer.
HRESULT MireloElement::get_Modified(VARIANT_BOOL* modified) {
  if (deleted_) return ReportDeleted();
  if (!modified) return E_POINTER;
  *modified = changeBits_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Forgets the announcement only: changeBits_ keeps its bits and the net is not called.
// `changeKind` is not itself a pending bit, so it goes through PendingBitOf first.
HRESULT MireloElement::DropPendingChange(ULONG changeKind) {
  pendingBits_ &= ~PendingBitOf(changeKind);
  return S_OK;
}

HRESULT MireloElement::GetStoreState(ULONG* changeBits, LONG* storedId) {
  if (!changeBits || !storedId) return E_POINTER;
  *changeBits = changeBits_;
  *storedId = storedId_;
  return S_OK;
}

// Overwrites both values rather than merging them, so change bits set since the matching
// GetStoreState are lost. pendingBits_ is not part of the saved state and stays as it is.
HRESULT MireloElement::RestoreStoreState(ULONG changeBits, LONG storedId) {
  changeBits_ = changeBits;
  storedId_ = storedId;
  return S_OK;
}

}  // namespace orvo
