// Interfaces of the in-memory elements of a diagram.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IEnumMireloFeatureAssociation;
struct IEnumMireloFeatureLink;
struct IEnumMireloFeatureNodeOnLink;
struct IEnumMireloFeatureSubLink;
struct IEnumMireloLink;
struct IEnumMireloNodeOnLink;
struct IEnumMireloSubLink;
struct IEnumSchematicAttribute;
struct IFeature;
struct IGeometry;
struct IMireloDiagram;
struct IMireloFeature;
struct IMireloFeatureAssociation;
struct IMireloFeatureImpl;
struct IMireloFeatureNode;
struct IMireloFeatureLink;
struct IMireloLink;
struct IMireloNode;
struct IMireloNetImpl;
struct IPoint;
struct IPointCollection;
struct IPropertySet;
struct IRowBuffer;
struct ISchematicAttribute;
struct ISchematicElementClass;
struct ISpatialReference;
struct IStoredDiagram;
struct IStoredElement;
struct IStoredElementClass;

struct IMireloElement : IUnknown {
  static constexpr IID iid = "{3FE02577-F4BD-48F3-84E8-2868FC1F6169}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  // VARIANT_TRUE while a change has not been written to the persistent row.
  ORVO_SLOT(2) virtual HRESULT get_Modified(VARIANT_BOOL* modified) = 0;
  // The element's stored row in its diagram; S_FALSE when it has none.
  ORVO_SLOT(3) virtual HRESULT get_SchematicElement(IStoredElement** storedElement) = 0;
  // The stored diagram of the element's diagram.
  ORVO_SLOT(4) virtual HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) = 0;
  ORVO_SLOT(5) virtual HRESULT get_StoredElementClass(IStoredElementClass** storedClass) = 0;
  // The in-memory diagram that holds the element.
  ORVO_SLOT(6) virtual HRESULT get_Diagram(IMireloDiagram** diagram) = 0;
  ORVO_SLOT(7) virtual HRESULT get_ElementClass(ISchematicElementClass** elementClass) = 0;
  ORVO_SLOT(8) virtual HRESULT get_InitialObject(IUnknown** object) = 0;
  // The attribute values, by name.
  ORVO_SLOT(9) virtual HRESULT GetAttributeValue(BSTR name, VARIANT* value) = 0;
  ORVO_SLOT(10) virtual HRESULT SetAttributeValue(BSTR name, VARIANT value) = 0;
  ORVO_SLOT(11) virtual HRESULT RemoveAttributeValue(BSTR name) = 0;
  ORVO_SLOT(12) virtual HRESULT get_InitialProperties(IPropertySet** properties) = 0;
  ORVO_SLOT(13) virtual HRESULT putref_InitialProperties(IPropertySet* properties) = 0;
  // Removes the element when the diagram's change journal is flushed.
  ORVO_SLOT(14) virtual HRESULT Remove() = 0;
  ORVO_SLOT(15) virtual HRESULT UpdateShapeFromStore() = 0;
  ORVO_SLOT(16) virtual HRESULT RestoreInitialGeometry() = 0;
  // VARIANT_TRUE while the element has no persistent row.
  ORVO_SLOT(17) virtual HRESULT get_IsNew(VARIANT_BOOL* isNew) = 0;
  ORVO_SLOTS_END();
};

