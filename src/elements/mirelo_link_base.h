// MireloLinkBase: what both kinds of edge (the link, and the sublink) have
// beside the element base: an origin and an extremity end, each a node and a
// port number (-1: none; 0 or less: the node itself), and the name of an end
// node that was asked for while no node of that name existed.
//
// While an end node is set the edge stands in that node's list of starting
// (origin) or ending (extremity) edges, and holds the node; the node holds the
// edge in its list. A removal takes the edge out of both lists.
//
// The edges' operations refuse on a removed edge with SCH_E_OBJECT_DELETED and
// the identifier of the interface that was called.
#pragma once

#include "elements/mirelo_element.h"

namespace orvo {

// Whether two node pointers name one node (two nulls do).
bool IsSameNode(IUnknown* a, IUnknown* b);

class MireloLinkBase : public MireloElement,
                       public Delegating<MireloLinkBase, IMireloLink>,
                       public Delegating<MireloLinkBase, IMireloLinkBaseImpl> {
 public:
  const OLECHAR* GetClassName() override { return u"MireloLinkBase"; }

  // Brings a removed edge back into its end nodes' lists, then makes its feature.
  HRESULT CreateFeature(ULONG id, IRowBuffer* buffer) override;
  // Takes the edge out of its end nodes' lists; with `release` exactly
  // VARIANT_TRUE also lets go of both end nodes.
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL release) override;

  // IMireloLink
  HRESULT get_OriginPortNumber(LONG* port) override;
  HRESULT put_OriginPortNumber(LONG port) override;
  HRESULT get_ExtremityPortNumber(LONG* port) override;
  HRESULT put_ExtremityPortNumber(LONG port) override;
  HRESULT get_OriginNode(IMireloFeatureNode** node) override;
  HRESULT putref_OriginNode(IMireloFeatureNode* node) override;
  HRESULT get_ExtremityNode(IMireloFeatureNode** node) override;
  HRESULT putref_ExtremityNode(IMireloFeatureNode* node) override;
  HRESULT SetOrigin(IMireloFeatureNode* node, LONG port) override;
  HRESULT SetExtremity(IMireloFeatureNode* node, LONG port) override;
  HRESULT GetOrigin(IMireloFeatureNode** node, LONG* port) override;
  HRESULT GetExtremity(IMireloFeatureNode** node, LONG* port) override;

  // IMireloLinkBaseImpl
  HRESULT get_OriginNodeImpl(IMireloNode** node) override;
  HRESULT putref_OriginNodeKeepPort(IMireloNode* node) override;
  HRESULT get_ExtremityNodeImpl(IMireloNode** node) override;
  HRESULT putref_ExtremityNodeKeepPort(IMireloNode* node) override;
  // The kinds connect with their own checks; E_NOTIMPL here.
  HRESULT ConnectOrigin(IMireloNode*, LONG) override { return E_NOTIMPL; }
  HRESULT ConnectExtremity(IMireloNode*, LONG) override { return E_NOTIMPL; }
  HRESULT GetOriginImpl(IMireloNode** node, LONG* port) override;
  HRESULT GetExtremityImpl(IMireloNode** node, LONG* port) override;
  HRESULT SetOriginImpl(IMireloNode* node, LONG port) override;
  HRESULT SetExtremityImpl(IMireloNode* node, LONG port) override;
  HRESULT get_EndNamesKey(BSTR* key) override;

