// The host's edit recorder and edit context: the outside objects an open edit
// session of a diagram hands its undo records to, and the context a session
// (or a caller of a save) passes along with its edits.
//
// Identifiers of ours, except {D6EACA7E-...}, the context value the diagram
// reads, and {FFB0B3BC-...} (IHostObject, host/carto/interfaces.h), which an
// edit context answers so that it can be handed to the dataset's events.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/slots.h"
#include "interfaces/operations.h"

inline constexpr CLSID CLSID_OperationRecorder = "{3E0C7A41-9B2D-4F58-A1C6-7D24E8B95F10}"_guid;
inline constexpr CLSID CLSID_EditContext = "{3E0C7A42-9B2D-4F58-A1C6-7D24E8B95F10}"_guid;

// The recorder of one edit session. It keeps the records it is given (counted)
// on an undo stack and drives them: Undo takes the latest record of the undo
// stack back and moves it to the redo stack, Redo the reverse; a record whose
// Undo or Redo fails stays where it was. Each answers the record's result, and
// S_FALSE with nothing to do.
struct IOperationRecorder : IUnknown {
  static constexpr IID iid = "{3E0C7A43-9B2D-4F58-A1C6-7D24E8B95F10}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The session's context: the one given to putref_EditContext, else an edit
  // context the recorder makes at the first call and keeps.
  ORVO_SLOT(1) virtual HRESULT get_EditContext(IUnknown** context) = 0;
  // Keeps the record on the undo stack and empties the redo stack.
  ORVO_SLOT(2) virtual HRESULT AddOperation(IMireloBasicOperation* operation) = 0;
  ORVO_SLOT(3) virtual HRESULT Undo() = 0;
  ORVO_SLOT(4) virtual HRESULT Redo() = 0;
  // Rolls the session back: every record of the undo stack, latest first, is
  // told Rollback, and both stacks are emptied. The records of the redo stack
  // are undone already and are let go untold. The first failure is answered
  // after all were told; S_FALSE when the undo stack was empty.
  ORVO_SLOT(5) virtual HRESULT Rollback() = 0;
  ORVO_SLOT(6) virtual HRESULT get_UndoCount(LONG* count) = 0;
  ORVO_SLOT(7) virtual HRESULT get_RedoCount(LONG* count) = 0;
  // Null: the next get_EditContext makes a new context.
  ORVO_SLOT(8) virtual HRESULT putref_EditContext(IUnknown* context) = 0;
  ORVO_SLOTS_END();
};

// The number an edit context gives to the diagrams saved in it.
struct IEditContextValue : IUnknown {
  static constexpr IID iid = "{D6EACA7E-A4AE-47D3-8EB4-61854CBF6CA1}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT GetContextValue(double* value) = 0;
  ORVO_SLOTS_END();
};

// Sets up an edit context. A new context answers IHostObject, IGeoDataset (the
// extent given here: an empty envelope until then; no spatial reference) and
// IEditContextValue (0.0 until given); each of the three can be switched off.
struct IEditContextSetup : IUnknown {
  static constexpr IID iid = "{3E0C7A44-9B2D-4F58-A1C6-7D24E8B95F10}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A copy of the envelope is kept (null: empty); one of zero area is kept as it is.
  ORVO_SLOT(1) virtual HRESULT putref_Extent(IEnvelope* extent) = 0;
  ORVO_SLOT(2) virtual HRESULT put_ContextValue(double value) = 0;
  // E_INVALIDARG for an identifier other than the three above.
  ORVO_SLOT(3) virtual HRESULT EnableInterface(REFIID iid, VARIANT_BOOL enabled) = 0;
  ORVO_SLOTS_END();
};