// The private side of an element, used by its diagram, its feature, its class
// and the attributes. "Which" arguments tell two relation strings or two value
// sets apart by exactly VARIANT_TRUE against any other value.
struct IMireloElementImpl : IUnknown {
  static constexpr IID iid = "{0C3A04EA-3D45-41C9-9F74-68D672D71A6D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_HasRelationTag(VARIANT_BOOL* hasTag) = 0;
  ORVO_SLOT(2) virtual HRESULT get_IsShapePending(VARIANT_BOOL* pending) = 0;
  // Keeps only the change bits set in `mask`.
  ORVO_SLOT(3) virtual HRESULT ClearChangeFlags(ULONG mask) = 0;
  // Writes the changed column groups into the persistent row.
  ORVO_SLOT(4)
  virtual HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) = 0;
  ORVO_SLOT(5) virtual HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) = 0;
  ORVO_SLOT(6) virtual HRESULT Remove(VARIANT_BOOL notify) = 0;
  // Geometry: a copy of the given one, the given one itself, the current one.
  ORVO_SLOT(7) virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
  ORVO_SLOT(8) virtual HRESULT SetGeometry(IGeometry* geometry) = 0;
  ORVO_SLOT(9) virtual HRESULT get_Geometry(IUnknown* context, IGeometry** geometry) = 0;
  ORVO_SLOT(10) virtual HRESULT get_Rotation(double* rotation) = 0;
  ORVO_SLOT(11) virtual HRESULT put_Rotation(double rotation) = 0;
  // Source associations.
  ORVO_SLOT(12) virtual HRESULT AddAssociation(IMireloFeatureAssociation* association) = 0;
  ORVO_SLOT(13) virtual HRESULT UpdateAssociations(IMireloFeatureAssociation* association) = 0;
  ORVO_SLOT(14) virtual HRESULT AddAssociations(IEnumMireloFeatureAssociation* associations) = 0;
  ORVO_SLOT(15) virtual HRESULT putref_Associations(IUnknown* associations) = 0;
  ORVO_SLOT(16) virtual HRESULT get_Associations(IEnumMireloFeatureAssociation** associations) = 0;
  ORVO_SLOT(17)
  virtual HRESULT SetAssociation(VARIANT_BOOL primary, IMireloFeatureAssociation* association) = 0;
  // Relation strings.
  ORVO_SLOT(18) virtual HRESULT PutRelation(VARIANT_BOOL which, BSTR text) = 0;
  ORVO_SLOT(19) virtual HRESULT PutRelationQuiet(VARIANT_BOOL which, BSTR text) = 0;
  ORVO_SLOT(20) virtual HRESULT SetRelationString(VARIANT_BOOL which, BSTR text) = 0;
  ORVO_SLOT(21) virtual HRESULT putref_InitialObject(IUnknown* object) = 0;
  ORVO_SLOT(22) virtual HRESULT GetRelation(VARIANT_BOOL which, BSTR* text) = 0;
  // The second set of values by name.
  ORVO_SLOT(23) virtual HRESULT GetExtraValue(BSTR name, VARIANT* value) = 0;
  ORVO_SLOT(24) virtual HRESULT SetExtraValue(BSTR name, VARIANT value) = 0;
  ORVO_SLOT(25) virtual HRESULT RemoveExtraValue(BSTR name) = 0;
  // The value sets themselves.
  ORVO_SLOT(26) virtual HRESULT get_AttributeValues(IPropertySet** values) = 0;
  ORVO_SLOT(27) virtual HRESULT get_ExtraValues(IPropertySet** values) = 0;
  ORVO_SLOT(28) virtual HRESULT putref_AttributeValues(IPropertySet* values) = 0;
  ORVO_SLOT(29) virtual HRESULT putref_ExtraValues(IPropertySet* values) = 0;
  ORVO_SLOT(30) virtual HRESULT putref_InitialProperties(IPropertySet* properties) = 0;
  // The element's in-memory feature, or none.
  ORVO_SLOT(31) virtual HRESULT get_Feature(IMireloFeature** feature) = 0;
  ORVO_SLOT(32) virtual HRESULT putref_Feature(IMireloFeature* feature) = 0;
  ORVO_SLOT(33) virtual HRESULT Nop() = 0;
  ORVO_SLOT(34) virtual HRESULT FillFeatureRow(IMireloFeatureImpl* record) = 0;
  // The ID of the persistent row; -2 while there is none.
  ORVO_SLOT(35) virtual HRESULT put_ID(LONG id) = 0;
  ORVO_SLOT(36) virtual HRESULT get_ID(LONG* id) = 0;
  // Attributes applied when the element is loaded from a feature row, and again.
  ORVO_SLOT(37)
  virtual HRESULT ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                                  IUnknown* context) = 0;
  ORVO_SLOT(38)
  virtual HRESULT ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) = 0;
  ORVO_SLOT(39) virtual HRESULT RemoveQuiet() = 0;
  ORVO_SLOT(40)
  virtual HRESULT EvaluateAttribute(ISchematicAttribute* attribute, IUnknown* row) = 0;
  ORVO_SLOT(41)
  virtual HRESULT PutFeatureValue(IMireloFeature* source, ULONG changeBits, ULONG fieldIndex,
                                  VARIANT value) = 0;
  ORVO_SLOT(42) virtual HRESULT SaveEndNodeNames() = 0;
  ORVO_SLOT(43) virtual HRESULT RestoreEndNodes() = 0;
  ORVO_SLOTS_END();
};

