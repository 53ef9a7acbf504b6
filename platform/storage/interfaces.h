// The interfaces of the storage layer: the stored dataset, its stored data
// sources, diagram tables, element classes, class entries and builder rules, and
// the storage side of a workspace.
//
// Lookups by ID or by name answer S_FALSE and a null object when there is none.
// Operations whose meaning belongs to parts not built here answer E_NOTIMPL.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "host/geometry/slots.h"
#include "interfaces/operations.h"
#include "interfaces/schematic_dataset.h"

struct IStoredDataSource;
struct IStoredDiagramTable;
struct IStoredElementClass;
struct IStoredClassEntry;
struct IStoredBuilderRule;

// ---------------------------------------------------------------------------
// Enumerators: Next gives the next item (S_FALSE and null at the end), Reset
// starts again, get_Count gives the number of items.

template <class Item>
struct IEnumStoredOf : IUnknown {
  using item_interface = Item;
  virtual HRESULT Next(Item** item) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT get_Count(LONG* count) = 0;
};

struct IEnumStoredDataSource : IEnumStoredOf<IStoredDataSource> {
  static constexpr IID iid = "{A53EC709-D069-46D9-BE1C-C356CBE7F081}"_guid;
};
struct IEnumStoredDiagramTable : IEnumStoredOf<IStoredDiagramTable> {
  static constexpr IID iid = "{51B5E406-6EF9-40F6-BF6E-72D81B133D57}"_guid;
};
struct IEnumStoredElementClass : IEnumStoredOf<IStoredElementClass> {
  static constexpr IID iid = "{B5F2F3DD-F01D-46BF-9D00-506CD953B7C4}"_guid;
};
struct IEnumStoredClassEntry : IEnumStoredOf<IStoredClassEntry> {
  static constexpr IID iid = "{AB8A29A7-4FBC-4B56-BAAB-B97DEDE374BD}"_guid;
};
struct IEnumStoredBuilderRule : IEnumStoredOf<IStoredBuilderRule> {
  static constexpr IID iid = "{9B7C53DC-6146-4896-8286-FD9D83A95458}"_guid;
};

// ---------------------------------------------------------------------------
// The stored dataset

struct ISchematicDBDataset : IUnknown {
  static constexpr IID iid = "{A7362754-4596-4A77-8B26-5D02CD9EB109}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The storage workspace: the same object as IDataset::get_Workspace gives.
  ORVO_SLOT(1) virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  // The dataset's number, the ID of its "SCH_DATASET" row.
  ORVO_SLOT(2) virtual HRESULT get_ID(LONG* id) = 0;
  // A new "SCH%d_DATASRC" row; SCH_E_DATASOURCE_EXISTS when the name is taken.
  ORVO_SLOT(3)
  virtual HRESULT CreateDataSourceRow(BSTR name, IUID* clsid, IMemoryBlobStream* connection,
                                      IStoredDataSource** created) = 0;
  ORVO_SLOT(4) virtual HRESULT PassThrough(IUnknown* argument) = 0;
  // A template's row and its tables "SCH%dD_" + name (the layout columns, then
  // `fields`) and "SCH%dR_" + name, in one transaction: nothing is left when a
  // step fails. `clsid`, `extClsid` and `configKeyword` are not used (null).
  ORVO_SLOT(5)
  virtual HRESULT CreateDiagramClassTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                          BSTR configKeyword, IStoredDiagramTable** created) = 0;
  // An element class's row and its tables "SCH%dE_" + name, in the layout of
  // its element type with the geometry field of `fields` as "SHAPE" and the
  // other fields after the layout, and "SCH%dA_" + name, in one transaction.
  ORVO_SLOT(6)
  virtual HRESULT CreateElementClassTable(BSTR name, LONG elementType, IFields* fields, IUID* clsid,
                                          IUID* extClsid, BSTR configKeyword,
                                          IStoredElementClass** created) = 0;
  ORVO_SLOTS_END();
};

