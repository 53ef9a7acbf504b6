// Workspaces: the databases of the host's geodatabase, their factory and names,
// their tables and feature classes, their SQL syntax and their edit sessions.
//
// Counted interfaces keep every operation at its slot (host/geometry/slots.h).
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/slots.h"

struct IWorkspaceFactory;

struct IWorkspace : IUnknown {
  static constexpr IID iid = "{D4803EE1-79F4-11D0-97FC-0080C7F79481}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A new property set naming the database: "DATABASE", its path.
  ORVO_SLOT(1) virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;
  ORVO_SLOT(2) virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;
  // The datasets of a DatasetType (kDatasetAny: all), by name.
  ORVO_SLOT(3) virtual HRESULT get_Datasets(LONG type, IEnumDataset** datasets) = 0;
  ORVO_SLOT(4) virtual HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) = 0;
  ORVO_SLOT(5) virtual HRESULT get_PathName(BSTR* path) = 0;
  // A WorkspaceType (host/geodatabase/ids.h).
  ORVO_SLOT(6) virtual HRESULT get_Type(LONG* type) = 0;
  ORVO_SLOT(7) virtual HRESULT IsDirectory(VARIANT_BOOL* isDirectory) = 0;
  ORVO_SLOT(8) virtual HRESULT Exists(VARIANT_BOOL* exists) = 0;
  // Runs one SQL statement as written, inside the open edit session if any.
  ORVO_SLOT(9) virtual HRESULT ExecuteSQL(BSTR statement) = 0;
  ORVO_SLOT(10) virtual HRESULT AddAggregatedWorkspace(IWorkspace* workspace) = 0;
  ORVO_SLOTS_END();
};

// Edit sessions. While a session is open every change joins it, and nothing is
// kept unless the session stops with its edits saved; an edit operation groups
// changes that AbortEditOperation takes back together.
struct IWorkspaceEdit : IUnknown {
  static constexpr IID iid = "{995D5C92-15C6-11D2-89ED-006097AFF44E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT StartEditing(VARIANT_BOOL withUndoRedo) = 0;
  ORVO_SLOT(2) virtual HRESULT StopEditing(VARIANT_BOOL saveEdits) = 0;
  ORVO_SLOT(3) virtual HRESULT StartEditOperation() = 0;
  ORVO_SLOT(4) virtual HRESULT StopEditOperation() = 0;
  ORVO_SLOT(5) virtual HRESULT AbortEditOperation() = 0;
  ORVO_SLOT(6) virtual HRESULT UndoEditOperation() = 0;
  ORVO_SLOT(7) virtual HRESULT RedoEditOperation() = 0;
  ORVO_SLOT(8) virtual HRESULT IsBeingEdited(VARIANT_BOOL* beingEdited) = 0;
  ORVO_SLOT(9) virtual HRESULT HasUndos(VARIANT_BOOL* hasUndos) = 0;
  ORVO_SLOT(10) virtual HRESULT HasRedos(VARIANT_BOOL* hasRedos) = 0;
  ORVO_SLOT(11) virtual HRESULT EnableUndoRedo() = 0;
  ORVO_SLOT(12) virtual HRESULT DisableUndoRedo() = 0;
  ORVO_SLOT(13) virtual HRESULT HasEdits(VARIANT_BOOL* hasEdits) = 0;
  ORVO_SLOTS_END();
};

// Tables and feature classes of a workspace, by name. Names are compared as
// SQLite compares table names (without regard to the case of ASCII letters).
struct IFeatureWorkspace : IUnknown {
  static constexpr IID iid = "{D9CAB491-3F69-11D1-B095-0000F8780820}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OpenTable(BSTR name, ITable** table) = 0;
  // A table with the fields in their order. An object-ID field (at most one) is
  // the table's key; without one the table has none, and its rows no object ID.
  ORVO_SLOT(2)
  virtual HRESULT CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                              BSTR configKeyword, ITable** table) = 0;
  ORVO_SLOT(3) virtual HRESULT OpenFeatureClass(BSTR name, IFeatureClass** featureClass) = 0;
  // As CreateTable, with exactly one geometry field, named `shapeFieldName`.
  ORVO_SLOT(4)
  virtual HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                     LONG featureType, BSTR shapeFieldName, BSTR configKeyword,
                                     IFeatureClass** featureClass) = 0;
  // Feature datasets and relationship classes are not part of this model.
  ORVO_SLOT(5) virtual HRESULT OpenFeatureDataset(BSTR name, IUnknown** dataset) = 0;
  ORVO_SLOT(6)
  virtual HRESULT CreateFeatureDataset(BSTR name, ISpatialReference* reference,
                                       IUnknown** dataset) = 0;
  ORVO_SLOT(7) virtual HRESULT CreateQueryDef(IQueryDef** queryDef) = 0;
  ORVO_SLOT(8)
  virtual HRESULT OpenFeatureQuery(BSTR name, IQueryDef* queryDef, IUnknown** dataset) = 0;
  ORVO_SLOT(9) virtual HRESULT OpenRelationshipClass(BSTR name, IUnknown** relationship) = 0;
  ORVO_SLOT(10)
  virtual HRESULT CreateRelationshipClass(BSTR name, IUnknown* origin, IUnknown* destination,
                                          IUnknown** relationship) = 0;
  ORVO_SLOT(11)
  virtual HRESULT OpenRelationshipQuery(IUnknown* relationship, VARIANT_BOOL joinForward,
                                        IQueryFilter* filter, ITable** table) = 0;
  ORVO_SLOTS_END();
};

