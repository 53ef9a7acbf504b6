// MireloNode: the point node of a diagram. Its shape is a host point, or, in a
// class of polygon geometry, the container the helper library builds around
// the point; it has a rotation, a root and an end flag and the incident edges
// of its base. Its position comes from the "InitialXPosition" and
// "InitialYPosition" attributes when it is made, later from its feature row;
// links draw their end points from it, or from one of its ports, which the
// diagram's symbology cache places.
//
// The node registers itself in its diagram's node table when it is
// initialised; its class (element type 1) makes it.
#pragma once

#include "elements/mirelo_node_base.h"
#include "elements/initial_point.h"
#include "host/geometry/interfaces.h"

namespace orvo {

class MireloNode;

// The library's own point node behind `node`, or null; it lives as long as
// the caller's hold on `node`. A link's fill asks it several times for each
// end: a point node that no outer object controls is told by its interface
// alone, without a counted question to the node.
MireloNode* LibraryNodeOf(IMireloNode* node);

// The bits of a node's flags.
inline constexpr ULONG kRootBit = 0x1;
inline constexpr ULONG kEndBit = 0x2;

// IMireloFeatureNodeFlags and IMireloNodeImpl share the names of their flag
// operations, which behave apart (the first announces the change): these
// layers name each anew.
class FeatureNodeFlagsSlot : public Delegating<MireloNode, IMireloFeatureNodeFlags> {
 public:
  HRESULT get_RootFlag(VARIANT_BOOL* flag) final { return GetFeatureFlag(kRootBit, flag); }
  HRESULT put_RootFlag(VARIANT_BOOL flag) final { return PutFeatureFlag(kRootBit, flag); }
  HRESULT get_EndFlag(VARIANT_BOOL* flag) final { return GetFeatureFlag(kEndBit, flag); }
  HRESULT put_EndFlag(VARIANT_BOOL flag) final { return PutFeatureFlag(kEndBit, flag); }

 protected:
  virtual HRESULT GetFeatureFlag(ULONG bit, VARIANT_BOOL* flag) = 0;
  virtual HRESULT PutFeatureFlag(ULONG bit, VARIANT_BOOL flag) = 0;
};

class NodeImplFlagsSlot : public Delegating<MireloNode, IMireloNodeImpl> {
 public:
  HRESULT get_RootFlag(VARIANT_BOOL* flag) final { return GetFlag(kRootBit, flag); }
  HRESULT put_RootFlag(VARIANT_BOOL flag) final { return PutFlag(kRootBit, flag); }
  HRESULT get_EndFlag(VARIANT_BOOL* flag) final { return GetFlag(kEndBit, flag); }
  HRESULT put_EndFlag(VARIANT_BOOL flag) final { return PutFlag(kEndBit, flag); }

