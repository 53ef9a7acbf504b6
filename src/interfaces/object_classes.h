// Interfaces of the schema objects: object classes, diagram templates, element
// classes, class entries, user dispatches, builder rules and query parameters.
//
// Every operation keeps its slot (host/geometry/slots.h): a declaration out of
// its place does not compile. The public interfaces of templates and element
// classes extend ISchematicObjectClass, whose sixteen operations they begin with.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IDispatch;
struct IField;
struct IPropertySet;
struct ISpatialReference;
struct IUID;
struct IStoredDiagramTable;
struct IStoredElementClass;
struct ILayoutAlgorithm;
struct ISchematicBuilder;
struct ISchematicBuilderRule;
struct ISchematicLayer;
struct ISchematicAttribute;
struct ISchematicDataset;
struct ISchematicDataSource;
struct ISchematicObject;
struct IMireloDiagram;
struct IMireloElement;
struct IEnumMireloDiagram;
struct IEnumSchematicAttribute;
struct IEnumSchematicBuilderRule;
struct IEnumSchematicDiagramClass;
struct IEnumSchematicElementClass;
struct IEnumSchematicObjectClass;
struct IEnumSchematicQueryParameter;

// ---------------------------------------------------------------------------
// Object classes: what templates and element classes share

struct ISchematicObjectClass : IUnknown {
  static constexpr IID iid = "{55D6B6D9-5539-486F-95F8-084EF4E6FC13}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Name(BSTR name) = 0;
  ORVO_SLOT(3) virtual HRESULT get_SchematicDataset(ISchematicDataset** dataset) = 0;
  ORVO_SLOT(4) virtual HRESULT get_QueryParameters(IEnumSchematicQueryParameter** parameters) = 0;
  ORVO_SLOT(5)
  virtual HRESULT putref_QueryParameters(IEnumSchematicQueryParameter* parameters) = 0;
  ORVO_SLOT(6) virtual HRESULT get_QuerySQLRequest(BSTR* text) = 0;
  ORVO_SLOT(7) virtual HRESULT put_QuerySQLRequest(BSTR text) = 0;
  // The field ids as an array of texts (VT_ARRAY | VT_BSTR).
  ORVO_SLOT(8) virtual HRESULT get_QueryFieldIds(VARIANT* fieldIds) = 0;
  ORVO_SLOT(9) virtual HRESULT put_QueryFieldIds(VARIANT fieldIds) = 0;
  ORVO_SLOT(10) virtual HRESULT get_QueryDataSource(ISchematicDataSource** dataSource) = 0;
  ORVO_SLOT(11) virtual HRESULT putref_QueryDataSource(ISchematicDataSource* dataSource) = 0;
  // With `withChildren` the child classes are deleted too; otherwise they move
  // up to this class's parent.
  ORVO_SLOT(12) virtual HRESULT Delete(VARIANT_BOOL withChildren) = 0;
  ORVO_SLOT(13)
  virtual HRESULT CreateSchematicAttribute(BSTR name, IUID* kind,
                                           ISchematicAttribute** attribute) = 0;
  // The names no attribute of the class may take (VT_ARRAY | VT_BSTR), or empty.
  ORVO_SLOT(14) virtual HRESULT get_ReservedAttributeNames(VARIANT* names) = 0;
  ORVO_SLOT(15) virtual HRESULT put_QueryEvaluationMode(LONG mode) = 0;
  ORVO_SLOT(16) virtual HRESULT get_QueryEvaluationMode(LONG* mode) = 0;
  ORVO_SLOTS_END();
};