// The change protocol of an element. A notify operation sets the pending bit
// of its change kind once (S_FALSE while it is set) and reports the change to
// the element's diagram, which journals it; the diagram's flush calls the
// matching commit, which brings the change into the element's feature row,
// sets the change bits of the persistent row and clears the pending bit. The
// base answers E_NOTIMPL for the pairs of the kinds (rotation, distance,
// connection, node flags, reference link).
struct IMireloElementEditImpl : IUnknown {
  static constexpr IID iid = "{A8190A4A-801A-45C0-9273-D04804D9D006}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The argument is not read.
  ORVO_SLOT(1) virtual HRESULT NotifyShapeChanged(VARIANT_BOOL unused) = 0;
  ORVO_SLOT(2) virtual HRESULT CommitShapeChanged(IUnknown* context) = 0;
  ORVO_SLOT(3) virtual HRESULT NotifyRotationChanged() = 0;
  ORVO_SLOT(4) virtual HRESULT CommitRotationChanged(IUnknown* context) = 0;
  ORVO_SLOT(5) virtual HRESULT NotifyDistanceChanged() = 0;
  ORVO_SLOT(6) virtual HRESULT CommitDistanceChanged(IUnknown* context) = 0;
  ORVO_SLOT(7) virtual HRESULT NotifyConnectionChanged(VARIANT_BOOL origin) = 0;
  ORVO_SLOT(8) virtual HRESULT CommitConnectionChanged(IUnknown* context, VARIANT_BOOL origin) = 0;
  ORVO_SLOT(9) virtual HRESULT NotifyAssociationsChanged() = 0;
  ORVO_SLOT(10) virtual HRESULT CommitAssociationsChanged(IUnknown* context) = 0;
  // Exactly VARIANT_TRUE: the relation string; else the relation tag.
  ORVO_SLOT(11) virtual HRESULT NotifyRelationChanged(VARIANT_BOOL which) = 0;
  ORVO_SLOT(12) virtual HRESULT CommitRelationChanged(IUnknown* context, VARIANT_BOOL which) = 0;
  // Exactly VARIANT_TRUE: the extra values; else the attribute values.
  ORVO_SLOT(13) virtual HRESULT NotifyValuesChanged(VARIANT_BOOL which) = 0;
  ORVO_SLOT(14) virtual HRESULT CommitValuesChanged(IUnknown* context, VARIANT_BOOL which) = 0;
  // `noUndo` is handed on to the diagram's record of the removal.
  ORVO_SLOT(15) virtual HRESULT NotifyRemoved(VARIANT_BOOL noUndo) = 0;
  ORVO_SLOT(16) virtual HRESULT CommitRemoved(IUnknown* context) = 0;
  ORVO_SLOT(17) virtual HRESULT NotifyNodeFlagChanged(VARIANT_BOOL root) = 0;
  ORVO_SLOT(18) virtual HRESULT CommitNodeFlagChanged(IUnknown* context, VARIANT_BOOL root) = 0;
  // Change bits set directly, with no notification.
  ORVO_SLOT(19) virtual HRESULT AddChangeFlags(ULONG bits) = 0;
  ORVO_SLOT(20) virtual HRESULT MarkShapeChanged() = 0;
  ORVO_SLOT(21) virtual HRESULT NotifyPositionChanged() = 0;
  ORVO_SLOT(22) virtual HRESULT CommitPositionChanged(IUnknown* context) = 0;
  ORVO_SLOT(23) virtual HRESULT NotifyReferenceLinkChanged() = 0;
  ORVO_SLOT(24) virtual HRESULT CommitReferenceLinkChanged(IUnknown* context) = 0;
  ORVO_SLOT(25) virtual HRESULT NotifyCreated(IMireloFeature* feature) = 0;
  ORVO_SLOT(26) virtual HRESULT CommitCreated(IUnknown* context) = 0;
  ORVO_SLOTS_END();
};

