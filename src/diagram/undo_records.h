// How a diagram makes the undo records it hands to the edit recorder of an open
// edit session: one maker per kind of record, in a table that is the
// library's own records (undo_record_makers.h) unless a test puts another in
// place with a Scope. A kind without a maker makes no record, and the change
// is journaled all the same, as when a record cannot be allocated.
#pragma once

#include <memory>

#include "com/com_ptr.h"
#include "com/unknown.h"
#include "frame/installed_table.h"
#include "interfaces/diagram.h"
#include "interfaces/elements.h"
#include "interfaces/operations.h"

namespace orvo {

enum UndoRecordKind : unsigned {
  kShapeUndo,
  kConnectionUndo,
  kRotationUndo,
  kDistanceUndo,
  kNodeFlagUndo,
  kAssociationsUndo,
  kRelationsUndo,
  kUserDataUndo,
  kRemoveUndo,
  kCreateUndo,
  kFieldUndo,
  kUndoRecordKindCount,
  // A change that gives no undo record.
  kNoUndoRecord = kUndoRecordKindCount,
};

// What a record is initialised from: the diagram that records the change, the
// element as the record operation received it, and the operation's further
// arguments (the VARIANT_BOOL that picks one of two changes, the new feature
// of a creation, the change bits and field index of a field change).
struct UndoRecordRequest {
  IMireloDiagram* diagram = nullptr;
  // True while the diagram is open: its records outlive it in the host's
  // recorder, and its removed elements still name it. None: taken as open.
  std::shared_ptr<const bool> diagramOpen;
  IMireloElementImpl* element = nullptr;
  VARIANT_BOOL which = VARIANT_FALSE;
  IMireloFeature* feature = nullptr;
  ULONG changeBits = 0;
  ULONG fieldIndex = 0;
};

struct UndoRecordFactory {
  // Each makes a record holding its construction reference into `made`. It may
  // throw; a failure or a null record makes no record.
  using Maker = HRESULT (*)(const UndoRecordRequest& request, IMireloBasicOperation** made);
  Maker makers[kUndoRecordKindCount] = {};
};

// The library's records, one for each kind.
const UndoRecordFactory& LibraryUndoRecordFactory();

// The installed factory, or the library's.
const UndoRecordFactory& CurrentUndoRecordFactory();

// A new record of `kind` for `request`, or null when none is made.
ComPtr<IMireloBasicOperation> MakeUndoRecord(UndoRecordKind kind,
                                             const UndoRecordRequest& request) noexcept;

}  // namespace orvo
