// Interfaces of the in-memory diagram: its public and private sides, the net of
// its elements and the element registry through which new elements enter it.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IEnumMireloDiagram;
struct IEnumMireloElement;
struct IEnumMireloFeature;
struct IEnumMireloFeatureClass;
struct IGeometry;
struct IMireloElement;
struct IMireloElementImpl;
struct IMireloFeature;
struct IMireloFeatureClass;
struct IOperationRecorder;
struct ISchematicDiagramClass;
struct ISchematicElementClass;
struct IStoredDiagram;

struct IMireloDiagram : IUnknown {
  static constexpr IID iid = "{EE80922C-6DC5-4729-8B60-E67F166CC9EF}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Name(BSTR* name) = 0;
  // The stored diagram of the diagram's name, fetched once and kept.
  ORVO_SLOT(2) virtual HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) = 0;
  ORVO_SLOT(3) virtual HRESULT get_SchematicDiagramClass(ISchematicDiagramClass** diagramClass) = 0;
  // `context` is the edit context of the save, or null.
  ORVO_SLOT(4) virtual HRESULT Save(IUnknown* context) = 0;
  ORVO_SLOT(5) virtual HRESULT Reload() = 0;
  // The features of the elements: all, one by element type and name, by type, by class.
  ORVO_SLOT(6) virtual HRESULT get_Features(IEnumMireloFeature** features) = 0;
  ORVO_SLOT(7)
  virtual HRESULT GetFeatureByName(LONG elementType, BSTR name, IMireloFeature** feature) = 0;
  ORVO_SLOT(8)
  virtual HRESULT GetFeaturesByType(LONG elementType, IEnumMireloFeature** features) = 0;
  ORVO_SLOT(9)
  virtual HRESULT GetFeaturesByClass(ISchematicElementClass* elementClass,
                                     IEnumMireloFeature** features) = 0;
  ORVO_SLOT(10) virtual HRESULT get_IsModified(VARIANT_BOOL* modified) = 0;
  ORVO_SLOT(11) virtual HRESULT put_IsModified(VARIANT_BOOL modified) = 0;
  // The flag kept in step with the stored diagram's; E_INVALIDARG for a null out.
  ORVO_SLOT(12) virtual HRESULT get_DiagramFlag(VARIANT_BOOL* flag) = 0;
  ORVO_SLOT(13) virtual HRESULT put_DiagramFlag(VARIANT_BOOL flag) = 0;
  ORVO_SLOTS_END();
};

