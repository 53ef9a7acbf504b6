// FeatureFace<Owner, I>: a second table of a feature's operations. Each
// kind's feature interface (and the node on link's IMireloFeatureNode, the
// sublink's IMireloFeatureLink) begins with the operations of IMireloFeature;
// this part answers them with the feature's own implementation, so that one
// implementation serves every table. Owner stands on MireloFeature.
#pragma once

#include "frame/unknown.h"
#include "interfaces/features.h"

namespace orvo {

template <class Owner, class I>
class FeatureFace : public Delegating<Owner, I> {
 public:
  // Results and output pointers pass through untouched: a failure code reaches the caller as the
  // feature gave it, and no reference is added or released on the way.
  HRESULT get_Value(LONG index, VARIANT* value) override { return Feature()->get_Value(index, value); }
  // The VARIANT is passed on as a shallow copy, so forwarding neither duplicates nor frees a text
  // or object it holds.
  HRESULT put_Value(LONG index, VARIANT value) override { return Feature()->put_Value(index, value); }
  HRESULT get_Fields(IFields** fields) override { return Feature()->get_Fields(fields); }
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override { return Feature()->get_HasOID(hasOID); }
  HRESULT get_OID(LONG* oid) override { return Feature()->get_OID(oid); }
  HRESULT get_Table(ITable** table) override { return Feature()->get_Table(table); }
  HRESULT Store() override { return Feature()->Store(); }
  HRESULT Delete() override { return Feature()->Delete(); }
  HRESULT get_Class(IObjectClass** objectClass) override { return Feature()->get_Class(objectClass); }
  HRESULT get_ShapeCopy(IGeometry** shape) override { return Feature()->get_ShapeCopy(shape); }
  HRESULT get_Shape(IGeometry** shape) override { return Feature()->get_Shape(shape); }
  HRESULT putref_Shape(IGeometry* shape) override { return Feature()->putref_Shape(shape); }
  HRESULT get_Extent(IEnvelope** extent) override { return Feature()->get_Extent(extent); }
  HRESULT get_FeatureType(LONG* type) override { return Feature()->get_FeatureType(type); }
  HRESULT get_Name(BSTR* name) override { return Feature()->get_Name(name); }
  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override { return Feature()->get_ElementClass(elementClass); }
  HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) override { return Feature()->get_SchematicDiagram(storedDiagram); }
  HRESULT get_SchematicElement(IStoredElement** storedElement) override { return Feature()->get_SchematicElement(storedElement); }
  HRESULT get_Diagram(IMireloDiagram** diagram) override { return Feature()->get_Diagram(diagram); }
  HRESULT get_InitialObject(IUnknown** object) override { return Feature()->get_InitialObject(object); }
  HRESULT GetAttributeValue(BSTR name, VARIANT* value) override { return Feature()->GetAttributeValue(name, value); }
  HRESULT SetAttributeValue(BSTR name, VARIANT value) override { return Feature()->SetAttributeValue(name, value); }
  HRESULT RemoveAttributeValue(BSTR name) override { return Feature()->RemoveAttributeValue(name); }
  HRESULT get_InitialProperties(IPropertySet** properties) override { return Feature()->get_InitialProperties(properties); }
  HRESULT putref_InitialProperties(IPropertySet* properties) override { return Feature()->putref_InitialProperties(properties); }
  HRESULT UpdateShapeFromStore() override { return Feature()->UpdateShapeFromStore(); }
  HRESULT RestoreInitialGeometry() override { return Feature()->RestoreInitialGeometry(); }
  HRESULT ApplyAttributes(IEnumSchematicAttribute* attributes, IUnknown* context) override { return Feature()->ApplyAttributes(attributes, context); }
  HRESULT get_Associations(IEnumMireloFeatureAssociation** associations) override { return Feature()->get_Associations(associations); }
  HRESULT ClearAssociations(VARIANT_BOOL argument) override { return Feature()->ClearAssociations(argument); }
  HRESULT get_SubtypeCode(LONG* code) override { return Feature()->get_SubtypeCode(code); }
  // A code put here, say 3, goes to the same object that get_SubtypeCode asks when called through
  // another table, so the tables need no syncing.
  HRESULT put_SubtypeCode(LONG code) override { return Feature()->put_SubtypeCode(code); }
  HRESULT get_IsInitial(VARIANT_BOOL* initial) override { return Feature()->get_IsInitial(initial); }
  HRESULT put_IsInitial(VARIANT_BOOL initial) override { return Feature()->put_IsInitial(initial); }
  HRESULT get_UpdateStatus(LONG* status) override { return Feature()->get_UpdateStatus(status); }
  HRESULT put_UpdateStatus(LONG status) override { return Feature()->put_UpdateStatus(status); }
  HRESULT get_IsDisplayed(VARIANT_BOOL* displayed) override { return Feature()->get_IsDisplayed(displayed); }
  HRESULT put_IsDisplayed(VARIANT_BOOL displayed) override { return Feature()->put_IsDisplayed(displayed); }

 protected:
  // AsFeature() must give a table other than this part's own, or each call above would come back
  // to itself without end. The cast needs Owner to be complete, which works because a template's
  // member bodies are compiled only once they are needed.
  IMireloFeature* Feature() { return static_cast<Owner*>(this)->AsFeature(); }
  // Gives derived parts the whole Owner, for work that goes beyond the common operations.
  Owner* Self() { return static_cast<Owner*>(this); }
};

}  // namespace orvo
