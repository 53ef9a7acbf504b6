// MireloFeature: the base of the five feature kinds, the rows of the
// in-memory feature classes.
//
// A feature aggregates the host's plain feature, which keeps the record:
// values, shape, object ID and table. The feature holds no pointer to its
// element: each operation finds it again through the record's binding
// (IMireloFeatureRecordBinding), read through the inner row's IRowBinding, so
// a feature whose element is gone answers the schematic operations with
// E_FAIL and the row operations through the record. Changes made through a
// feature follow the flush rule: when the element's diagram has no edit
// session open, the diagram's change journal is flushed after the change, so
// that it reaches the rows at once.
//
// Clients change shapes through putref_Shape: outside an edit session
// get_Shape hands out the element's own geometry while its shape is pending.
#pragma once

#include "com/com_ptr.h"
#include "frame/unknown.h"
#include "framework/variant.h"
#include "host/geodatabase/table_interfaces.h"
#include "interfaces/elements.h"
#include "interfaces/features.h"
#include "interfaces/schematic_objects.h"

namespace orvo {

// Tests a getter's output and clears it: false for a null output.
template <class T>
bool ClearOutput(T* out) {
  if (!out) return false;
  *out = T{};
  return true;
}

class MireloFeature;

// Reaches the feature behind any of its interfaces, inside the library: the
// save reads the values of its record through it.
struct IMireloFeatureInternal : IUnknown {
  static constexpr IID iid = "{13E58BDB-8C13-49F6-9672-200B982E2AF4}"_guid;
  virtual MireloFeature* Self() = 0;
};

class MireloFeature : public Unknown,
                      public Delegating<MireloFeature, IMireloFeature>,
                      public Delegating<MireloFeature, ISchematicObject>,
                      public Delegating<MireloFeature, IMireloFeaturePrimaryAssociation>,
                      public Delegating<MireloFeature, IMireloFeatureImpl>,
                      public Delegating<MireloFeature, IMireloFeatureBoundingBox>,
                      public Delegating<MireloFeature, IMireloObject>,
                      public Delegating<MireloFeature, IFeatureDraw>,
                      public Delegating<MireloFeature, IMireloFeatureInternal> {
 public:
  // Change bits of the puts made through a feature.
  static constexpr ULONG kFieldValueBit = 16;
  static constexpr ULONG kFeaturePropertyBit = 256;
  static constexpr ULONG kAssociationBit = 512;
  // The first of the kinds' own columns, after the fifteen common ones.
  static constexpr LONG kFirstKindColumn = 15;

  using Unknown::AddRef;
  using Unknown::QueryInterface;
  using Unknown::Release;

  const OLECHAR* GetClassName() override { return u"MireloFeature"; }
  const OLECHAR* GetErrorProgID() override { return kErrorProgID; }
  const OLECHAR* GetErrorHelpFile() override { return kErrorHelpFile; }
  // The base has no class identifier: S_OK and nothing written.
  HRESULT GetClassID(CLSID* clsid) override;
  // The element's stored element class.
  virtual HRESULT get_StoredElementClass(IStoredElementClass** storedClass);

  IMireloFeature* AsFeature() { return static_cast<IMireloFeature*>(this); }
  // IMireloFeatureInternal
  MireloFeature* Self() override { return this; }
  // The record's own value, as the record holds it: no evaluator of the
  // class is asked.
  HRESULT GetRecordValue(LONG index, VARIANT* value) {
    return innerFeature_ ? innerFeature_->get_Value(index, value) : E_FAIL;
  }

  // IRowBuffer, IRow, IObject, IFeature
  HRESULT get_Value(LONG index, VARIANT* value) override;
  // The base takes only SUBTYPE (13).
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
  HRESULT get_OID(LONG* oid) override;
  HRESULT get_Table(ITable** table) override;
  HRESULT Store() override;
  // Removes the element; the record goes with it.
  HRESULT Delete() override;
  HRESULT get_Class(IObjectClass** objectClass) override;
  HRESULT get_ShapeCopy(IGeometry** shape) override;
  HRESULT get_Shape(IGeometry** shape) override;
  HRESULT putref_Shape(IGeometry* shape) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT get_FeatureType(LONG* type) override;

  // ISchematicFeature (get_Name is also ISchematicObject's and IMireloObject's)
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_ElementClass(ISchematicElementClass** elementClass) override;
  HRESULT get_SchematicDiagram(IStoredDiagram** storedDiagram) override;
  HRESULT get_SchematicElement(IStoredElement** storedElement) override;
  HRESULT get_Diagram(IMireloDiagram** diagram) override;
  HRESULT get_InitialObject(IUnknown** object) override;
  HRESULT GetAttributeValue(BSTR name, VARIANT* value) override;
  HRESULT SetAttributeValue(BSTR name, VARIANT value) override;
  HRESULT RemoveAttributeValue(BSTR name) override;
  HRESULT get_InitialProperties(IPropertySet** properties) override;
  HRESULT putref_InitialProperties(IPropertySet* properties) override;
  HRESULT UpdateShapeFromStore() override;
  HRESULT RestoreInitialGeometry() override;
  HRESULT ApplyAttributes(IEnumSchematicAttribute* attributes, IUnknown* context) override;
  HRESULT get_Associations(IEnumMireloFeatureAssociation** associations) override;

  // IMireloFeature. The getters convert the column's value; an empty or null
  // value reads as 0. The setters but put_SubtypeCode write nothing when the
  // current value reads equal.
  HRESULT ClearAssociations(VARIANT_BOOL argument) override;
  HRESULT get_SubtypeCode(LONG* code) override;
  HRESULT put_SubtypeCode(LONG code) override;
  HRESULT get_IsInitial(VARIANT_BOOL* initial) override;
  HRESULT put_IsInitial(VARIANT_BOOL initial) override;
  HRESULT get_UpdateStatus(LONG* status) override;
  HRESULT put_UpdateStatus(LONG status) override;
  HRESULT get_IsDisplayed(VARIANT_BOOL* displayed) override;
  HRESULT put_IsDisplayed(VARIANT_BOOL displayed) override;

  // ISchematicObject: the class is the record's, the in-memory feature class.
  HRESULT get_SchematicObjectClass(IObjectClass** objectClass) override;
  // IMireloObject: the element class.
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override;

  // IMireloFeaturePrimaryAssociation
  HRESULT get_DataSourceID(LONG* id) override;
  HRESULT get_ClassID(LONG* id) override;
  HRESULT get_ObjectID(LONG* id) override;
  HRESULT get_SubtypeID(LONG* id) override;
  HRESULT get_GlobalID(BSTR* id) override;
  HRESULT get_AssociatedObject(IObject** object) override;
  HRESULT get_AssociatedObjectClass(IObjectClass** objectClass) override;
  HRESULT get_AssociatedWorkspace(IWorkspace** workspace) override;
  HRESULT SetAssociatedObject(IObject* source) override;

  // IMireloFeatureImpl
  HRESULT get_Element(IMireloElementImpl** element) override;
  HRESULT GetExtraValue(BSTR name, VARIANT* value) override;
  HRESULT SetExtraValue(BSTR name, VARIANT value) override;
  HRESULT RemoveExtraValue(BSTR name) override;
  HRESULT DeleteRow() override;
  HRESULT PutRowValue(LONG index, VARIANT value) override;
  HRESULT PutRowShape(IGeometry* shape, VARIANT_BOOL store) override;
  HRESULT GetRowShape(IGeometry** shape) override;
  HRESULT PutRelation(VARIANT_BOOL which, BSTR text) override;
  HRESULT GetRelation(VARIANT_BOOL which, BSTR* text) override;
  HRESULT get_Modified(VARIANT_BOOL* modified) override;
  HRESULT get_ID(LONG* id) override;
  // The base has no UGUID column: S_OK, the output left as it is.
  HRESULT get_GlobalIDFieldIndex(LONG* index) override;
  HRESULT SetPrimaryAssociation(LONG dataSourceId, LONG classId, LONG objectId, LONG subtypeId,
                                BSTR globalId) override;
  HRESULT SaveEndNodeNames() override;
  HRESULT RestoreEndNodes() override;

  // IMireloFeatureBoundingBox: the base ignores the display.
  HRESULT get_Extent(IUnknown* display, IEnvelope** extent) override;
  HRESULT QueryBoundingBox(IUnknown* display, double* xmin, double* ymin, double* xmax,
                           double* ymax) override;

  // IFeatureDraw: the record's drawing.
  HRESULT Draw(LONG drawPhase, IUnknown* display, IUnknown* symbol, VARIANT_BOOL symbolInstalled,
               IGeometry* geometry, LONG drawStyle) override;
  HRESULT Reserved2() override;
  HRESULT Reserved3() override;

 protected:
  // The inner plain feature is made with the feature as its outer object; a
  // failure leaves the feature without record.
  explicit MireloFeature(IUnknown* outer = nullptr);
  ~MireloFeature() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 public:
  // What the kinds and their interface parts build on.
  // The element the record is bound to; null when it has none.
  ComPtr<IMireloElement> GetElement();
  template <class I>
  ComPtr<I> ElementAs() {
    ComPtr<IMireloElement> element = GetElement();
    return element ? element.As<I>() : ComPtr<I>();
  }
  // An element operation: `op` on the element as I, E_FAIL without it.
  template <class I, class Op>
  HRESULT OnElement(Op op) {
    ComPtr<I> element = ElementAs<I>();
    return element ? op(element.Get()) : E_FAIL;
  }
  // The same under the flush rule: the diagram's journal is flushed after the
  // operation when no edit session was open before it.
  template <class I, class Op>
  HRESULT EditElement(Op op) {
    ComPtr<I> element = ElementAs<I>();
    if (!element) return E_FAIL;
    const bool flush = QueryCanStartEdit() == VARIANT_TRUE;
    const HRESULT hr = op(element.Get());
    if (flush) FlushDiagramChanges();
    return hr;
  }
  // Whether an edit session can start on the element's diagram (none open);
  // VARIANT_FALSE when the element, its diagram or the answer is missing.
  VARIANT_BOOL QueryCanStartEdit();
  void FlushDiagramChanges();
  // A field value put by a client (change bit 16).
  HRESULT PutElementFieldValue(LONG index, VARIANT value);
  // Whether a client may put a value at `index`: past `first`, not the shape,
  // an editable field of the record.
  bool IsWritableField(LONG first, LONG index);
  bool IsDiagramReadOnly();
  // The shape type of the feature class (4 when it cannot tell).
  LONG ShapeTypeOfClass();
  // The base's Draw with another geometry.
  HRESULT DrawRecord(LONG drawPhase, IUnknown* display, IUnknown* symbol,
                     VARIANT_BOOL symbolInstalled, IGeometry* geometry, LONG drawStyle);
  // What the kinds share (mirelo_feature_kinds.cpp).
  // The UGUID column's index: -1 for a feature of a read-only diagram.
  HRESULT GlobalIdFieldIndex(LONG column, LONG* index);
  // The text of the UGUID column; E_FAIL for a read-only diagram.
  HRESULT GlobalIdOfColumn(LONG column, BSTR* id);
  // The point kinds' put_Value past the common columns: ROTATION (17) takes
  // a double, the UGUID column nothing, the others from `firstWritable` on
  // when the field is editable.
  HRESULT PutPointKindValue(LONG index, VARIANT value, LONG firstWritable, LONG globalIdColumn);
  // The point kinds' box: the element's symbol box through the kind's
  // geometry interface G, unless the class's shapes are polygons, whose box is
  // the extent of the shape.
  template <class G>
  HRESULT PointBoundingBox(IUnknown* display, double* xmin, double* ymin, double* xmax,
                           double* ymax);
  template <class G>
  HRESULT PointExtent(IUnknown* display, IEnvelope** extent);
  // The link kinds' shape: the element's geometry computed for the feature
  // class's owner while `link` (the element or its reference link) leaves
  // either end from a port; else the base's.
  HRESULT PortedShape(IMireloLink* link, bool copy, IGeometry** shape);
  // The link kinds' drawing: the element's geometry for the display's key,
  // cloned and projected, while `link` leaves either end from a port; else
  // the base's.
  HRESULT DrawPorted(IMireloLink* link, LONG drawPhase, IUnknown* display, IUnknown* symbol,
                     VARIANT_BOOL symbolInstalled, IGeometry* geometry, LONG drawStyle);
  IFeature* InnerFeature() const { return innerFeature_; }
  // The column's value as a 32-bit integer (0 for empty and null).
  HRESULT ReadInteger(LONG index, LONG* value);
  // A clone of the geometry (as IGeometry), or null.
  static ComPtr<IGeometry> CloneGeometry(IGeometry* geometry);
  // The element's operation of interface I with the same arguments: E_FAIL
  // without the element or the interface; `Edit` runs it under the flush rule.
  template <class I, class... Params, class... Args>
  HRESULT Forward(HRESULT (I::*op)(Params...), Args... args) {
    return OnElement<I>([&](I* element) { return (element->*op)(args...); });
  }
  template <class I, class... Params, class... Args>
  HRESULT Edit(HRESULT (I::*op)(Params...), Args... args) {
    return EditElement<I>([&](I* element) { return (element->*op)(args...); });
  }

 private:
  // The column's value as `type`: 0 for empty and null, the conversion's
  // failure for a value that does not convert.
  HRESULT ReadColumn(LONG index, VARTYPE type, VARIANT* value);
  template <class T>
  HRESULT ReadNumber(LONG index, VARTYPE type, T* out);
  // A feature property put (change bit 256).
  HRESULT PutFeatureProperty(LONG index, VARIANT value);
  // The put of a property when `read` does not give `value`.
  template <class T>
  HRESULT PutWhenChanged(HRESULT (MireloFeature::*read)(T*), LONG column, T value);
  // The association column's value; -2 unless it is a 32-bit integer.
  LONG AssociationColumn(LONG index);

  ComPtr<IUnknown> inner_;
  IFeature* innerFeature_ = nullptr;  // not counted: the inner object's own
};

}  // namespace orvo
