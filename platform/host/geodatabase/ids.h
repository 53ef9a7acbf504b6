// Class identifiers, type codes and status codes of the host's geodatabase.
//
// The identifiers of the classes that callers create by class identifier are
// fixed; those marked "ours" belong to this model alone.
#pragma once

#include "com/guid.h"
#include "com/types.h"

// ---------------------------------------------------------------------------
// Classes created by class identifier

inline constexpr CLSID CLSID_PropertySet = "{588E5A11-D09B-11D1-AA7C-00C04FA33A15}"_guid;
inline constexpr CLSID CLSID_UID = "{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}"_guid;
// Two classes of one memory blob stream: both answer IMemoryBlobStream.
inline constexpr CLSID CLSID_MemoryBlobStream = "{BC929960-E736-11D0-9A93-080009EC734B}"_guid;
inline constexpr CLSID CLSID_MemoryBlobStream2 = "{D6DA9F87-6029-4901-9848-8B3EFB5201C7}"_guid;
inline constexpr CLSID CLSID_QueryFilter = "{FDFEBD95-ED75-11D0-9A95-080009EC734B}"_guid;
inline constexpr CLSID CLSID_Fields = "{F94F7535-9FDF-11D0-BEC7-00805F7C4268}"_guid;
inline constexpr CLSID CLSID_Field = "{F94F7534-9FDF-11D0-BEC7-00805F7C4268}"_guid;
// A property of a workspace (IWorkspaceProperty).
inline constexpr CLSID CLSID_WorkspaceProperty = "{2A07E8D8-309F-47F1-B9AE-C546ADD83A83}"_guid;
inline constexpr CLSID CLSID_CodedValueDomain = "{F84C6C1A-47FF-11D2-9933-0000F80372B4}"_guid;
inline constexpr CLSID CLSID_RangeDomain = "{F84C6C1B-47FF-11D2-9933-0000F80372B4}"_guid;
// Ours.
inline constexpr CLSID CLSID_GeometryDef = "{FB156669-C809-446B-AF75-31D471518C4B}"_guid;
inline constexpr CLSID CLSID_Index = "{A212CCF4-142A-459E-8067-676A39E70BDD}"_guid;
inline constexpr CLSID CLSID_Indexes = "{B6756FB2-13EF-4071-BFDA-F90F0339C2BA}"_guid;
inline constexpr CLSID CLSID_WorkspaceName = "{9CCF8F12-1ACD-43AA-82F7-DB39B957A254}"_guid;
inline constexpr CLSID CLSID_DatasetName = "{3EA2245D-AE1D-4548-8969-B9D04C3B3D6C}"_guid;
// The factory of workspaces over SQLite databases (IWorkspaceFactory).
inline constexpr CLSID CLSID_SqliteWorkspaceFactory = "{268A737E-99C1-4519-983B-A1449BCE8C39}"_guid;

// ---------------------------------------------------------------------------
// Type codes

// Field types, as IField::get_Type answers them.
enum FieldType : LONG {
  kFieldSmallInteger = 0,
  kFieldInteger = 1,
  kFieldSingle = 2,
  kFieldDouble = 3,
  kFieldString = 4,
  kFieldDate = 5,
  kFieldOID = 6,
  kFieldGeometry = 7,
  kFieldBlob = 8,
  kFieldGUID = 10,
};

// Workspace types, as IWorkspace::get_Type answers them.
enum WorkspaceType : LONG {
  kWorkspaceFileSystem = 0,
  kWorkspaceLocalDatabase = 1,
  kWorkspaceRemoteDatabase = 2,
};

// Dataset types, as IDataset::get_Type answers them and get_Datasets selects them.
enum DatasetType : LONG {
  kDatasetAny = 1,
  kDatasetContainer = 2,
  kDatasetFeatureClass = 5,
  kDatasetTable = 10,
};

// Feature types, as IFeatureClass::get_FeatureType answers them.
enum FeatureType : LONG {
  kFeatureSimple = 1,
};

// Domain types, as IDomain::get_Type answers them.
enum DomainType : LONG {
  kDomainRange = 1,
  kDomainCodedValue = 2,
};

// ---------------------------------------------------------------------------
// Status codes

// A non-nullable field without default value cannot join a table that exists.
inline constexpr HRESULT GDB_E_FIELD_NOT_NULLABLE = MakeHResult(0x80040659u);
// Ours. Each comes with an error object whose description says what failed.
// SQLite failed; the description is SQLite's message.
inline constexpr HRESULT GDB_E_SQLITE = MakeHResult(0x80040601u);
// A row broke a constraint of its table (a value missing, a key taken).
inline constexpr HRESULT GDB_E_CONSTRAINT = MakeHResult(0x80040602u);
// Another connection holds the database longer than the busy timeout.
inline constexpr HRESULT GDB_E_BUSY = MakeHResult(0x80040603u);
inline constexpr HRESULT GDB_E_TABLE_NOT_FOUND = MakeHResult(0x80040604u);
inline constexpr HRESULT GDB_E_TABLE_EXISTS = MakeHResult(0x80040605u);
inline constexpr HRESULT GDB_E_FIELD_NOT_FOUND = MakeHResult(0x80040606u);
inline constexpr HRESULT GDB_E_ROW_NOT_FOUND = MakeHResult(0x80040607u);
// A value that the field's type cannot hold.
inline constexpr HRESULT GDB_E_TYPE_MISMATCH = MakeHResult(0x80040608u);
// An edit session or edit operation is not in the state the call needs.
inline constexpr HRESULT GDB_E_EDIT_STATE = MakeHResult(0x80040609u);
// A stored form (property set, blob, catalogue entry) that cannot be read.
inline constexpr HRESULT GDB_E_CORRUPT = MakeHResult(0x8004060Au);
// A field set that a table or feature class cannot be made of.
inline constexpr HRESULT GDB_E_INVALID_FIELDS = MakeHResult(0x8004060Bu);
// SQLite took back an edit session, a caller's transaction or a batch of
// buffered inserts by itself after a failure; the description says why. Every
// write fails with it until the one that opened it ends it.
inline constexpr HRESULT GDB_E_TRANSACTION_LOST = MakeHResult(0x8004060Cu);
