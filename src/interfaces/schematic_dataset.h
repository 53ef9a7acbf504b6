// The public and the private interface of the schematic dataset.
//
// The host's storage side creates a dataset by its class identifier and attaches
// its storage object through ISchematicDatasetImpl::putref_DBDataset; the
// library's own classes reach the dataset through both interfaces.
#pragma once

#include "com/unknown.h"
#include "interfaces/dataset.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"

struct IWorkspace;
struct ISchematicDBDataset;
struct ISchematicConnection;
struct IMireloWorkspaceImpl;

struct ISchematicDataset : IUnknown {
  static constexpr IID iid = "{20BAB3E3-38DD-44A7-AA4A-450BF978A541}"_guid;
  // The storage object's dataset ID (-2: none).
  virtual HRESULT get_ID(LONG* id) = 0;
  // The storage object's workspace.
  virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  virtual HRESULT get_SchemaModified(VARIANT_BOOL* modified) = 0;
  virtual HRESULT put_SchemaModified(VARIANT_BOOL modified) = 0;
  // `reserved` is not read; `force` lets the save drop stored classes that still hold rows.
  virtual HRESULT SaveSchema(LONG reserved, VARIANT_BOOL force) = 0;
  virtual HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) = 0;
  virtual HRESULT CreateSchematicDiagramClass(BSTR name, ISchematicDiagramClass** created) = 0;
  virtual HRESULT CreateSchematicElementClass(BSTR name, LONG elementType,
                                              ISchematicElementClass** created) = 0;
  virtual HRESULT CreateSchematicDataSource(BSTR name, ISchematicConnection* connection,
                                            ISchematicDataSource** created) = 0;
  // Passed on unchanged to the storage object's ISchematicDBDataset::PassThrough.
  virtual HRESULT PassThrough(IUnknown* argument) = 0;
  virtual HRESULT get_DefaultSchematicDataSource(ISchematicDataSource** dataSource) = 0;
  virtual HRESULT get_DesignMode(VARIANT_BOOL* designMode) = 0;
  virtual HRESULT put_DesignMode(VARIANT_BOOL designMode) = 0;
};

struct ISchematicDatasetImpl : IUnknown {
  static constexpr IID iid = "{81721A18-DCBE-4C2D-BBC7-9B7F7335E4FC}"_guid;
  virtual HRESULT get_LegacyModelPending(VARIANT_BOOL* pending) = 0;
  virtual HRESULT get_DBDataset(ISchematicDBDataset** storage) = 0;
  virtual HRESULT get_MireloWorkspace(IMireloWorkspaceImpl** workspace) = 0;
  // Attaches the storage object (the one way it is attached).
  virtual HRESULT putref_DBDataset(ISchematicDBDataset* storage) = 0;
  virtual HRESULT GetSchematicDataSourceByID(LONG id, ISchematicDataSource** dataSource) = 0;
  virtual HRESULT GetSchematicDiagramClassByID(LONG id, ISchematicDiagramClass** diagramClass) = 0;
  virtual HRESULT GetSchematicElementClassByID(LONG id, ISchematicElementClass** elementClass) = 0;
  virtual HRESULT GetChildObjectClasses(IUnknown* parent, IEnumSchematicObjectClass** children) = 0;
  virtual HRESULT GetChildDiagramClasses(ISchematicDiagramClass* parent,
                                         IEnumSchematicDiagramClass** children) = 0;
  virtual HRESULT GetChildElementClasses(ISchematicElementClass* parent,
                                         IEnumSchematicElementClass** children) = 0;
  virtual HRESULT CreateSchematicUserDispatch(BSTR name, ISchematicUserDispatch** created) = 0;
  virtual HRESULT CreateSchematicDiagramClassEntry(ISchematicDiagramClass* diagramClass,
                                                   ISchematicElementClass* elementClass,
                                                   ISchematicDiagramClassEntry** created) = 0;
  virtual HRESULT get_IsLoaded(VARIANT_BOOL* loaded) = 0;
  // Handed over to the outside upgrade converter; only `progress` is read here.
  virtual HRESULT Migrate(LONGLONG value1, VARIANT_BOOL flag, LONG value2, LONGLONG value3,
                          LONG value4, LONGLONG value5, IUnknown* progress) = 0;
  // Passed on unchanged to the storage object's IStoredDataset::PassThrough.
  virtual HRESULT PassThrough(IUnknown* argument) = 0;
};
