// Interfaces of the operations a diagram hands to the outside: undo records,
// which an edit recorder keeps and drives, and stored operations, which the
// storage keeps with a stored diagram through their stream form.
#pragma once

#include "com/stream.h"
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
