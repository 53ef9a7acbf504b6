// Tables, feature classes, rows, cursors, query filters and query definitions.
//
// Several callers reach operations of these interfaces by their place, or pass
// them on one by one, so each interface that is counted keeps every operation at
// its slot (host/geometry/slots.h). An operation whose place is counted but whose
// name and meaning this model does not know is a placeholder named after its
// slot (ReservedN); one whose arguments are known keeps them. Implementations of
// this model answer placeholders with E_NOTIMPL.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "framework/wks_envelope.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geometry/interfaces.h"
#include "host/geometry/slots.h"

struct ICursor;
struct IFeature;
struct IFeatureBuffer;
struct IFeatureCursor;
struct IObjectClass;
struct IQueryFilter;
struct ISelectionSet;
struct ITable;
struct IWorkspace;

// ---------------------------------------------------------------------------
// Query filters and query definitions

// Which rows a search reads and which of their fields it fills. The subfields are
// a comma-separated list of field names ("*" or empty: all fields); the where
// clause is an SQL condition, run as written. A new filter has the subfields "*"
// and no where clause.
struct IQueryFilter : IUnknown {
  static constexpr IID iid = "{FDFEBD93-ED75-11D0-9A95-080009EC734B}"_guid;
  virtual HRESULT get_SubFields(BSTR* subFields) = 0;
  virtual HRESULT put_SubFields(BSTR subFields) = 0;
  // Appends a name to the subfields unless it is there already ("*" gives way
  // to the first name added).
  virtual HRESULT AddField(BSTR name) = 0;
  virtual HRESULT get_WhereClause(BSTR* whereClause) = 0;
  virtual HRESULT put_WhereClause(BSTR whereClause) = 0;
};

// A clause put before the subfields of the SELECT a filter makes, as "DISTINCT".
// A search with a prefix reads only the subfields, so its rows have no object ID.
struct IQueryFilterPrefix : IUnknown {
  static constexpr IID iid = "{45096447-06FF-4E5E-A260-9213E009AF29}"_guid;
  virtual HRESULT get_PrefixClause(BSTR* clause) = 0;
  virtual HRESULT put_PrefixClause(BSTR clause) = 0;
};

// A query over one or more tables of a workspace ("A,B" joins A and B). Its
// cursor's fields are named exactly as the subfields are written, qualified
// names included ("A.ID"); "*" gives every column under the name SQLite gives it.
struct IQueryDef : IUnknown {
  static constexpr IID iid = "{DC39361F-FE23-484F-8AA9-9EB1EF32B8A8}"_guid;
  virtual HRESULT get_Tables(BSTR* tables) = 0;
  virtual HRESULT put_Tables(BSTR tables) = 0;
  virtual HRESULT get_SubFields(BSTR* subFields) = 0;
  virtual HRESULT put_SubFields(BSTR subFields) = 0;
  virtual HRESULT get_WhereClause(BSTR* whereClause) = 0;
  virtual HRESULT put_WhereClause(BSTR whereClause) = 0;
  // A cursor over the rows, read-only: its rows cannot be stored or deleted.
  virtual HRESULT Evaluate(ICursor** cursor) = 0;
};

struct IQueryDefPrefix : IUnknown {
  static constexpr IID iid = "{D825C680-72A9-4870-B71C-E3DA72A00EEE}"_guid;
  virtual HRESULT get_PrefixClause(BSTR* clause) = 0;
  virtual HRESULT put_PrefixClause(BSTR clause) = 0;
};

// ---------------------------------------------------------------------------
// Rows

// Values by field index, in the forms of the field types: small integer VT_I2;
// integer and object ID VT_I4; single VT_R4; double VT_R8; string VT_BSTR; date
// VT_DATE; GUID VT_BSTR (braced, upper case); geometry VT_UNKNOWN (IGeometry);
// blob VT_UNKNOWN (a new IMemoryBlobStream); no value VT_NULL. A put converts
// to the field's type; a blob field takes a memory blob stream, any object that
// answers IPersistStream (saved into the blob) or an array of bytes.
struct IRowBuffer : IUnknown {
  static constexpr IID iid = "{93684651-1A83-11D1-8802-0000F877762D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Value(LONG index, VARIANT value) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Fields(IFields** fields) = 0;
  ORVO_SLOTS_END();
};

