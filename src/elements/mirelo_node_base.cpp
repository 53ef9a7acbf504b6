/*
 * Keeps the edges that meet at a node, its symbol cells and its rotation. An edge goes to the
 * ending or the starting list if it is a link and to a separate sub-link list if not; queries copy
 * those lists through a filter and hand the copy out as an enumerator, either of the edges or of
 * their features. A rotation change is announced to the diagram, kept in a field and written to
 * the feature row by one shared routine. Operations that first test for deletion answer
 * SCH_E_OBJECT_DELETED on a removed node, while the Element variants of the rotation calls skip
 * that test.
 */
#include "elements/mirelo_node_base.h"

#include "dataset/error_report.h"
#include "elements/element_columns.h"
#include "elements/kind_values.h"
#include "elements/point_parts.h"
#include "frame/enum_interface.h"
#include "interfaces/error_codes.h"

namespace orvo {
namespace {

using FeatureLinkEnum = EnumInterface<IEnumMireloFeatureLink, IMireloFeatureLink, 8>;
using LinkEnum = EnumInterface<IEnumMireloLink, IMireloLink, 10>;

// Every item of `source`, walked from its start, appended to `target`.
template <class Enum, class IEnum>
void AppendAll(Enum& target, IEnum* source) {
  // The caller's enumerator may stand anywhere, and without the reset items already passed would
  // be missed. The walk stops at the first answer other than S_OK or at a null item.
  source->Reset();
  ComPtr<typename Enum::ItemType> item;
  while (source->Next(item.Put()) == S_OK && item) target.Add(item.Get());
}

// Decides which list an edge belongs to: one that answers IMireloLinkImpl is a link, any other is
// treated as a sub-link.
bool IsLink(IMireloLink* edge) {
  ComPtr<IMireloLinkImpl> link;
  return SUCCEEDED(QueryInterfaceAs(edge, &link)) && link;
}

// The edge's feature as a feature link; null when it has none or it does not answer.
ComPtr<IMireloFeatureLink> FeatureLinkOf(IMireloLink* edge) {
  // Goes from the edge to its element side, from there to its feature, and then asks that for the
  // link interface. A failure at any step leaves the result null, which callers take as "skip this
  // edge".
  ComPtr<IMireloElementImpl> element;
  ComPtr<IMireloFeature> feature;
  ComPtr<IMireloFeatureLink> featureLink;
  if (SUCCEEDED(QueryInterfaceAs(edge, &element)) && element &&
      SUCCEEDED(element->get_Feature(feature.Put())) && feature) {
    QueryInterfaceAs(feature.Get(), &featureLink);
  }
  return featureLink;
}

}  // namespace

MireloNodeBase::~MireloNodeBase() {
  // EmptyLists may already have freed these cells, so FreeSymbolCells has to leave the list in a
  // state that can be freed again.
  FreeSymbolCells(&symbols_);
}

HRESULT MireloNodeBase::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloNode, IMireloNodeBaseImpl, IMireloElementSymbologyImpl,
                    IMireloFeatureRotation>(this, riid, out)) {
    return S_OK;
  }
  return MireloElement::InternalQueryInterface(riid, out);
}

HRESULT MireloNodeBase::ReportNodeDeleted() {
  return ReportError(SCH_E_OBJECT_DELETED, IMireloNode::iid);
}

void MireloNodeBase::EmptyLists() {
  FreeSymbolCells(&symbols_);
  endingLinks_.Clear();
  startingLinks_.Clear();
  subLinks_.Clear();
}

HRESULT MireloNodeBase::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) {
  // The edges let go of here may hold the node's last other reference.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  // Only exactly VARIANT_TRUE lets go of the edges and cells; with any other value the node keeps
  // them through the base's removal.
  if (releaseClass == VARIANT_TRUE) EmptyLists();
  return MireloElement::RemoveElement(notify, releaseClass);
}

// ---------------------------------------------------------------------------
// Incident lists

