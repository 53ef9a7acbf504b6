// A reference to a diagram that does not keep the diagram alive, for the
// objects that outlive it in the host's hands (the replayable operations kept
// by an edit recorder or a stored-operation container).
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IMireloDiagramImpl;

// The small counted block shared by a diagram and those that refer to it
// weakly: the diagram clears it when it is detached and when it is destroyed.
// Ours.
struct IMireloDiagramWeakReference : IUnknown {
  static constexpr IID iid = "{6F0C2D3A-94B7-4E51-A8C3-2B7D1E5F9A40}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_OK and a counted reference while the diagram is there; S_FALSE and
  // null once it was cleared. E_POINTER for a null out.
  ORVO_SLOT(1) virtual HRESULT Resolve(IMireloDiagramImpl** diagram) = 0;
  ORVO_SLOTS_END();
};

// Answered by a diagram: the one weak reference to it, the same block for
// the diagram's whole attached life. Ours.
struct IMireloDiagramWeakSource : IUnknown {
  static constexpr IID iid = "{6F0C2D3B-94B7-4E51-A8C3-2B7D1E5F9A40}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // SCH_E_OBJECT_DELETED for a detached diagram; E_POINTER for a null out.
  ORVO_SLOT(1) virtual HRESULT get_WeakReference(IMireloDiagramWeakReference** reference) = 0;
  ORVO_SLOTS_END();
};