// A row of a table.
struct IRow : IRowBuffer {
  static constexpr IID iid = "{FCB01CB4-9F0B-11D0-BEC7-00805F7C4268}"_guid;
  ORVO_EXTENDS(IRow, IRowBuffer);
  ORVO_SLOTS_AFTER(IRowBuffer);
  ORVO_SLOT(4) virtual HRESULT get_HasOID(VARIANT_BOOL* hasOID) = 0;
  ORVO_SLOT(5) virtual HRESULT get_OID(LONG* oid) = 0;
  ORVO_SLOT(6) virtual HRESULT get_Table(ITable** table) = 0;
  // Writes the row's values into its table (a new row: inserts it).
  ORVO_SLOT(7) virtual HRESULT Store() = 0;
  ORVO_SLOT(8) virtual HRESULT Delete() = 0;
  ORVO_SLOTS_END();
};

// A row of an object class.
struct IObject : IRow {
  static constexpr IID iid = "{1AFCDB34-AC09-11D2-8A1E-006097AFF44E}"_guid;
  ORVO_EXTENDS(IObject, IRow);
  ORVO_SLOTS_AFTER(IRow);
  ORVO_SLOT(9) virtual HRESULT get_Class(IObjectClass** objectClass) = 0;
  ORVO_SLOTS_END();
};

// A row of a feature class; its shape is the value of the shape field.
struct IFeature : IObject {
  static constexpr IID iid = "{D4803EE9-79F4-11D0-97FC-0080C7F79481}"_guid;
  ORVO_EXTENDS(IFeature, IObject);
  ORVO_SLOTS_AFTER(IObject);
  // A clone of the shape; null without one.
  ORVO_SLOT(10) virtual HRESULT get_ShapeCopy(IGeometry** shape) = 0;
  // The shape object the row holds; changing it changes what Store writes.
  ORVO_SLOT(11) virtual HRESULT get_Shape(IGeometry** shape) = 0;
  ORVO_SLOT(12) virtual HRESULT putref_Shape(IGeometry* shape) = 0;
  // A new envelope of the shape; an empty one without shape.
  ORVO_SLOT(13) virtual HRESULT get_Extent(IEnvelope** extent) = 0;
  ORVO_SLOT(14) virtual HRESULT get_FeatureType(LONG* type) = 0;
  ORVO_SLOTS_END();
};

// The values of a new feature before it is inserted. Its identifier is one of
// those that a row aggregating the plain feature passes on to it
// (row_record_interfaces.h), so such rows serve as feature buffers too.
struct IFeatureBuffer : IRowBuffer {
  static constexpr IID iid = "{956A4E52-2482-11D1-89D8-006097AFF44E}"_guid;
  ORVO_EXTENDS(IFeatureBuffer, IRowBuffer);
  virtual HRESULT get_Shape(IGeometry** shape) = 0;
  virtual HRESULT putref_Shape(IGeometry* shape) = 0;
};

// Writes a value into a row buffer as put_Value does.
struct IRowValueWrite : IUnknown {
  static constexpr IID iid = "{A1EC2E2B-33D9-11D3-9F6A-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT WriteValue(LONG index, VARIANT value) = 0;
  ORVO_SLOTS_END();
};

