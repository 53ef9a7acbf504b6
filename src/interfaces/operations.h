// Interfaces of the operations a diagram hands to the outside: undo records,
// which an edit recorder keeps and drives, and stored operations, which the
// storage keeps with a stored diagram through their stream form.
#pragma once

#include "com/stream.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

// An undo record: the state a change replaced, put back by Undo, the changed
// state put back by Redo, and the replaced state restored once more by Rollback
// when the host rolls its edit session back.
struct IMireloBasicOperation : IUnknown {
  static constexpr IID iid = "{E272283F-5156-4485-82FD-4AFA5DDB9147}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Undo() = 0;
  ORVO_SLOT(2) virtual HRESULT Redo() = 0;
  ORVO_SLOT(3) virtual HRESULT Rollback() = 0;
  ORVO_SLOTS_END();
};

// The outside component that gives element names a new form; the operations
// that translate their names are declared with the replayable operations.
struct IElementNameTranslator;

// An operation kept with a stored diagram: its stream form (IPersistStream, the
// class identifier it gives is the class that reads it back) and the
// translation of the element names it holds.
struct ISchematicStoredOperation : IPersistStream {
  static constexpr IID iid = "{CC542C1C-8242-4AFD-9D9A-128C3D503724}"_guid;
  ORVO_EXTENDS(ISchematicStoredOperation, IPersistStream);
  virtual HRESULT MapElementNames(IElementNameTranslator* translator, IUnknown* context) = 0;
};

struct IMireloDiagram;

// An edit of a diagram described by element names and named parameters, so
// that it can be kept with the stored diagram and done again: Replay does the
// work with the dataset's events and keeps the operation with the diagram;
// Apply does it quietly, as a load that replays the stored operations does.
// Its Undo and Redo take it out of and put it back into the stored operations.
struct IMireloReplayableOperation : IMireloBasicOperation {
  static constexpr IID iid = "{B684F603-B318-457F-A895-73B15C804698}"_guid;
  ORVO_EXTENDS(IMireloReplayableOperation, IMireloBasicOperation);
  ORVO_SLOTS_AFTER(IMireloBasicOperation);
  // "ElementNames": an array of texts (VT_ARRAY | VT_BSTR).
  ORVO_SLOT(4) virtual HRESULT put_ElementNames(VARIANT* names) = 0;
  ORVO_SLOT(5) virtual HRESULT get_ElementNames(VARIANT* names) = 0;
  ORVO_SLOT(6) virtual HRESULT SetParameter(BSTR key, VARIANT value) = 0;
  ORVO_SLOT(7) virtual HRESULT GetParameter(BSTR key, VARIANT* value) = 0;
  ORVO_SLOT(8) virtual HRESULT Replay(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(9) virtual HRESULT Apply(IMireloDiagram* diagram) = 0;
  ORVO_SLOTS_END();
};

// The reconnection's own parameters, set directly in its parameter set.
struct IMireloReplayableReconnectOperation : IUnknown {
  static constexpr IID iid = "{A630AC49-7426-434D-8FB8-97707806EA8C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // "FromOperation" (VT_I2): non-zero reconnects the origin, zero the extremity.
  ORVO_SLOT(1) virtual HRESULT put_FromOperation(VARIANT_BOOL fromOrigin) = 0;
  // "PortNumber" (VT_I4): the port of the new end.
  ORVO_SLOT(2) virtual HRESULT put_PortNumber(LONG port) = 0;
  ORVO_SLOTS_END();
};
