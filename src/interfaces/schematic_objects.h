// What every schematic object answers: the in-memory diagrams and elements,
// their features and the stored diagram rows. The object classes run their
// class queries for these objects and the attributes compute their values for
// them.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IObjectClass;
struct ISchematicObjectClass;

struct ISchematicObject : IUnknown {
  static constexpr IID iid = "{79AE6386-1D47-4CDF-9CF3-F66357B2CEF3}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  // The host's object class of the table the object's rows live in, or null.
  ORVO_SLOT(2) virtual HRESULT get_SchematicObjectClass(IObjectClass** objectClass) = 0;
  ORVO_SLOTS_END();
};

// An object held in memory: an element or a diagram.
struct IMireloObject : IUnknown {
  static constexpr IID iid = "{7CE4BC10-03FF-4CBA-835D-C2514E16D986}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The name by which its class query positions on its row.
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  // Its element class, or the template of a diagram.
  ORVO_SLOT(2) virtual HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) = 0;
  ORVO_SLOTS_END();
};

// Named values kept with an object held in memory and never stored: the value
// cache of the attributes.
struct IMireloObjectImpl : IUnknown {
  static constexpr IID iid = "{0A043833-7143-4B43-970F-7CB234EB4E3F}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_FALSE and an empty value while nothing was ever kept.
  ORVO_SLOT(1) virtual HRESULT GetUserData(BSTR name, VARIANT* value) = 0;
  // Keeps a copy of the value.
  ORVO_SLOT(2) virtual HRESULT SetUserData(BSTR name, VARIANT value) = 0;
  ORVO_SLOT(3) virtual HRESULT RemoveUserData(BSTR name) = 0;
  ORVO_SLOTS_END();
};
