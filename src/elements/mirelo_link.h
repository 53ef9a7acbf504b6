// MireloLink: the link of a diagram, an edge from an origin node to an
// extremity node whose geometry is a polyline of the two end points and the
// vertices between them. The end points are not kept: each geometry request
// takes them from the end nodes (or their ports). The vertices live in the
// geometry and, to make the link again, as the "InitialListPoints" text of its
// initial properties (elements/vertex_text.h).
//
// A link is also the reference link of the nodes on links and sublinks that
// stand on it: it lists them, passes its shape changes on to them, moves the
// sublinks' ends with its own and removes them before itself.
#pragma once

#include <optional>
#include <string_view>

#include "elements/counted_list.h"
#include "elements/list_pair_on_demand.h"
#include "elements/mirelo_link_base.h"
#include "interfaces/class_ids.h"

namespace orvo {

class MireloLink final : public MireloLinkBase,
                         public Delegating<MireloLink, IMireloLinkImpl>,
                         public Delegating<MireloLink, IMireloReferenceLink>,
                         public Delegating<MireloLink, IMireloFeatureLinkGeometry>,
                         public Delegating<MireloLink, IMireloFeatureReferenceLink> {
 public:
  static constexpr const CLSID& kClassId = CLSID_MireloLink;

  explicit MireloLink(IUnknown* outer = nullptr) : MireloLinkBase(outer) {}

  const OLECHAR* GetClassName() override { return u"MireloLink"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(kClassId, clsid); }

  // MireloElementObject
  HRESULT Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) override;
  HRESULT InitializeWithAttributes(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass,
                                   IEnumSchematicAttribute* attributes) override;

  // MireloElement
  HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) override;
  // With `release` exactly VARIANT_TRUE the sublinks and nodes on links the
  // link lists are let go of too.
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL release) override;

  // IMireloElement
  HRESULT Remove() override;
  HRESULT RestoreInitialGeometry() override;

  // IMireloElementImpl
  HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) override;
  HRESULT Remove(VARIANT_BOOL notify) override;
  HRESULT putref_Geometry(IGeometry* geometry) override;
  HRESULT get_Geometry(IUnknown* context, IGeometry** geometry) override;
  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override;
  void PrefetchRecordParts(int step) const override;
  HRESULT ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                          IUnknown* context) override;
  HRESULT ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) override;
  HRESULT RestoreEndNodes() override;

  // IMireloElementEditImpl
  HRESULT NotifyShapeChanged(VARIANT_BOOL cascade) override;
  HRESULT NotifyConnectionChanged(VARIANT_BOOL origin) override;

  // IMireloLinkBaseImpl
  HRESULT ConnectOrigin(IMireloNode* node, LONG port) override;
  HRESULT ConnectExtremity(IMireloNode* node, LONG port) override;
  HRESULT get_EndNamesKey(BSTR* key) override;

  // IMireloLinkImpl
  HRESULT ConnectEnds(IUnknown* origin, LONG originPort, IUnknown* extremity, LONG extremityPort,
                      IGeometry* geometry) override;
  HRESULT AddSubLink(IUnknown* element) override;
  HRESULT AddNodeOnLink(IUnknown* element) override;
  HRESULT RemoveSubLink(IUnknown* element) override;
  HRESULT RemoveNodeOnLink(IUnknown* element) override;

  // IMireloReferenceLink
  HRESULT get_NodesOnLink(IEnumMireloNodeOnLink** nodes) override;
  HRESULT get_SubLinks(IEnumMireloSubLink** subLinks) override;

  // IMireloFeatureReferenceLink
  HRESULT get_FeatureNodesOnLink(IEnumMireloFeatureNodeOnLink** nodes) override;
  HRESULT get_FeatureSubLinks(IEnumMireloFeatureSubLink** subLinks) override;

  // IMireloFeatureLinkGeometry (elements/link_geometry.cpp)
  HRESULT get_OriginPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_ExtremityPoint(IUnknown* context, IPoint** point) override;
  HRESULT get_VertexCount(LONG* count) override;
  HRESULT GetVertex(LONG index, IPoint** point) override;
  HRESULT PutVertex(LONG index, IPoint* point) override;
  HRESULT get_InitialVertexCount(LONG* count) override;
  HRESULT GetInitialVertex(LONG index, IPoint** point) override;
  HRESULT PutInitialVertex(LONG index, IPoint* point) override;
  HRESULT SaveInitialVertices(IGeometry* geometry) override;
  HRESULT get_InitialShape(IGeometry** shape) override;
  HRESULT AddVertex(IPoint* point) override;
  HRESULT InsertVertex(LONG index, IPoint* point) override;
  HRESULT QueryVertex(LONG index, IPoint* point) override;
  HRESULT InsertVertices(LONG index, IPointCollection* points) override;
  HRESULT AddVertices(IPointCollection* points) override;
  HRESULT SetVertices(IPointCollection* points) override;
  HRESULT RemoveVertices(LONG index, LONG count) override;
  HRESULT RemoveAllVertices() override;

  // The vertices set from a vertex text: E_FAIL, the geometry kept, when the
  // text gives no polyline.
  HRESULT SetVerticesFromText(std::u16string_view text);
  // The polyline of the initial properties' "InitialListPoints" text ("0;"
  // without one); the element is not touched.
  HRESULT BuildInitialGeometry(IGeometry** polyline);

 protected:
  ~MireloLink() override = default;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  // The vertex text a walk starts from, lent (a load's walk starts every link
  // from no vertices), and the text a vertex attribute read, kept.
  struct VertexText {
    explicit VertexText(std::u16string_view startText) : start(startText) {}
    std::u16string_view start;
    std::optional<BString> read;
    std::u16string_view View() const { return read ? read->View() : start; }
  };
  // Applies the end, port and vertex attributes and keeps or evaluates the
  // others; the first failure ends the walk.
  HRESULT ApplyAttributeList(ApplyMode mode, VertexText* vertexText,
                             IEnumSchematicAttribute* attributes, IUnknown* context);
  HRESULT ApplyEndNode(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                       IUnknown* context);
  // The end changed with its announcement, the sublinks at the old node moved along.
  HRESULT Reconnect(Which which, IMireloNode* node, LONG port) override;
  HRESULT ConnectEnd(Which which, IMireloNode* node, LONG port, REFIID called);
  // The "InitialListPoints" text of the initial properties; empty when none.
  BString InitialVertexText();
  // The point collection of the current geometry; null when there is none.
  ComPtr<IPointCollection> Points();
  // The announcement of a vertex edit, then the edit on the point collection;
  // E_FAIL without one.
  template <class Edit>
  HRESULT EditVertices(Edit edit);
  // The sublinks and the nodes on the link that stand on it: few links have any.
  static constexpr auto kSubLinks = ListPairOnDemand<IMireloElement>::kFirst;
  static constexpr auto kNodesOnLink = ListPairOnDemand<IMireloElement>::kSecond;
  const CountedList<IMireloElement>& SubLinks() const { return standing_[kSubLinks]; }
  const CountedList<IMireloElement>& NodesOnLink() const { return standing_[kNodesOnLink]; }
  ListPairOnDemand<IMireloElement> standing_;
};

}  // namespace orvo