// Opens a class of the workspace by its object-class ID.
struct IObjectClassLookup : IUnknown {
  static constexpr IID iid = "{D5578195-6E1E-4B72-A5A0-7B3A3C7AA424}"_guid;
  // A table answers IObjectClass, a feature class also IFeatureClass;
  // GDB_E_TABLE_NOT_FOUND when no class has that ID.
  virtual HRESULT OpenObjectClass(LONG objectClassID, IObjectClass** objectClass) = 0;
};

// How names are written into SQL text for the workspace's database.
struct ISQLSyntax : IUnknown {
  static constexpr IID iid = "{18E2854E-EDC8-11D2-AAEF-00C04FA37849}"_guid;
  // "table.column"; each part that is not a plain name ([A-Za-z_][A-Za-z0-9_]*
  // and no SQL keyword) is double-quoted, with its quotes doubled.
  virtual HRESULT QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) = 0;
  // The table name quoted as in QualifyColumnName; a SQLite database has no
  // owners, and only its main database: `database` and `owner` must be empty.
  virtual HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) = 0;
};

// Creates and opens workspaces. Paths are file paths in UTF-16.
struct IWorkspaceFactory : IUnknown {
  static constexpr IID iid = "{8BE1E722-C1B2-4196-A765-60F7AFF11BB1}"_guid;
  // A new, empty database file; E_INVALIDARG when something exists at `path`.
  virtual HRESULT Create(BSTR path, IWorkspace** workspace) = 0;
  // A database file that exists. A file that is open already in this process
  // shares its connection (and so its edit session) with the other workspace.
  virtual HRESULT OpenFromFile(BSTR path, IWorkspace** workspace) = 0;
  // The database named by "DATABASE" in the properties.
  virtual HRESULT Open(IPropertySet* connectionProperties, IWorkspace** workspace) = 0;
  // A new database in memory, reachable only through this workspace; its path is empty.
  virtual HRESULT CreateInMemory(IWorkspace** workspace) = 0;
  // VARIANT_TRUE when `path` is a database file that this factory opens.
  virtual HRESULT IsWorkspace(BSTR path, VARIANT_BOOL* isWorkspace) = 0;
  virtual HRESULT get_WorkspaceType(LONG* type) = 0;
};

// The name of a workspace: its path and type. IName::Open opens it.
struct IWorkspaceName : IUnknown {
  static constexpr IID iid = "{0731E33D-DD34-4D99-9E52-DA6874347F57}"_guid;
  virtual HRESULT get_PathName(BSTR* path) = 0;
  virtual HRESULT put_PathName(BSTR path) = 0;
  virtual HRESULT get_Type(LONG* type) = 0;
  virtual HRESULT put_Type(LONG type) = 0;
};

// Answered by workspaces of databases that carry a second name besides their own
// (a SQLite workspace does not).
struct IWorkspaceSecondName : IUnknown {
  static constexpr IID iid = "{1A945841-B381-11D1-9CE6-0000F8780619}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The second name, empty when the database has none.
  ORVO_SLOT(1) virtual HRESULT get_SecondName(BSTR* name) = 0;
  ORVO_SLOTS_END();
};

// One property of a workspace, as a workspace's IWorkspaceProperties hands it
// out: whether the workspace supports it, its value when it does, and an integer
// kept beside them (-1: none).
struct IWorkspaceProperty : IUnknown {
  static constexpr IID iid = "{7771B899-02CD-46D1-AAE1-5392B662C8D0}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Value(VARIANT* value) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Value(VARIANT value) = 0;
  ORVO_SLOT(3) virtual HRESULT get_IntegerValue(LONG* value) = 0;
  ORVO_SLOT(4) virtual HRESULT put_IntegerValue(LONG value) = 0;
  ORVO_SLOT(5) virtual HRESULT get_IsSupported(VARIANT_BOOL* supported) = 0;
  ORVO_SLOT(6) virtual HRESULT put_IsSupported(VARIANT_BOOL supported) = 0;
  ORVO_SLOTS_END();
};