// Moves of an element's own geometry, between a projection into the given
// spatial reference and back. The new shape reaches the feature row when the
// diagram's journal is flushed.
struct IMireloElementGeometryImpl : IUnknown {
  static constexpr IID iid = "{6A4B6D92-75AA-4BA8-9B74-652BB1EB10EF}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT MoveGeometry(IUnknown* context, ISpatialReference* reference, double dx,
                               double dy) = 0;
  ORVO_SLOT(2) virtual HRESULT RotateGeometry(IUnknown* context, IPoint* point, double angle) = 0;
  ORVO_SLOTS_END();
};

// The symbology cells an element keeps, one per context key: the index of its
// cell in the diagram's symbology cache.
struct IMireloElementSymbologyImpl : IUnknown {
  static constexpr IID iid = "{736589DA-A931-486A-9D65-C7EE4DD556E7}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_FALSE when the element keeps no cell for the key.
  ORVO_SLOT(1) virtual HRESULT RemoveSymbol(ULONGLONG key) = 0;
  // 0xFFFFFFFF and S_FALSE when the element keeps no cell for the key.
  ORVO_SLOT(2) virtual HRESULT GetSymbol(ULONGLONG key, ULONG* value) = 0;
  ORVO_SLOT(3) virtual HRESULT SetSymbol(ULONGLONG key, ULONG value) = 0;
  ORVO_SLOTS_END();
};

// The root and end flags of a node, answered by the node and by its feature.
// A put announces the change (a node-flag record of the diagram).
struct IMireloFeatureNodeFlags : IUnknown {
  static constexpr IID iid = "{9FF6949E-9339-4626-891E-9D8161258F51}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_RootFlag(VARIANT_BOOL* flag) = 0;
  ORVO_SLOT(2) virtual HRESULT put_RootFlag(VARIANT_BOOL flag) = 0;
  ORVO_SLOT(3) virtual HRESULT get_EndFlag(VARIANT_BOOL* flag) = 0;
  ORVO_SLOT(4) virtual HRESULT put_EndFlag(VARIANT_BOOL flag) = 0;
  ORVO_SLOTS_END();
};

// The diagram's own hold on its elements (ours): what it tells an element
// beside the change protocol, and which writes nothing and sets no change bit.
struct IMireloElementHolding : IUnknown {
  static constexpr IID iid = "{6D1F3A52-8C47-4E0B-9A2D-5B7E61C3F804}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A journal record of `changeKind` was dropped unapplied (an aborted edit
  // session): its pending bit is cleared, so the next change records again.
  ORVO_SLOT(1) virtual HRESULT DropPendingChange(ULONG changeKind) = 0;
  // The diagram lets go of the element: an element that `net` holds forgets
  // its diagram, so that what needs one answers E_FAIL from then on.
  ORVO_SLOT(2) virtual HRESULT ForgetDiagram(IMireloNetImpl* net) = 0;
  // What the next store of the element's row writes: its change bits and the
  // ID of its stored row (-2: none). A save taken back puts them back.
  ORVO_SLOT(3) virtual HRESULT GetStoreState(ULONG* changeBits, LONG* storedId) = 0;
  ORVO_SLOT(4) virtual HRESULT RestoreStoreState(ULONG changeBits, LONG storedId) = 0;
  ORVO_SLOTS_END();
};

// Which incident edges of a node an enumeration lists: 0 the ending then the
// starting ones, 1 the starting ones, 2 the ending ones, 3 both with a
// self-loop listed once. Any other value is taken as 0.
enum IncidentLinkFilter : LONG {
  IncidentLinksAll = 0,
  IncidentLinksStarting = 1,
  IncidentLinksEnding = 2,
  IncidentLinksOnce = 3,
};

// The public side of a node: the features of the edges that touch it.
struct IMireloNode : IUnknown {
  static constexpr IID iid = "{A3E2B199-BB33-47F2-A246-60F4E0694945}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT get_IncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) = 0;
  ORVO_SLOT(2)
  virtual HRESULT get_IncidentFeatureSubLinks(LONG filter, IEnumMireloFeatureLink** links) = 0;
  // The links, then the sublinks.
  ORVO_SLOT(3)
  virtual HRESULT get_AllIncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) = 0;
  // Removes the vertices of every incident link (not sublink).
  ORVO_SLOT(4) virtual HRESULT RemoveIncidentLinkVertices(LONG filter) = 0;
  ORVO_SLOTS_END();
};

