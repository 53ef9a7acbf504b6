/*
 * Lets a holder reach a diagram without keeping it alive: Make wraps an uncounted pointer in a
 * counted block, and Resolve hands out a counted reference, or null with S_FALSE once the pointer
 * has been cleared.
 */
#include "diagram/diagram_weak_reference.h"

#include "com/guarded.h"

namespace orvo {

ComPtr<DiagramWeakReference> DiagramWeakReference::Make(IMireloDiagramImpl* diagram) {
  ComPtr<DiagramWeakReference> made;
  com::Guarded([&] {
    made.Attach(new DiagramWeakReference(diagram));
    return S_OK;
  });
  return made;
}

HRESULT DiagramWeakReference::Resolve(IMireloDiagramImpl** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = diagram_;
  if (!diagram_) return S_FALSE;
  diagram_->AddRef();
  return S_OK;
}

HRESULT DiagramWeakReference::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloDiagramWeakReference>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

}  // namespace orvo
