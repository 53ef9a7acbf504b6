// The context variables of a schematic dataset: named values that say what is
// being worked on (the diagram being loaded, the element class whose elements
// are being made). The class queries take their "?" parameters from them and
// the attributes read them before their own values. They are never stored.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

// The names the library uses; each is reserved as an attribute name.
inline constexpr const OLECHAR* kContextObject = u"SCH_Object";
inline constexpr const OLECHAR* kContextObjectName = u"SCH_ObjectName";
inline constexpr const OLECHAR* kContextTypeName = u"SCH_TypeName";
inline constexpr const OLECHAR* kContextDiagramID = u"SCH_DiagramID";
inline constexpr const OLECHAR* kContextDiagramName = u"SCH_DiagramName";
inline constexpr const OLECHAR* kContextDiagramTemplateName = u"SCH_DiagramTemplateName";

struct ISchematicDatasetContext : IUnknown {
  static constexpr IID iid = "{9040AA82-2A16-4B18-BE62-43DBD608834F}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT SetProperty(BSTR name, VARIANT value) = 0;
  // S_OK with the value of a variable that is set; any other answer means it is not.
  ORVO_SLOT(2) virtual HRESULT GetProperty(BSTR name, VARIANT* value) = 0;
  // Drops every variable.
  ORVO_SLOT(3) virtual HRESULT ResetProperties() = 0;
  ORVO_SLOTS_END();
};
