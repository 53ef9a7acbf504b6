// Interfaces of the in-memory elements of a diagram.
#pragma once

#include "com/unknown.h"
#include "com/variant.h"
#include "host/geometry/slots.h"

struct IEnumMireloFeatureAssociation;
struct IEnumSchematicAttribute;
struct IFeature;
struct IGeometry;
struct IMireloDiagram;
struct IMireloFeature;
struct IMireloFeatureAssociation;
struct IMireloFeatureImpl;
struct IPropertySet;
struct IRowBuffer;
struct ISchematicAttribute;
struct ISchematicElementClass;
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

struct IMireloLink : IUnknown {
  static constexpr IID iid = "{D5F35D97-D60B-4FBE-B980-6E8872FFD54E}"_guid;
};

struct IMireloNodeOnLink : IUnknown {
  static constexpr IID iid = "{5B72096A-0F2F-4E43-B22A-BE57D71EEB70}"_guid;
};

struct IMireloSubLink : IUnknown {
  static constexpr IID iid = "{5F2EF932-0E20-4619-A5CE-F1D3EFCABE63}"_guid;
};