HRESULT MireloNodeBase::AddEdge(bool starting, IMireloLink* edge, IUnknown* identity,
                                bool isLink) {
  // The caller has already settled whether the edge is a link and what its identity is, so nothing
  // is queried here, unlike in AddEndingLink and AddStartingLink. The identity is used for links
  // only; the sub-link list takes just the edge and its end.
  if (IsDeleted()) return ReportNodeDeleted();
  if (!edge) return E_UNEXPECTED;
  if (!isLink) return subLinks_.Add(starting ? kStarting : kEnding, edge);
  return (starting ? startingLinks_ : endingLinks_).Add(edge, identity);
}

HRESULT MireloNodeBase::AddEndingLink(IMireloLink* edge) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!edge) return E_UNEXPECTED;
  return IsLink(edge) ? endingLinks_.Add(edge) : subLinks_.Add(kEnding, edge);
}

HRESULT MireloNodeBase::AddStartingLink(IMireloLink* edge) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!edge) return E_UNEXPECTED;
  return IsLink(edge) ? startingLinks_.Add(edge) : subLinks_.Add(kStarting, edge);
}

HRESULT MireloNodeBase::RemoveEndingLink(IMireloLink* edge) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!edge) return E_UNEXPECTED;
  // The edge is asked for its kind again, so it must answer as it did when added; otherwise the
  // wrong list is searched.
  return IsLink(edge) ? endingLinks_.Remove(edge) : subLinks_.Remove(kEnding, edge);
}

HRESULT MireloNodeBase::RemoveStartingLink(IMireloLink* edge) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!edge) return E_UNEXPECTED;
  return IsLink(edge) ? startingLinks_.Remove(edge) : subLinks_.Remove(kStarting, edge);
}

std::vector<ComPtr<IMireloLink>> MireloNodeBase::Filtered(const IncidentLinkList& ending,
                                                          const IncidentLinkList& starting,
                                                          LONG filter) {
  std::vector<ComPtr<IMireloLink>> edges;
  // Any filter but IncidentLinksStarting begins with the ending edges, and only
  // IncidentLinksEnding stops there. With ending {A, L} and starting {L, B}, where L is a
  // self-loop, IncidentLinksOnce gives A, L, B; a filter that is none of these three gives A, L,
  // L, B.
  if (filter != IncidentLinksStarting) edges = ending.Snapshot();
  if (filter == IncidentLinksEnding) return edges;
  for (ComPtr<IMireloLink>& edge : starting.Snapshot()) {
    if (filter == IncidentLinksOnce) {
      // A self-loop is listed once, from the ending list.
      ComPtr<IMireloLinkBaseImpl> base = edge.As<IMireloLinkBaseImpl>();
      ComPtr<IMireloNode> extremity;
      // A starting edge whose extremity is this node also ends here, so the ending list has
      // supplied it. If the extremity can't be read, the edge is kept rather than lost.
      if (base && SUCCEEDED(base->get_ExtremityNodeImpl(extremity.Put())) &&
          IsSameObject(extremity.Get(), NonDelegatingUnknown())) {
        continue;
      }
    }
    edges.push_back(std::move(edge));
  }
  return edges;
}

HRESULT MireloNodeBase::FeatureLinksOf(const IncidentLinkList& ending,
                                       const IncidentLinkList& starting, LONG filter,
                                       IEnumMireloFeatureLink** links) {
  if (IsDeleted()) return ReportNodeDeleted();
  return MakeFilledEnumerator<FeatureLinkEnum>(
      [&](FeatureLinkEnum& made) {
        for (const ComPtr<IMireloLink>& edge : Filtered(ending, starting, filter)) {
          // Edges without a feature link are left out, so this enumerator can hold fewer items
          // than the one LinksOf makes for the same lists and filter.
          if (ComPtr<IMireloFeatureLink> feature = FeatureLinkOf(edge.Get())) {
            made.Add(feature.Get());
          }
        }
      },
      links);
}

HRESULT MireloNodeBase::LinksOf(const IncidentLinkList& ending, const IncidentLinkList& starting,
                                LONG filter, IEnumMireloLink** links) {
  if (IsDeleted()) return ReportNodeDeleted();
  return MakeFilledEnumerator<LinkEnum>(
      [&](LinkEnum& made) {
        for (const ComPtr<IMireloLink>& edge : Filtered(ending, starting, filter)) {
          made.Add(edge.Get());
        }
      },
      links);
}