 protected:
  // Exactly VARIANT_TRUE sets the bit; any other value clears it.
  virtual HRESULT GetFlag(ULONG bit, VARIANT_BOOL* flag) = 0;
  virtual HRESULT PutFlag(ULONG bit, VARIANT_BOOL flag) = 0;
};

class MireloNode final : public MireloNodeBase,
                         public NodeImplFlagsSlot,
                         public FeatureNodeFlagsSlot,
                         public Delegating<MireloNode, IMireloFeatureNodeGeometry> {
 public:
  static constexpr const CLSID& kClassId = CLSID_MireloNode;

  explicit MireloNode(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"MireloNode"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(kClassId, clsid); }

  // MireloElementObject
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) override;
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute* attributes) override;

  // MireloElement
  HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) override;
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) override;

  // IMireloElement
  HRESULT get_Modified(VARIANT_BOOL* modified) override;
  HRESULT Remove() override;
  HRESULT UpdateShapeFromStore() override;
  HRESULT RestoreInitialGeometry() override;

  // IMireloElementImpl
  HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) override;
  HRESULT Remove(VARIANT_BOOL notify) override;
  HRESULT putref_Geometry(IGeometry* geometry) override;
  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override;
  HRESULT ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                          IUnknown* context) override;
  HRESULT ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) override;

  // IMireloElementEditImpl
  HRESULT NotifyShapeChanged(VARIANT_BOOL propagate) override;
  HRESULT NotifyNodeFlagChanged(VARIANT_BOOL root) override;
  HRESULT CommitNodeFlagChanged(IUnknown* context, VARIANT_BOOL root) override;
  HRESULT CommitPositionChanged(IUnknown* context) override;

  // IMireloNodeImpl
  HRESULT SetEndFlagQuiet() override;
  HRESULT SetRootFlagQuiet() override;
  HRESULT TransformGeometry(IGeometry* geometry, double rotation) override;
  HRESULT RebuildGeometry() override;

  // IMireloFeatureNodeGeometry
  HRESULT get_Point(IPoint** point) override;
  HRESULT put_Point(IPoint* point) override;
  HRESULT get_InitialPoint(IPoint** point) override;
  HRESULT SetPoint(IPoint* point) override;
  HRESULT MoveTo(double x, double y) override;
  HRESULT QueryCoords(double* x, double* y) override;
  HRESULT GetPortCount(IUnknown* context, ULONG* count) override;
  HRESULT GetPortPoint(IUnknown* context, LONG port, IPoint** point) override;
  HRESULT QueryPortCoords(IUnknown* context, LONG port, double* x, double* y) override;
  HRESULT QueryBoundingBox(IUnknown* context, double* xmin, double* ymin, double* xmax,
                           double* ymax) override;

  // MireloElement
  MireloNode* AsPointNode() override { return this; }
  void PrefetchRecordParts(int step) const override;
  // Asks memory for the lines of the point node whose IMireloNode is `node`
  // that a link's fill reads, up to that interface, reading nothing: what a
  // question to the node reads first (its object's start) lies lines away
  // from it. For another kind of node it only asks for lines near it in vain.
  static void PrefetchObjectOf(const IMireloNode* node);

  // The point a link ends on at `port` in `context`, in `reference`, as
  // GetPortPoint's copy projected into `reference` would be, when the node
  // can lend its own point for it: its shape is a point that is not empty,
  // no cell of the context moves the port, and no projection changes the
  // coordinates. Null otherwise, and the link takes GetPortPoint's copy. The
  // point lent is only read.
  ComPtr<IPoint> LendEndPoint(IUnknown* context, LONG port, ISpatialReference* reference);

  // The shape of a node standing at (x, y), made for its class's geometry type.
  HRESULT BuildPointGeometry(double x, double y, IGeometry** geometry);

 protected:
  ~MireloNode() override = default;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

  // The two flag layers.
  HRESULT GetFeatureFlag(ULONG bit, VARIANT_BOOL* flag) override;
  HRESULT PutFeatureFlag(ULONG bit, VARIANT_BOOL flag) override;
  HRESULT GetFlag(ULONG bit, VARIANT_BOOL* flag) override;
  HRESULT PutFlag(ULONG bit, VARIANT_BOOL flag) override;

 private:
  // How an attribute walk treats what it applies.
  struct ApplyMode {
    bool notify;  // announce the changes (else set their change bits)
    bool layout;  // a position counts as a loaded layout
  };
  // Applies the geometry-driving attributes and keeps or evaluates the others;
  // `changed` (when given) is set when a position attribute was met while
  // the diagram's flag is 0. The last failing read, else S_OK.
  HRESULT ApplyAttributeList(ApplyMode mode, double* x, double* y,
                             IEnumSchematicAttribute* attributes, bool* changed,
                             IUnknown* context);
  HRESULT ApplyPosition(ApplyMode mode, bool isX, ISchematicAttribute* attribute,
                        IUnknown* context, double* x, double* y, bool* changed);
  HRESULT ApplyFlag(ApplyMode mode, ULONG bit, ISchematicAttribute* attribute,
                    IUnknown* context);
  // Writes the initial point to INITIALX and INITIALY of the feature row.
  HRESULT StoreInitialPositionFields();
  // The class's geometry type; `fallback` without a class or an answer.
  LONG ClassGeometryType(LONG fallback) const;
  // Every incident link, ending list first, each held while `call` runs.
  template <class Call>
  void ForEachIncidentLink(Call call);

  ULONG flags_ = 0;
  point_parts::InitialPoint initialPoint_;
};

}  // namespace orvo
