// Interfaces of the feature adapter: in-memory feature classes, features and
// feature associations.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geometry/slots.h"

struct IEnumMireloFeatureAssociation;
struct IEnumSchematicAttribute;
struct IMireloDiagram;
struct IMireloElementImpl;
struct ISchematicElementClass;
struct IStoredDiagram;
struct IStoredElement;

struct IMireloFeatureClass : IUnknown {
  static constexpr IID iid = "{5438BD1F-3AE9-4B3B-A028-6B696C28E4EF}"_guid;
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

struct IMireloFeatureLink : IUnknown {
  static constexpr IID iid = "{81BD11AF-071D-4936-80F7-E4B0A6EBCBCD}"_guid;
};

struct IMireloFeatureNodeOnLink : IUnknown {
  static constexpr IID iid = "{8F836EF3-49B3-4402-83CD-53A72DB47902}"_guid;
};

struct IMireloFeatureSubLink : IUnknown {
  static constexpr IID iid = "{C86452F6-D957-409F-8B80-5CAF4E2FC7DE}"_guid;
};

// The in-memory workspace of a dataset: the one workspace of the in-memory
// feature classes of its open diagrams.
struct IMireloWorkspaceImpl : IUnknown {
  static constexpr IID iid = "{0440968A-8814-456C-AD22-B0820B29D9EC}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Keeps the storage workspace object of the dataset (counted); null: E_POINTER.
  ORVO_SLOT(1) virtual HRESULT putref_DatasetContext(IUnknown* context) = 0;
  ORVO_SLOTS_END();
};
