// MireloNodeOnLink: a node that lies on a link of its diagram, its reference
// link, at a position along the link's polyline: a fraction of its length
// (relative) or a distance (absolute), a negative one counting back from the
// extremity. Its point is never stored: it is computed from the reference
// link's polyline when asked for and cached in the element's geometry until
// the node's next shape notification (the link passes its own on).
//
// While it is not removed, the node stands in its reference link's list of
// nodes on links and holds the link; whatever changes the reference link
// (an attribute, the row of a load, the public setter) moves the node from
// the old link's list to the new one's. A name that no link of the diagram
// bears is kept as the pending reference-link name and written to the row,
// so that a later load can resolve it.
//
// The node's own operations refuse on a removed node with SCH_E_OBJECT_DELETED
// and the identifier of IMireloNodeOnLink; its class (element type 4) makes it.
#pragma once

#include "elements/mirelo_node_base.h"
#include "host/geometry/interfaces.h"

namespace orvo {

class MireloNodeOnLink final
    : public MireloNodeBase,
      public Delegating<MireloNodeOnLink, IMireloNodeOnLink>,
      public Delegating<MireloNodeOnLink, IMireloNodeOnLinkImpl>,
      public Delegating<MireloNodeOnLink, IMireloFeatureNodeOnLinkGeometry> {
 public:
  static constexpr const CLSID& kClassId = CLSID_MireloNodeOnLink;

  explicit MireloNodeOnLink(IUnknown* outer = nullptr) : MireloNodeBase(outer) {}

  const OLECHAR* GetClassName() override { return u"MireloNodeOnLink"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(kClassId, clsid); }

  // MireloElementObject
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) override;
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute* attributes) override;

  // MireloElement
  HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) override;
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) override;

  // IMireloElement
  HRESULT Remove() override;
  HRESULT UpdateShapeFromStore() override;
  HRESULT RestoreInitialGeometry() override;

  // IMireloElementImpl
  HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) override;
  HRESULT Remove(VARIANT_BOOL notify) override;
  // Announces a shape change and drops the cached point; the geometry given
  // is not taken, since the point always comes from the link.
  HRESULT putref_Geometry(IGeometry* geometry) override;
  HRESULT get_Geometry(IUnknown* context, IGeometry** geometry) override;
  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override;
  HRESULT ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                          IUnknown* context) override;
  HRESULT ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) override;

  // IMireloElementEditImpl
  HRESULT NotifyShapeChanged(VARIANT_BOOL propagate) override;
  HRESULT NotifyDistanceChanged() override;
  HRESULT CommitDistanceChanged(IUnknown* context) override;
  HRESULT CommitPositionChanged(IUnknown* context) override;
  HRESULT NotifyReferenceLinkChanged() override;
  HRESULT CommitReferenceLinkChanged(IUnknown* context) override;

  // IMireloElementGeometryImpl: the point follows its link, so neither moves it.
  HRESULT MoveGeometry(IUnknown*, ISpatialReference*, double, double) override { return S_OK; }
  HRESULT RotateGeometry(IUnknown*, IPoint*, double) override { return S_OK; }

  // IMireloNodeOnLink
  HRESULT get_ReferenceLinkFeature(IMireloFeatureLink** link) override;
  HRESULT putref_ReferenceLinkFeature(IMireloFeatureLink* link) override;
  HRESULT get_ReferenceLink(IMireloLink** link) override;
  // Null, or an edge that is not a link (a sublink): E_INVALIDARG before any
  // announcement.
  HRESULT putref_ReferenceLink(IMireloLink* link) override;

  // IMireloNodeOnLinkImpl
  HRESULT AttachToReferenceLink(IMireloLink* link, double position, VARIANT_BOOL unused,
                                double rotation) override;
  HRESULT GetPosition(double* position, VARIANT_BOOL* relative) override;
  HRESULT PutPosition(double position, VARIANT_BOOL relative) override;

  // IMireloFeatureNodeOnLinkGeometry
  HRESULT get_Point(IUnknown* context, IPoint** point) override;
  HRESULT get_InitialPoint(IUnknown* context, IPoint** point) override;
  HRESULT GetPosition(IUnknown* context, VARIANT_BOOL relative, double* position) override;
  // A position that is no number: E_INVALIDARG before any announcement.
  HRESULT PutPosition(IUnknown* context, VARIANT_BOOL relative, double position) override;
  HRESULT QueryBoundingBox(IUnknown* context, double* xmin, double* ymin, double* xmax,
                           double* ymax) override;

 protected:
  ~MireloNodeOnLink() override = default;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  // How an attribute walk treats what it applies.
  struct ApplyMode {
    bool notify;  // announce the changes (else set their change bits)
    bool reload;  // the reference link is taken again even when the node has one
  };

  // The refusal of a removed node on link.
  static HRESULT ReportNodeOnLinkDeleted();
  bool IsRelative() const { return relative_ == VARIANT_TRUE; }
  // Relative unless the class has an attribute "AbsolutePosition".
  void TakeModeFromClass(SchematicElementClass* klass);

  // Node on link attributes (elements/mirelo_node_on_link_attributes.cpp).
  // The last failing read, else S_OK; `changed` (when given) is set when a
  // reference link or position attribute was met outside a reload while the
  // diagram's flag is 0.
  HRESULT ApplyAttributeList(ApplyMode mode, IEnumSchematicAttribute* attributes, bool* changed,
                             IUnknown* context);
  HRESULT ApplyReferenceLink(ApplyMode mode, ISchematicAttribute* attribute, bool* changed,
                             IUnknown* context);
  HRESULT ApplyPosition(ApplyMode mode, bool relative, ISchematicAttribute* attribute,
                        bool* changed, IUnknown* context);
  // The initial position kept under its mode's key, the other mode's key dropped.
  HRESULT KeepInitialPosition(bool relative);

  // The reference link and the lists it keeps.
  // The field takes `link`; the node leaves the old link's list and, unless
  // it is removed, enters the new one's.
  void ReplaceReferenceLink(IMireloLink* link);
  // The node entered in (or taken from) the link's list of nodes on links,
  // when the link keeps one.
  void EnterReferenceLink();
  void LeaveReferenceLink();
  // Writes POSITION (change bit 0x100000) or REFERENCELINK (0x400000) to the
  // feature row and stores it; S_OK without a feature.
  HRESULT StorePositionField();
  HRESULT StoreReferenceLinkField();
  // The reference link's name; null without a link.
  BString ReferenceLinkName() const;

  // The point (elements/mirelo_node_on_link_geometry.cpp).
  // The point at `position` along the reference link's polyline (its current
  // shape or its initial one), in the element's spatial reference. The link's
  // own geometry is never touched: the work is done on a copy.
  HRESULT ComputePoint(IUnknown* context, double position, bool onInitialShape, IGeometry** point);
  // The cached point computed again (null when it cannot be).
  void RebuildPoint(IUnknown* context);
  void DropPoint() { Geometry() = nullptr; }
  // The reference link's length in the element's spatial reference; 0
  // without a link or a geometry.
  double ReferenceLinkLength(IUnknown* context);
  // The position asked for clamped to the polyline: `length` for an absolute
  // position; NaN counts as 0.
  double ClampToPolyline(double position, double length) const;

  double position_ = 0;
  VARIANT_BOOL relative_ = VARIANT_TRUE;
  BString pendingLinkName_;
  ComPtr<IMireloLink> referenceLink_;
};

}  // namespace orvo