// The private side of the two kinds of node: the lists of the edges that touch
// it, which the edges themselves keep as they are connected. A link (an edge
// that answers IMireloLinkImpl) goes to the link lists, any other edge to the
// sublink lists.
struct IMireloNodeBaseImpl : IUnknown {
  static constexpr IID iid = "{9FACDF00-7553-4378-92B9-A2E578AB2F1A}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_FALSE when the edge is listed already.
  ORVO_SLOT(1) virtual HRESULT AddEndingLink(IMireloLink* edge) = 0;
  ORVO_SLOT(2) virtual HRESULT AddStartingLink(IMireloLink* edge) = 0;
  // S_FALSE when the edge is not listed.
  ORVO_SLOT(3) virtual HRESULT RemoveEndingLink(IMireloLink* edge) = 0;
  ORVO_SLOT(4) virtual HRESULT RemoveStartingLink(IMireloLink* edge) = 0;
  ORVO_SLOT(5) virtual HRESULT get_IncidentLinks(LONG filter, IEnumMireloLink** links) = 0;
  ORVO_SLOT(6) virtual HRESULT get_IncidentSubLinks(LONG filter, IEnumMireloLink** links) = 0;
  ORVO_SLOT(7) virtual HRESULT get_AllIncidentLinks(LONG filter, IEnumMireloLink** links) = 0;
  ORVO_SLOTS_END();
};

// The rotation of a node, answered by the node and by its feature. A put
// announces the change and writes it to the feature row at once.
struct IMireloFeatureRotation : IUnknown {
  static constexpr IID iid = "{16F56067-00C5-433A-ACA7-D9B3E8F247C9}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Rotation(double* rotation) = 0;
  ORVO_SLOT(2) virtual HRESULT put_Rotation(double rotation) = 0;
  // A node keeps no initial rotation of its own: 0.
  ORVO_SLOT(3) virtual HRESULT get_InitialRotation(double* rotation) = 0;
  ORVO_SLOTS_END();
};

// The quiet side of a node, for its diagram, the undo records and the loaders:
// no deleted test, no announcement.
struct IMireloNodeImpl : IUnknown {
  static constexpr IID iid = "{8B322AB7-D9CD-4FB3-A445-5DD30AB6F139}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT SetEndFlagQuiet() = 0;
  ORVO_SLOT(2) virtual HRESULT SetRootFlagQuiet() = 0;
  // The node's shape made from `geometry` for its class, and its rotation.
  ORVO_SLOT(3) virtual HRESULT TransformGeometry(IGeometry* geometry, double rotation) = 0;
  ORVO_SLOT(4) virtual HRESULT get_RootFlag(VARIANT_BOOL* flag) = 0;
  // Exactly VARIANT_TRUE sets the flag; any other value clears it.
  ORVO_SLOT(5) virtual HRESULT put_RootFlag(VARIANT_BOOL flag) = 0;
  ORVO_SLOT(6) virtual HRESULT get_EndFlag(VARIANT_BOOL* flag) = 0;
  ORVO_SLOT(7) virtual HRESULT put_EndFlag(VARIANT_BOOL flag) = 0;
  // A node without a geometry stands at (0, 0).
  ORVO_SLOT(8) virtual HRESULT RebuildGeometry() = 0;
  ORVO_SLOTS_END();
};

// The geometry of a node: its point, its initial point, its ports and its
// bounding box. `context` is a symbology context of the diagram's cache (the
// key object of a display); the node's cell in it gives its ports and bounds.
struct IMireloFeatureNodeGeometry : IUnknown {
  static constexpr IID iid = "{7D026A41-9481-472B-BAA1-FBC5D564D192}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A copy of the node's point (the centre of a container).
  ORVO_SLOT(1) virtual HRESULT get_Point(IPoint** point) = 0;
  // Moves the node to the point, taken in the node's spatial reference.
  ORVO_SLOT(2) virtual HRESULT put_Point(IPoint* point) = 0;
  // The point of the feature row's INITIALX and INITIALY.
  ORVO_SLOT(3) virtual HRESULT get_InitialPoint(IPoint** point) = 0;
  // The position written to INITIALX and INITIALY when the change is applied.
  ORVO_SLOT(4) virtual HRESULT SetPoint(IPoint* point) = 0;
  ORVO_SLOT(5) virtual HRESULT MoveTo(double x, double y) = 0;
  ORVO_SLOT(6) virtual HRESULT QueryCoords(double* x, double* y) = 0;
  ORVO_SLOT(7) virtual HRESULT GetPortCount(IUnknown* context, ULONG* count) = 0;
  // Port 0 or less, or a port the node has no offset for: the node's point.
  ORVO_SLOT(8) virtual HRESULT GetPortPoint(IUnknown* context, LONG port, IPoint** point) = 0;
  ORVO_SLOT(9)
  virtual HRESULT QueryPortCoords(IUnknown* context, LONG port, double* x, double* y) = 0;
  ORVO_SLOT(10)
  virtual HRESULT QueryBoundingBox(IUnknown* context, double* xmin, double* ymin, double* xmax,
                                   double* ymax) = 0;
  ORVO_SLOTS_END();
};