  // IMireloElement: a port of 1 or more sets the shape bit first.
  HRESULT get_Modified(VARIANT_BOOL* modified) override;
  // IMireloElementImpl: the end columns, then the element's.
  HRESULT StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) override;
  HRESULT FillFeatureRow(IMireloFeatureImpl* record) override;
  // Step 1 also asks for the end nodes, step 2 for their points and names.
  void PrefetchRecordParts(int step) const override;
  // The end nodes' names into the initial properties ("From", "To"; empty
  // for an end without a node); change bit 0x20.
  HRESULT SaveEndNodeNames() override;
  // IMireloElementEditImpl: the connection pair.
  HRESULT NotifyConnectionChanged(VARIANT_BOOL origin) override;
  HRESULT CommitConnectionChanged(IUnknown* context, VARIANT_BOOL origin) override;

 protected:
  // One end of the edge.
  struct End {
    LONG port = -1;
    BString keptName;  // the node asked for while none of that name existed
    ComPtr<IMireloNode> node;
  };
  enum class Which { kOrigin, kExtremity };
  // How an attribute walk treats what it applies.
  struct ApplyMode {
    bool notify;   // announce the changes (else set their change bits)
    bool initial;  // set ends and ports alone (no list edit, no feature write)
  };

  explicit MireloLinkBase(IUnknown* outer = nullptr) : MireloElement(outer) {}
  ~MireloLinkBase() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

  // The refusal of a removed edge, by the interface called.
  static HRESULT ReportEdgeDeleted(REFIID called);

  End& EndOf(Which which) { return which == Which::kOrigin ? origin_ : extremity_; }
  const End& EndOf(Which which) const { return which == Which::kOrigin ? origin_ : extremity_; }
  // Adds the edge to the lists of both end nodes; S_OK.
  HRESULT AttachToEndNodes();
  // The quiet end edit: port and node set, the edge moved between the nodes'
  // lists and the end written to the feature; S_OK.
  HRESULT SetEndQuiet(Which which, IMireloNode* node, LONG port);
  // Writes an end into the feature record (its change bit set first).
  HRESULT WriteEndToFeature(Which which);
  // The kind's end change: its announcement, then the quiet end edit and
  // whatever the kind moves along with it.
  virtual HRESULT Reconnect(Which which, IMireloNode* node, LONG port) = 0;
  // Marks an end change an attribute makes: announced, or its change bit.
  void MarkEndChange(ApplyMode mode, Which which);
  // An end node attribute's outcome: `node` at the end (its change marked; in
  // initial mode taken as it is, else reconnected), or without a node the
  // name asked for (`name`, null when none was) kept. S_OK when the end
  // already has that node.
  HRESULT ApplyEndNodeFound(ApplyMode mode, Which which, ComPtr<IMireloNode> node,
                            const BSTR* name);
  // A port number attribute: a new port is set in initial mode, else the end
  // reconnects with it; no value keeps the port.
  HRESULT ApplyPort(ApplyMode mode, Which which, ISchematicAttribute* attribute,
                    IUnknown* context);
  // Takes each port while it is -1 and each node while the end has none, a
  // node only when it answers IMireloNodeBaseImpl (which then lists the edge).
  void TakeUnsetEnds(IUnknown* origin, LONG originPort, IUnknown* extremity, LONG extremityPort);
  // A port column of a feature row; 0 when it reads as no number.
  static LONG PortInRow(IMireloFeature* feature, LONG column);
  // The node of that name in the diagram, else, with `orNodeOnLink`, the
  // node on link of that name; null when there is none.
  ComPtr<IMireloNode> EndNodeNamed(BSTR name, bool orNodeOnLink) const;
  // The end node named in a name column of a feature row; null when none.
  ComPtr<IMireloNode> EndNodeInRow(IMireloFeature* feature, LONG column, bool orNodeOnLink) const;
  // Each end whose saved name names another end node than its own goes to
  // that node through `connect`(which, node, port) with its port; S_OK.
  template <class Connect>
  HRESULT RestoreSavedEnds(bool orNodeOnLink, Connect connect) {
    if (!Net()) return S_OK;
    for (const Which which : {Which::kOrigin, Which::kExtremity}) {
      const BString name = SavedEndNodeName(which);
      if (name.IsNull()) continue;
      ComPtr<IMireloNode> node = EndNodeNamed(name.Get(), orNodeOnLink);
      if (node && !IsSameNode(node.Get(), EndOf(which).node.Get())) {
        connect(which, node.Get(), EndOf(which).port);
      }
    }
    return S_OK;
  }
  // The point where an end meets its node; S_OK and null without a node.
  HRESULT GetEndPoint(Which which, IUnknown* context, IPoint** point);
  // The edge as it stands in its nodes' lists.
  IMireloLink* AsLink() { return this; }
  // The text of a property of the initial properties; null when there is
  // none or it is no text.
  BString InitialPropertyText(const OLECHAR* name);
  // The end node's name SaveEndNodeNames kept; null when none was kept.
  BString SavedEndNodeName(Which which) { return InitialPropertyText(EndNameKey(which)); }

 private:
  static const OLECHAR* EndNameKey(Which which) {
    return which == Which::kOrigin ? u"From" : u"To";
  }
  // The node of a feature as a node element; null when none answers.
  static ComPtr<IMireloNode> NodeOfFeature(IMireloFeatureNode* feature);
  HRESULT GetEndFeature(Which which, IMireloFeatureNode** node);
  HRESULT GetEndImpl(Which which, IMireloNode** node, LONG* port, REFIID called);
  // The edge added to or taken from the end node's list of its side.
  static HRESULT Enter(Which which, IMireloNode* node, IMireloLink* edge);
  static HRESULT Leave(Which which, IMireloNode* node, IMireloLink* edge);
  // The library's own node behind `node`, or null; alive while the end holds it.
  static MireloNodeBase* LibraryNodeBaseOf(IMireloNode* node);
  // Writes one end into a row through `put` (index, value): the end's node
  // name (else `fallback`), and its port, made 0 in the edge when negative.
  template <class Put>
  void PutEndColumns(Which which, const BString* fallback, Put put);

  End origin_;
  End extremity_;
};

}  // namespace orvo