// The private side of an object class, used by the dataset, the other class,
// the in-memory diagram and elements and the attributes.
struct ISchematicObjectClassImpl : IUnknown {
  static constexpr IID iid = "{E9848C75-C0FA-48A7-A678-4845FB60E4AA}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT put_ID(LONG id) = 0;
  // The stored ID; -2 while the class is not stored.
  ORVO_SLOT(2) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(3) virtual HRESULT get_DataSourceID(LONG* id) = 0;
  ORVO_SLOT(4) virtual HRESULT get_QueryPropertySet(IPropertySet** properties) = 0;
  ORVO_SLOT(5) virtual HRESULT get_AttributesPropertySet(IPropertySet** properties) = 0;
  ORVO_SLOT(6)
  virtual HRESULT GetQueryFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) = 0;
  ORVO_SLOT(7)
  virtual HRESULT InheritsFrom(ISchematicObjectClass* ancestor, VARIANT_BOOL* inherits) = 0;
  ORVO_SLOT(8) virtual HRESULT get_QueryFieldIdsText(BSTR* text) = 0;
  ORVO_SLOT(9)
  virtual HRESULT GetFieldValue(ISchematicObject* object, BSTR field, VARIANT* value) = 0;
  ORVO_SLOT(10) virtual HRESULT get_CreationName(BSTR* name) = 0;
  ORVO_SLOT(11) virtual HRESULT put_CreationName(BSTR name) = 0;
  ORVO_SLOTS_END();
};

// How a class learns that its attributes or its parent changed.
struct ISchematicObjectClassEditImpl : IUnknown {
  static constexpr IID iid = "{FD8525F0-46A8-4E76-9209-5E06DC62C4D8}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnAttributeAdded() = 0;
  ORVO_SLOT(2) virtual HRESULT OnParentChanged() = 0;
  ORVO_SLOT(3) virtual HRESULT OnAttributeDeleted() = 0;
  ORVO_SLOT(4) virtual HRESULT OnAttributeRenamed() = 0;
  ORVO_SLOTS_END();
};

// The classes whose parent is this class.
struct ISchematicObjectClassContainer : IUnknown {
  static constexpr IID iid = "{03841DDD-FAE6-4812-8E35-F53CE093ECEB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_SchematicObjectClasses(IEnumSchematicObjectClass** classes) = 0;
  ORVO_SLOT(2)
  virtual HRESULT get_SchematicObjectClass(BSTR name, ISchematicObjectClass** objectClass) = 0;
  ORVO_SLOTS_END();
};

// The import of the definitions of the older releases: a query text, attribute
// texts and attribute renames, applied at EndImport.
struct ISchematicObjectClassV9xImpl : IUnknown {
  static constexpr IID iid = "{D7CD8D86-3D8A-4334-A484-F50C49427CFC}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Upgrade() = 0;
  ORVO_SLOT(2) virtual HRESULT ImportQueryDefinition(BSTR query, BSTR fieldIds) = 0;
  ORVO_SLOT(3) virtual HRESULT ImportAttributeDefinition(BSTR text) = 0;
  ORVO_SLOT(4) virtual HRESULT ImportAttribute(ISchematicAttribute* attribute, BSTR name) = 0;
  ORVO_SLOT(5) virtual HRESULT EndImport() = 0;
  ORVO_SLOTS_END();
};

// Answered by the classes and the composite attributes: their parameter texts
// written again from the names of their parts, or their parts found again by name.
struct ISchematicObjectModelUpdate : IUnknown {
  static constexpr IID iid = "{209D464C-A633-4405-B6A5-584054BD527C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT UpdateInitString() = 0;
  ORVO_SLOT(2) virtual HRESULT ReloadInitString() = 0;
  ORVO_SLOTS_END();
};

struct ISchematicAttributeDesign : IUnknown {
  static constexpr IID iid = "{C49FA756-93EA-4C44-841E-9AC838BA3989}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The attribute of that name becomes one of the kind `kind`, with its defaults.
  ORVO_SLOT(1) virtual HRESULT ChangeAttributeType(BSTR name, IUID* kind) = 0;
  ORVO_SLOTS_END();
};

// The attributes of a class.
struct ISchematicAttributeContainer : IUnknown {
  static constexpr IID iid = "{98D2E810-BF2B-43A6-ADF4-71A8E8B6B7E6}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The class's own attributes, in creation order.
  ORVO_SLOT(1) virtual HRESULT get_SchematicAttributes(IEnumSchematicAttribute** attributes) = 0;
  // By name without regard to case; with `withParent` exactly VARIANT_TRUE the
  // ancestors' too. S_FALSE and null when none has it.
  ORVO_SLOT(2)
  virtual HRESULT GetSchematicAttribute(BSTR name, VARIANT_BOOL withParent,
                                        ISchematicAttribute** attribute) = 0;
  ORVO_SLOTS_END();
};

