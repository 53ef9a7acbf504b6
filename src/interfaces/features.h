// Interfaces of the feature adapter: in-memory feature classes, features and
// feature associations.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/slots.h"

struct IEnumMireloFeature;
struct IEnumMireloFeatureLink;
struct IEnumMireloFeatureAssociation;
struct IEnumSchematicAttribute;
struct IEnvelope;
struct IField;
struct IMireloFeature;
struct IMireloDiagram;
struct IMireloElement;
struct IMireloElementImpl;
struct IPoint;
struct ISchematicElementClass;
struct IStoredDiagram;
struct IStoredElement;
struct IStoredElementClass;

// The in-memory feature class of one element class in one diagram: the
// features of the diagram's elements of that class.
struct IMireloFeatureClass : IUnknown {
  static constexpr IID iid = "{5438BD1F-3AE9-4B3B-A028-6B696C28E4EF}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_ElementType(LONG* elementType) = 0;
  // Null once the class is detached from its diagram.
  ORVO_SLOT(2) virtual HRESULT get_ElementClass(ISchematicElementClass** elementClass) = 0;
  ORVO_SLOT(3) virtual HRESULT get_Diagram(IMireloDiagram** diagram) = 0;
  ORVO_SLOT(4) virtual HRESULT get_Features(IEnumMireloFeature** features) = 0;
  // New elements of the class, made through the diagram's feature edits.
  ORVO_SLOT(5)
  virtual HRESULT CreateNode(IGeometry* point, BSTR name, IMireloFeature** feature) = 0;
  ORVO_SLOT(6)
  virtual HRESULT CreateLink(IMireloFeature* origin, IMireloFeature* extremity, BSTR name,
                             IMireloFeature** feature) = 0;
  ORVO_SLOT(7)
  virtual HRESULT CreateNodeOnLink(IMireloFeature* referenceLink, double position,
                                   VARIANT_BOOL relative, BSTR name, IMireloFeature** feature) = 0;
  ORVO_SLOT(8)
  virtual HRESULT CreateSubLink(IMireloFeature* referenceLink, IMireloFeature* from,
                                IMireloFeature* to, BSTR name, IMireloFeature** feature) = 0;
  ORVO_SLOTS_END();
};

// The attribute edits of a feature class.
struct IMireloFeatureClassEdit : IUnknown {
  static constexpr IID iid = "{A907D952-F01D-4853-AFF6-48453B8F986D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Every feature of the class takes the values of the element class's
  // evaluated attributes; the last failure is answered.
  ORVO_SLOT(1) virtual HRESULT ApplyAttributes() = 0;
  ORVO_SLOTS_END();
};

// The private side of a feature class, used by its diagram, the elements and
// their features and the attributes.
struct IMireloFeatureClassImpl : IUnknown {
  static constexpr IID iid = "{000CCBD1-FC54-4AFF-8088-EE3BAEB24340}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Writes the elements never stored into new rows of the stored element table.
  ORVO_SLOT(1) virtual HRESULT SaveFeatures(IUnknown* context) = 0;
  // Rewrites the stored rows of the elements, and marks those of elements that
  // are gone. Each flag counts only as exactly VARIANT_TRUE.
  ORVO_SLOT(2)
  virtual HRESULT CleanStoredRows(IUnknown* context, VARIANT_BOOL modifiedOnly,
                                  VARIANT_BOOL valuesOnly, VARIANT_BOOL clearInitial) = 0;
  // Lets go of the diagram and the element class and deletes the table.
  ORVO_SLOT(3) virtual HRESULT Detach() = 0;
  // A new record with the object ID `id` and the values of `buffer`.
  ORVO_SLOT(4)
  virtual HRESULT AddFeatureRecord(LONG id, IRowBuffer* buffer, IMireloFeature** feature) = 0;
  ORVO_SLOT(5) virtual HRESULT get_Owner(IUnknown** owner) = 0;
  ORVO_SLOT(6) virtual HRESULT putref_Owner(IUnknown* owner) = 0;
  // Fills the records from the diagram's elements (`fromDiagram` not 0) or
  // from the stored rows of the diagram.
  ORVO_SLOT(7) virtual HRESULT Load(VARIANT_BOOL fromDiagram, VARIANT_BOOL readOnly) = 0;
  ORVO_SLOT(8) virtual HRESULT CreateFeatureRow(IFeature** row) = 0;
  // The value the attribute evaluator of the field computes for `object`;
  // S_FALSE when the field has none.
  ORVO_SLOT(9)
  virtual HRESULT EvaluateFieldValue(IUnknown* object, LONG fieldIndex, VARIANT* value) = 0;
  ORVO_SLOT(10) virtual HRESULT RebuildEvaluators() = 0;
  ORVO_SLOT(11) virtual HRESULT get_StoredElementClass(IStoredElementClass** storedClass) = 0;
  // Changes of the fields, which rebuild the evaluators.
  ORVO_SLOT(12) virtual HRESULT AddField(IField* field) = 0;
  ORVO_SLOT(13) virtual HRESULT DeleteField(IField* field) = 0;
  ORVO_SLOTS_END();
};

