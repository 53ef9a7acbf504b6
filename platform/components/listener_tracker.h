// ListenerTracker: the outside component that every event of a dataset reaches
// after the dataset's sinks. It answers the three trigger interfaces of the
// dataset (interfaces/dataset_events.h) with S_OK, and keeps what it was told
// for a host to read: how often each trigger operation was called, and the
// listeners registered with the dataset's diagrams.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"
#include "host/geometry/slots.h"

inline constexpr CLSID CLSID_ListenerTracker = "{5FEEADE7-887B-487D-9326-8E3CDD1D3D48}"_guid;

// The interface through which a dataset holds its tracker.
struct IListenerTracker : IUnknown {
  static constexpr IID iid = "{36F17460-480F-4E4E-83F6-B09488196EA9}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The listeners registered through the dataset trigger and not unregistered
  // since, in the order of their registration.
  ORVO_SLOT(1) virtual HRESULT get_ListenerCount(LONG* count) = 0;
  // E_INVALIDARG for an index outside [0, count).
  ORVO_SLOT(2) virtual HRESULT GetListener(LONG index, IUnknown** listener) = 0;
  // The calls of operation `operation` (counted from 1) of the trigger interface
  // `trigger`; E_INVALIDARG for an interface or operation the tracker does not answer.
  ORVO_SLOT(3) virtual HRESULT GetCallCount(REFIID trigger, LONG operation, LONG* count) = 0;
  ORVO_SLOTS_END();
};
