// MireloNodeBase: what both kinds of node (the node, and the node on link)
// have beside the element base: a rotation, the four lists of the edges that
// touch it (links and sublinks, ending and starting here) and the element's
// symbology cells.
//
// The node never changes its incident lists by itself: the edges put
// themselves in and take themselves out as their ends are connected. Each
// listed edge is held by the node, and each connected edge holds its end
// nodes; a removal that lets go of the class empties the lists and so breaks
// the cycle.
//
// The node's own operations refuse on a removed node with SCH_E_OBJECT_DELETED
// and the identifier of IMireloNode.
#pragma once

#include "elements/counted_list.h"
#include "elements/list_pair_on_demand.h"
#include "elements/mirelo_element.h"
#include "interfaces/class_ids.h"

namespace orvo {

class MireloNodeBase;

using IncidentLinkList = CountedList<IMireloLink>;

// IMireloFeatureRotation's get_Rotation and put_Rotation share their names
// with IMireloElementImpl's, which behave apart: this layer names them anew.
class FeatureRotationSlot : public Delegating<MireloNodeBase, IMireloFeatureRotation> {
 public:
  HRESULT get_Rotation(double* rotation) final { return GetFeatureRotation(rotation); }
  HRESULT put_Rotation(double rotation) final { return PutFeatureRotation(rotation); }

 protected:
  virtual HRESULT GetFeatureRotation(double* rotation) = 0;
  virtual HRESULT PutFeatureRotation(double rotation) = 0;
};

class MireloNodeBase : public MireloElement,
                       public Delegating<MireloNodeBase, IMireloNode>,
                       public Delegating<MireloNodeBase, IMireloNodeBaseImpl>,
                       public Delegating<MireloNodeBase, IMireloElementSymbologyImpl>,
                       public FeatureRotationSlot {
 public:
  const OLECHAR* GetClassName() override { return u"MireloNodeBase"; }

  // With `releaseClass` exactly VARIANT_TRUE the symbology cells and the four
  // lists are emptied first.
  HRESULT RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) override;
  // Change bit 0x10000, and ROTATION (column 17) of the feature row.
  HRESULT StoreRotationField() override;

  // IMireloNode
  HRESULT get_IncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) override;
  HRESULT get_IncidentFeatureSubLinks(LONG filter, IEnumMireloFeatureLink** links) override;
  HRESULT get_AllIncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) override;
  HRESULT RemoveIncidentLinkVertices(LONG filter) override;

  MireloNodeBase* AsNodeBase() override { return this; }
  // As AddStartingLink (`starting`) or AddEndingLink, for a library link that
  // knows its COM identity and whether it is a link or a sublink.
  HRESULT AddEdge(bool starting, IMireloLink* edge, IUnknown* identity, bool isLink);

  // IMireloNodeBaseImpl
  HRESULT AddEndingLink(IMireloLink* edge) override;
  HRESULT AddStartingLink(IMireloLink* edge) override;
  HRESULT RemoveEndingLink(IMireloLink* edge) override;
  HRESULT RemoveStartingLink(IMireloLink* edge) override;
  HRESULT get_IncidentLinks(LONG filter, IEnumMireloLink** links) override;
  HRESULT get_IncidentSubLinks(LONG filter, IEnumMireloLink** links) override;
  HRESULT get_AllIncidentLinks(LONG filter, IEnumMireloLink** links) override;

  // IMireloElementSymbologyImpl (no deleted test)
  HRESULT RemoveSymbol(ULONGLONG key) override;
  HRESULT GetSymbol(ULONGLONG key, ULONG* value) override;
  HRESULT SetSymbol(ULONGLONG key, ULONG value) override;

  // IMireloElementImpl's rotation pair: the rotation itself, with no
  // announcement; a put writes it to the feature row.
  HRESULT GetElementRotation(double* rotation) override;
  HRESULT PutElementRotation(double rotation) override;

  // IMireloElementEditImpl: the rotation pair.
  HRESULT NotifyRotationChanged() override;
  HRESULT CommitRotationChanged(IUnknown* context) override;


 protected:
  explicit MireloNodeBase(IUnknown* outer = nullptr) : MireloElement(outer) {}
  ~MireloNodeBase() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

  // The refusal of a removed node.
  static HRESULT ReportNodeDeleted();

  // IMireloFeatureRotation
  HRESULT GetFeatureRotation(double* rotation) override;
  HRESULT PutFeatureRotation(double rotation) override;
  HRESULT get_InitialRotation(double* rotation) override;

  const IncidentLinkList& EndingLinks() const { return endingLinks_; }
  const IncidentLinkList& StartingLinks() const { return startingLinks_; }
  double Rotation() const { return rotation_; }
  void SetRotation(double rotation) { rotation_ = rotation; }
  // "InitialRotation": the rotation takes the value when it differs, the
  // change announced or marked (change bit 0x10000); no value keeps it.
  HRESULT ApplyInitialRotation(bool notify, ISchematicAttribute* attribute, IUnknown* row);
  // The cell index of the element in a context; false when it has none.
  bool CellIn(IUnknown* context, ULONG* cell);
  // The box of the element's cell in a context (the unit box without one)
  // around (x, y), taken in the cell's spatial reference; without a shape,
  // the bounds are added to (x, y) as they are.
  HRESULT QueryCellBounds(IUnknown* context, double x, double y, bool hasShape, double* xmin,
                          double* ymin, double* xmax, double* ymax);
  const IncidentLinkList& EndingSubLinks() const { return subLinks_[kEnding]; }
  const IncidentLinkList& StartingSubLinks() const { return subLinks_[kStarting]; }

 private:
  // The edges of the pair of lists by `filter`, in the order enumerations list them.
  std::vector<ComPtr<IMireloLink>> Filtered(const IncidentLinkList& ending,
                                            const IncidentLinkList& starting, LONG filter);
  HRESULT FeatureLinksOf(const IncidentLinkList& ending, const IncidentLinkList& starting,
                         LONG filter, IEnumMireloFeatureLink** links);
  HRESULT LinksOf(const IncidentLinkList& ending, const IncidentLinkList& starting, LONG filter,
                  IEnumMireloLink** links);
  void EmptyLists();

  double rotation_ = 0;
  IncidentLinkList endingLinks_;
  IncidentLinkList startingLinks_;
  // The sublinks that end and start at the node: few nodes have any.
  static constexpr auto kEnding = ListPairOnDemand<IMireloLink>::kFirst;
  static constexpr auto kStarting = ListPairOnDemand<IMireloLink>::kSecond;
  ListPairOnDemand<IMireloLink> subLinks_;
  SymbolCell* symbols_ = nullptr;
};

}  // namespace orvo