// The shape of a row buffer of a feature class.
struct IRowShapeWrite : IUnknown {
  static constexpr IID iid = "{B551D586-362D-11D3-9FA1-00C04F6BDD84}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Puts the shape (null clears it).
  ORVO_SLOT(1) virtual HRESULT WriteShape(IGeometry* shape) = 0;
  // The index of the shape field; -1 for a row of a table without one.
  ORVO_SLOT(2) virtual HRESULT get_ShapeFieldIndex(LONG* index) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Cursors

// Rows one at a time. A search cursor gives rows; an update cursor gives rows
// that UpdateRow and DeleteRow write back; an insert cursor takes new rows. A
// recycling cursor hands out one row object again and again with the next row's
// values, so a row it gave is only valid until the next NextRow.
struct ICursor : IUnknown {
  static constexpr IID iid = "{1BAABC61-46FD-4E7C-9073-50499226BFDF}"_guid;
  // The index in the cursor's fields, or -1.
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
  // The next row; S_FALSE and null at the end.
  virtual HRESULT NextRow(IRow** row) = 0;
  // Writes the values of `row` into the row the cursor stands on (update cursors).
  virtual HRESULT UpdateRow(IRow* row) = 0;
  // Deletes the row the cursor stands on (update cursors).
  virtual HRESULT DeleteRow() = 0;
  // Inserts a row with the buffer's values and gives its object ID (-1 in a table
  // without one). A refused row fails here, whether or not the cursor buffers.
  virtual HRESULT InsertRow(IRowBuffer* buffer, LONG* oid) = 0;
  // Makes the rows inserted so far durable (outside an edit session).
  virtual HRESULT Flush() = 0;
};

// ICursor for features.
struct IFeatureCursor : IUnknown {
  static constexpr IID iid = "{21AFA109-F638-431D-803B-EDD75E9A03C2}"_guid;
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;
  virtual HRESULT get_Fields(IFields** fields) = 0;
  virtual HRESULT NextFeature(IFeature** feature) = 0;
  virtual HRESULT UpdateFeature(IFeature* feature) = 0;
  virtual HRESULT DeleteFeature() = 0;
  virtual HRESULT InsertFeature(IFeatureBuffer* buffer, LONG* oid) = 0;
  virtual HRESULT Flush() = 0;
};

// The object IDs of the rows a filter selected when the set was made.
struct ISelectionSet : IUnknown {
  static constexpr IID iid = "{F32EBF87-79B7-4FB0-B329-3B6088024A78}"_guid;
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT get_Target(ITable** table) = 0;
  // The selected rows that still exist and pass `filter` (null: all of them).
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
};

// Selection kinds of ITable::Select.
inline constexpr LONG kSelectionIDSet = 1;

// ---------------------------------------------------------------------------
// Classes, tables and feature classes

// The schema of a table.
struct IClass : IUnknown {
  static constexpr IID iid = "{1AFCDB32-AC09-11D2-8A1E-006097AFF44E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT FindField(BSTR name, LONG* index) = 0;
  ORVO_SLOT(2) virtual HRESULT get_Fields(IFields** fields) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Indexes(IIndexes** indexes) = 0;
  // Appends a field. A field that is not nullable and has no default value cannot
  // join a table that exists: GDB_E_FIELD_NOT_NULLABLE.
  ORVO_SLOT(4) virtual HRESULT AddField(IField* field) = 0;
  // Removes the field of the given field's name, with the indexes that use it.
  ORVO_SLOT(5) virtual HRESULT DeleteField(IField* field) = 0;
  ORVO_SLOT(6) virtual HRESULT AddIndex(IIndex* index) = 0;
  ORVO_SLOT(7) virtual HRESULT DeleteIndex(IIndex* index) = 0;
  ORVO_SLOT(8) virtual HRESULT get_HasOID(VARIANT_BOOL* hasOID) = 0;
  // The object-ID field's name; empty in a table without one.
  ORVO_SLOT(9) virtual HRESULT get_OIDFieldName(BSTR* name) = 0;
  // The class of the rows and of the class extension; null when none was given.
  ORVO_SLOT(10) virtual HRESULT get_CLSID(IUID** clsid) = 0;
  ORVO_SLOT(11) virtual HRESULT get_EXTCLSID(IUID** clsid) = 0;
  ORVO_SLOT(12) virtual HRESULT get_Extension(IUnknown** extension) = 0;
  ORVO_SLOT(13) virtual HRESULT get_ExtensionProperties(IPropertySet** properties) = 0;
  ORVO_SLOTS_END();
};

// Rows of a table. A null filter selects every row.
struct ITable : IClass {
  static constexpr IID iid = "{FCB01CB5-9F0B-11D0-BEC7-00805F7C4268}"_guid;
  ORVO_EXTENDS(ITable, IClass);
  ORVO_SLOTS_AFTER(IClass);
  // A new row, not yet in the table: Store inserts it.
  ORVO_SLOT(14) virtual HRESULT CreateRow(IRow** row) = 0;
  // GDB_E_ROW_NOT_FOUND when no row has that object ID.
  ORVO_SLOT(15) virtual HRESULT GetRow(LONG oid, IRow** row) = 0;
  // The rows of the object IDs in `oids` (VT_ARRAY | VT_I4) that exist, in that order.
  ORVO_SLOT(16)
  virtual HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  // Values for an insert cursor, each field at its default value (else null).
  ORVO_SLOT(17) virtual HRESULT CreateRowBuffer(IRowBuffer** buffer) = 0;
  // Gives every row the filter selects the buffer's non-empty values.
  ORVO_SLOT(18) virtual HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) = 0;
  ORVO_SLOT(19) virtual HRESULT DeleteSearchedRows(IQueryFilter* filter) = 0;
  ORVO_SLOT(20) virtual HRESULT RowCount(IQueryFilter* filter, LONG* count) = 0;
  ORVO_SLOT(21)
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  ORVO_SLOT(22)
  virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  // An insert cursor; with buffering, rows become durable at Flush (see ICursor).
  ORVO_SLOT(23) virtual HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
  // The object IDs of the rows the filter selects (`type` kSelectionIDSet; `option`
  // and `container` are not used).
  ORVO_SLOT(24)
  virtual HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                         ISelectionSet** selection) = 0;
  ORVO_SLOTS_END();
};