// The private side of a diagram, used by its template, its elements and
// features, the replayable operations and the storage side.
struct IMireloDiagramImpl : IUnknown {
  static constexpr IID iid = "{0E7E7EC2-C915-49C6-942F-6F83B0F06407}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_IsModified(VARIANT_BOOL* modified) = 0;
  ORVO_SLOT(2) virtual HRESULT get_HasNodesOnLinks(VARIANT_BOOL* hasNodesOnLinks) = 0;
  // Leaves the template's cache of open diagrams and lets go of the elements.
  ORVO_SLOT(3) virtual HRESULT Detach() = 0;
  // Moves the diagram to its new name in the template's cache.
  ORVO_SLOT(4) virtual HRESULT Rename(BSTR newName) = 0;
  // The container of the replayable operations stored with the diagram.
  ORVO_SLOT(5) virtual HRESULT get_StoredOperations(IUnknown** operations) = 0;
  ORVO_SLOT(6) virtual HRESULT CopyLayoutTo(IMireloDiagram* target) = 0;
  // The update bracket; BeginUpdateEx is BeginUpdate.
  ORVO_SLOT(7) virtual HRESULT BeginUpdate() = 0;
  ORVO_SLOT(8) virtual HRESULT EndUpdate() = 0;
  ORVO_SLOT(9) virtual HRESULT BeginUpdateEx() = 0;
  // An object whose extent the diagram reports, or null.
  ORVO_SLOT(10) virtual HRESULT get_ExtentSource(IUnknown** source) = 0;
  ORVO_SLOT(11) virtual HRESULT putref_ExtentSource(IUnknown* source) = 0;
  // The internal save; the flags go on to the feature classes' cleaning of stored rows.
  ORVO_SLOT(12)
  virtual HRESULT Save(IUnknown* context, VARIANT_BOOL modifiedOnly, VARIANT_BOOL valuesOnly) = 0;
  ORVO_SLOT(13) virtual HRESULT UnregisterListener(IUnknown* listener) = 0;
  ORVO_SLOT(14) virtual HRESULT RegisterListener(IUnknown* listener) = 0;
  ORVO_SLOT(15) virtual HRESULT get_IsListening(VARIANT_BOOL* listening) = 0;
  ORVO_SLOT(16) virtual HRESULT put_IsListening(VARIANT_BOOL listening) = 0;
  // The read-only flag taken from the stored diagram at load.
  ORVO_SLOT(17) virtual HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) = 0;
  // Passed on to the dataset's diagram notification events.
  ORVO_SLOT(18) virtual HRESULT NotifyDataset(IUnknown* first, LONG value, IUnknown* second) = 0;
  // The class identifier text of the last layout algorithm applied.
  ORVO_SLOT(19) virtual HRESULT get_LastAlgoCLSID(BSTR* clsid) = 0;
  ORVO_SLOT(20) virtual HRESULT put_LastAlgoCLSID(BSTR clsid) = 0;
  // Makes sure the diagram has the in-memory feature class of `elementClass`.
  ORVO_SLOT(21) virtual HRESULT EnsureFeatureClass(ISchematicElementClass* elementClass) = 0;
  ORVO_SLOT(22) virtual HRESULT SaveProperties() = 0;
  // The template's default node class.
  ORVO_SLOT(23) virtual HRESULT get_DefaultNodeClass(ISchematicElementClass** elementClass) = 0;
  ORVO_SLOT(24)
  virtual HRESULT SaveFeatureClasses(ULONG evaluationMode, VARIANT_BOOL valuesOnly) = 0;
  ORVO_SLOT(25) virtual HRESULT get_UpdateFlag(USHORT* flag) = 0;
  ORVO_SLOT(26) virtual HRESULT put_UpdateFlag(USHORT flag) = 0;
  ORVO_SLOT(27) virtual HRESULT put_UpdateValue(ULONG value) = 0;
  ORVO_SLOT(28) virtual HRESULT ReplayStoredOperations() = 0;
  ORVO_SLOTS_END();
};

// The elements of a diagram, in five name tables by element type (1 node, 2
// link, 3 drawing, 4 node on link, 5 sublink).
struct IMireloNet : IUnknown {
  static constexpr IID iid = "{52CD95D7-5CD7-4EE7-ACA6-BDC30197FF2F}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_Elements(IEnumMireloElement** elements) = 0;
  // By exact name in the table of `elementType`: S_OK with the element, S_FALSE
  // when absent or for a null name; S_OK and null for a type without a table.
  ORVO_SLOT(2)
  virtual HRESULT GetElementByName(LONG elementType, BSTR name, IMireloElement** element) = 0;
  ORVO_SLOT(3)
  virtual HRESULT GetElementsByType(LONG elementType, IEnumMireloElement** elements) = 0;
  ORVO_SLOT(4)
  virtual HRESULT GetElementsByClass(ISchematicElementClass* elementClass,
                                     IEnumMireloElement** elements) = 0;
  ORVO_SLOTS_END();
};