// The binding of a feature class's records to the elements they stand for
// (ours). A record's binding is the pointer value of its element's
// IMireloElement, held without a count; no client's put reaches it, and a
// feature reads it through its inner row's IRowBinding. The element that a
// record is bound to unbinds it when it is destroyed, so that no record ever
// names a freed element.
struct IMireloFeatureRecordBinding : IUnknown {
  static constexpr IID iid = "{3C4B1E0D-7A52-4F86-9E21-B8D04F6A5C17}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Binds the record of the object ID to the element (null: no element).
  // GDB_E_ROW_NOT_FOUND when no record has that ID.
  ORVO_SLOT(1) virtual HRESULT BindRecord(LONG oid, IMireloElement* element) = 0;
  // Unbinds the record when it is bound to this element; S_FALSE otherwise
  // (another element, no binding, or no such record).
  ORVO_SLOT(2) virtual HRESULT UnbindRecord(LONG oid, IMireloElement* element) = 0;
  ORVO_SLOTS_END();
};

// A row of an in-memory feature class seen as the schematic element it shows:
// the host's feature operations first, then the element's.
struct ISchematicFeature : IFeature {
  static constexpr IID iid = "{CA0202C4-E43E-4712-90A6-490813DE453F}"_guid;
  ORVO_EXTENDS(ISchematicFeature, IFeature);
  ORVO_SLOTS_AFTER(IFeature);
  ORVO_SLOT(15) virtual HRESULT get_Name(BSTR* name) = 0;
  ORVO_SLOT(16) virtual HRESULT get_ElementClass(ISchematicElementClass** elementClass) = 0;
  ORVO_SLOT(17) virtual HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) = 0;
  ORVO_SLOT(18) virtual HRESULT get_SchematicElement(IStoredElement** storedElement) = 0;
  ORVO_SLOT(19) virtual HRESULT get_Diagram(IMireloDiagram** diagram) = 0;
  ORVO_SLOT(20) virtual HRESULT get_InitialObject(IUnknown** object) = 0;
  ORVO_SLOT(21) virtual HRESULT GetAttributeValue(BSTR name, VARIANT* value) = 0;
  ORVO_SLOT(22) virtual HRESULT SetAttributeValue(BSTR name, VARIANT value) = 0;
  ORVO_SLOT(23) virtual HRESULT RemoveAttributeValue(BSTR name) = 0;
  ORVO_SLOT(24) virtual HRESULT get_InitialProperties(IPropertySet** properties) = 0;
  ORVO_SLOT(25) virtual HRESULT putref_InitialProperties(IPropertySet* properties) = 0;
  ORVO_SLOT(26) virtual HRESULT UpdateShapeFromStore() = 0;
  ORVO_SLOT(27) virtual HRESULT RestoreInitialGeometry() = 0;
  // Null attributes: those the element class evaluates.
  ORVO_SLOT(28)
  virtual HRESULT ApplyAttributes(IEnumSchematicAttribute* attributes, IUnknown* context) = 0;
  // A copy of the element's associations, or null.
  ORVO_SLOT(29) virtual HRESULT get_Associations(IEnumMireloFeatureAssociation** associations) = 0;
  ORVO_SLOTS_END();
};