// A table as a class of objects of the workspace.
struct IObjectClass : IClass {
  static constexpr IID iid = "{1AFCDB31-AC09-11D2-8A1E-006097AFF44E}"_guid;
  ORVO_EXTENDS(IObjectClass, IClass);
  ORVO_SLOTS_AFTER(IClass);
  // The class's identifier in its workspace: 1 or more, and never reused.
  ORVO_SLOT(14) virtual HRESULT get_ObjectClassID(LONG* id) = 0;
  // Relationship classes are not part of this model: null.
  ORVO_SLOT(15) virtual HRESULT get_RelationshipClasses(LONG role, IUnknown** classes) = 0;
  ORVO_SLOT(16) virtual HRESULT get_AliasName(BSTR* alias) = 0;
  ORVO_SLOTS_END();
};

// A table of features: rows with a shape of one geometry type.
struct IFeatureClass : IObjectClass {
  static constexpr IID iid = "{D4803EE6-79F4-11D0-97FC-0080C7F79481}"_guid;
  ORVO_EXTENDS(IFeatureClass, IObjectClass);
  ORVO_SLOTS_AFTER(IObjectClass);
  // The geometry type of the shape field (host/geometry/interfaces.h).
  ORVO_SLOT(17) virtual HRESULT get_ShapeType(LONG* type) = 0;
  ORVO_SLOT(18) virtual HRESULT get_FeatureType(LONG* type) = 0;
  ORVO_SLOT(19) virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
  // Fields this model does not keep: null.
  ORVO_SLOT(20) virtual HRESULT get_AreaField(IField** field) = 0;
  ORVO_SLOT(21) virtual HRESULT get_LengthField(IField** field) = 0;
  // Feature datasets are not part of this model: null.
  ORVO_SLOT(22) virtual HRESULT get_FeatureDataset(IUnknown** dataset) = 0;
  ORVO_SLOT(23) virtual HRESULT CreateFeature(IFeature** feature) = 0;
  ORVO_SLOT(24) virtual HRESULT GetFeature(LONG oid, IFeature** feature) = 0;
  ORVO_SLOT(25)
  virtual HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
  ORVO_SLOT(26) virtual HRESULT get_FeatureClassID(LONG* id) = 0;
  ORVO_SLOT(27) virtual HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) = 0;
  ORVO_SLOT(28) virtual HRESULT FeatureCount(IQueryFilter* filter, LONG* count) = 0;
  ORVO_SLOT(29)
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
  ORVO_SLOT(30)
  virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
  ORVO_SLOT(31) virtual HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) = 0;
  ORVO_SLOT(32)
  virtual HRESULT Select(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                         ISelectionSet** selection) = 0;
  ORVO_SLOTS_END();
};

// The shape field and the extent of a feature class.
struct IFeatureClassImpl : IUnknown {
  static constexpr IID iid = "{E73D68E0-37A3-11D2-B28F-0000F878229E}"_guid;
  // -1 when the class has no shape field.
  virtual HRESULT get_ShapeFieldIndex(LONG* index) = 0;
  // Widens the class's extent to hold `envelope` (an empty envelope changes nothing).
  virtual HRESULT ExpandExtent(const WKSEnvelope* envelope) = 0;
};

