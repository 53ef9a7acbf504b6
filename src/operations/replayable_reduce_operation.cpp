/*
 * Reduces named nodes of a diagram and remembers which link went with each. A replay lets the
 * dataset's listeners refuse a node or choose its link, collects the outcome in the two member
 * lists and writes them back as parameters; a later apply reads those parameters and repeats the
 * reductions without asking. Both runs make a fresh rule first and pass it to a NodeReduction,
 * which does the work on each node. The two name lists belong together by index, and loading and
 * saving the names must preserve that.
 */
#include "operations/replayable_reduce_operation.h"

#include <algorithm>

#include "framework/create_instance.h"
#include "framework/variant.h"
#include "operations/diagram_lookups.h"
#include "operations/document_version.h"
#include "operations/node_reduction.h"

namespace orvo {

namespace {

constexpr LONG kFirstSupportedVersion = 3;

// An index past the end gives an empty name, which lets ApplyWork walk two lists of unequal
// length. The static keeps that reference valid; a reference into the list lasts only as long as
// the list.
const BString& NameAt(const NameList& names, size_t at) {
  static const BString kNone;
  return at < names.size() ? names[at] : kNone;
}

}  // namespace

HRESULT MireloReplayableReduceOperation::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IDocumentVersionSupport, INoPersistInVardisDocument>(this, riid, out)) {
    return S_OK;
  }
  return MireloReplayableOperationBase::InternalQueryInterface(riid, out);
}

HRESULT MireloReplayableReduceOperation::IsSupportedAtVersion(LONG version,
                                                              VARIANT_BOOL* supported) {
  return SupportedFromVersion(kFirstSupportedVersion, version, supported);
}

HRESULT MireloReplayableReduceOperation::ConvertToSupportedObject(LONG, VARIANT* object) {
  return NoSupportedObject(object);
}

HRESULT MireloReplayableReduceOperation::MakeRule() {
  ComPtr<IReductionRule> rule;
  if (FAILED(QvCreateInstance(CLSID_ReductionRule, &rule, CLSCTX_INPROC_SERVER)) || !rule) {
    return E_FAIL;
  }
  ComPtr<IReductionRuleReduction> reduction = rule.As<IReductionRuleReduction>();
  if (!reduction) return E_FAIL;
  // The member is replaced only when both steps worked, and it keeps the rule alive after the
  // local pointer is gone.
  reduction_ = std::move(reduction);
  return S_OK;
}

HRESULT MireloReplayableReduceOperation::ReplayWork(IMireloDiagram* diagram, bool* keep) {
  // The lists are members, so names left from an earlier replay would otherwise be stored again
  // with this one's.
  reducedNodes_.clear();
  reducedLinks_.clear();
  ComPtr<ISchematicDatasetEventsTrigger> trigger = DatasetEventsOf(diagram);
  if (!trigger) return E_FAIL;
  HRESULT hr = MakeRule();
  if (FAILED(hr)) return hr;
  recording_ = true;
  if (!Parameters()) return E_FAIL;
  Variant value;
  hr = ReadParameter(kElementNamesKey, value.Put());
  if (FAILED(hr)) return hr;
  // A null value means no names were given: the replay succeeds but is not kept. Any other value
  // that is no list is an error.
  if (value.Type() == VT_NULL) {
    *keep = false;
    return S_OK;
  }
  if (!IsArrayValue(value.Get())) return E_FAIL;
  NodeReduction reduction(reduction_.Get(), recording_, &reducedNodes_, &reducedLinks_);
  for (const BString& name : ReadNameList(value.Get())) {
    ComPtr<IMireloFeatureNode> node =
        FeatureNamedAs<IMireloFeatureNode>(diagram, orvoSchematicNodeType, name);
    if (!node) continue;
    // The flag starts as true, so a listener that leaves it alone agrees to the reduction. The
    // link stays null unless a listener supplies one.
    VARIANT_BOOL goOn = VARIANT_TRUE;
    ComPtr<IUnknown> link;
    hr = trigger->FireBeforeReduce(node.Get(), &goOn, link.Put());
    if (FAILED(hr)) return hr;
    if (goOn) reduction.Reduce(node.Get(), link.As<IMireloFeatureLink>().Get());
  }
  // A replay that reduced nothing has nothing to do again at a later load.
  if (reducedNodes_.empty()) {
    *keep = false;
    return S_OK;
  }
  return KeepReducedNames();
}