// The public side of an edge: its ends, handed in and out as the features of
// their nodes, and their port numbers (-1 or 0: the node itself).
struct IMireloLink : IUnknown {
  static constexpr IID iid = "{D5F35D97-D60B-4FBE-B980-6E8872FFD54E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_OriginPortNumber(LONG* port) = 0;
  ORVO_SLOT(2) virtual HRESULT put_OriginPortNumber(LONG port) = 0;
  ORVO_SLOT(3) virtual HRESULT get_ExtremityPortNumber(LONG* port) = 0;
  ORVO_SLOT(4) virtual HRESULT put_ExtremityPortNumber(LONG port) = 0;
  // S_FALSE and null when the node has no feature yet.
  ORVO_SLOT(5) virtual HRESULT get_OriginNode(IMireloFeatureNode** node) = 0;
  ORVO_SLOT(6) virtual HRESULT putref_OriginNode(IMireloFeatureNode* node) = 0;
  ORVO_SLOT(7) virtual HRESULT get_ExtremityNode(IMireloFeatureNode** node) = 0;
  ORVO_SLOT(8) virtual HRESULT putref_ExtremityNode(IMireloFeatureNode* node) = 0;
  ORVO_SLOT(9) virtual HRESULT SetOrigin(IMireloFeatureNode* node, LONG port) = 0;
  ORVO_SLOT(10) virtual HRESULT SetExtremity(IMireloFeatureNode* node, LONG port) = 0;
  ORVO_SLOT(11) virtual HRESULT GetOrigin(IMireloFeatureNode** node, LONG* port) = 0;
  ORVO_SLOT(12) virtual HRESULT GetExtremity(IMireloFeatureNode** node, LONG* port) = 0;
  ORVO_SLOTS_END();
};

// The private side of the two kinds of edge: their end nodes, handed in and
// out as node elements, and the key of their end names.
struct IMireloLinkBaseImpl : IUnknown {
  static constexpr IID iid = "{276F214A-C08D-4C61-8EB8-7D908155FA08}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_OriginNodeImpl(IMireloNode** node) = 0;
  ORVO_SLOT(2) virtual HRESULT putref_OriginNodeKeepPort(IMireloNode* node) = 0;
  ORVO_SLOT(3) virtual HRESULT get_ExtremityNodeImpl(IMireloNode** node) = 0;
  ORVO_SLOT(4) virtual HRESULT putref_ExtremityNodeKeepPort(IMireloNode* node) = 0;
  ORVO_SLOT(5) virtual HRESULT ConnectOrigin(IMireloNode* node, LONG port) = 0;
  ORVO_SLOT(6) virtual HRESULT ConnectExtremity(IMireloNode* node, LONG port) = 0;
  ORVO_SLOT(7) virtual HRESULT GetOriginImpl(IMireloNode** node, LONG* port) = 0;
  ORVO_SLOT(8) virtual HRESULT GetExtremityImpl(IMireloNode** node, LONG* port) = 0;
  // The quiet end edits: no change is announced.
  ORVO_SLOT(9) virtual HRESULT SetOriginImpl(IMireloNode* node, LONG port) = 0;
  ORVO_SLOT(10) virtual HRESULT SetExtremityImpl(IMireloNode* node, LONG port) = 0;
  // The key the diagram's lookup table of links by end names keeps the link under.
  ORVO_SLOT(11) virtual HRESULT get_EndNamesKey(BSTR* key) = 0;
  ORVO_SLOTS_END();
};