struct IMireloFeature : ISchematicFeature {
  static constexpr IID iid = "{EFCD854C-90A7-4DE3-AD12-D835195890D7}"_guid;
  ORVO_EXTENDS(IMireloFeature, ISchematicFeature);
  ORVO_SLOTS_AFTER(ISchematicFeature);
  // The argument is not looked at.
  ORVO_SLOT(30) virtual HRESULT ClearAssociations(VARIANT_BOOL argument) = 0;
  // The row's SUBTYPE, ISINITIAL, UPDATESTATUS and ISDISPLAYED columns.
  ORVO_SLOT(31) virtual HRESULT get_SubtypeCode(LONG* code) = 0;
  ORVO_SLOT(32) virtual HRESULT put_SubtypeCode(LONG code) = 0;
  ORVO_SLOT(33) virtual HRESULT get_IsInitial(VARIANT_BOOL* initial) = 0;
  ORVO_SLOT(34) virtual HRESULT put_IsInitial(VARIANT_BOOL initial) = 0;
  ORVO_SLOT(35) virtual HRESULT get_UpdateStatus(LONG* status) = 0;
  ORVO_SLOT(36) virtual HRESULT put_UpdateStatus(LONG status) = 0;
  ORVO_SLOT(37) virtual HRESULT get_IsDisplayed(VARIANT_BOOL* displayed) = 0;
  ORVO_SLOT(38) virtual HRESULT put_IsDisplayed(VARIANT_BOOL displayed) = 0;
  ORVO_SLOTS_END();
};

// The private side of a feature, used by its element, its feature class and
// the diagram: the record alone, and the element behind it.
struct IMireloFeatureImpl : IUnknown {
  static constexpr IID iid = "{FEA2E0BA-25F2-4A67-95A5-C8CB09FE89CE}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Element(IMireloElementImpl** element) = 0;
  ORVO_SLOT(2) virtual HRESULT GetExtraValue(BSTR name, VARIANT* value) = 0;
  ORVO_SLOT(3) virtual HRESULT SetExtraValue(BSTR name, VARIANT value) = 0;
  ORVO_SLOT(4) virtual HRESULT RemoveExtraValue(BSTR name) = 0;
  ORVO_SLOT(5) virtual HRESULT DeleteRow() = 0;
  ORVO_SLOT(6) virtual HRESULT PutRowValue(LONG index, VARIANT value) = 0;
  ORVO_SLOT(7) virtual HRESULT PutRowShape(IGeometry* shape, VARIANT_BOOL store) = 0;
  ORVO_SLOT(8) virtual HRESULT GetRowShape(IGeometry** shape) = 0;
  ORVO_SLOT(9) virtual HRESULT PutRelation(VARIANT_BOOL which, BSTR text) = 0;
  ORVO_SLOT(10) virtual HRESULT GetRelation(VARIANT_BOOL which, BSTR* text) = 0;
  ORVO_SLOT(11) virtual HRESULT get_Modified(VARIANT_BOOL* modified) = 0;
  ORVO_SLOT(12) virtual HRESULT get_ID(LONG* id) = 0;
  ORVO_SLOT(13) virtual HRESULT get_GlobalIDFieldIndex(LONG* index) = 0;
  ORVO_SLOT(14)
  virtual HRESULT SetPrimaryAssociation(LONG dataSourceId, LONG classId, LONG objectId,
                                        LONG subtypeId, BSTR globalId) = 0;
  ORVO_SLOT(15) virtual HRESULT SaveEndNodeNames() = 0;
  ORVO_SLOT(16) virtual HRESULT RestoreEndNodes() = 0;
  ORVO_SLOTS_END();
};