// How the dataset tells a class that a data source left its registry: a class
// whose own query data source it is (the same COM identity) forgets it and
// drops its query cursor, without marking the schema modified; S_FALSE from a
// class that does not hold it.
struct ISchematicObjectClassQueryImpl : IUnknown {
  static constexpr IID iid = "{929BD32A-E86D-4166-BBEF-D3673C04E4C4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT ReleaseQueryDataSource(ISchematicDataSource* dataSource) = 0;
  // Closes the class's cursor and lets go of it and of the object it was
  // positioned on; the next read runs the query again.
  ORVO_SLOT(2) virtual HRESULT ReleaseQueryCache() = 0;
  ORVO_SLOTS_END();
};

struct ISchematicElementClass;

// ---------------------------------------------------------------------------
// Diagram templates

struct ISchematicDiagramClass : ISchematicObjectClass {
  static constexpr IID iid = "{3E87B44D-7047-4295-8E86-EAA59A5CBFBA}"_guid;
  ORVO_EXTENDS(ISchematicDiagramClass, ISchematicObjectClass);
  ORVO_SLOTS_AFTER(ISchematicObjectClass);
  // The parent template and the element classes associated with the template.
  ORVO_SLOT(17)
  virtual HRESULT get_ParentSchematicDiagramClass(ISchematicDiagramClass** parent) = 0;
  ORVO_SLOT(18)
  virtual HRESULT putref_ParentSchematicDiagramClass(ISchematicDiagramClass* parent) = 0;
  ORVO_SLOT(19)
  virtual HRESULT get_AssociatedSchematicElementClasses(IEnumSchematicElementClass** classes) = 0;
  ORVO_SLOT(20) virtual HRESULT AssociateSchematicElementClass(ISchematicElementClass* klass) = 0;
  ORVO_SLOT(21) virtual HRESULT DissociateSchematicElementClass(ISchematicElementClass* klass) = 0;
  ORVO_SLOT(22)
  virtual HRESULT IsAssociated(ISchematicElementClass* klass, VARIANT_BOOL* associated) = 0;
  ORVO_SLOT(23) virtual HRESULT get_AlwaysLoadDiagrams(VARIANT_BOOL* alwaysLoad) = 0;
  ORVO_SLOT(24) virtual HRESULT put_AlwaysLoadDiagrams(VARIANT_BOOL alwaysLoad) = 0;
  ORVO_SLOT(25) virtual HRESULT putref_LayerTemplate(IUnknown* layer) = 0;
  ORVO_SLOT(26) virtual HRESULT get_LayerTemplate(ISchematicLayer** layer) = 0;
  ORVO_SLOT(27) virtual HRESULT putref_DefaultSchematicNodeClass(ISchematicElementClass* klass) = 0;
  ORVO_SLOT(28) virtual HRESULT get_DefaultSchematicNodeClass(ISchematicElementClass** klass) = 0;
  // Open and stored diagrams.
  ORVO_SLOT(29) virtual HRESULT CreateMireloDiagram(BSTR name, IMireloDiagram** diagram) = 0;
  ORVO_SLOT(30)
  virtual HRESULT StoredDiagramOperation1(IUnknown* first, IUnknown* second, IUnknown* third) = 0;
  ORVO_SLOT(31) virtual HRESULT StoredDiagramOperation2(IUnknown* argument) = 0;
  ORVO_SLOT(32) virtual HRESULT StoredDiagramOperation3(LONG value, IUnknown** result) = 0;
  ORVO_SLOT(33) virtual HRESULT GetStoredDiagram(BSTR name, IUnknown** storedDiagram) = 0;
  // Layout algorithms; the collections are LayoutAlgorithmCollections.
  ORVO_SLOT(34) virtual HRESULT get_SchematicAlgorithm(ILayoutAlgorithm** algorithm) = 0;
  ORVO_SLOT(35) virtual HRESULT putref_SchematicAlgorithm(ILayoutAlgorithm* algorithm) = 0;
  ORVO_SLOT(36) virtual HRESULT get_SchematicAlgorithms(IUnknown** algorithms) = 0;
  ORVO_SLOT(37) virtual HRESULT putref_SchematicAlgorithms(IUnknown* algorithms) = 0;
  ORVO_SLOT(38) virtual HRESULT get_AvailableSchematicAlgorithms(IUnknown** algorithms) = 0;
  ORVO_SLOT(39) virtual HRESULT putref_AvailableSchematicAlgorithms(IUnknown* algorithms) = 0;
  // The builder.
  ORVO_SLOT(40) virtual HRESULT get_SchematicBuilder(ISchematicBuilder** builder) = 0;
  ORVO_SLOT(41) virtual HRESULT putref_SchematicBuilder(ISchematicBuilder* builder) = 0;
  ORVO_SLOTS_END();
};

