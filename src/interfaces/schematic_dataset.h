// The public and the private interface of the schematic dataset.
//
// The host's storage side creates a dataset by its class identifier and attaches
// its storage object through ISchematicDatasetImpl::putref_DBDataset; the
// library's own classes reach the dataset through both interfaces. Outside
// components call operations of both by their slot (the unnamed 1, 2 and 10 of
// ISchematicDataset, 15 of ISchematicDatasetImpl), so every slot is pinned.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"
#include "interfaces/dataset.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"

struct IWorkspace;
struct ISchematicDBDataset;
struct ISchematicConnection;
struct IMireloWorkspaceImpl;

struct ISchematicDataset : IUnknown {
  static constexpr IID iid = "{20BAB3E3-38DD-44A7-AA4A-450BF978A541}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The storage object's dataset ID (-2: none).
  ORVO_SLOT(1) virtual HRESULT get_ID(LONG* id) = 0;
  // The storage object's workspace.
  ORVO_SLOT(2) virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  ORVO_SLOT(3) virtual HRESULT get_SchemaModified(VARIANT_BOOL* modified) = 0;
  ORVO_SLOT(4) virtual HRESULT put_SchemaModified(VARIANT_BOOL modified) = 0;
  // `reserved` is not read; `force` lets the save drop stored classes that still hold rows.
  ORVO_SLOT(5) virtual HRESULT SaveSchema(LONG reserved, VARIANT_BOOL force) = 0;
  ORVO_SLOT(6) virtual HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) = 0;
  ORVO_SLOT(7)
  virtual HRESULT CreateSchematicDiagramClass(BSTR name, ISchematicDiagramClass** created) = 0;
  ORVO_SLOT(8)
  virtual HRESULT CreateSchematicElementClass(BSTR name, LONG elementType,
                                              ISchematicElementClass** created) = 0;
  ORVO_SLOT(9)
  virtual HRESULT CreateSchematicDataSource(BSTR name, ISchematicConnection* connection,
                                            ISchematicDataSource** created) = 0;
  // Passed on unchanged to the storage object's ISchematicDBDataset::PassThrough.
  ORVO_SLOT(10) virtual HRESULT PassThrough(IUnknown* argument) = 0;
  ORVO_SLOT(11)
  virtual HRESULT get_DefaultSchematicDataSource(ISchematicDataSource** dataSource) = 0;
  ORVO_SLOT(12) virtual HRESULT get_DesignMode(VARIANT_BOOL* designMode) = 0;
  ORVO_SLOT(13) virtual HRESULT put_DesignMode(VARIANT_BOOL designMode) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDatasetImpl : IUnknown {
  static constexpr IID iid = "{81721A18-DCBE-4C2D-BBC7-9B7F7335E4FC}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_LegacyModelPending(VARIANT_BOOL* pending) = 0;
  ORVO_SLOT(2) virtual HRESULT get_DBDataset(ISchematicDBDataset** storage) = 0;
  ORVO_SLOT(3) virtual HRESULT get_MireloWorkspace(IMireloWorkspaceImpl** workspace) = 0;
  // Attaches the storage object (the one way it is attached).
  ORVO_SLOT(4) virtual HRESULT putref_DBDataset(ISchematicDBDataset* storage) = 0;
  ORVO_SLOT(5)
  virtual HRESULT GetSchematicDataSourceByID(LONG id, ISchematicDataSource** dataSource) = 0;
  ORVO_SLOT(6)
  virtual HRESULT GetSchematicDiagramClassByID(LONG id, ISchematicDiagramClass** diagramClass) = 0;
  ORVO_SLOT(7)
  virtual HRESULT GetSchematicElementClassByID(LONG id, ISchematicElementClass** elementClass) = 0;
  ORVO_SLOT(8)
  virtual HRESULT GetChildObjectClasses(IUnknown* parent, IEnumSchematicObjectClass** children) = 0;
  ORVO_SLOT(9)
  virtual HRESULT GetChildDiagramClasses(ISchematicDiagramClass* parent,
                                         IEnumSchematicDiagramClass** children) = 0;
  ORVO_SLOT(10)
  virtual HRESULT GetChildElementClasses(ISchematicElementClass* parent,
                                         IEnumSchematicElementClass** children) = 0;
  ORVO_SLOT(11)
  virtual HRESULT CreateSchematicUserDispatch(BSTR name, ISchematicUserDispatch** created) = 0;
  ORVO_SLOT(12)
  virtual HRESULT CreateSchematicDiagramClassEntry(ISchematicDiagramClass* diagramClass,
                                                   ISchematicElementClass* elementClass,
                                                   ISchematicDiagramClassEntry** created) = 0;
  ORVO_SLOT(13) virtual HRESULT get_IsLoaded(VARIANT_BOOL* loaded) = 0;
  // Handed over to the outside upgrade converter; only `progress` is read here.
  ORVO_SLOT(14)
  virtual HRESULT Migrate(LONGLONG value1, VARIANT_BOOL flag, LONG value2, LONGLONG value3,
                          LONG value4, LONGLONG value5, IUnknown* progress) = 0;
  // Passed on unchanged to the storage object's IStoredDataset::PassThrough.
  ORVO_SLOT(15) virtual HRESULT PassThrough(IUnknown* argument) = 0;
  ORVO_SLOTS_END();
};
