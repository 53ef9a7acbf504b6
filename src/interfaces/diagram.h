// Interfaces of the in-memory diagram: its public and private sides, the net of
// its elements and the element registry through which new elements enter it.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IEnumMireloDiagram;
struct IEnumMireloElement;
struct IEnumMireloFeature;
struct IMireloElement;
struct IMireloElementImpl;
struct IMireloFeature;
struct IMireloFeatureClass;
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

// The open diagrams of a diagram template.
struct IMireloDiagramContainer : IUnknown {
  static constexpr IID iid = "{680DDB72-F00C-41D4-A2DB-3A1383D70D84}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT get_MireloDiagrams(IEnumMireloDiagram** diagrams) = 0;
  // S_FALSE and a null out when no diagram of that name is open.
  ORVO_SLOT(2) virtual HRESULT get_MireloDiagram(BSTR name, IMireloDiagram** diagram) = 0;
  ORVO_SLOTS_END();
};
