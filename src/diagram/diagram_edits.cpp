// The changes of the diagram's elements: their records (an undo record for the
// edit recorder of an open session, a journal record), the flush that applies
// the journal, the edit session, the update bracket and the move of features.
#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "diagram/undo_records.h"
#include "host/carto/interfaces.h"
#include "host/geometry/interfaces.h"

namespace orvo {
namespace {

// One of two kinds: the first for exactly VARIANT_TRUE, the second for any other value.
ChangeKind Pick(VARIANT_BOOL which, ChangeKind onTrue, ChangeKind otherwise) {
  // VARIANT_TRUE is -1, so a flag that arrives as 1 gives the second kind.
  return which == VARIANT_TRUE ? onTrue : otherwise;
}

// The start and end of a displacement curve; false when either is missing or empty.
bool EndsOf(ICurve* curve, double* x0, double* y0, double* x1, double* y1) {
  ComPtr<IPoint> start, end;
  // The tests run from left to right, so a point is queried only after it is known to exist.
  if (FAILED(curve->get_FromPoint(start.Put())) || !start ||
      FAILED(curve->get_ToPoint(end.Put())) || !end || FAILED(start->QueryCoords(x0, y0)) ||
      FAILED(end->QueryCoords(x1, y1))) {
    return false;
  }
  // NaN is the one value that does not equal itself, so a single empty coordinate makes the whole
  // result false.
  return *x0 == *x0 && *y0 == *y0 && *x1 == *x1 && *y1 == *y1;  // an empty point is NaN
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

void MireloDiagram::RecordUndo(UndoRecordKind kind, IMireloElementImpl* element,
                               VARIANT_BOOL which, IMireloFeature* feature, ULONG changeBits,
                               ULONG fieldIndex) {
  // The recorder is used below without a test, so a session must be open here: RecordChange and
  // RecordFieldChange both check recorder_ before they call.
  UndoRecordRequest request;
  request.diagram = this;
  request.diagramOpen = open_;
  request.element = element;
  request.which = which;
  request.feature = feature;
  request.changeBits = changeBits;
  request.fieldIndex = fieldIndex;
  ComPtr<IMireloBasicOperation> record = MakeUndoRecord(kind, request);
  // A record that cannot be made is passed over, as when it cannot be allocated.
  if (record) recorder_->AddOperation(record.Get());
}

// The common path of the Record methods, RecordFieldChange excepted. In a session the undo record
// goes to the recorder before the journal gets its record; outside one there is no undo record,
// and the change is noted as unrecorded instead. The journal record is made in both cases, and its
// result is the one returned.
HRESULT MireloDiagram::RecordChange(ChangeKind kind, UndoRecordKind undo,
                                    IMireloElementImpl* element, VARIANT_BOOL which,
                                    IMireloFeature* feature) {
  if (!IsAttached()) return ReportDetached();
  if (!recorder_) {
    // This keeps EndUpdate from resetting the change state when the last bracket closes.
    unrecordedChanges_ = true;
  } else if (undo != kNoUndoRecord) {
    RecordUndo(undo, element, which, feature);
  }
  // The record waits here until FlushJournal applies it or AbortEdit drops it.
  return journal_.Append(kind, element);
}

HRESULT MireloDiagram::RecordShapeChange(IMireloElementImpl* element) {
  return RecordChange(kShapeChanged, kShapeUndo, element);
}

HRESULT MireloDiagram::RecordRotationChange(IMireloElementImpl* element) {
  return RecordChange(kRotationChanged, kRotationUndo, element);
}

HRESULT MireloDiagram::RecordDistanceChange(IMireloElementImpl* element) {
  return RecordChange(kDistanceChanged, kDistanceUndo, element);
}

HRESULT MireloDiagram::RecordAssociationsChange(IMireloElementImpl* element) {
  return RecordChange(kAssociationsChanged, kAssociationsUndo, element);
}

// The flag is folded into the kind, since a journal record has no room for it: VARIANT_TRUE
// becomes kRelationChanged, and ApplyChange turns that back into VARIANT_TRUE for
// CommitRelationChanged. The user data, connection and node flag changes below work the same way.
HRESULT MireloDiagram::RecordRelationChange(IMireloElementImpl* element, VARIANT_BOOL which) {
  return RecordChange(Pick(which, kRelationChanged, kRelationTagChanged), kRelationsUndo, element,
                      which);
}

HRESULT MireloDiagram::RecordUserDataChange(IMireloElementImpl* element, VARIANT_BOOL which) {
  return RecordChange(Pick(which, kExtraValuesChanged, kAttributeValuesChanged), kUserDataUndo,
                      element, which);
}

HRESULT MireloDiagram::RecordConnectionChange(IMireloElementImpl* element, VARIANT_BOOL origin) {
  return RecordChange(Pick(origin, kOriginChanged, kExtremityChanged), kConnectionUndo, element,
                      origin);
}

// A noUndo of 0 takes the ordinary path with an undo record; any other value journals the removal
// without one.
HRESULT MireloDiagram::RecordRemove(IMireloElementImpl* element, VARIANT_BOOL noUndo) {
  if (noUndo == 0) return RecordChange(kElementRemoved, kRemoveUndo, element, noUndo);
  // A removal that leaves no undo record counts as unrecorded, session or not.
  if (IsAttached()) unrecordedChanges_ = true;
  // A detached diagram is reported by RecordChange, which is why the test above only guards the
  // flag.
  return RecordChange(kElementRemoved, kNoUndoRecord, element, noUndo);
}

HRESULT MireloDiagram::RecordNodeFlagChange(IMireloElementImpl* node, VARIANT_BOOL root) {
  return RecordChange(Pick(root, kRootFlagChanged, kEndFlagChanged), kNodeFlagUndo, node, root);
}

// Without an undo record the change goes to the journal alone while a session is open, and it is
// not counted as unrecorded there.
HRESULT MireloDiagram::RecordPositionChange(IMireloElementImpl* element) {
  return RecordChange(kPositionChanged, kNoUndoRecord, element);
}

HRESULT MireloDiagram::RecordReferenceLinkChange(IMireloElementImpl* element) {
  return RecordChange(kReferenceLinkChanged, kNoUndoRecord, element);
}

// The feature travels with the undo record only; the journal keeps just the kind and the element.
HRESULT MireloDiagram::RecordCreate(IMireloElementImpl* element, IMireloFeature* feature) {
  return RecordChange(kElementCreated, kCreateUndo, element, VARIANT_FALSE, feature);
}

// Makes no journal record, so a flush has nothing to apply for a field change: it leaves either an
// undo record or the unrecorded mark.
HRESULT MireloDiagram::RecordFieldChange(ULONG changeBits, IMireloElementImpl* element,
                                         ULONG fieldIndex) {
  if (!IsAttached()) return ReportDetached();
  if (recorder_) {
    RecordUndo(kFieldUndo, element, VARIANT_FALSE, nullptr, changeBits, fieldIndex);
  } else {
    unrecordedChanges_ = true;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// The flush

void MireloDiagram::ApplyChange(ULONG kind, IMireloElementImpl* element, IUnknown* context) {
  ComPtr<IMireloElementEditImpl> edit;
  // An element that does not answer the edit interface is passed over before geometryChanged_ is
  // touched.
  if (FAILED(QueryInterfaceAs(element, &edit)) || !edit) return;
  // Set before the commit runs, so the commit already finds the diagram marked. Moves that arrive
  // as position changes do not set it.
  if (kind == kShapeChanged || kind == kElementRemoved) geometryChanged_ = VARIANT_TRUE;
  // The commits' results are not passed on: a flush applies every record.
  switch (kind) {
    case kShapeChanged:
      edit->CommitShapeChanged(context);
      break;
    case kOriginChanged:
    case kExtremityChanged:
      // The two kinds that Pick chose become the flag again: kOriginChanged gives VARIANT_TRUE,
      // kExtremityChanged VARIANT_FALSE.
      edit->CommitConnectionChanged(context,
                                    kind == kOriginChanged ? VARIANT_TRUE : VARIANT_FALSE);
      break;
    case kRotationChanged:
      edit->CommitRotationChanged(context);
      break;
    case kDistanceChanged:
      edit->CommitDistanceChanged(context);
      break;
    case kRootFlagChanged:
    case kEndFlagChanged:
      edit->CommitNodeFlagChanged(context,
                                  kind == kRootFlagChanged ? VARIANT_TRUE : VARIANT_FALSE);
      break;
    case kAssociationsChanged:
      edit->CommitAssociationsChanged(context);
      break;
    case kRelationChanged:
    case kRelationTagChanged:
      edit->CommitRelationChanged(context,
                                  kind == kRelationChanged ? VARIANT_TRUE : VARIANT_FALSE);
      break;
    case kAttributeValuesChanged:
    case kExtraValuesChanged:
      edit->CommitValuesChanged(context,
                                kind == kExtraValuesChanged ? VARIANT_TRUE : VARIANT_FALSE);
      break;
    case kElementRemoved:
      edit->CommitRemoved(context);
      break;
    case kPositionChanged:
      edit->CommitPositionChanged(context);
      break;
    case kReferenceLinkChanged:
      edit->CommitReferenceLinkChanged(context);
      break;
    case kElementCreated:
      edit->CommitCreated(context);
      break;
    default:
      break;  // no record of another kind is ever made
  }
}

HRESULT MireloDiagram::FlushJournal(IUnknown* context) {
  // The context is handed to each commit as it came, and may be null when StopEdit got none from
  // the recorder.
  journal_.Flush(
      [&](ULONG kind, IMireloElementImpl* element) { ApplyChange(kind, element, context); });
  return S_OK;
}

HRESULT MireloDiagram::FlushChanges(IUnknown* context) {
  // S_FALSE tells the caller that nothing was applied. StopEdit calls FlushJournal directly,
  // because recorder_ is still set at that point and this test would hold it back.
  if (recorder_) return S_FALSE;  // the journal waits for the end of the session
  return FlushJournal(context);
}

// ---------------------------------------------------------------------------
// The edit session

bool MireloDiagram::IsAttachedRecorder(IOperationRecorder* recorder) const {
  // Equal pointers settle the common case; the second test accepts another interface pointer of
  // the same recorder object.
  return recorder_ && (recorder == recorder_.Get() || IsSameObject(recorder, recorder_.Get()));
}

HRESULT MireloDiagram::get_CanStartEdit(VARIANT_BOOL* canStart) {
  if (!canStart) return E_POINTER;
  *canStart = recorder_ ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT MireloDiagram::StartEdit(IOperationRecorder* recorder) {
  if (!recorder) return E_INVALIDARG;
  // A session that is already open keeps its recorder, even when the same recorder is passed
  // again.
  if (recorder_) return S_FALSE;
  recorder_.Assign(recorder);
  return S_OK;
}

// The order matters: the journal is applied, the event is fired, the journal is applied again, and
// only then is the recorder let go. Changes made by the event's receivers thus still belong to the
// session and get their undo records. A recorder other than the attached one ends nothing and gets
// S_FALSE.
HRESULT MireloDiagram::StopEdit(IOperationRecorder* recorder, VARIANT_BOOL flag) {
  if (!recorder) return E_INVALIDARG;
  if (!IsAttachedRecorder(recorder)) return S_FALSE;
  ComPtr<IUnknown> context;
  // The context is read while the recorder is still attached, and serves both flushes and the
  // event.
  recorder_->get_EditContext(context.Put());
  FlushJournal(context.Get());
  // The event needs an attached diagram and a dataset; without them the session still ends
  // normally.
  if (IsAttached() && dataset_) {
    if (ComPtr<ISchematicDatasetEventsTrigger> events = EventsTrigger()) {
      ComPtr<IHostObject> host;
      QueryInterfaceAs(context.Get(), &host);
      // The flag travels as a 64-bit value, sign-extended: VARIANT_TRUE is -1.
      events->FireEditStopped(static_cast<LONGLONG>(flag), host.Get());
    }
  }
  // The records the event's receivers made.
  FlushJournal(context.Get());
  recorder_ = nullptr;
  return S_OK;
}

// Ends the session without applying the journal and without firing the stop event. Undo records
// already handed to the recorder are left to it.
HRESULT MireloDiagram::AbortEdit(IOperationRecorder* recorder) {
  if (!recorder) return E_INVALIDARG;
  if (!IsAttachedRecorder(recorder)) return S_FALSE;
  recorder_ = nullptr;
  // The changes dropped are no longer pending, so that the elements announce
  // their next changes again.
  journal_.Drop([](ULONG kind, IMireloElementImpl* element) {
    ComPtr<IMireloElementHolding> holding;
    // The kind tells the element which of its pending changes was dropped; an element without the
    // interface is passed over.
    if (SUCCEEDED(QueryInterfaceAs(element, &holding)) && holding) {
      holding->DropPendingChange(kind);
    }
  });
  return S_OK;
}

// ---------------------------------------------------------------------------
// The update bracket

HRESULT MireloDiagram::BeginUpdate() {
  if (!IsAttached()) return ReportDetached();
  // Brackets nest: two begins need two ends before the change state can be reset.
  ++updateCount_;
  updateModified_ = true;
  return S_OK;
}

HRESULT MireloDiagram::EndUpdate() {
  if (!IsAttached()) return ReportDetached();
  updateModified_ = true;
  // An end without a begin leaves the count as it is.
  if (updateCount_ == 0) return S_OK;
  --updateCount_;
  // With two begins the ends take the count from 2 to 1 and then to 0, and only the second gets
  // here with 0. If unrecorded changes exist, the elements keep their change flags and
  // updateModified_ stays true.
  if (updateCount_ == 0 && !unrecordedChanges_) ResetChangeState();
  return S_OK;
}

// Also zeroes the count, so a call inside an open bracket closes it: the ends that follow find 0
// and change nothing but updateModified_. The mark for unrecorded changes is left as it is.
HRESULT MireloDiagram::ResetChangeState() {
  ForEachElement([](IMireloElement* element) {
    if (ComPtr<IMireloElementImpl> impl = ComPtr<IMireloElement>(element).As<IMireloElementImpl>()) {
      impl->ClearChangeFlags(0);
    }
  });
  updateCount_ = 0;
  updateModified_ = false;
  return S_OK;
}

// ---------------------------------------------------------------------------
// The move of features

HRESULT MireloDiagram::MoveFeatures(IUnknown* context, IEnumMireloFeature* features,
                                    IGeometry* displacement) {
  if (!features || !displacement) return E_INVALIDARG;
  ComPtr<ISpatialReference> reference;
  // The offsets below are in this reference's units, so it goes to MoveGeometry along with them.
  displacement->get_SpatialReference(reference.Put());
  ComPtr<ICurve> curve;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (FAILED(QueryInterfaceAs(displacement, &curve)) || !curve ||
      !EndsOf(curve.Get(), &x0, &y0, &x1, &y1)) {
    return E_FAIL;
  }
  // Only the ends of the curve count, not its course: from (10, 20) to (13, 16) gives dx = 3 and
  // dy = -4, whatever lies between.
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  // The caller may have walked the enumerator already; the move starts again from its first
  // feature.
  features->Reset();
  ComPtr<IMireloFeature> feature;
  while (features->Next(feature.Put()) == S_OK && feature) {
    ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>();
    ComPtr<IMireloElementImpl> element;
    // A feature without an element is skipped, and the move goes on with the next one.
    if (!impl || FAILED(impl->get_Element(element.Put())) || !element) continue;
    if (ComPtr<IMireloElementGeometryImpl> geometry = element.As<IMireloElementGeometryImpl>()) {
      geometry->MoveGeometry(context, reference.Get(), dx, dy);
    }
  }
  // Outside a session the changes are applied at once; inside one they stay in the journal until
  // StopEdit.
  if (!recorder_) FlushJournal(context);
  return S_OK;
}

}  // namespace orvo