// The private side of the net: the registry that new elements enter (a name
// of 128 characters or more is refused with SCH_E_NAME_TOO_LONG), the records
// of element changes, the load and the lookup tables of links.
struct IMireloNetImpl : IUnknown {
  static constexpr IID iid = "{6CF4D479-0DAE-4750-BE12-CD4D24B6705E}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT AddNode(IUnknown* element) = 0;
  ORVO_SLOT(2) virtual HRESULT AddLink(IUnknown* element) = 0;
  ORVO_SLOT(3) virtual HRESULT AddDrawing(IUnknown* element) = 0;
  ORVO_SLOT(4) virtual HRESULT AddNodeOnLink(IUnknown* element) = 0;
  ORVO_SLOT(5) virtual HRESULT AddSubLink(IUnknown* element) = 0;
  ORVO_SLOT(6) virtual HRESULT RemoveNode(IUnknown* element) = 0;
  ORVO_SLOT(7) virtual HRESULT RemoveLink(IUnknown* element) = 0;
  ORVO_SLOT(8) virtual HRESULT RemoveDrawing(IUnknown* element) = 0;
  ORVO_SLOT(9) virtual HRESULT RemoveNodeOnLink(IUnknown* element) = 0;
  ORVO_SLOT(10) virtual HRESULT RemoveSubLink(IUnknown* element) = 0;
  ORVO_SLOT(11) virtual HRESULT RecordShapeChange(IMireloElementImpl* element) = 0;
  ORVO_SLOT(12) virtual HRESULT RecordRotationChange(IMireloElementImpl* element) = 0;
  ORVO_SLOT(13) virtual HRESULT RecordDistanceChange(IMireloElementImpl* element) = 0;
  ORVO_SLOT(14) virtual HRESULT RecordAssociationsChange(IMireloElementImpl* element) = 0;
  ORVO_SLOT(15)
  virtual HRESULT RecordRelationChange(IMireloElementImpl* element, VARIANT_BOOL which) = 0;
  ORVO_SLOT(16)
  virtual HRESULT RecordUserDataChange(IMireloElementImpl* element, VARIANT_BOOL which) = 0;
  ORVO_SLOT(17)
  virtual HRESULT RecordConnectionChange(IMireloElementImpl* element, VARIANT_BOOL origin) = 0;
  ORVO_SLOT(18) virtual HRESULT RecordRemove(IMireloElementImpl* element, VARIANT_BOOL noUndo) = 0;
  ORVO_SLOT(19)
  virtual HRESULT RecordNodeFlagChange(IMireloElementImpl* node, VARIANT_BOOL root) = 0;
  // Applies the change journal; S_FALSE while an edit session records it.
  ORVO_SLOT(20) virtual HRESULT FlushChanges(IUnknown* context) = 0;
  ORVO_SLOT(21) virtual HRESULT SetLayoutLoaded() = 0;
  ORVO_SLOT(22) virtual HRESULT put_LoadMode(ULONG loadMode) = 0;
  ORVO_SLOT(23) virtual HRESULT get_LoadMode(ULONG* loadMode) = 0;
  ORVO_SLOT(24) virtual HRESULT Load(ULONG loadMode) = 0;
  ORVO_SLOT(25) virtual HRESULT Reload(ULONG loadMode) = 0;
  ORVO_SLOT(26) virtual HRESULT RecordPositionChange(IMireloElementImpl* element) = 0;
  ORVO_SLOT(27) virtual HRESULT RecordReferenceLinkChange(IMireloElementImpl* element) = 0;
  ORVO_SLOT(28)
  virtual HRESULT RecordCreate(IMireloElementImpl* element, IMireloFeature* feature) = 0;
  ORVO_SLOT(29)
  virtual HRESULT RecordFieldChange(ULONG changeBits, IMireloElementImpl* element,
                                    ULONG fieldIndex) = 0;
  ORVO_SLOT(30)
  virtual HRESULT GetFeatureByBaseName(IMireloFeatureClass* featureClass, BSTR name,
                                       IMireloFeature** feature) = 0;
  ORVO_SLOT(31)
  virtual HRESULT GetFeatureByEndNamesKey(IMireloFeatureClass* featureClass, BSTR namePrefix,
                                          BSTR key, IMireloFeature** feature) = 0;
  ORVO_SLOT(32) virtual HRESULT BuildLookupTables() = 0;
  ORVO_SLOT(33) virtual HRESULT ClearLookupTables() = 0;
  ORVO_SLOTS_END();
};

// Library-internal: what a load that makes elements row by row tells the
// diagram's name tables ahead of the rows, so that the lookups of the names
// find their memory at hand. Neither changes what a table holds or answers.
struct IMireloNetLookahead : IUnknown {
  static constexpr IID iid = "{0D7C5E91-3A2B-4C86-9F14-B6E2A8D370C9}"_guid;
  // The table of `elementType` is about to take `count` more elements: it
  // makes room for them when it can (else it grows as they come).
  virtual void ExpectElements(LONG elementType, ULONG count) = 0;
  // The table of `elementType` is about to be asked for the name: it asks
  // memory for where the lookup starts.
  virtual void PrefetchName(LONG elementType, const OLECHAR* text, ULONG length) = 0;
};

