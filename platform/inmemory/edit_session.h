// EditSession: the state of an in-memory workspace's edit session.
//
// The nesting follows the host's rules, with S_FALSE for a step the state does
// not allow: StartEditing while editing, StopEditing or an edit operation while
// not. Operations nest. A session that stops saving its edits must have closed
// its operations (GDB_E_EDIT_STATE otherwise, as the host answers); one that
// stops without saving drops them.
//
// Records of in-memory classes are not transactional: stopping without saving,
// aborting an operation, undo and redo change no record. The library's own undo
// runs through its diagrams' operation recorder, so the session keeps no undo:
// undo and redo answer S_FALSE, and there is never an undo or a redo to offer.
#pragma once

#include "com/types.h"

namespace inmemory {

class EditSession {
 public:
  HRESULT Start();
  HRESULT Stop(bool save);
  HRESULT StartOperation();
  HRESULT StopOperation();
  HRESULT AbortOperation();

  bool Editing() const { return editing_; }
  // Whether an edit operation was completed since the session started.
  bool HasEdits() const { return editing_ && completed_; }

 private:
  bool editing_ = false;
  bool completed_ = false;
  int depth_ = 0;  // open edit operations
};

}  // namespace inmemory
