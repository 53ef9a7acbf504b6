// Outside components that the dataset creates by class identifier, and the
// interfaces through which it calls them. What they do inside is theirs; only
// the calls are fixed.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IMireloDiagram;
struct ISchematicDataset;

// ---------------------------------------------------------------------------
// DiagramLoadRule: told when a diagram has loaded and when an edit session of
// a diagram has stopped.

inline constexpr CLSID CLSID_DiagramLoadRule = "{4F6F8852-ED04-4EC7-80A4-D725076A15EC}"_guid;

struct IDiagramLoadRule : IUnknown {
  static constexpr IID iid = "{AA61F3D0-6C5D-4EEA-B4F1-189556F3A1A8}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnDiagramLoaded(IMireloDiagram* diagram, LONG loadMode) = 0;
  // The dataset passes no diagram, and the edit context of the stopped session.
  ORVO_SLOT(2) virtual HRESULT OnEditStopped(IMireloDiagram* diagram, IUnknown* editContext) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// The upgrade converter of datasets of an older release, and the helper that
// connects its progress events to a caller's progress object.

inline constexpr CLSID CLSID_UpgradeConverter = "{59929CBB-8FCB-477A-BF33-F6806BF33B36}"_guid;

// The conversion behind ISchematicDatasetImpl::Migrate.
struct IDatasetUpgrade : IUnknown {
  static constexpr IID iid = "{7DE7C2F2-7D42-4036-B7AA-733BA448EE2B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT Convert(ISchematicDataset* dataset, LONGLONG value1, VARIANT_BOOL flag,
                          LONG value2, LONGLONG value3, LONG value4, LONGLONG value5,
                          IUnknown* progress) = 0;
  ORVO_SLOTS_END();
};

// The conversion behind ISchematicDatasetMigration::Migrate.
struct IDatasetMigrationUpgrade : IUnknown {
  static constexpr IID iid = "{3D322262-3B56-4940-B034-9A7603FB22A1}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT Convert(ISchematicDataset* dataset, LONGLONG value1, VARIANT_BOOL flag1,
                          LONG value2, LONGLONG value3, VARIANT_BOOL flag2, LONG value4,
                          LONGLONG value5, IUnknown* progress) = 0;
  ORVO_SLOTS_END();
};

// The converter's source of progress events; a converter may have none.
inline constexpr IID IID_UpgradeEventSource = "{C4A112B9-763B-42AD-97ED-28AC3256C208}"_guid;
// The progress interface of a caller's progress object.
inline constexpr IID IID_UpgradeProgress = "{637FBDCC-42B3-4246-AB8D-DD7E73D5E741}"_guid;

inline constexpr CLSID CLSID_EventConnectionHelper = "{F4B42697-E6D4-4026-98DC-B13B6F49A656}"_guid;

struct IEventConnectionHelper : IUnknown {
  static constexpr IID iid = "{DD94E2FF-873B-11D3-9F69-00C04F6BC61A}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Delivers the events of `source` to `sink` as interface `sinkInterface`.
  ORVO_SLOT(1) virtual HRESULT Connect(IUnknown* sink, REFIID sinkInterface, IUnknown* source) = 0;
  ORVO_SLOT(2) virtual HRESULT Disconnect(IUnknown* source) = 0;
  ORVO_SLOTS_END();
};