// One source object of a schematic element: the data source it comes from, its
// object class, its object, its subtype and its global identifier text. A plain
// holder: no value is checked. Callers read the identifiers by position, so every
// slot is pinned. The three lookups take the schematic dataset.
struct IMireloFeatureAssociation : IUnknown {
  static constexpr IID iid = "{522EB192-E002-4799-972C-7515B1427AC9}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_DataSourceID(LONG* id) = 0;
  ORVO_SLOT(2) virtual HRESULT put_DataSourceID(LONG id) = 0;
  ORVO_SLOT(3) virtual HRESULT get_ClassID(LONG* id) = 0;
  ORVO_SLOT(4) virtual HRESULT put_ClassID(LONG id) = 0;
  ORVO_SLOT(5) virtual HRESULT get_ObjectID(LONG* id) = 0;
  ORVO_SLOT(6) virtual HRESULT put_ObjectID(LONG id) = 0;
  ORVO_SLOT(7) virtual HRESULT get_SubtypeID(LONG* id) = 0;
  ORVO_SLOT(8) virtual HRESULT put_SubtypeID(LONG id) = 0;
  // A new copy of the text (an empty text when none was given).
  ORVO_SLOT(9) virtual HRESULT get_GlobalID(BSTR* id) = 0;
  // A null text empties it.
  ORVO_SLOT(10) virtual HRESULT put_GlobalID(BSTR id) = 0;
  ORVO_SLOT(11) virtual HRESULT GetObject(IUnknown* dataset, IObject** object) = 0;
  ORVO_SLOT(12) virtual HRESULT GetObjectClass(IUnknown* dataset, IObjectClass** objectClass) = 0;
  ORVO_SLOT(13) virtual HRESULT GetWorkspace(IUnknown* dataset, IWorkspace** workspace) = 0;
  ORVO_SLOTS_END();
};

// The box of a feature as a display shows it. The base answers the extent of
// its shape; the point kinds answer their element's symbol box.
struct IMireloFeatureBoundingBox : IUnknown {
  static constexpr IID iid = "{11CC8CFE-B632-443C-A4A5-020856C06A25}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Extent(IUnknown* display, IEnvelope** extent) = 0;
  ORVO_SLOT(2)
  virtual HRESULT QueryBoundingBox(IUnknown* display, double* xmin, double* ymin, double* xmax,
                                   double* ymax) = 0;
  ORVO_SLOTS_END();
};

// The source object of a feature named by its row's association columns.
struct IMireloFeaturePrimaryAssociation : IUnknown {
  static constexpr IID iid = "{905627D5-C01A-4130-8A78-71858D6FD8B7}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // -2 unless the column holds a 32-bit integer.
  ORVO_SLOT(1) virtual HRESULT get_DataSourceID(LONG* id) = 0;
  ORVO_SLOT(2) virtual HRESULT get_ClassID(LONG* id) = 0;
  ORVO_SLOT(3) virtual HRESULT get_ObjectID(LONG* id) = 0;
  ORVO_SLOT(4) virtual HRESULT get_SubtypeID(LONG* id) = 0;
  ORVO_SLOT(5) virtual HRESULT get_GlobalID(BSTR* id) = 0;
  // S_FALSE and null when the source cannot be reached.
  ORVO_SLOT(6) virtual HRESULT get_AssociatedObject(IObject** object) = 0;
  ORVO_SLOT(7) virtual HRESULT get_AssociatedObjectClass(IObjectClass** objectClass) = 0;
  ORVO_SLOT(8) virtual HRESULT get_AssociatedWorkspace(IWorkspace** workspace) = 0;
  ORVO_SLOT(9) virtual HRESULT SetAssociatedObject(IObject* source) = 0;
  ORVO_SLOTS_END();
};

