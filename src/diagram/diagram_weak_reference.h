// DiagramWeakReference: the block a diagram shares with what refers to it
// without a count. It holds the diagram uncounted until the diagram clears it.
#pragma once

#include "com/com_ptr.h"
#include "frame/unknown.h"
#include "interfaces/diagram.h"
#include "interfaces/diagram_weak_reference.h"

namespace orvo {

class DiagramWeakReference final
    : public Unknown,
      public Delegating<DiagramWeakReference, IMireloDiagramWeakReference> {
 public:
  explicit DiagramWeakReference(IMireloDiagramImpl* diagram) : diagram_(diagram) {}

  // A new block for `diagram`, holding its construction reference; null when
  // none could be made.
  static ComPtr<DiagramWeakReference> Make(IMireloDiagramImpl* diagram);

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  // From here on the block gives nothing.
  void Clear() { diagram_ = nullptr; }

  // IMireloDiagramWeakReference
  HRESULT Resolve(IMireloDiagramImpl** diagram) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  IMireloDiagramImpl* diagram_;  // not counted; null once cleared
};

}  // namespace orvo
