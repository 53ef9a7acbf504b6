/*
 * Goes from elements to the features behind them, one at a time or as a whole enumeration. The
 * node and link getters share one template that fetches the feature and queries it for the wanted
 * interface, while the enumeration fills a new enumerator through its implementation side and
 * hands out the public side at the end.
 */
#include "diagram/element_features.h"

#include "com/com_ptr.h"
#include "framework/create_instance.h"
#include "interfaces/class_ids.h"

namespace orvo {
namespace {

template <class I>
HRESULT ElementFeatureAs(IMireloElementImpl* element, I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!element) return S_FALSE;
  ComPtr<IMireloFeature> feature;
  if (FAILED(element->get_Feature(feature.Put())) || !feature) return S_FALSE;
  return feature->QueryInterface(I::iid, reinterpret_cast<void**>(out));
}

}  // namespace

HRESULT ElementEnumToFeatureEnum(IEnumMireloElement* elements, IEnumMireloFeature** features) {
  if (!features) return E_POINTER;
  *features = nullptr;
  ComPtr<IEnumMireloFeatureImpl> filling;
  if (FAILED(QvCreateInstance(CLSID_EnumMireloFeature, &filling, CLSCTX_INPROC_SERVER)) ||
      !filling) {
    return S_OK;
  }
  if (elements) {
    // The caller's position is lost: the walk starts at the first element whatever was read
    // before.
    elements->Reset();
    ComPtr<IMireloElement> element;
    while (elements->Next(element.Put()) == S_OK && element) {
      ComPtr<IMireloElementImpl> impl = element.As<IMireloElementImpl>();
      ComPtr<IMireloFeature> feature;
      if (!impl || FAILED(impl->get_Feature(feature.Put())) || !feature) continue;
      // A feature left out would go unnoticed: no enumerator rather than part of one.
      const HRESULT added = filling->Add(feature.Get());
      // The output is still null here, and the partly filled enumerator goes with its local
      // pointer.
      if (FAILED(added)) return added;
    }
  }
  filling->QueryInterface(IEnumMireloFeature::iid, reinterpret_cast<void**>(features));
  return S_OK;
}

HRESULT GetElementFeatureNode(IMireloElementImpl* element, IMireloFeatureNode** node) {
  return ElementFeatureAs(element, node);
}

HRESULT GetElementFeatureLink(IMireloElementImpl* element, IMireloFeatureLink** link) {
  return ElementFeatureAs(element, link);
}

}  // namespace orvo