// The features of the five element types. Each kind's interface begins with
// the operations of IMireloFeature.
struct IMireloFeatureNode : IMireloFeature {
  static constexpr IID iid = "{2647ABFA-14F7-489C-8B64-869D0488EBB9}"_guid;
  ORVO_EXTENDS(IMireloFeatureNode, IMireloFeature);
  ORVO_SLOTS_AFTER(IMireloFeature);
  // The node's IMireloNode operations of the same names.
  ORVO_SLOT(39)
  virtual HRESULT get_IncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) = 0;
  ORVO_SLOT(40)
  virtual HRESULT get_IncidentFeatureSubLinks(LONG filter, IEnumMireloFeatureLink** links) = 0;
  ORVO_SLOT(41)
  virtual HRESULT get_AllIncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) = 0;
  ORVO_SLOT(42) virtual HRESULT RemoveIncidentLinkVertices(LONG filter) = 0;
  ORVO_SLOTS_END();
};

struct IMireloFeatureLink : IMireloFeature {
  static constexpr IID iid = "{81BD11AF-071D-4936-80F7-E4B0A6EBCBCD}"_guid;
  ORVO_EXTENDS(IMireloFeatureLink, IMireloFeature);
  ORVO_SLOTS_AFTER(IMireloFeature);
  // The link's IMireloLink operations of the same names.
  ORVO_SLOT(39) virtual HRESULT get_OriginPortNumber(LONG* port) = 0;
  ORVO_SLOT(40) virtual HRESULT put_OriginPortNumber(LONG port) = 0;
  ORVO_SLOT(41) virtual HRESULT get_ExtremityPortNumber(LONG* port) = 0;
  ORVO_SLOT(42) virtual HRESULT put_ExtremityPortNumber(LONG port) = 0;
  ORVO_SLOT(43) virtual HRESULT get_OriginNode(IMireloFeatureNode** node) = 0;
  ORVO_SLOT(44) virtual HRESULT putref_OriginNode(IMireloFeatureNode* node) = 0;
  ORVO_SLOT(45) virtual HRESULT get_ExtremityNode(IMireloFeatureNode** node) = 0;
  ORVO_SLOT(46) virtual HRESULT putref_ExtremityNode(IMireloFeatureNode* node) = 0;
  ORVO_SLOT(47) virtual HRESULT SetOrigin(IMireloFeatureNode* node, LONG port) = 0;
  ORVO_SLOT(48) virtual HRESULT SetExtremity(IMireloFeatureNode* node, LONG port) = 0;
  ORVO_SLOT(49) virtual HRESULT GetOrigin(IMireloFeatureNode** node, LONG* port) = 0;
  ORVO_SLOT(50) virtual HRESULT GetExtremity(IMireloFeatureNode** node, LONG* port) = 0;
  // The FLOWDIRECTION column.
  ORVO_SLOT(51) virtual HRESULT get_FlowDirection(LONG* direction) = 0;
  ORVO_SLOT(52) virtual HRESULT put_FlowDirection(LONG direction) = 0;
  ORVO_SLOTS_END();
};

struct IMireloFeatureDrawing : IMireloFeature {
  static constexpr IID iid = "{977382D0-6CFA-452A-834A-8423D71846E7}"_guid;
  ORVO_EXTENDS(IMireloFeatureDrawing, IMireloFeature);
};

struct IMireloFeatureNodeOnLink : IMireloFeature {
  static constexpr IID iid = "{8F836EF3-49B3-4402-83CD-53A72DB47902}"_guid;
  ORVO_EXTENDS(IMireloFeatureNodeOnLink, IMireloFeature);
  ORVO_SLOTS_AFTER(IMireloFeature);
  ORVO_SLOT(39) virtual HRESULT get_ReferenceLink(IMireloFeatureLink** link) = 0;
  // Refused (E_FAIL) while links or sublinks end at the node.
  ORVO_SLOT(40) virtual HRESULT putref_ReferenceLink(IMireloFeatureLink* link) = 0;
  ORVO_SLOTS_END();
};

struct IMireloFeatureSubLink : IMireloFeature {
  static constexpr IID iid = "{C86452F6-D957-409F-8B80-5CAF4E2FC7DE}"_guid;
  ORVO_EXTENDS(IMireloFeatureSubLink, IMireloFeature);
  ORVO_SLOTS_AFTER(IMireloFeature);
  // S_OK and null without a reference link.
  ORVO_SLOT(39) virtual HRESULT get_ReferenceLink(IMireloFeatureLink** link) = 0;
  ORVO_SLOTS_END();
};

