// Outgoing interfaces of workspaces and object classes: what their listeners
// implement. Firing code calls methods by their place, so every method keeps
// its slot (host/geometry/slots.h).
#pragma once

#include "com/unknown.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/slots.h"

// Datasets appearing in a workspace. The second and third methods pass on what
// the firing code gives them; their meaning is not known here.
struct IWorkspaceDatasetEvents : IUnknown {
  static constexpr IID iid = "{DA10C1C4-09A3-11D4-9FAA-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnDatasetCreated(IDataset* dataset) = 0;
  ORVO_SLOT(2) virtual HRESULT Reserved2(IUnknown* first, IUnknown* second, IUnknown* third) = 0;
  ORVO_SLOT(3) virtual HRESULT Reserved3(IUnknown* argument) = 0;
  ORVO_SLOTS_END();
};

// A further outgoing interface of workspaces that listeners may advise and that
// is never fired; its methods are not known here.
struct IWorkspaceExtraEvents : IUnknown {
  static constexpr IID iid = "{AA21C2D4-12A3-D1D4-901A-80305F60DFCA}"_guid;
};

// The edit session of a workspace, one method per step.
struct IWorkspaceEditEvents : IUnknown {
  static constexpr IID iid = "{0B437962-89F9-11D4-8B5F-000000000000}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnStartEditing(VARIANT_BOOL withUndoRedo) = 0;
  ORVO_SLOT(2) virtual HRESULT OnStopEditing(VARIANT_BOOL saveEdits) = 0;
  ORVO_SLOT(3) virtual HRESULT OnStartEditOperation() = 0;
  ORVO_SLOT(4) virtual HRESULT OnAbortEditOperation() = 0;
  ORVO_SLOT(5) virtual HRESULT OnStopEditOperation() = 0;
  ORVO_SLOT(6) virtual HRESULT OnUndoEditOperation() = 0;
  ORVO_SLOT(7) virtual HRESULT OnRedoEditOperation() = 0;
  ORVO_SLOTS_END();
};

// Objects of a class being created, deleted and changed.
struct IObjectClassEvents : IUnknown {
  static constexpr IID iid = "{E53AFB0E-E6D4-11D2-9F29-00C04F6BC979}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnCreate(IObject* object) = 0;
  ORVO_SLOT(2) virtual HRESULT OnDelete(IObject* object) = 0;
  ORVO_SLOT(3) virtual HRESULT OnChange(IObject* object) = 0;
  ORVO_SLOTS_END();
};

// A second outgoing interface of object classes that is never fired; its methods
// are not known here.
struct IObjectClassEvents2 : IUnknown {
  static constexpr IID iid = "{F1E8911B-6BC5-11D3-A021-00C04F6BDF0E}"_guid;
};