// The private side of a link: its ends set as a stored row gives them, and the
// lists of the nodes on links and sublinks that stand on it.
struct IMireloLinkImpl : IUnknown {
  static constexpr IID iid = "{AF1060E2-982E-4B91-A23B-DE0862A89596}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Quiet: each end and port is taken only while the link has none; the
  // geometry replaces the link's.
  ORVO_SLOT(1)
  virtual HRESULT ConnectEnds(IUnknown* origin, LONG originPort, IUnknown* extremity,
                              LONG extremityPort, IGeometry* geometry) = 0;
  // S_FALSE when the element is listed already.
  ORVO_SLOT(2) virtual HRESULT AddSubLink(IUnknown* element) = 0;
  ORVO_SLOT(3) virtual HRESULT AddNodeOnLink(IUnknown* element) = 0;
  // S_FALSE when the element is not listed.
  ORVO_SLOT(4) virtual HRESULT RemoveSubLink(IUnknown* element) = 0;
  ORVO_SLOT(5) virtual HRESULT RemoveNodeOnLink(IUnknown* element) = 0;
  ORVO_SLOTS_END();
};

// The elements that stand on a link, newest first.
struct IMireloReferenceLink : IUnknown {
  static constexpr IID iid = "{C001C5A8-D03C-4E40-9A1C-2913C8B1F20D}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_NodesOnLink(IEnumMireloNodeOnLink** nodes) = 0;
  ORVO_SLOT(2) virtual HRESULT get_SubLinks(IEnumMireloSubLink** subLinks) = 0;
  ORVO_SLOTS_END();
};

// The features of the elements that stand on a link; an element without a
// feature is left out.
struct IMireloFeatureReferenceLink : IUnknown {
  static constexpr IID iid = "{610DFD26-7038-4693-8190-F9A8190752A5}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_FeatureNodesOnLink(IEnumMireloFeatureNodeOnLink** nodes) = 0;
  ORVO_SLOT(2) virtual HRESULT get_FeatureSubLinks(IEnumMireloFeatureSubLink** subLinks) = 0;
  ORVO_SLOTS_END();
};

// The vertices of a link: the points of its polyline between the two end
// points (vertex i is point i + 1). The initial vertices are those of the
// link's "InitialListPoints" text, read afresh each time.
struct IMireloFeatureLinkGeometry : IUnknown {
  static constexpr IID iid = "{28FF508F-3CCE-45DB-8ED3-C6375888DA54}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_OriginPoint(IUnknown* context, IPoint** point) = 0;
  ORVO_SLOT(2) virtual HRESULT get_ExtremityPoint(IUnknown* context, IPoint** point) = 0;
  ORVO_SLOT(3) virtual HRESULT get_VertexCount(LONG* count) = 0;
  // S_OK and null for an index out of range.
  ORVO_SLOT(4) virtual HRESULT GetVertex(LONG index, IPoint** point) = 0;
  // Announces no shape change.
  ORVO_SLOT(5) virtual HRESULT PutVertex(LONG index, IPoint* point) = 0;
  ORVO_SLOT(6) virtual HRESULT get_InitialVertexCount(LONG* count) = 0;
  ORVO_SLOT(7) virtual HRESULT GetInitialVertex(LONG index, IPoint** point) = 0;
  // Changes a copy of the initial vertices only: nothing is kept.
  ORVO_SLOT(8) virtual HRESULT PutInitialVertex(LONG index, IPoint* point) = 0;
  // The vertices of `geometry` become the link's "InitialListPoints" text.
  ORVO_SLOT(9) virtual HRESULT SaveInitialVertices(IGeometry* geometry) = 0;
  // The initial vertices between the initial points of the end nodes.
  ORVO_SLOT(10) virtual HRESULT get_InitialShape(IGeometry** shape) = 0;
  // The editors announce the shape change first. An index or count that
  // would reach an end point is refused with E_INVALIDARG.
  ORVO_SLOT(11) virtual HRESULT AddVertex(IPoint* point) = 0;
  ORVO_SLOT(12) virtual HRESULT InsertVertex(LONG index, IPoint* point) = 0;
  // Fills `point` with the vertex's coordinates (and announces a shape change).
  ORVO_SLOT(13) virtual HRESULT QueryVertex(LONG index, IPoint* point) = 0;
  ORVO_SLOT(14) virtual HRESULT InsertVertices(LONG index, IPointCollection* points) = 0;
  ORVO_SLOT(15) virtual HRESULT AddVertices(IPointCollection* points) = 0;
  ORVO_SLOT(16) virtual HRESULT SetVertices(IPointCollection* points) = 0;
  ORVO_SLOT(17) virtual HRESULT RemoveVertices(LONG index, LONG count) = 0;
  ORVO_SLOT(18) virtual HRESULT RemoveAllVertices() = 0;
  ORVO_SLOTS_END();
};

