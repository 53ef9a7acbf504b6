#include "frame/open_diagrams.h"

#include "com/com_ptr.h"
#include "com/system.h"
#include "frame/enumerators.h"

namespace orvo {

HRESULT CreateDiagramEnumFromMap(const OpenDiagramMap& diagrams, IEnumMireloDiagram** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* made = new (std::nothrow) EnumOpenDiagrams();
  if (!made) return E_OUTOFMEMORY;
  ComPtr<IUnknown> enumerator;
  enumerator.Attach(made->NonDelegatingUnknown());  // the construction reference
  try {
    for (auto it = diagrams.First(); it.node;) {
      IMireloDiagram* diagram = nullptr;
      diagrams.Next(it, nullptr, &diagram);
      if (diagram) made->Add(diagram);
    }
  } catch (...) {
    _fpreset();
    return E_OUTOFMEMORY;
  }
  return enumerator->QueryInterface(IEnumMireloDiagram::iid, reinterpret_cast<void**>(out));
}

}  // namespace orvo