HRESULT MireloNodeBase::get_IncidentFeatureLinks(LONG filter, IEnumMireloFeatureLink** links) {
  return FeatureLinksOf(endingLinks_, startingLinks_, filter, links);
}

HRESULT MireloNodeBase::get_IncidentFeatureSubLinks(LONG filter,
                                                    IEnumMireloFeatureLink** links) {
  return FeatureLinksOf(EndingSubLinks(), StartingSubLinks(), filter, links);
}

HRESULT MireloNodeBase::get_AllIncidentFeatureLinks(LONG filter,
                                                    IEnumMireloFeatureLink** links) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!links) return E_POINTER;
  *links = nullptr;
  ComPtr<IEnumMireloFeatureLink> first;
  ComPtr<IEnumMireloFeatureLink> second;
  // Both parts are fetched before the result is built, so a failure in either returns its code
  // with the caller's pointer already null. Links come before sub-links: two links and one
  // sub-link give three items, the sub-link last.
  HRESULT hr = get_IncidentFeatureLinks(filter, first.Put());
  if (SUCCEEDED(hr)) hr = get_IncidentFeatureSubLinks(filter, second.Put());
  if (FAILED(hr)) return hr;
  return MakeFilledEnumerator<FeatureLinkEnum>(
      [&](FeatureLinkEnum& made) {
        AppendAll(made, first.Get());
        AppendAll(made, second.Get());
      },
      links);
}

HRESULT MireloNodeBase::get_IncidentLinks(LONG filter, IEnumMireloLink** links) {
  return LinksOf(endingLinks_, startingLinks_, filter, links);
}

HRESULT MireloNodeBase::get_IncidentSubLinks(LONG filter, IEnumMireloLink** links) {
  return LinksOf(EndingSubLinks(), StartingSubLinks(), filter, links);
}

HRESULT MireloNodeBase::get_AllIncidentLinks(LONG filter, IEnumMireloLink** links) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!links) return E_POINTER;
  *links = nullptr;
  ComPtr<IEnumMireloLink> first;
  ComPtr<IEnumMireloLink> second;
  HRESULT hr = get_IncidentLinks(filter, first.Put());
  if (SUCCEEDED(hr)) hr = get_IncidentSubLinks(filter, second.Put());
  if (FAILED(hr)) return hr;
  return MakeFilledEnumerator<LinkEnum>(
      [&](LinkEnum& made) {
        AppendAll(made, first.Get());
        AppendAll(made, second.Get());
      },
      links);
}