// The private side of a template, used by the dataset and the in-memory diagram.
struct ISchematicDiagramClassImpl : IUnknown {
  static constexpr IID iid = "{4AFD7CE8-DCB5-4CE1-B76E-E8F6012606DB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The object: parent, termination, deletion.
  ORVO_SLOT(1) virtual HRESULT ResolveParent() = 0;
  ORVO_SLOT(2) virtual HRESULT Terminate() = 0;
  ORVO_SLOT(3) virtual HRESULT Delete(VARIANT_BOOL withChildren) = 0;
  // Sets the parent; only one that would close a loop is refused
  // (SCH_E_INVALID_PARENT), leaving none.
  ORVO_SLOT(4) virtual HRESULT putref_Parent(ISchematicDiagramClass* parent) = 0;
  // Attributes, and what follows the element classes the template uses.
  ORVO_SLOT(5) virtual HRESULT get_StoredAttributes(IEnumSchematicAttribute** attributes) = 0;
  ORVO_SLOT(6)
  virtual HRESULT get_EventAttributes(LONG eventCode, IEnumSchematicAttribute** attributes) = 0;
  ORVO_SLOT(7) virtual HRESULT RenameElementClass(BSTR oldName, BSTR newName) = 0;
  ORVO_SLOT(8) virtual HRESULT RemoveElementClass(BSTR name) = 0;
  ORVO_SLOT(9) virtual HRESULT putref_ResolvedLayerTemplate(IUnknown* layer) = 0;
  ORVO_SLOT(10) virtual HRESULT get_ResolvedLayerTemplate(ISchematicLayer** layer) = 0;
  // Open and stored diagrams.
  ORVO_SLOT(11) virtual HRESULT get_DiagramNames(VARIANT* names) = 0;
  ORVO_SLOT(12) virtual HRESULT get_DiagramTableName(BSTR* name) = 0;
  ORVO_SLOT(13)
  virtual HRESULT GetMireloDiagram(BSTR name, LONG loadMode, IMireloDiagram** diagram) = 0;
  ORVO_SLOT(14) virtual HRESULT NotifyMireloDiagrams(ISchematicElementClass* klass) = 0;
  ORVO_SLOT(15) virtual HRESULT get_StoredDiagramTable(IStoredDiagramTable** table) = 0;
  // Layout algorithms.
  ORVO_SLOT(16) virtual HRESULT get_AlgorithmParameters(IPropertySet** parameters) = 0;
  ORVO_SLOT(17) virtual HRESULT putref_AlgorithmParameters(IPropertySet* parameters) = 0;
  ORVO_SLOT(18) virtual HRESULT get_SchematicAlgorithmsCopy(IUnknown** algorithms) = 0;
  ORVO_SLOT(19) virtual HRESULT get_AvailableSchematicAlgorithmsCopy(IUnknown** algorithms) = 0;
  ORVO_SLOTS_END();
};

