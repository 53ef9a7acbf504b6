// The node on link's attributes: the reference link and the position they
// give when it is made, loaded from its row or refreshed.
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "elements/element_columns.h"
#include "elements/kind_values.h"
#include "elements/mirelo_node_on_link.h"

namespace orvo {
namespace {

// Turns a list of attributes into the node's link, position and rotation, passing other attributes
// to the base handling. Creation, the load of a row and a refresh share one walk, and its mode
// decides whether changes are announced or only marked and whether a held link is looked up again.
// A load first takes the row's values, then lets the attributes override them, and settles the
// cached point last. A refresh rebuilds the point only when the walk reports a change.
constexpr const OLECHAR* kRelativeKey = u"RelativePosition";
constexpr const OLECHAR* kAbsoluteKey = u"AbsolutePosition";

}  // namespace

HRESULT MireloNodeOnLink::ApplyReferenceLink(ApplyMode mode, ISchematicAttribute* attribute,
                                             bool* changed, IUnknown* context) {
  // A refresh keeps the link the node already has, without even reading the attribute.
  if (!mode.reload && referenceLink_) return S_OK;
  Variant name;
  ComPtr<IMireloLink> found;
  const HRESULT hr = FindLinkAttribute(attribute, context, name.Put(), found.Put());
  if (FAILED(hr)) return hr;
  // The unmatched name is kept so that StoreToRow can still write it while no link is held.
  if (!found && name.Type() == VT_BSTR) pendingLinkName_ = BString(TextOf(name.Get().bstrVal));
  if (changed && !mode.reload && GetDiagramFlag() == 0) *changed = true;
  if (IsSameObject(found.Get(), referenceLink_.Get())) return S_OK;
  // The change is announced while the old link is still in the field; the swap follows whatever
  // the announcement answers.
  mode.notify ? NotifyReferenceLinkChanged() : AddChangeFlags(changed::kReferenceLink);
  // A reload with a name no link bears clears the link.
  ReplaceReferenceLink(found.Get());
  return S_OK;
}

HRESULT MireloNodeOnLink::KeepInitialPosition(bool relative) {
  // The new key is written before the other is dropped, so a failure leaves the earlier entry in
  // place. Only one may remain: RestoreInitialGeometry tries the relative key first, and a
  // leftover one would win over an absolute position.
  const HRESULT hr =
      PutInitialProperty(relative ? kRelativeKey : kAbsoluteKey, DoubleValue(position_));
  if (FAILED(hr)) return hr;
  ComPtr<IPropertySet> properties;
  get_InitialProperties(properties.Put());
  if (properties) properties->RemoveProperty(BString(relative ? kAbsoluteKey : kRelativeKey).Get());
  return S_OK;
}

HRESULT MireloNodeOnLink::ApplyPosition(ApplyMode mode, bool relative,
                                        ISchematicAttribute* attribute, bool* changed,
                                        IUnknown* context) {
  // The mode follows the attribute met, even when it yields no value.
  relative_ = relative ? VARIANT_TRUE : VARIANT_FALSE;
  double value = 0;
  const HRESULT hr = GetAttributeValueAsDouble(attribute, context, &value);
  // No value keeps the position.
  if (hr != S_OK) return hr;
  // Set before the values are compared, so in a refresh an attribute of 0.25 on a node already at
  // 0.25 still has the point rebuilt, though no position change is announced.
  if (changed && !mode.reload && GetDiagramFlag() == 0) *changed = true;
  if (value != position_) {
    mode.notify ? NotifyPositionChanged() : AddChangeFlags(changed::kPosition);
    position_ = value;
  }
  return KeepInitialPosition(relative);
}

HRESULT MireloNodeOnLink::ApplyAttributeList(ApplyMode mode, IEnumSchematicAttribute* attributes,
                                             bool* changed, IUnknown* context) {
  return WalkAttributes(
      attributes, false, [&](std::u16string_view text, ISchematicAttribute* attribute) {
        if (com::SameText(text, u"ReferenceLink")) {
          return ApplyReferenceLink(mode, attribute, changed, context);
        }
        // These two keys must match character for character. If a list holds both, the last one
        // met decides the mode.
        if (text == kRelativeKey || text == kAbsoluteKey) {
          return ApplyPosition(mode, text == kRelativeKey, attribute, changed, context);
        }
        if (com::SameText(text, u"InitialRotation")) {
          return ApplyInitialRotation(mode.notify, attribute, context);
        }
        return ApplyPlainAttribute(mode.notify, attribute, context);
      });
}

HRESULT MireloNodeOnLink::ApplyAttributes(IMireloFeature* feature,
                                          IEnumSchematicAttribute* attributes, IUnknown* context) {
  if (!feature) return E_FAIL;
  if (!IsSameObject(feature, Feature().Get())) Feature().Assign(feature);
  ComPtr<IGeometry> shape;
  feature->get_ShapeCopy(shape.Put());
  // The row's values go in before the walk, so an attribute that agrees with the row is not taken
  // for a change of position.
  SetRotation(RowDouble(feature, columns::kRotation));
  position_ = RowDouble(feature, columns::kInitialPosition);
  Variant linkName;
  feature->get_Value(columns::kNodeReferenceLink, linkName.Put());
  ComPtr<IMireloLink> link;
  // A column that holds no string leaves the link null, and the node then leaves its old link's
  // list.
  if (linkName.Type() == VT_BSTR) {
    QueryInterfaceAs(ElementNamed(2, linkName.Get().bstrVal).Get(), &link);
  }
  ReplaceReferenceLink(link.Get());
  bool changed = false;
  ApplyAttributeList({.notify = true, .reload = true}, attributes, &changed, context);
  // Assigned after the walk, because a shape notification raised during it would drop the point.
  Geometry() = shape;
  if (!shape) {
    // The notification drops the cached point, so the rebuild has to come second.
    NotifyShapeChanged(VARIANT_FALSE);
    RebuildPoint(nullptr);
  }
  VARIANT_BOOL ownPending = VARIANT_FALSE;
  VARIANT_BOOL linkPending = VARIANT_FALSE;
  get_IsShapePending(&ownPending);
  if (ComPtr<IMireloElementImpl> element = referenceLink_.As<IMireloElementImpl>()) {
    element->get_IsShapePending(&linkPending);
  }
  // A node whose link has a shape change pending takes on the same state, without telling its
  // sublinks. This drops the point just set, so it is computed again when next asked for.
  if (ownPending != VARIANT_TRUE && linkPending == VARIANT_TRUE) NotifyShapeChanged(VARIANT_FALSE);
  return S_OK;
}

HRESULT MireloNodeOnLink::ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) {
  bool changed = false;
  ApplyAttributeList({.notify = true, .reload = false}, attributes, &changed, context);
  if (changed) {
    // Sublinks ending at the node must follow its new place, hence the propagation; the rebuild
    // comes after it for the cache's sake. The walk's own result is not passed on.
    NotifyShapeChanged(VARIANT_TRUE);
    RebuildPoint(nullptr);
  }
  return S_OK;
}

}  // namespace orvo