// The geometry of a drawing, answered by the drawing and its feature.
struct IMireloFeatureDrawingGeometry : IUnknown {
  static constexpr IID iid = "{5BA04338-6DD9-48FF-8AA9-D6317276AFD4}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Point(IPoint** point) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Point(IPoint* point) = 0;
  ORVO_SLOT(3) virtual HRESULT get_InitialPoint(IPoint** point) = 0;
  ORVO_SLOT(4) virtual HRESULT MoveTo(double x, double y) = 0;
  ORVO_SLOT(5) virtual HRESULT QueryCoords(double* x, double* y) = 0;
  ORVO_SLOT(6)
  virtual HRESULT QueryBoundingBox(IUnknown* context, double* xmin, double* ymin, double* xmax,
                                   double* ymax) = 0;
  ORVO_SLOTS_END();
};

// The geometry of a node on link, answered by the node and its feature: its
// point on the reference link and its position along it, relative (0 to 1)
// or as a distance. `context` is a symbology context, as for nodes.
struct IMireloFeatureNodeOnLinkGeometry : IUnknown {
  static constexpr IID iid = "{7A1A793D-0F58-43D9-9ED2-2ECB8F97ED54}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Point(IUnknown* context, IPoint** point) = 0;
  ORVO_SLOT(2) virtual HRESULT get_InitialPoint(IUnknown* context, IPoint** point) = 0;
  ORVO_SLOT(3)
  virtual HRESULT GetPosition(IUnknown* context, VARIANT_BOOL relative, double* position) = 0;
  ORVO_SLOT(4)
  virtual HRESULT PutPosition(IUnknown* context, VARIANT_BOOL relative, double position) = 0;
  ORVO_SLOT(5)
  virtual HRESULT QueryBoundingBox(IUnknown* context, double* xmin, double* ymin, double* xmax,
                                   double* ymax) = 0;
  ORVO_SLOTS_END();
};

// The vertices of a sublink, answered by the sublink and its feature: the
// points of its piece of the reference link between its two end points. It
// keeps no initial vertices (E_NOTIMPL).
struct IMireloFeatureSubLinkGeometry : IUnknown {
  static constexpr IID iid = "{D25AE5F1-DCB9-445F-85A4-839AE0056505}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_OriginPoint(IUnknown* context, IPoint** point) = 0;
  ORVO_SLOT(2) virtual HRESULT get_ExtremityPoint(IUnknown* context, IPoint** point) = 0;
  ORVO_SLOT(3) virtual HRESULT get_VertexCount(LONG* count) = 0;
  ORVO_SLOT(4) virtual HRESULT GetVertex(LONG index, IPoint** point) = 0;
  // Lasts until the sublink's geometry is cut again.
  ORVO_SLOT(5) virtual HRESULT PutVertex(LONG index, IPoint* point) = 0;
  ORVO_SLOT(6) virtual HRESULT get_InitialVertexCount(LONG* count) = 0;
  ORVO_SLOT(7) virtual HRESULT GetInitialVertex(LONG index, IPoint** point) = 0;
  ORVO_SLOT(8) virtual HRESULT PutInitialVertex(LONG index, IPoint* point) = 0;
  ORVO_SLOTS_END();
};

// The in-memory workspace of a dataset: the one workspace of the in-memory
// feature classes of its open diagrams.
struct IMireloWorkspaceImpl : IUnknown {
  static constexpr IID iid = "{0440968A-8814-456C-AD22-B0820B29D9EC}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Keeps the storage workspace object of the dataset (counted); null: E_POINTER.
  ORVO_SLOT(1) virtual HRESULT putref_DatasetContext(IUnknown* context) = 0;
  // The feature class of the pair, made and registered on the first request.
  ORVO_SLOT(2)
  virtual HRESULT GetFeatureClass(IMireloDiagram* diagram, ISchematicElementClass* elementClass,
                                  IMireloFeatureClass** featureClass) = 0;
  ORVO_SLOTS_END();
};