// The edit session of a diagram: while an outside recorder is attached, the
// changes of its elements wait in the diagram's change journal and each one
// also gives the recorder an undo record; stopping the session applies them.
struct IMireloDiagramEdit : IUnknown {
  static constexpr IID iid = "{98878B80-8200-4424-9CFC-3356F447D0E5}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // VARIANT_TRUE while no recorder is attached.
  ORVO_SLOT(1) virtual HRESULT get_CanStartEdit(VARIANT_BOOL* canStart) = 0;
  // S_FALSE, the recorder not taken, while another one is attached.
  ORVO_SLOT(2) virtual HRESULT StartEdit(IOperationRecorder* recorder) = 0;
  // Applies the journal and tells the dataset; S_FALSE for another recorder.
  ORVO_SLOT(3) virtual HRESULT StopEdit(IOperationRecorder* recorder, VARIANT_BOOL flag) = 0;
  // Drops the journal unapplied; S_FALSE for another recorder.
  ORVO_SLOT(4) virtual HRESULT AbortEdit(IOperationRecorder* recorder) = 0;
  ORVO_SLOTS_END();
};

// Edits of a diagram through its features: a move of features, and the
// creation of elements in a feature class.
struct IMireloNetFeatureEdit : IUnknown {
  static constexpr IID iid = "{29FAE74D-81FE-48BE-8D7E-1D7C83BCBA8B}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Moves the elements of `features` by the vector from the start of the curve
  // `displacement` to its end.
  ORVO_SLOT(1)
  virtual HRESULT MoveFeatures(IUnknown* context, IEnumMireloFeature* features,
                               IGeometry* displacement) = 0;
  ORVO_SLOT(2)
  virtual HRESULT CreateNode(IMireloFeatureClass* featureClass, IGeometry* geometry, BSTR name,
                             IMireloFeature** feature) = 0;
  ORVO_SLOT(3)
  virtual HRESULT CreateLink(IMireloFeatureClass* featureClass, IMireloFeature* origin,
                             IMireloFeature* extremity, BSTR name, IMireloFeature** feature) = 0;
  ORVO_SLOT(4)
  virtual HRESULT CreateNodeOnLink(IMireloFeatureClass* featureClass, IMireloFeature* referenceLink,
                                   double position, VARIANT_BOOL relative, BSTR name,
                                   IMireloFeature** feature) = 0;
  ORVO_SLOT(5)
  virtual HRESULT CreateSubLink(IMireloFeatureClass* featureClass, IMireloFeature* referenceLink,
                                IMireloFeature* from, IMireloFeature* to, BSTR name,
                                IMireloFeature** feature) = 0;
  ORVO_SLOT(6)
  virtual HRESULT CreateNodeOnLinkFromAttributes(IMireloFeatureClass* featureClass,
                                                 IGeometry* geometry, IUnknown* context, BSTR name,
                                                 IMireloFeature** feature) = 0;
  // `ignored` is not read.
  ORVO_SLOT(7)
  virtual HRESULT CreateLinkFromAttributes(IMireloFeatureClass* featureClass, IUnknown* ignored,
                                           IUnknown* context, BSTR name,
                                           IMireloFeature** feature) = 0;
  ORVO_SLOT(8)
  virtual HRESULT CreateSubLinkFromAttributes(IMireloFeatureClass* featureClass, IUnknown* context,
                                              BSTR name, IMireloFeature** feature) = 0;
  ORVO_SLOTS_END();
};

// The root flag (kind 0) and the end flag (kind 1) of a diagram's nodes. A
// node is a node element or its feature; other kinds do nothing.
struct IMireloFlagManager : IUnknown {
  static constexpr IID iid = "{85669C04-E45F-41FA-A360-16C77F93DDC7}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Clears the flag of every node whose feature can be told.
  ORVO_SLOT(1) virtual HRESULT ClearFlags(LONG kind) = 0;
  ORVO_SLOT(2) virtual HRESULT SetFlag(LONG kind, IUnknown* node, VARIANT_BOOL value) = 0;
  ORVO_SLOT(3) virtual HRESULT GetFlag(LONG kind, IUnknown* node, VARIANT_BOOL* value) = 0;
  // The features of the nodes whose flag is set.
  ORVO_SLOT(4) virtual HRESULT GetFlaggedNodes(LONG kind, IEnumMireloFeature** nodes) = 0;
  ORVO_SLOTS_END();
};