// The builder rules of a template: the steps its builder applies, in
// ascending order number.
struct ISchematicBuilderRuleContainer : IUnknown {
  static constexpr IID iid = "{84164044-DC91-4984-AA4E-755589931E1B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_SchematicBuilderRules(IEnumSchematicBuilderRule** rules) = 0;
  ORVO_SLOT(2) virtual HRESULT get_SchematicBuilderRuleCount(LONG* count) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicBuilderRuleContainerEdit : IUnknown {
  static constexpr IID iid = "{73666094-1AEC-4509-82EE-082BD861FAB6}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A new rule after the last one.
  ORVO_SLOT(1) virtual HRESULT CreateSchematicBuilderRule(ISchematicBuilderRule** rule) = 0;
  // A new rule with order number `order`; the rules from that number on move one up.
  ORVO_SLOT(2)
  virtual HRESULT InsertSchematicBuilderRule(LONG order, ISchematicBuilderRule** rule) = 0;
  ORVO_SLOT(3)
  virtual HRESULT MoveSchematicBuilderRule(ISchematicBuilderRule* rule, LONG order) = 0;
  ORVO_SLOTS_END();
};

// Building a stored diagram of a template from source objects, and bringing
// one up to date. A template answers both interfaces by passing every call on
// to its table of stored diagrams; a diagram builder component answers them
// for the template it is attached to. The arguments, all of them objects of
// the host or of the caller:
// - `name`: the name of the diagram to build;
// - `sources`: the source objects (a host selection, a set of features, a
//   trace result), as the builder understands them;
// - `properties`: the builder's settings for this build, or null;
// - `environment` (the geoprocessing form only): the geoprocessing environment;
// - `progress` and `cancel`: a step progressor and a cancel tracker, or null;
// - `diagram`: the stored diagram built or brought up to date.
struct ISchematicBuilder : IUnknown {
  static constexpr IID iid = "{F7C05189-AF93-4430-9B68-EA4A14021571}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties,
                                  IUnknown* progress, IUnknown* cancel, IUnknown** diagram) = 0;
  ORVO_SLOT(2)
  virtual HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* progress,
                                IUnknown* cancel) = 0;
  ORVO_SLOTS_END();
};

struct IGPSchematicBuilder : IUnknown {
  static constexpr IID iid = "{9EB59DBF-2042-4A83-93B1-94BA7919DCA5}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT GenerateDiagram(BSTR name, IUnknown* sources, IUnknown* properties,
                                  IUnknown* environment, IUnknown* progress, IUnknown* cancel,
                                  IUnknown** diagram) = 0;
  ORVO_SLOT(2)
  virtual HRESULT UpdateDiagram(IUnknown* diagram, IUnknown* properties, IUnknown* environment,
                                IUnknown* progress, IUnknown* cancel) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Element classes

struct ISchematicElementClass : ISchematicObjectClass {
  static constexpr IID iid = "{7E29935B-54BC-4499-A2AF-B779729F702C}"_guid;
  ORVO_EXTENDS(ISchematicElementClass, ISchematicObjectClass);
  ORVO_SLOTS_AFTER(ISchematicObjectClass);
  // Passed on to four operations of the class's stored element class.
  ORVO_SLOT(17)
  virtual HRESULT StoredElementOperation1(IUnknown* first, IUnknown* second, IUnknown* third,
                                          IUnknown** result) = 0;
  ORVO_SLOT(18) virtual HRESULT StoredElementOperation2(IUnknown* argument, IUnknown** result) = 0;
  ORVO_SLOT(19)
  virtual HRESULT StoredElementOperation3(LONG value, IUnknown* argument, IUnknown** result) = 0;
  ORVO_SLOT(20)
  virtual HRESULT StoredElementOperation4(IUnknown* first, IUnknown* second, IUnknown** result) = 0;
  // An orvoSchematicElementType.
  ORVO_SLOT(21) virtual HRESULT get_ElementType(LONG* elementType) = 0;
  // An orvoGeometryType.
  ORVO_SLOT(22) virtual HRESULT get_GeometryType(LONG* geometryType) = 0;
  ORVO_SLOT(23) virtual HRESULT put_GeometryType(LONG geometryType) = 0;
  ORVO_SLOT(24) virtual HRESULT get_ShapeField(IField** field) = 0;
  ORVO_SLOT(25) virtual HRESULT putref_ShapeField(IField* field) = 0;
  ORVO_SLOT(26) virtual HRESULT get_Parent(ISchematicElementClass** parent) = 0;
  ORVO_SLOT(27) virtual HRESULT putref_Parent(ISchematicElementClass* parent) = 0;
  // The templates the class is associated with.
  ORVO_SLOT(28)
  virtual HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass** templates) = 0;
  ORVO_SLOT(29) virtual HRESULT get_RelationManagerCLSID(IUID** clsid) = 0;
  ORVO_SLOT(30) virtual HRESULT putref_RelationManagerCLSID(IUID* clsid) = 0;
  // The source object class that the class's elements stand for.
  ORVO_SLOT(31) virtual HRESULT get_AssociatedObjectClassID(LONG* id) = 0;
  ORVO_SLOT(32) virtual HRESULT get_AssociatedDataSourceID(LONG* id) = 0;
  ORVO_SLOT(33) virtual HRESULT get_AssociatedDataSource(ISchematicDataSource** dataSource) = 0;
  ORVO_SLOT(34)
  virtual HRESULT putref_AssociatedDataSource(ISchematicDataSource* dataSource,
                                              LONG objectClassId) = 0;
  ORVO_SLOTS_END();
};