HRESULT MireloNodeBase::RemoveIncidentLinkVertices(LONG filter) {
  ComPtr<IEnumMireloFeatureLink> links;
  // Sub-links are not touched, since only the incident links are asked for. A link without the
  // geometry interface is passed over, and a failing RemoveAllVertices neither stops the walk nor
  // changes the S_OK result.
  const HRESULT hr = get_IncidentFeatureLinks(filter, links.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IMireloFeatureLink> link;
  while (links->Next(link.Put()) == S_OK && link) {
    if (ComPtr<IMireloFeatureLinkGeometry> geometry = link.As<IMireloFeatureLinkGeometry>()) {
      geometry->RemoveAllVertices();
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Symbology cells

HRESULT MireloNodeBase::ApplyInitialRotation(bool notify, ISchematicAttribute* attribute,
                                             IUnknown* row) {
  double rotation = 0;
  const HRESULT hr = GetAttributeValueAsDouble(attribute, row, &rotation);
  // Any answer but S_OK, success codes included, goes back to the caller with the rotation
  // untouched. An equal value also ends here, so reapplying 45 to a node at 45 neither announces
  // nor marks anything.
  if (hr != S_OK || rotation == rotation_) return hr;
  // Either the diagram is told or just the change bit is set. The row is not written here, unlike
  // in PutElementRotation.
  notify ? NotifyRotationChanged() : AddChangeFlags(changed::kRotation);
  rotation_ = rotation;
  return S_OK;
}

bool MireloNodeBase::CellIn(IUnknown* context, ULONG* cell) {
  return point_parts::CellIn(symbols_, context, cell);
}

HRESULT MireloNodeBase::QueryCellBounds(IUnknown* context, double x, double y, bool hasShape,
                                        double* xmin, double* ymin, double* xmax, double* ymax) {
  // The node's own spatial reference goes along with x and y; its result is not checked, so the
  // helper may be given a null one.
  ComPtr<ISpatialReference> own;
  GetSpatialReference(own.Put());
  return point_parts::CellBoundingBox(Net(), context, symbols_, own.Get(), hasShape, x, y, xmin,
                                      ymin, xmax, ymax);
}

HRESULT MireloNodeBase::RemoveSymbol(ULONGLONG key) {
  return point_parts::RemoveSymbolCell(&symbols_, key);
}

HRESULT MireloNodeBase::GetSymbol(ULONGLONG key, ULONG* value) {
  return point_parts::GetSymbolCell(symbols_, key, value);
}

HRESULT MireloNodeBase::SetSymbol(ULONGLONG key, ULONG value) {
  return point_parts::SetSymbolCell(&symbols_, key, value);
}

// ---------------------------------------------------------------------------
// Rotation

HRESULT MireloNodeBase::GetElementRotation(double* rotation) {
  if (!rotation) return E_POINTER;
  *rotation = rotation_;
  return S_OK;
}

HRESULT MireloNodeBase::PutElementRotation(double rotation) {
  // Must come before the store, which takes its value from this field. No announcement is made on
  // this path.
  rotation_ = rotation;
  return StoreRotationField();
}

HRESULT MireloNodeBase::GetFeatureRotation(double* rotation) {
  if (IsDeleted()) return ReportNodeDeleted();
  return GetElementRotation(rotation);
}

HRESULT MireloNodeBase::PutFeatureRotation(double rotation) {
  if (IsDeleted()) return ReportNodeDeleted();
  // Announced before the field changes, so whoever reads the rotation during the announcement
  // still gets the old value.
  NotifyRotationChanged();
  return PutElementRotation(rotation);
}

HRESULT MireloNodeBase::get_InitialRotation(double* rotation) {
  if (IsDeleted()) return ReportNodeDeleted();
  // The answer is a constant 0, whatever rotation an attribute has set through
  // ApplyInitialRotation.
  if (!rotation) return E_POINTER;
  *rotation = 0.0;
  return S_OK;
}

HRESULT MireloNodeBase::NotifyRotationChanged() {
  if (IsDeleted()) return ReportNodeDeleted();
  return Announce(
      pending::kRotation, [this](IMireloNetImpl* net) { return net->RecordRotationChange(AsImpl()); },
      true);
}

HRESULT MireloNodeBase::CommitRotationChanged(IUnknown*) {
  if (IsDeleted()) return ReportNodeDeleted();
  // Settles the pending rotation announced by NotifyRotationChanged, then writes the current
  // value; the context argument is not used.
  Commit(pending::kRotation, 0);
  return StoreRotationField();
}

HRESULT MireloNodeBase::StoreRotationField() {
  // The bit is set before a feature is looked for, so the change stays marked even when there is
  // no row to write to.
  AddChangeFlags(changed::kRotation);
  ComPtr<IMireloFeature> feature;
  // Uses the feature already held and asks get_Feature only when there is none. If neither yields
  // one with IMireloFeatureImpl, the call still succeeds and the rotation lives in the field
  // alone.
  if (Feature()) {
    feature = Feature();
  } else {
    get_Feature(feature.Put());
  }
  ComPtr<IMireloFeatureImpl> impl = feature.As<IMireloFeatureImpl>();
  if (!impl) return S_OK;
  // A VT_R8 value owns no memory, so setting the type and the number is enough and no VariantClear
  // is needed afterwards.
  VARIANT value;
  value.vt = VT_R8;
  value.dblVal = rotation_;
  impl->PutRowValue(columns::kRotation, value);
  // PutRowValue only sets the column's value; Store is the step whose result the caller gets.
  return feature->Store();
}

}  // namespace orvo