// The public side of a node on link: its reference link, handed in and out
// as an element or as its feature.
struct IMireloNodeOnLink : IUnknown {
  static constexpr IID iid = "{5B72096A-0F2F-4E43-B22A-BE57D71EEB70}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_FALSE and null without a reference link or without its feature.
  ORVO_SLOT(1) virtual HRESULT get_ReferenceLinkFeature(IMireloFeatureLink** link) = 0;
  ORVO_SLOT(2) virtual HRESULT putref_ReferenceLinkFeature(IMireloFeatureLink* link) = 0;
  ORVO_SLOT(3) virtual HRESULT get_ReferenceLink(IMireloLink** link) = 0;
  // Announces the change; null: E_INVALIDARG.
  ORVO_SLOT(4) virtual HRESULT putref_ReferenceLink(IMireloLink* link) = 0;
  ORVO_SLOTS_END();
};

// The quiet side of a node on link, for the loaders, the text layout and the
// undo records: no announcement.
struct IMireloNodeOnLinkImpl : IUnknown {
  static constexpr IID iid = "{B6E6EFD7-40B1-4710-9F18-30CEFCD1DE9F}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Takes the link only while the node has none, the position and rotation
  // only while they are 0; the flag is not read.
  ORVO_SLOT(1)
  virtual HRESULT AttachToReferenceLink(IMireloLink* link, double position, VARIANT_BOOL unused,
                                        double rotation) = 0;
  ORVO_SLOT(2) virtual HRESULT GetPosition(double* position, VARIANT_BOOL* relative) = 0;
  ORVO_SLOT(3) virtual HRESULT PutPosition(double position, VARIANT_BOOL relative) = 0;
  ORVO_SLOTS_END();
};

// The public side of a sublink: the link it is a piece of.
struct IMireloSubLink : IUnknown {
  static constexpr IID iid = "{5F2EF932-0E20-4619-A5CE-F1D3EFCABE63}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // S_FALSE and null without a reference link or without its feature.
  ORVO_SLOT(1) virtual HRESULT get_ReferenceLinkElement(IMireloFeatureLink** link) = 0;
  // S_OK and null without a reference link.
  ORVO_SLOT(2) virtual HRESULT get_ReferenceLink(IMireloLink** link) = 0;
  ORVO_SLOTS_END();
};

// The quiet side of a sublink, for the loaders and the text layout.
struct IMireloSubLinkImpl : IUnknown {
  static constexpr IID iid = "{6BF1DB97-57D6-45B4-8A6C-6D1A4642E53C}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Each of the reference link, the ends and the ports is taken only while
  // the sublink has none; nothing is announced.
  ORVO_SLOT(1)
  virtual HRESULT Attach(IMireloLink* referenceLink, IMireloNode* origin, LONG originPort,
                         IMireloNode* extremity, LONG extremityPort) = 0;
  ORVO_SLOTS_END();
};

// The public side of a drawing: no operations of its own, it marks the
// element as one.
struct IMireloDrawing : IUnknown {
  static constexpr IID iid = "{BE2F8157-5642-4DB1-BDFD-D054EB8D63B8}"_guid;
};

// The quiet side of a drawing, for the text layout.
struct IMireloDrawingImpl : IUnknown {
  static constexpr IID iid = "{D97657F6-5F0E-41BA-812F-B4BC09BBFE11}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // The drawing's shape made from `geometry` for its class, and its rotation;
  // a transformation that gives no shape keeps the one it has.
  ORVO_SLOT(1) virtual HRESULT TransformGeometry(IGeometry* geometry, double rotation) = 0;
  ORVO_SLOTS_END();
};
