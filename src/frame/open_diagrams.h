// The enumerator of a template's open diagrams, made from its cache.
#pragma once

#include "com/unknown.h"
#include "frame/hash_map.h"
#include "framework/string.h"
#include "interfaces/diagram.h"
#include "interfaces/enumerators.h"

namespace orvo {

// A cache of open diagrams: diagram name -> the diagram's IMireloDiagram, not
// counted. The values are held as that interface, so the enumerator made from
// the cache hands out exactly what was cached.
using OpenDiagramMap = HashMap<String, IMireloDiagram*>;

// A new enumerator of every diagram in `diagrams`, in walk order. E_POINTER for a
// null out; E_OUTOFMEMORY (and a null out) when it cannot be filled.
HRESULT CreateDiagramEnumFromMap(const OpenDiagramMap& diagrams, IEnumMireloDiagram** out);

}  // namespace orvo
