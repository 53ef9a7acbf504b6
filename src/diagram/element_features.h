// The features of elements: an enumeration of elements turned into one of their
// features, and an element's feature reached as a node or a link feature.
#pragma once

#include "com/unknown.h"
#include "interfaces/enumerators.h"

namespace orvo {

// A new EnumMireloFeature of the features of `elements` (reset and walked to
// its end; elements without a feature are passed over). A null `elements`
// gives an empty one; an enumerator that cannot be made gives S_OK and null,
// one that cannot take a feature that failure and null.
HRESULT ElementEnumToFeatureEnum(IEnumMireloElement* elements, IEnumMireloFeature** features);

// The element's feature as IMireloFeatureNode (IMireloFeatureLink): S_FALSE for
// a null element or one without a feature, else the query's result.
HRESULT GetElementFeatureNode(IMireloElementImpl* element, IMireloFeatureNode** node);
HRESULT GetElementFeatureLink(IMireloElementImpl* element, IMireloFeatureLink** link);

}  // namespace orvo