// A diagram's in-memory feature classes, one per element class.
struct IMireloFeatureClassContainer : IUnknown {
  static constexpr IID iid = "{99B2D0D7-836E-4392-A417-C570F96020EA}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_FeatureClasses(IEnumMireloFeatureClass** featureClasses) = 0;
  // The feature class cached for the element-class pointer exactly as given
  // (another interface of the same class misses): S_FALSE and null when none.
  ORVO_SLOT(2)
  virtual HRESULT GetFeatureClass(ISchematicElementClass* elementClass,
                                  IMireloFeatureClass** featureClass) = 0;
  ORVO_SLOTS_END();
};

// The symbology cache of a diagram: per symbology context (an outside object,
// compared by pointer) numbered cells, each with the four bounds of a symbol
// and the offsets of its ports, and the context of each display. Outside
// drawing components fill it; the elements read it.
struct IMireloDiagramSymbologyImpl : IUnknown {
  static constexpr IID iid = "{069A81AA-EB21-4011-9E2C-D2C0A075C2BD}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Drops the context's cells and index; every element forgets its cell in it.
  ORVO_SLOT(1) virtual HRESULT RemoveContext(IUnknown* context) = 0;
  // Forgets the display's context; S_FALSE for a display not registered.
  ORVO_SLOT(2) virtual HRESULT RemoveKey(IUnknown* display) = 0;
  // Maps the display to the context; with `reset` exactly VARIANT_TRUE the
  // context is removed first.
  ORVO_SLOT(3)
  virtual HRESULT RegisterContext(IUnknown* display, IUnknown* context, VARIANT_BOOL reset) = 0;
  // The display's context; for a display not registered, the context handed
  // out last.
  ORVO_SLOT(4) virtual HRESULT GetKeyObject(IUnknown* display, IUnknown** context) = 0;
  // The cell of (object, value) in the context: E_FAIL and -1 when none.
  ORVO_SLOT(5)
  virtual HRESULT FindCell(IUnknown* context, IUnknown* object, double value, LONG* cell) = 0;
  // A new cell for (object, value): every addition takes a fresh index.
  ORVO_SLOT(6)
  virtual HRESULT AddCell(IUnknown* context, IUnknown* object, double value, ULONG* cell) = 0;
  ORVO_SLOT(7)
  virtual HRESULT SetCellBounds(IUnknown* context, LONG cell, double bound0, double bound1,
                                double bound2, double bound3) = 0;
  // -0.5, -0.5, 0.5, 0.5 and no entry object when the cell is not there.
  ORVO_SLOT(8)
  virtual HRESULT GetCellBounds(IUnknown* context, LONG cell, double* bound0, double* bound1,
                                double* bound2, double* bound3, IUnknown** entryObject) = 0;
  // The number of port entries of the cell.
  ORVO_SLOT(9) virtual HRESULT GetCellValue(IUnknown* context, LONG cell, ULONG* portCount) = 0;
  // Ports count from 1, up to kMaxSymbolPort.
  ORVO_SLOT(10)
  virtual HRESULT SetPortOffset(IUnknown* context, LONG cell, LONG port, double dx, double dy) = 0;
  ORVO_SLOT(11)
  virtual HRESULT GetPortOffset(IUnknown* context, LONG cell, LONG port, double* dx, double* dy,
                                IUnknown** entryObject) = 0;
  // The object handed out with the context's bounds and offsets.
  ORVO_SLOT(12) virtual HRESULT PutEntryObject(IUnknown* context, IUnknown* object) = 0;
  ORVO_SLOTS_END();
};

// The highest port number a symbology cell keeps offsets for.
inline constexpr LONG kMaxSymbolPort = 4096;

// The open diagrams of a diagram template.
struct IMireloDiagramContainer : IUnknown {
  static constexpr IID iid = "{680DDB72-F00C-41D4-A2DB-3A1383D70D84}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) = 0;
  // S_FALSE and a null out when no diagram of that name is open.
  ORVO_SLOT(2) virtual HRESULT get_MireloDiagram(BSTR name, IMireloDiagram** diagram) = 0;
  ORVO_SLOTS_END();
};