// Row writing through a second door, as table classes of the host offer it.
struct ITableWrite2 : IUnknown {
  static constexpr IID iid = "{D4C2BE91-C50C-11D1-8876-0000F877762D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Deletes each row of the set (objects answering IRow), removing it from the set.
  ORVO_SLOT(1) virtual HRESULT DeleteRows(ISet* rows) = 0;
  ORVO_SLOT(2) virtual HRESULT InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
  ORVO_SLOT(3)
  virtual HRESULT UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
  ORVO_SLOTS_END();
};

struct ITableWriteImpl : IUnknown {
  static constexpr IID iid = "{415BE490-4892-4542-BE5C-964E9888C59A}"_guid;
  virtual HRESULT InsertRowsEx(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
  virtual HRESULT UpdateRowsEx(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
};

struct ITableCapabilities : IUnknown {
  static constexpr IID iid = "{8B0338B9-3B3D-11D4-9FBB-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_CanSelect(VARIANT_BOOL* canSelect) = 0;
  ORVO_SLOTS_END();
};

// A class whose rows carry a global identifier field.
struct IClassGlobalID : IUnknown {
  static constexpr IID iid = "{310E1637-77D5-4847-9361-F98EEF1E5BAC}"_guid;
  virtual HRESULT get_HasGlobalID(VARIANT_BOOL* hasGlobalID) = 0;
  virtual HRESULT get_GlobalIDFieldName(BSTR* name) = 0;
};

// Marks the classes of the host's network analysis; it has no operations.
struct INetworkAnalysisClass : IUnknown {
  static constexpr IID iid = "{A66EFA8F-D508-4AE0-B17F-696BD4550123}"_guid;
};

// How a feature class is drawn.
struct IFeatureClassDraw : IUnknown {
  static constexpr IID iid = "{AE0603C6-A98B-11D2-AADA-00C04FA37B82}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The fields a drawing client reads.
  ORVO_SLOT(1) virtual HRESULT get_RequiredFieldsForDraw(IFields** fields) = 0;
  ORVO_SLOT(2) virtual HRESULT Reserved2(VARIANT_BOOL* answer) = 0;
  ORVO_SLOT(3) virtual HRESULT Reserved3(VARIANT* value) = 0;
  ORVO_SLOT(4) virtual HRESULT Reserved4(IUnknown** object) = 0;
  ORVO_SLOT(5) virtual HRESULT Reserved5(VARIANT_BOOL* answer) = 0;
  ORVO_SLOT(6) virtual HRESULT Reserved6(VARIANT_BOOL* answer) = 0;
  ORVO_SLOTS_END();
};

// Marks a class extension; it has no operations.
struct IFeatureClassExtension : IUnknown {
  static constexpr IID iid = "{0432CCA2-4E79-11D2-88E5-0000F877762D}"_guid;
};

// How a feature draws itself.
struct IFeatureDraw : IUnknown {
  static constexpr IID iid = "{B0E8D294-3A9C-11D1-9AA1-080009EC734B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol,
                       VARIANT_BOOL symbolInstalled, IGeometry* geometry, LONG drawStyle) = 0;
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_SLOTS_END();
};

struct IObjectClassInfo : IUnknown {
  static constexpr IID iid = "{872E54F4-619F-11D3-9F7D-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT CanBypassStoreMethod(VARIANT_BOOL* canBypass) = 0;
  ORVO_SLOTS_END();
};

struct IObjectClassInfo2 : IObjectClassInfo {
  static constexpr IID iid = "{2840C37D-0513-11D4-9FA7-00C04F6BDF0C}"_guid;
  ORVO_EXTENDS(IObjectClassInfo2, IObjectClassInfo);
  ORVO_SLOTS_AFTER(IObjectClassInfo);
  ORVO_SLOT(2) virtual HRESULT CanBypassEditSession(VARIANT_BOOL* canBypass) = 0;
  ORVO_SLOTS_END();
};

// Subtypes of a class: fourteen operations, of which this model knows the first
// and the last.
struct ISubtypes : IUnknown {
  static constexpr IID iid = "{AEF78514-848F-11D2-AABA-00C04FA37B82}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) = 0;
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_RESERVED_SLOT(4);
  ORVO_RESERVED_SLOT(5);
  ORVO_RESERVED_SLOT(6);
  ORVO_RESERVED_SLOT(7);
  ORVO_RESERVED_SLOT(8);
  ORVO_RESERVED_SLOT(9);
  ORVO_RESERVED_SLOT(10);
  ORVO_RESERVED_SLOT(11);
  ORVO_RESERVED_SLOT(12);
  ORVO_RESERVED_SLOT(13);
  ORVO_SLOT(14) virtual HRESULT DeleteSubtype(LONG code) = 0;
  ORVO_SLOTS_END();
};

// Validation of a class's rows: eight operations this model only counts.
struct IValidation : IUnknown {
  static constexpr IID iid = "{D410A9BA-475A-11D2-9932-0000F80372B4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_RESERVED_SLOT(1);
  ORVO_RESERVED_SLOT(2);
  ORVO_RESERVED_SLOT(3);
  ORVO_RESERVED_SLOT(4);
  ORVO_RESERVED_SLOT(5);
  ORVO_RESERVED_SLOT(6);
  ORVO_RESERVED_SLOT(7);
  ORVO_RESERVED_SLOT(8);
  ORVO_SLOTS_END();
};

struct IValidation2 : IValidation {
  static constexpr IID iid = "{48469230-851C-11D4-A0C9-00C04F6BDD84}"_guid;
  ORVO_EXTENDS(IValidation2, IValidation);
  ORVO_SLOTS_AFTER(IValidation);
  ORVO_RESERVED_SLOT(9);
  ORVO_SLOTS_END();
};

// Changes to a class's schema after its creation.
struct IClassSchemaEdit : IUnknown {
  static constexpr IID iid = "{64654191-E2E8-11D2-8A56-000000000000}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT RegisterAsObjectClass(BSTR oidFieldName, BSTR configKeyword) = 0;
  ORVO_SLOT(2) virtual HRESULT AlterInstanceCLSID(IUID* clsid) = 0;
  ORVO_SLOT(3)
  virtual HRESULT AlterClassExtensionCLSID(IUID* clsid, IPropertySet* properties) = 0;
  // Counted and passed on with its one argument; its meaning is not known here.
  ORVO_SLOT(4) virtual HRESULT Reserved4(BSTR argument) = 0;
  ORVO_SLOT(5) virtual HRESULT AlterFieldAliasName(BSTR fieldName, BSTR alias) = 0;
  ORVO_SLOT(6) virtual HRESULT AlterModelName(BSTR name) = 0;
  ORVO_SLOT(7) virtual HRESULT AlterFieldModelName(BSTR fieldName, BSTR modelName) = 0;
  ORVO_SLOT(8) virtual HRESULT AlterDomain(BSTR fieldName, IDomain* domain) = 0;
  ORVO_SLOT(9) virtual HRESULT AlterDefaultValue(BSTR fieldName, VARIANT value) = 0;
  ORVO_SLOTS_END();
};

struct IClassSchemaEdit2 : IClassSchemaEdit {
  static constexpr IID iid = "{62F1F470-E991-11D3-80D3-00C04F601565}"_guid;
  ORVO_EXTENDS(IClassSchemaEdit2, IClassSchemaEdit);
  ORVO_SLOTS_AFTER(IClassSchemaEdit);
  ORVO_SLOT(10) virtual HRESULT AlterClassExtensionProperties(IPropertySet* properties) = 0;
  ORVO_SLOTS_END();
};

// Model names of a class: two operations this model only counts.
struct IModelInfo : IUnknown {
  static constexpr IID iid = "{2D660904-1DBD-11D3-9F87-00C04F6BDD84}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_RESERVED_SLOT(1);
  ORVO_RESERVED_SLOT(2);
  ORVO_SLOTS_END();
};

// Gives the class another class stands for.
struct IClassHelper : IUnknown {
  static constexpr IID iid = "{65DED622-A14E-11D3-9F97-00C04F6BDF0C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Reserved1(IClass** objectClass) = 0;
  ORVO_SLOTS_END();
};