struct IStoredDataset : IUnknown {
  static constexpr IID iid = "{0B1800F5-181A-4AE5-8DFF-D9B3AB47F813}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The template with its first "%d" replaced by the dataset's number; nothing
  // else in it is interpreted.
  ORVO_SLOT(1) virtual HRESULT FormatTableName(BSTR nameTemplate, BSTR* name) = 0;
  // The legacy text model of a dataset of an older release: a memory blob (its
  // size) that also answers IStream; null when the dataset has none.
  ORVO_SLOT(2) virtual HRESULT get_LegacyModelStream(IMemoryBlob** holder) = 0;
  ORVO_SLOT(3) virtual HRESULT AfterSchemaSave(LONG reserved) = 0;
  // A table of the dataset's workspace by its full name.
  ORVO_SLOT(4) virtual HRESULT OpenTable(BSTR name, ITable** table) = 0;
  // VARIANT_TRUE for a dataset written by a release below the current one.
  ORVO_SLOT(5) virtual HRESULT get_IsOlderRelease(VARIANT_BOOL* older) = 0;
  // A creation name, derived from `name`, under which every table and row of a
  // template (`elementTable` VARIANT_FALSE) or an element class (VARIANT_TRUE)
  // is free. `proposal` is in/out: a name given there is freed.
  ORVO_SLOT(6)
  virtual HRESULT ProposeTableName(BSTR name, VARIANT_BOOL elementTable, BSTR* proposal) = 0;
  ORVO_SLOT(7) virtual HRESULT PassThrough(IUnknown* argument) = 0;
  ORVO_SLOTS_END();
};