HRESULT MireloReplayableReduceOperation::KeepReducedNames() {
  // Names are paired by index, so lists of unequal length, say three nodes and two links, cannot
  // be stored. The parameters then stay as they were and the replay still succeeds.
  if (reducedNodes_.size() != reducedLinks_.size()) return S_OK;
  Variant nodes;
  Variant links;
  // Both values are built before either is set, so a failed conversion changes neither parameter.
  HRESULT hr = NameListToVariant(reducedNodes_, nodes.Put());
  if (SUCCEEDED(hr)) hr = NameListToVariant(reducedLinks_, links.Put());
  if (SUCCEEDED(hr)) hr = SetParameter(BString(kElementNamesKey).Get(), nodes.Get());
  if (SUCCEEDED(hr)) hr = SetParameter(BString(kReducedLinkNamesKey).Get(), links.Get());
  return hr;
}

HRESULT MireloReplayableReduceOperation::ApplyWork(IMireloDiagram* diagram) {
  HRESULT hr = MakeRule();
  if (FAILED(hr)) return hr;
  recording_ = false;
  if (!Parameters()) return E_FAIL;
  Variant nodeValue;
  Variant linkValue;
  hr = ReadParameter(kElementNamesKey, nodeValue.Put());
  if (FAILED(hr)) return hr;
  // The link list is read before the null test below, so a failure to read it is returned even
  // when there are no node names.
  hr = ReadParameter(kReducedLinkNamesKey, linkValue.Put());
  if (FAILED(hr)) return hr;
  if (nodeValue.Type() == VT_NULL) return S_OK;
  if (!IsArrayValue(nodeValue.Get()) || !IsArrayValue(linkValue.Get())) return E_FAIL;
  const NameList nodes = ReadNameList(nodeValue.Get());
  const NameList links = ReadNameList(linkValue.Get());
  NodeReduction reduction(reduction_.Get(), recording_, nullptr, nullptr);
  // The longer list sets the count. With nodes A, B and links L, B is reduced with a null link;
  // with more links than nodes, the extra turns look up an empty node name.
  for (size_t i = 0; i < std::max(nodes.size(), links.size()); ++i) {
    ComPtr<IMireloFeatureNode> node =
        FeatureNamedAs<IMireloFeatureNode>(diagram, orvoSchematicNodeType, NameAt(nodes, i));
    if (!node) continue;
    ComPtr<IMireloFeatureLink> link =
        FeatureNamedAs<IMireloFeatureLink>(diagram, orvoSchematicLinkType, NameAt(links, i));
    reduction.Reduce(node.Get(), link.Get());
  }
  return S_OK;
}

HRESULT MireloReplayableReduceOperation::CompleteLoaded(USHORT version) {
  // A version 1 stream with nodes A and B gets a link list of two empty names, since ApplyWork
  // fails without a list under that key.
  if (version > 1) return S_OK;
  Variant names;
  if (ReadParameter(kElementNamesKey, names.Put()) != S_OK || !IsArrayValue(names.Get())) {
    return S_OK;
  }
  const size_t count = ReadNameList(names.Get()).size();
  // The empty node list itself serves as the empty link list.
  if (count == 0) return WriteParameter(kReducedLinkNamesKey, names.Get());
  Variant empty;
  const HRESULT hr = NameListToVariant(NameList(count, BString(u"")), empty.Put());
  if (FAILED(hr)) return hr;
  return WriteParameter(kReducedLinkNamesKey, empty.Get());
}

HRESULT MireloReplayableReduceOperation::MapOtherNames(IElementNameTranslator* translator,
                                                       IUnknown* context, HRESULT elementNames) {
  // The link names are translated even when the element names failed. A failure of the links is
  // returned first; otherwise the result for the element names stands.
  const HRESULT linkNames = TranslateNames(kReducedLinkNamesKey, translator, context);
  return FAILED(linkNames) ? linkNames : elementNames;
}

}  // namespace orvo
