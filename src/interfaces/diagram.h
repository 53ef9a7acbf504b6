// Interfaces of the in-memory diagram.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IEnumMireloDiagram;

struct IMireloDiagram : IUnknown {
  static constexpr IID iid = "{EE80922C-6DC5-4729-8B60-E67F166CC9EF}"_guid;
};

// The open diagrams of a diagram template.
struct IMireloDiagramContainer : IUnknown {
  static constexpr IID iid = "{680DDB72-F00C-41D4-A2DB-3A1383D70D84}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) = 0;
  // S_FALSE and a null out when no diagram of that name is open.
  ORVO_SLOT(2) virtual HRESULT get_MireloDiagram(BSTR name, IMireloDiagram** diagram) = 0;
  ORVO_SLOTS_END();
};