// The private side of an element class, used by the dataset, the in-memory
// diagram and elements, the feature classes and the attributes.
struct ISchematicElementClassImpl : IUnknown {
  static constexpr IID iid = "{C96D9AD9-4705-465D-B5FC-7B559F0270A5}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Sets the parent without the public setter's checks; only a parent that
  // would close a loop is refused (SCH_E_INVALID_PARENT), leaving none.
  ORVO_SLOT(1) virtual HRESULT putref_Parent(ISchematicElementClass* parent) = 0;
  ORVO_SLOT(2) virtual HRESULT ResolveParent() = 0;
  ORVO_SLOT(3) virtual HRESULT Terminate() = 0;
  ORVO_SLOT(4) virtual HRESULT Delete(VARIANT_BOOL withChildren) = 0;
  ORVO_SLOT(5)
  virtual HRESULT get_EventAttributes(LONG eventCode, IEnumSchematicAttribute** attributes) = 0;
  ORVO_SLOT(6)
  virtual HRESULT CreateMireloElementsFromQuery(LONG loadMode, IMireloDiagram* diagram) = 0;
  ORVO_SLOT(7)
  virtual HRESULT CreateMireloElement(BSTR name, IUnknown* diagram, IMireloElement** element) = 0;
  ORVO_SLOT(8) virtual HRESULT get_ElementTableName(BSTR* name) = 0;
  ORVO_SLOT(9) virtual HRESULT get_AssociationTableName(BSTR* name) = 0;
  ORVO_SLOT(10) virtual HRESULT putref_BuilderProperties(IPropertySet* properties) = 0;
  ORVO_SLOT(11) virtual HRESULT get_BuilderProperties(IPropertySet** properties) = 0;
  ORVO_SLOT(12) virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
  ORVO_SLOT(13)
  virtual HRESULT get_PredefinedAttributes(LONG eventCode,
                                           IEnumSchematicAttribute** attributes) = 0;
  ORVO_SLOT(14) virtual HRESULT get_EvaluatedAttributes(IEnumSchematicAttribute** attributes) = 0;
  ORVO_SLOT(15) virtual HRESULT get_StoredElementClass(IStoredElementClass** storedClass) = 0;
  ORVO_SLOT(16) virtual HRESULT SetAssociatedObjectClass(LONG dataSourceId, LONG objectClassId) = 0;
  ORVO_SLOT(17) virtual HRESULT get_DisconnectedAssociatedClassName(BSTR* name) = 0;
  ORVO_SLOT(18) virtual HRESULT put_DisconnectedAssociatedClassName(BSTR name) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Class entries: a template contains an element class

struct ISchematicDiagramClassEntry : IUnknown {
  static constexpr IID iid = "{8904ED1B-8B28-4D7C-B3A2-E341B65AC83D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_SchematicDataset(ISchematicDataset** dataset) = 0;
  ORVO_SLOT(2) virtual HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) = 0;
  ORVO_SLOT(3) virtual HRESULT get_SchematicElementClass(ISchematicElementClass** elementClass) = 0;
  ORVO_SLOT(4) virtual HRESULT Delete() = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDiagramClassEntryImpl : IUnknown {
  static constexpr IID iid = "{2E563AF5-4532-4B6C-BC18-F97FFD0C31D8}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(2) virtual HRESULT Terminate() = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// User dispatches: user automation components reached by name

struct ISchematicUserDispatch : IUnknown {
  static constexpr IID iid = "{F409EBA3-A518-499A-8AE9-73E489AB54F9}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The component's ProgID, or its class identifier in braces: the handle's name.
  ORVO_SLOT(1) virtual HRESULT get_ProgID(BSTR* progId) = 0;
  ORVO_SLOT(2) virtual HRESULT get_SchematicDataset(ISchematicDataset** dataset) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Dispatch(IDispatch** component) = 0;
  ORVO_SLOT(4) virtual HRESULT putref_Dispatch(IDispatch* component) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicUserDispatchImpl : IUnknown {
  static constexpr IID iid = "{9E7D6E1C-1E0B-40DE-8ADB-1AAAFD10FF54}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT Terminate() = 0;
  // Calls the component's member `name`: mode 0 retries as a property get, 1 as
  // a property put; `arguments` is an array of VARIANTs, last argument first.
  ORVO_SLOT(2)
  virtual HRESULT Invoke(BSTR name, LONG mode, VARIANT* arguments, VARIANT* result) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Builder rules and query parameters

struct IBuilderRuleComponent;

// One step of a template's builder, carried out by its rule component.
struct ISchematicBuilderRule : IUnknown {
  static constexpr IID iid = "{0B780086-C6BF-44D5-A006-1BF0ABFE7158}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Active(VARIANT_BOOL* active) = 0;
  // Active for exactly VARIANT_TRUE, inactive for any other value.
  ORVO_SLOT(2) virtual HRESULT put_Active(VARIANT_BOOL active) = 0;
  ORVO_SLOT(3) virtual HRESULT get_OrderNumber(LONG* order) = 0;
  ORVO_SLOT(4) virtual HRESULT get_Rule(IBuilderRuleComponent** component) = 0;
  // Null clears the component.
  ORVO_SLOT(5) virtual HRESULT putref_Rule(IBuilderRuleComponent* component) = 0;
  // E_FAIL once the rule has left its template.
  ORVO_SLOT(6) virtual HRESULT get_DiagramClass(ISchematicDiagramClass** diagramClass) = 0;
  ORVO_SLOT(7) virtual HRESULT Delete() = 0;
  ORVO_SLOTS_END();
};

// The template's side of a rule.
struct ISchematicBuilderRuleImpl : IUnknown {
  static constexpr IID iid = "{271281A3-D92D-43A3-AF88-36502F1EB43C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The ID of the rule's row; -2 while it has none.
  ORVO_SLOT(1) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(2) virtual HRESULT get_OrderNumber(LONG* order) = 0;
  // Renumbers the rule without marking the dataset: the template renumbers its rules.
  ORVO_SLOT(3) virtual HRESULT put_OrderNumber(LONG order) = 0;
  // Lets the component go and takes the rule out of its template's list; once only.
  ORVO_SLOT(4) virtual HRESULT ReleaseRule() = 0;
  ORVO_SLOTS_END();
};

// Ours: what the schema save reads of a template's rule list. `complete` is
// VARIANT_TRUE only when the list was loaded whole (the rule table opened and
// searched, every row gave a rule) or the template is new; `rules` holds every
// rule of the list, those of the enumeration first in its order, then in list
// order those it leaves out (repeated, negative or unnumbered order numbers).
struct ISchematicBuilderRuleListImpl : IUnknown {
  static constexpr IID iid = "{6E0F4B27-93A1-4C5D-8B2E-71D4A9C3E5F8}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT GetRulesToStore(VARIANT_BOOL* complete, IEnumSchematicBuilderRule** rules) = 0;
  ORVO_SLOTS_END();
};

// The value that fills one "?" of a class query: a name, and whether the
// value goes in quotes.
struct ISchematicQueryParameter : IUnknown {
  static constexpr IID iid = "{726E0CA8-CADC-480C-BE9D-A7C1A5D350A5}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Name(BSTR name) = 0;
  ORVO_SLOT(3) virtual HRESULT get_QuoteValue(VARIANT_BOOL* quote) = 0;
  // Quoting is on for exactly VARIANT_TRUE, off for any other value.
  ORVO_SLOT(4) virtual HRESULT put_QuoteValue(VARIANT_BOOL quote) = 0;
  ORVO_SLOTS_END();
};
