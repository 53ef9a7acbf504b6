/*
 * Walks the cache and adds each non-null diagram to a new enumerator.
 */
#include "frame/open_diagrams.h"

#include "frame/enumerators.h"

namespace orvo {

HRESULT CreateDiagramEnumFromMap(const OpenDiagramMap& diagrams, IEnumMireloDiagram** out) {
  return MakeFilledEnumerator<EnumOpenDiagrams>(
      [&](EnumOpenDiagrams& made) {
        for (auto it = diagrams.First(); it.node;) {
          IMireloDiagram* diagram = nullptr;
          // Next also moves the position on, which is what ends the loop.
          diagrams.Next(it, nullptr, &diagram);
          if (diagram) made.Add(diagram);
        }
      },
      out);
}

}  // namespace orvo