// The release of the dataset's rows: release.minor.bugfix.
struct ISchematicDatabaseRelease : IUnknown {
  static constexpr IID iid = "{D4187C5B-E7FD-4947-BB6D-DBA833A9F33E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_MinorRelease(LONG* minor) = 0;
  ORVO_SLOT(2) virtual HRESULT get_BugfixRelease(LONG* bugfix) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Release(LONG* release) = 0;
  // The release this storage layer writes.
  ORVO_SLOT(4) virtual HRESULT get_CurrentRelease(LONG* release) = 0;
  ORVO_SLOT(5) virtual HRESULT get_IsOlderRelease(VARIANT_BOOL* older) = 0;
  ORVO_SLOT(6) virtual HRESULT AfterSchemaSave() = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Containers

struct IStoredDataSourceContainer : IUnknown {
  static constexpr IID iid = "{5EEF7F5A-0315-417E-A39B-C2E023AF41F7}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_StoredDataSources(IEnumStoredDataSource** dataSources) = 0;
  ORVO_SLOT(2) virtual HRESULT GetStoredDataSource(LONG id, IStoredDataSource** dataSource) = 0;
  // By the exact name.
  ORVO_SLOT(3)
  virtual HRESULT GetStoredDataSourceByName(BSTR name, IStoredDataSource** dataSource) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDBDiagramClassContainer : IUnknown {
  static constexpr IID iid = "{4677009F-E2D7-4F5A-83A5-7AA1A36B7162}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_StoredDiagramTables(IEnumStoredDiagramTable** tables) = 0;
  ORVO_SLOT(2) virtual HRESULT GetStoredDiagramTable(LONG id, IStoredDiagramTable** table) = 0;
  // By the name without regard to letter case.
  ORVO_SLOT(3)
  virtual HRESULT GetStoredDiagramTableByName(BSTR name, IStoredDiagramTable** table) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDBElementClassContainer : IUnknown {
  static constexpr IID iid = "{139CC52B-4B68-4A36-9C82-BA09C92A8019}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_StoredElementClasses(IEnumStoredElementClass** classes) = 0;
  ORVO_SLOT(2)
  virtual HRESULT GetStoredElementClass(LONG id, IStoredElementClass** storedClass) = 0;
  // By the name without regard to letter case.
  ORVO_SLOT(3)
  virtual HRESULT GetStoredElementClassByName(BSTR name, IStoredElementClass** storedClass) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDBDiagramClassEntryContainer : IUnknown {
  static constexpr IID iid = "{F3770E8B-D7C5-4BA6-871D-A03088D9DC8B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The entries of a stored diagram table and/or a stored element class; null
  // filters take every entry.
  ORVO_SLOT(1)
  virtual HRESULT GetStoredClassEntries(IUnknown* table, IUnknown* elementClass,
                                        IEnumStoredClassEntry** entries) = 0;
  ORVO_SLOT(2) virtual HRESULT GetStoredClassEntry(LONG id, IStoredClassEntry** entry) = 0;
  // The entry of the pair.
  ORVO_SLOT(3)
  virtual HRESULT GetStoredClassEntryOf(IUnknown* table, IUnknown* elementClass,
                                        IStoredClassEntry** entry) = 0;
  ORVO_SLOTS_END();
};

// Diagram locks, folders and stored diagrams of the dataset: operations that
// belong to parts not built here.
struct ISchematicDatasetLock : IUnknown {
  static constexpr IID iid = "{C29DCB51-CB90-4B31-AD50-703F8D89A58F}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Operation1(IUnknown* argument) = 0;
  ORVO_SLOT(2) virtual HRESULT Operation2(IUnknown* argument) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicFolderContainer : IUnknown {
  static constexpr IID iid = "{41FD8DA6-930D-49B8-91BB-1217EE77C6C2}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Operation1(IUnknown* argument) = 0;
  ORVO_SLOT(2) virtual HRESULT Operation2(LONG value, IUnknown* argument) = 0;
  ORVO_SLOT(3) virtual HRESULT Operation3(IUnknown* first, IUnknown* second) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDiagramContainer : IUnknown {
  static constexpr IID iid = "{441ED561-78DF-4BDF-821D-6E72FC82742B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Operation1(IUnknown* argument) = 0;
  ORVO_SLOT(2) virtual HRESULT Operation2(IUnknown* first, LONG value, IUnknown* second) = 0;
  ORVO_SLOT(3) virtual HRESULT Operation3(IUnknown* first, IUnknown* second, IUnknown* third) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Stored objects

// One "SCH%d_DATASRC" row.
struct IStoredDataSource : IUnknown {
  static constexpr IID iid = "{E647804A-90AE-4B83-8444-41C8050BF408}"_guid;
  virtual HRESULT get_ID(LONG* id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  // SCH_E_DATASOURCE_EXISTS when another row has the name.
  virtual HRESULT put_Name(BSTR name) = 0;
  // The class identifier of the data source's provider.
  virtual HRESULT get_CLSID(IUID** clsid) = 0;
  // A new memory blob stream with the row's connection bytes.
  virtual HRESULT get_Connection(IMemoryBlobStream** connection) = 0;
  // The class identifier and the connection are written together.
  virtual HRESULT PutConnection(IUID* clsid, IMemoryBlobStream* connection) = 0;
  // Deletes the row; every later operation then fails.
  virtual HRESULT Delete() = 0;
};

// A template: its "SCH%d_DIACLASS" row with its table of stored diagrams and its
// rule table. The object also answers the host's table interfaces for the table
// of stored diagrams (its IDataset name is the row's name), and IGeoDataset and
// IGeoDatasetSchemaEdit for the spatial reference kept in the row.
struct IStoredDiagramTable : IUnknown {
  static constexpr IID iid = "{64EA112F-0F40-4200-AA92-8DA276B5F2AD}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(2) virtual HRESULT get_Parent(IStoredDiagramTable** parent) = 0;
  // Null: no parent.
  ORVO_SLOT(3) virtual HRESULT putref_Parent(IStoredDiagramTable* parent) = 0;
  // An object that answers IPersistStream, or null.
  ORVO_SLOT(4) virtual HRESULT putref_LayerTemplate(IUnknown* layerTemplate) = 0;
  ORVO_SLOT(5) virtual HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) = 0;
  ORVO_SLOT(6) virtual HRESULT put_DefaultNodeClassName(BSTR name) = 0;
  // The current layout algorithm's class identifier and stored properties (both
  // null: none).
  ORVO_SLOT(7) virtual HRESULT PutAlgorithm(IUID* clsid, IPropertySet* properties) = 0;
  // The query's data-source ID (-2: none) and the query property set.
  ORVO_SLOT(8) virtual HRESULT PutQuery(LONG dataSourceId, IPropertySet* query) = 0;
  ORVO_SLOT(9) virtual HRESULT putref_AttributesPropertySet(IPropertySet* attributes) = 0;
  // The builder's class identifier and stored properties.
  ORVO_SLOT(10) virtual HRESULT PutBuilder(IUID* clsid, IPropertySet* properties) = 0;
  // The host table of the stored diagrams ("SCH%dD_" + creation name).
  ORVO_SLOT(11) virtual HRESULT get_DiagramTable(ITable** table) = 0;
  // Writes or deletes the "SCH%d_CLSENTRY" row of the pair.
  ORVO_SLOT(12) virtual HRESULT Associate(IStoredElementClass* elementClass) = 0;
  ORVO_SLOT(13) virtual HRESULT Dissociate(IStoredElementClass* elementClass) = 0;
  // Stored diagrams. The first two operations belong to parts not built here.
  // The lookups give the IStoredDiagram of the row (one object per row while it
  // is held): by ID S_FALSE and null when there is none, by the exact name S_OK
  // and null. `context` is not read.
  ORVO_SLOT(14)
  virtual HRESULT StoredDiagramOperation1(IUnknown* first, IUnknown* second, IUnknown* third) = 0;
  ORVO_SLOT(15) virtual HRESULT StoredDiagramOperation2(IUnknown* first, IUnknown* second) = 0;
  ORVO_SLOT(16)
  virtual HRESULT GetStoredDiagramByID(LONG id, IUnknown* context, IUnknown** diagram) = 0;
  ORVO_SLOT(17)
  virtual HRESULT GetStoredDiagramByName(BSTR name, IUnknown* context, IUnknown** diagram) = 0;
  ORVO_SLOTS_END();
};

// The builder rules of a stored diagram table, in the order of their rows.
struct IStoredBuilderRuleContainer : IUnknown {
  static constexpr IID iid = "{239CA412-6C06-4BF6-996F-37EE3C6E710E}"_guid;
  virtual HRESULT get_StoredBuilderRules(IEnumStoredBuilderRule** rules) = 0;
};

// Adds a row to a stored diagram table's rule table.
struct IStoredBuilderRuleCreation : IUnknown {
  static constexpr IID iid = "{37440C19-44A0-4DFB-A560-6F41BD73C06B}"_guid;
  // A new row, active, order number 0, without class identifier until PutRule.
  virtual HRESULT CreateStoredBuilderRule(IStoredBuilderRule** rule) = 0;
};

// The layout-algorithm parameters of a stored diagram table.
struct IStoredAlgorithmParameters : IUnknown {
  static constexpr IID iid = "{BF4DC90D-D626-47E7-A324-2BF375F7369A}"_guid;
  virtual HRESULT putref_AlgorithmParameters(IPropertySet* parameters) = 0;
};

// One row of a rule table.
struct IStoredBuilderRule : IUnknown {
  static constexpr IID iid = "{7D13E19B-13B8-4BDA-A6F2-AD7BC465D158}"_guid;
  virtual HRESULT get_ID(LONG* id) = 0;
  virtual HRESULT put_Active(VARIANT_BOOL active) = 0;
  // The rule component's class identifier and stored properties.
  virtual HRESULT PutRule(IUID* clsid, IPropertySet* properties) = 0;
  // Deletes the row; every later operation then fails.
  virtual HRESULT Delete() = 0;
};

struct IStoredBuilderRuleOrder : IUnknown {
  static constexpr IID iid = "{A5352987-C6D5-49C9-B308-C130D4869205}"_guid;
  virtual HRESULT get_OrderNumber(LONG* order) = 0;
  virtual HRESULT put_OrderNumber(LONG order) = 0;
};

// An element class: its "SCH%d_ELTCLASS" row with its element table and its
// association table. The object also answers the host's table and feature-class
// interfaces for the element table (its IDataset name is the row's name).
struct IStoredElementClass : IUnknown {
  static constexpr IID iid = "{220BE000-F6D9-4121-ACC8-05BC7072A66A}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(2) virtual HRESULT get_ElementType(LONG* elementType) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Parent(IStoredElementClass** parent) = 0;
  // Null: no parent.
  ORVO_SLOT(4) virtual HRESULT putref_Parent(IStoredElementClass* parent) = 0;
  // The associated data-source and object-class IDs (-2: none).
  ORVO_SLOT(5)
  virtual HRESULT GetAssociatedObjectClass(LONG* dataSourceId, LONG* objectClassId) = 0;
  ORVO_SLOT(6) virtual HRESULT SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId) = 0;
  ORVO_SLOT(7) virtual HRESULT putref_BuilderProperties(IPropertySet* properties) = 0;
  // The query's data-source ID (-2: none) and the query property set.
  ORVO_SLOT(8) virtual HRESULT PutQuery(LONG dataSourceId, IPropertySet* query) = 0;
  ORVO_SLOT(9) virtual HRESULT putref_AttributesPropertySet(IPropertySet* attributes) = 0;
  ORVO_SLOT(10) virtual HRESULT put_DisconnectedAssociatedClassName(BSTR name) = 0;
  // The host tables: the element table ("SCH%dE_" + creation name) and the
  // association table ("SCH%dA_" + creation name).
  ORVO_SLOT(11) virtual HRESULT get_ElementTable(ITable** table) = 0;
  ORVO_SLOT(12) virtual HRESULT get_AssociationTable(ITable** table) = 0;
  // The element table as a feature class.
  ORVO_SLOT(13) virtual HRESULT get_FeatureClass(IFeatureClass** featureClass) = 0;
  // Stored elements.
  ORVO_SLOT(14)
  virtual HRESULT StoredElementOperation1(IUnknown* first, IUnknown* second, IUnknown* third,
                                          IUnknown** result) = 0;
  ORVO_SLOT(15) virtual HRESULT StoredElementOperation2(IUnknown* argument, IUnknown** result) = 0;
  ORVO_SLOT(16)
  virtual HRESULT StoredElementOperation3(LONG value, IUnknown* argument, IUnknown** result) = 0;
  ORVO_SLOT(17)
  virtual HRESULT StoredElementOperation4(IUnknown* first, IUnknown* second, IUnknown** result) = 0;
  ORVO_SLOT(18) virtual HRESULT get_StoredDataset(ISchematicDBDataset** dataset) = 0;
  ORVO_SLOTS_END();
};

// Answered by a stored element class, so that its table tells its element type.
struct IStoredElementTable : IUnknown {
  static constexpr IID iid = "{77E4C6D9-8F23-4F9E-9215-0EF318394B30}"_guid;
  virtual HRESULT get_ElementType(LONG* elementType) = 0;
};

// The class extension of a stored element class (its IClass::get_Extension).
struct IStoredElementTableExtension : IUnknown {
  static constexpr IID iid = "{670F9931-4951-49D5-90F8-8445689631E9}"_guid;
  // Reads the element table's description again after its fields changed.
  virtual HRESULT RefreshTableDescription() = 0;
};

// The associations of a stored element class's elements: operations that
// belong to parts not built here.
struct ISchematicElementAssociationContainer : IUnknown {
  static constexpr IID iid = "{CFD4503F-E319-40A0-AEFE-0079F9117F52}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Operation1(IUnknown* argument) = 0;
  ORVO_SLOT(2) virtual HRESULT Operation2(IUnknown* first, IUnknown* second) = 0;
  ORVO_SLOTS_END();
};

// One row of a template's table of stored diagrams. The object also answers
// IDataset, whose get_Name is the diagram's name, and IGeoDataset.
struct IStoredDiagram : IUnknown {
  static constexpr IID iid = "{BC0EF326-BBE0-4FE5-AF19-9B721C39CD73}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The row's values by field index.
  ORVO_SLOT(1) virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Value(LONG index, VARIANT value) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Fields(IFields** fields) = 0;
  ORVO_SLOT(4) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(5) virtual HRESULT Store() = 0;
  // The diagram template whose table holds the row.
  ORVO_SLOT(6) virtual HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) = 0;
  // The property set of the diagram's flags ("FLAG_ROOT", "FLAG_END", "LastAlgoCLSID").
  ORVO_SLOT(7) virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;
  ORVO_SLOT(8) virtual HRESULT putref_PropertySet(IPropertySet* properties) = 0;
  ORVO_SLOT(9) virtual HRESULT put_LastModificationDate(DATE date) = 0;
  ORVO_SLOT(10) virtual HRESULT put_ModifiedBy(BSTR user) = 0;
  ORVO_SLOTS_END();
};

// One row of an element class's table of stored elements.
struct IStoredElement : IUnknown {
  static constexpr IID iid = "{87CBF3C0-957C-4CE4-887E-43B08699A3B1}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The element's name, by which a class query finds its row.
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  // The row's values by field index and its fields.
  ORVO_SLOT(2) virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Fields(IFields** fields) = 0;
  ORVO_SLOT(4) virtual HRESULT get_OID(LONG* oid) = 0;
  // The stored diagram the element belongs to.
  ORVO_SLOT(5) virtual HRESULT get_StoredDiagram(IStoredDiagram** diagram) = 0;
  ORVO_SLOT(6) virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;
  ORVO_SLOTS_END();
};

// One "SCH%d_CLSENTRY" row.
struct IStoredClassEntry : IUnknown {
  static constexpr IID iid = "{A2C2579C-A451-46F1-AEF9-1BA4DDFDCC7D}"_guid;
  virtual HRESULT get_ID(LONG* id) = 0;
  // S_FALSE and null when the row names a table or class that is gone.
  virtual HRESULT get_StoredDiagramTable(IStoredDiagramTable** table) = 0;
  virtual HRESULT get_StoredElementClass(IStoredElementClass** elementClass) = 0;
};

// ---------------------------------------------------------------------------
// The storage workspace

// The storage workspace answers this besides the host's workspace interfaces:
// a dataset tells it, as it goes away, to forget it.
struct ISchematicDatasetReleaseNotice : IUnknown {
  static constexpr IID iid = "{C24AE5BF-60C8-431F-B1FB-7FC824790BF0}"_guid;
  virtual HRESULT DatasetReleased(LONG datasetId) = 0;
};

// The schematic datasets of a workspace.
struct ISchematicWorkspace : IUnknown {
  static constexpr IID iid = "{5F3C7085-4C3C-4B18-868B-51901BBBF9B8}"_guid;
  // A new dataset of the current release (SCHSTG_E_DATASET_EXISTS when a dataset
  // of that name, compared without regard to case, exists).
  virtual HRESULT CreateSchematicDataset(BSTR name, ISchematicDataset** dataset) = 0;
  // The dataset of that name (SCHSTG_E_DATASET_NOT_FOUND when none); a dataset
  // that is open already is handed out again.
  virtual HRESULT OpenSchematicDataset(BSTR name, ISchematicDataset** dataset) = 0;
  // The names of the workspace's datasets (VT_ARRAY | VT_BSTR), in row order.
  virtual HRESULT get_SchematicDatasetNames(VARIANT* names) = 0;
  // The host workspace this storage workspace stands on.
  virtual HRESULT get_HostWorkspace(IWorkspace** workspace) = 0;
};

// ---------------------------------------------------------------------------
// Stored diagrams, their elements and operations, and storage transactions

struct IEnvelope;
struct IStoredOperationContainer;

struct IEnumStoredElement : IEnumStoredOf<IStoredElement> {
  static constexpr IID iid = "{2C4F86D1-5E0B-4A7F-9B13-8D6E2A71C5F4}"_guid;
};

// A stored diagram's own values beside its row's fields. Every put writes its
// value into the row at once; `reserved` arguments are not read.
//
// The storage scope is a bracket a caller may put around its work on the
// diagram; scopes nest, and the diagram only counts them.
struct IStoredDiagramImpl : IUnknown {
  static constexpr IID iid = "{7758716E-C0B0-4E56-9F5C-A12BA821D792}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT BeginStorageScope(VARIANT_BOOL forWriting, LONG reserved) = 0;
  // E_UNEXPECTED without an open scope.
  ORVO_SLOT(2) virtual HRESULT EndStorageScope(LONG reserved) = 0;
  ORVO_SLOT(3) virtual HRESULT get_NeedsStorageScope(VARIANT_BOOL* needed) = 0;
  // The layout bytes in a new memory blob stream; null when none are stored.
  ORVO_SLOT(4) virtual HRESULT get_LayoutBlob(IMemoryBlobStream** blob) = 0;
  // Null removes the layout.
  ORVO_SLOT(5) virtual HRESULT put_LayoutBlob(IMemoryBlobStream* blob, LONG reserved) = 0;
  // The stored operations; with none stored, a new empty container, the same
  // one until a put.
  ORVO_SLOT(6) virtual HRESULT get_StoredOperations(IStoredOperationContainer** operations) = 0;
  // Stores the container's stream form, or removes the operations (null).
  ORVO_SLOT(7)
  virtual HRESULT putref_StoredOperations(IStoredOperationContainer* operations, LONG reserved) = 0;
  ORVO_SLOT(8) virtual HRESULT put_ContextValue(double value, LONG reserved) = 0;
  // VARIANT_TRUE while the row's LOCKSTATUS is not 0.
  ORVO_SLOT(9) virtual HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) = 0;
  ORVO_SLOT(10) virtual HRESULT get_DiagramFlag(USHORT* flag) = 0;
  ORVO_SLOT(11) virtual HRESULT put_DiagramFlag(USHORT flag, LONG reserved) = 0;
  // The extent the diagram answers through IGeoDataset; null stores an empty one.
  ORVO_SLOT(12) virtual HRESULT put_Extent(IEnvelope* extent, LONG reserved) = 0;
  ORVO_SLOT(13) virtual HRESULT put_UpdateValue(ULONG value, LONG reserved) = 0;
  // The template's table of stored diagrams as the host's object class: its
  // object-class ID is the template ID that element rows keep in DIAGRAMCLASSID.
  ORVO_SLOT(14) virtual HRESULT get_DiagramObjectClass(IObjectClass** objectClass) = 0;
  ORVO_SLOT(15) virtual HRESULT get_UpdateValue(ULONG* value) = 0;
  ORVO_SLOT(16) virtual HRESULT get_ContextValue(double* value) = 0;
  // The number of storage scopes open.
  ORVO_SLOT(17) virtual HRESULT get_StorageScopeDepth(LONG* depth) = 0;
  ORVO_SLOTS_END();
};

// The stored elements of a stored diagram: the rows of its template's element
// classes that belong to it.
struct IStoredDiagramElements : IUnknown {
  static constexpr IID iid = "{5D6055B2-6DED-4458-9DF9-4A42004A01D1}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_StoredElements(IEnumStoredElement** elements) = 0;
  ORVO_SLOTS_END();
};

// Creates stored diagrams in a template's table and locks them (a template's
// StoredDiagramTable answers it).
struct IStoredDiagramCreation : IUnknown {
  static constexpr IID iid = "{2C4F86D2-5E0B-4A7F-9B13-8D6E2A71C5F4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A new row under the name; SCH_E_NAME_ALREADY_USED when a row has it.
  ORVO_SLOT(1) virtual HRESULT CreateStoredDiagram(BSTR name, IStoredDiagram** diagram) = 0;
  // Writes the diagram's LOCKSTATUS: not 0 makes it read-only.
  ORVO_SLOT(2) virtual HRESULT PutLockStatus(LONG diagramId, LONG status) = 0;
  ORVO_SLOTS_END();
};

// What a stored element row tells of its class.
struct IStoredElementInfo : IUnknown {
  static constexpr IID iid = "{0C82E992-EF6A-4B35-B404-359B6787193E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_StoredElementClass(IStoredElementClass** elementClass) = 0;
  // The element's name (SCHEMATICTID).
  ORVO_SLOT(2) virtual HRESULT get_Name(BSTR* name) = 0;
  ORVO_SLOTS_END();
};

// The identifiers of a stored element row: its primary association's source
// object and its own object ID. A NULL column gives -2.
struct IStoredElementIdentity : IUnknown {
  static constexpr IID iid = "{4F428118-5FA1-46C9-A664-81D6AF46A8A0}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // UCID and UOID: the source object's class and object IDs.
  ORVO_SLOT(1) virtual HRESULT GetSourceObject(LONG* classId, LONG* objectId) = 0;
  // DATASOURCEID.
  ORVO_SLOT(2) virtual HRESULT get_DataSourceID(LONG* dataSourceId) = 0;
  ORVO_SLOT(3) virtual HRESULT get_ObjectID(LONG* objectId) = 0;
  ORVO_SLOTS_END();
};

// Finds stored elements of a stored element class (answered by StoredElementClass).
struct IStoredElementLookup : IUnknown {
  static constexpr IID iid = "{2C4F86D3-5E0B-4A7F-9B13-8D6E2A71C5F4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The row of that name in the stored diagram; S_FALSE and null when there is
  // none. Of rows sharing a name, the one stored last.
  ORVO_SLOT(1)
  virtual HRESULT GetStoredElementByName(BSTR name, IStoredDiagram* diagram,
                                         IStoredElement** element) = 0;
  ORVO_SLOTS_END();
};

// The operations kept with a stored diagram, walked with Reset and Next. Add
// and Remove go by COM identity: an operation already held is not added twice
// (S_FALSE), one not held is not removed (S_FALSE). The container answers
// IPersistStream; its stream form is in storage/stored_operation_container.h.
struct IStoredOperationContainer : IUnknown {
  static constexpr IID iid = "{1B3BE146-86D2-42D7-BA1A-82F2803C8CBD}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_FALSE and null after the last.
  ORVO_SLOT(1) virtual HRESULT Next(ISchematicStoredOperation** operation) = 0;
  ORVO_SLOT(2) virtual HRESULT Reset() = 0;
  ORVO_SLOT(3) virtual HRESULT get_Count(LONG* count) = 0;
  ORVO_SLOT(4) virtual HRESULT Add(ISchematicStoredOperation* operation) = 0;
  ORVO_SLOT(5) virtual HRESULT Remove(ISchematicStoredOperation* operation) = 0;
  ORVO_SLOTS_END();
};

// Transactions of a stored dataset on its workspace's connection. While one is
// open every write of the connection joins it; inside the host's edit session
// it is a savepoint of the session. A token is the transaction's place in the
// dataset's stack of open transactions, counted from 1; only the innermost
// open token is accepted (E_INVALIDARG for any other, and nothing changes).
struct IStoredDatasetTransaction : IUnknown {
  static constexpr IID iid = "{4E02C2C2-EDF8-4313-BA35-0D501FDF7A12}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Begin(USHORT* token) = 0;
  // Takes back everything written since the token's Begin.
  ORVO_SLOT(2) virtual HRESULT Abort(USHORT token) = 0;
  ORVO_SLOT(3) virtual HRESULT Commit(USHORT token) = 0;
  ORVO_SLOTS_END();
};
