// MireloDrawing: a free-standing graphic element of a diagram. It has a
// position, a rotation and symbology cells but no links; its shape is a host
// point, or the polygon the helper library builds around that point when its
// class has polygon geometry (the usual case for drawings). Its position comes
// from the "InitialXPosition" and "InitialYPosition" attributes when it is
// made, later from its feature row; "RootFlag" and "EndFlag" are ordinary
// attributes of a drawing, which has no flags.
//
// The drawing registers itself in its diagram's drawing table when it is
// initialised; its class (element type 3) makes it. Its own operations refuse
// on a removed drawing with SCH_E_OBJECT_DELETED and the identifier of
// IMireloDrawing.
#pragma once

#include "elements/mirelo_element.h"
#include "elements/initial_point.h"
#include "host/geometry/interfaces.h"
#include "interfaces/class_ids.h"

namespace orvo {

class MireloDrawing;

// IMireloFeatureRotation's get_Rotation and put_Rotation share their names
// with IMireloElementImpl's, which behave apart: this layer names them anew.
class DrawingRotationSlot : public Delegating<MireloDrawing, IMireloFeatureRotation> {
 public:
  HRESULT get_Rotation(double* rotation) final { return GetFeatureRotation(rotation); }
  HRESULT put_Rotation(double rotation) final { return PutFeatureRotation(rotation); }

 protected:
  virtual HRESULT GetFeatureRotation(double* rotation) = 0;
  virtual HRESULT PutFeatureRotation(double rotation) = 0;
};

class MireloDrawing final : public MireloElement,
                            public Delegating<MireloDrawing, IMireloDrawing>,
                            public Delegating<MireloDrawing, IMireloDrawingImpl>,
                            public Delegating<MireloDrawing, IMireloElementSymbologyImpl>,
                            public DrawingRotationSlot,
                            public Delegating<MireloDrawing, IMireloFeatureDrawingGeometry> {
 public:
  static constexpr const CLSID& kClassId = CLSID_MireloDrawing;

  explicit MireloDrawing(IUnknown* outer = nullptr) : MireloElement(outer) {}

  const OLECHAR* GetClassName() override { return u"MireloDrawing"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(kClassId, clsid); }

  // MireloElementObject
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) override;
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute* attributes) override;

  // MireloElement
  HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) override;
  // With `releaseClass` exactly VARIANT_TRUE the symbology cells are freed too.
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) override;
  // Change bit 0x10000, and ROTATION (column 17) of the feature row.
  HRESULT StoreRotationField() override;

  // IMireloElement
  HRESULT get_Modified(VARIANT_BOOL* modified) override;
  // Unlike the node's, a removed drawing's refuses.
  HRESULT Remove() override;
  HRESULT UpdateShapeFromStore() override;
  HRESULT RestoreInitialGeometry() override;

  // IMireloElementImpl
  HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) override;
  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override;
  HRESULT ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                          IUnknown* context) override;
  // The attributes applied again; the shape stays where it is.
  HRESULT ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) override;
  // The rotation itself, with no announcement; a put writes it to the feature row.
  HRESULT GetElementRotation(double* rotation) override;
  HRESULT PutElementRotation(double rotation) override;

  // IMireloElementEditImpl
  HRESULT NotifyRotationChanged() override;
  HRESULT CommitRotationChanged(IUnknown* context) override;
  HRESULT CommitPositionChanged(IUnknown* context) override;

  // IMireloDrawingImpl
  HRESULT TransformGeometry(IGeometry* geometry, double rotation) override;

  // IMireloElementSymbologyImpl (no deleted test)
  HRESULT RemoveSymbol(ULONGLONG key) override;
  HRESULT GetSymbol(ULONGLONG key, ULONG* value) override;
  HRESULT SetSymbol(ULONGLONG key, ULONG value) override;

  // IMireloFeatureRotation (get_Rotation and put_Rotation through the slot)
  HRESULT get_InitialRotation(double* rotation) override;

  // IMireloFeatureDrawingGeometry
  HRESULT get_Point(IPoint** point) override;
  HRESULT put_Point(IPoint* point) override;
  HRESULT get_InitialPoint(IPoint** point) override;
  // A point takes (x, y); another shape is moved so that its centroid lands
  // there. A shape without an area, or none, answers E_FAIL before any
  // change is announced.
  HRESULT MoveTo(double x, double y) override;
  HRESULT QueryCoords(double* x, double* y) override;
  HRESULT QueryBoundingBox(IUnknown* context, double* xmin, double* ymin, double* xmax,
                           double* ymax) override;

  // The shape of a drawing standing at (x, y), made for its class's geometry type.
  HRESULT BuildPointGeometry(double x, double y, IGeometry** geometry);

 protected:
  ~MireloDrawing() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

  HRESULT GetFeatureRotation(double* rotation) override;
  HRESULT PutFeatureRotation(double rotation) override;

 private:
  // How an attribute walk treats what it applies.
  struct ApplyMode {
    bool notify;  // announce the changes (else set their change bits)
    bool layout;  // a position counts as a loaded layout
  };
  // Applies the position and rotation attributes and keeps or evaluates the
  // others; the last failing read, else S_OK.
  HRESULT ApplyAttributeList(ApplyMode mode, double* x, double* y,
                             IEnumSchematicAttribute* attributes, IUnknown* context);
  HRESULT ApplyPosition(ApplyMode mode, bool isX, ISchematicAttribute* attribute,
                        IUnknown* context, double* x, double* y);
  // Writes the initial point to INITIALX and INITIALY of the feature row.
  HRESULT StoreInitialPositionFields();
  // The class's geometry type; `fallback` without a class or an answer.
  LONG ClassGeometryType(LONG fallback) const;
  static HRESULT ReportDrawingDeleted();

  double rotation_ = 0;
  point_parts::InitialPoint initialPoint_;
  SymbolCell* symbols_ = nullptr;
};

}  // namespace orvo
