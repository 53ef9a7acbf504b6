// Design services of a schematic dataset: the import of feature classes and
// layers, the search for unused data sources, and the hand-off of a dataset of
// an older release to the outside upgrade converter.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"
#include "interfaces/enumerators.h"

struct IObjectClass;

struct ISchematicDatasetImport : IUnknown {
  static constexpr IID iid = "{BDA9BAC4-5A6A-4086-A434-D0F2C0E55D4B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_OK when a new element class was made, S_FALSE when an element class of
  // the template already stood for the source.
  ORVO_SLOT(1)
  virtual HRESULT ImportFeatureClass(IObjectClass* source, ISchematicDiagramClass* diagramClass,
                                     VARIANT_BOOL useElementType, LONG elementType) = 0;
  ORVO_SLOT(2)
  virtual HRESULT ImportLayer(IUnknown* featureLayer, ISchematicDiagramClass* diagramClass,
                              VARIANT_BOOL withSymbology, VARIANT_BOOL replaceSymbology) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDatasetDesign : IUnknown {
  static constexpr IID iid = "{C842ADCD-C6FF-4139-A811-97212C801FEB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The data sources that nothing uses; `cancelTracker` may be null. E_ABORT when cancelled.
  ORVO_SLOT(1)
  virtual HRESULT GetUnusedSchematicDataSources(IUnknown* cancelTracker,
                                                IEnumSchematicDataSource** dataSources) = 0;
  ORVO_SLOTS_END();
};

// Answered only by a dataset of an older release. The arguments but `progress`
// are the converter's to read.
struct ISchematicDatasetMigration : IUnknown {
  static constexpr IID iid = "{F223EDB5-6198-4019-B2D7-53FCD19AA7DC}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT Migrate(LONGLONG value1, VARIANT_BOOL flag1, LONG value2, LONGLONG value3,
                          VARIANT_BOOL flag2, LONG value4, LONGLONG value5, IUnknown* progress) = 0;
  ORVO_SLOTS_END();
};
