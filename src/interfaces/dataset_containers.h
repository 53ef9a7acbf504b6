// The containers of a schematic dataset: its data sources, element classes,
// diagram templates, user dispatches and class entries. Templates and element
// classes answer the template and element-class containers too, for their
// child classes.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"
#include "interfaces/enumerators.h"

struct ISchematicDataSourceContainer : IUnknown {
  static constexpr IID iid = "{06B8BA4A-AFAF-456F-8C64-99609466A8A8}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_SchematicDataSources(IEnumSchematicDataSource** dataSources) = 0;
  // By the exact name; S_FALSE and a null out when there is none.
  ORVO_SLOT(2)
  virtual HRESULT GetSchematicDataSource(BSTR name, ISchematicDataSource** dataSource) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicElementClassContainer : IUnknown {
  static constexpr IID iid = "{4230A0CC-F3D2-4C90-87FD-E38BF4BF376D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT get_SchematicElementClasses(IEnumSchematicElementClass** classes) = 0;
  // By the name without regard to letter case; S_FALSE and a null out when there is none.
  ORVO_SLOT(2)
  virtual HRESULT GetSchematicElementClass(BSTR name, ISchematicElementClass** elementClass) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDiagramClassContainer : IUnknown {
  static constexpr IID iid = "{577FD095-257F-45B1-8E94-CAE217E5A162}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) = 0;
  // By the name without regard to letter case; S_FALSE and a null out when there is none.
  ORVO_SLOT(2)
  virtual HRESULT GetSchematicDiagramClass(BSTR name, ISchematicDiagramClass** diagramClass) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicUserDispatchContainer : IUnknown {
  static constexpr IID iid = "{4CBF7800-A2B5-46BE-A895-3906396B6C4A}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT get_SchematicUserDispatches(IEnumSchematicUserDispatch** dispatches) = 0;
  // By the exact ProgID text; S_FALSE and a null out when there is none.
  ORVO_SLOT(2)
  virtual HRESULT GetSchematicUserDispatch(BSTR name, ISchematicUserDispatch** dispatch) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDiagramClassEntryContainer : IUnknown {
  static constexpr IID iid = "{5FF0D108-A9EF-4EC3-8DB7-0F8348CB2806}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The entries of an element class or of a template; every entry for null.
  ORVO_SLOT(1)
  virtual HRESULT get_SchematicDiagramClassEntries(IUnknown* objectClass,
                                                   IEnumSchematicDiagramClassEntry** entries) = 0;
  // The entry of the pair; S_FALSE and a null out when there is none.
  ORVO_SLOT(2)
  virtual HRESULT GetSchematicDiagramClassEntry(ISchematicDiagramClass* diagramClass,
                                                ISchematicElementClass* elementClass,
                                                ISchematicDiagramClassEntry** entry) = 0;
  ORVO_SLOTS_END();
};
