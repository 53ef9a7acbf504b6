// MireloSubLink: a piece of a link. Its geometry is the stretch of its
// reference link's polyline between the places of its two end nodes, which
// are nodes on links of that link or the link's own end nodes. The sublink
// keeps no vertices of its own: the piece is cut from the reference link's
// current geometry whenever it is asked for after a shape or connection
// change, and its end points are then put on the end nodes.
//
// The sublink stands in its reference link's list of sublinks, so that the
// link passes its shape changes on, moves the sublink's ends with its own and
// removes the sublink before itself. Only its element class makes it
// (element type 5); it has no class factory.
#pragma once

#include "elements/mirelo_link_base.h"
#include "interfaces/class_ids.h"

namespace orvo {

class MireloSubLink final : public MireloLinkBase,
                            public Delegating<MireloSubLink, IMireloSubLink>,
                            public Delegating<MireloSubLink, IMireloSubLinkImpl>,
                            public Delegating<MireloSubLink, IMireloFeatureSubLinkGeometry> {
 public:
  static constexpr const CLSID& kClassId = CLSID_MireloSubLink;

  explicit MireloSubLink(IUnknown* outer = nullptr) : MireloLinkBase(outer) {}

  const OLECHAR* GetClassName() override { return u"MireloSubLink"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(kClassId, clsid); }

  // MireloElementObject
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) override;
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute* attributes) override;

  // MireloElement
  // Back on its reference link and in the diagram's sublink table.
  HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) override;
  // Off its reference link (when it has one) and out of the sublink table;
  // with `release` exactly VARIANT_TRUE it also lets go of the link.
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL release) override;

  // IMireloElement: a sublink has no initial geometry of its own.
  HRESULT RestoreInitialGeometry() override;

  // IMireloElementImpl
  // REFERENCELINK on every full store, then the link columns.
  HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) override;
  // Announces a shape change and drops the piece; the geometry given is not taken.
  HRESULT putref_Geometry(IGeometry* geometry) override;
  // The piece, cut again when it was dropped, with its end points on the end nodes.
  HRESULT get_Geometry(IUnknown* context, IGeometry** geometry) override;
  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override;
  HRESULT ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                          IUnknown* context) override;
  HRESULT ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) override;
  // The ends named by SaveEndNodeNames, each a node or a node on link,
  // connected again through ConnectOrigin and ConnectExtremity.
  HRESULT RestoreEndNodes() override;

  // IMireloElementEditImpl
  // The element's announcement; the piece is dropped whatever it answered.
  HRESULT NotifyShapeChanged(VARIANT_BOOL cascade) override;
  HRESULT NotifyConnectionChanged(VARIANT_BOOL origin) override;
  HRESULT NotifyReferenceLinkChanged() override;
  HRESULT CommitReferenceLinkChanged(IUnknown* context) override;

  // IMireloLinkBaseImpl: an end must lie on the reference link (a node on
  // that link, port 0, or one of its end nodes with that end's port).
  HRESULT ConnectOrigin(IMireloNode* node, LONG port) override;
  HRESULT ConnectExtremity(IMireloNode* node, LONG port) override;

  // IMireloElementGeometryImpl: the piece follows the reference link, so
  // nothing moves or turns.
  HRESULT MoveGeometry(IUnknown*, ISpatialReference*, double, double) override { return S_OK; }
  HRESULT RotateGeometry(IUnknown*, IPoint*, double) override { return S_OK; }

  // IMireloSubLink
  HRESULT get_ReferenceLinkElement(IMireloFeatureLink** link) override;
  HRESULT get_ReferenceLink(IMireloLink** link) override;

  // IMireloSubLinkImpl: what is unset is taken, nothing is announced. A
  // reference link that is no link of the diagram's kind (a sublink) is
  // refused with E_INVALIDARG before anything is taken.
  HRESULT Attach(IMireloLink* referenceLink, IMireloNode* origin, LONG originPort,
                 IMireloNode* extremity, LONG extremityPort) override;

  // IMireloFeatureSubLinkGeometry (elements/mirelo_sub_link_geometry.cpp)
  HRESULT get_OriginPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_ExtremityPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_VertexCount(LONG* count) override;
  HRESULT GetVertex(LONG index, IPoint** point) override;
  HRESULT PutVertex(LONG index, IPoint* point) override;
  HRESULT get_InitialVertexCount(LONG*) override { return E_NOTIMPL; }
  HRESULT GetInitialVertex(LONG index, IPoint** point) override;
  HRESULT PutInitialVertex(LONG, IPoint*) override { return E_NOTIMPL; }

  // Cuts the piece from the reference link's geometry into the sublink's
  // cache: a placeholder of two points at (0, 0) without a reference link.
  // The cut works on a copy of the link's geometry, which it never changes.
  HRESULT CutFromReferenceLink(IUnknown* context);

 protected:
  ~MireloSubLink() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  // The walk of Apply*: every attribute is applied, the last failure answered.
  HRESULT ApplyAttributeList(ApplyMode mode, IEnumSchematicAttribute* attributes,
                             IUnknown* context);
  HRESULT ApplyReferenceLink(ApplyMode mode, ISchematicAttribute* attribute, IUnknown* context);
  HRESULT ApplyEndNode(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                       IUnknown* context);
  // The announcement of an end change, then the quiet end edit.
  HRESULT Reconnect(Which which, IMireloNode* node, LONG port) override;
  HRESULT ConnectEnd(Which which, IMireloNode* node, LONG port);
  // The port an end on the reference link takes; E_FAIL for a node that
  // does not lie on it.
  HRESULT PortOnReferenceLink(IMireloNode* node, LONG* port);
  // The sublink entered in (taken out of) its reference link's list; S_OK
  // without a reference link.
  HRESULT EnterReferenceLink();
  HRESULT LeaveReferenceLink();
  // The distance along the reference curve of length `length` where an end
  // of the piece lies.
  double DistanceOf(Which which, double length);
  // The end points of the piece put on the end nodes.
  void PutEndPoints(IUnknown* context, ICurve* curve);
  // The cached piece, cut first when there is none; null when none results.
  ComPtr<IPointCollection> Points();
  // Writes the reference link's name into the feature record (change bit
  // 0x400000) and stores it.
  HRESULT WriteReferenceLinkToFeature();
  // The reference link's name, else the one kept; empty for none.
  BString ReferenceLinkName();

  BString referenceLinkName_;  // asked for while no link of that name existed
  ComPtr<IMireloLinkBaseImpl> referenceLink_;
};

}  // namespace orvo
