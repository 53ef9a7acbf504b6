// What the replayable operations look up in the diagram they work on.
#pragma once

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "interfaces/dataset_events.h"
#include "interfaces/diagram.h"
#include "interfaces/element_types.h"
#include "interfaces/features.h"

namespace orvo {

// The event trigger of the dataset of the diagram's template, or null.
ComPtr<ISchematicDatasetEventsTrigger> DatasetEventsOf(IMireloDiagram* diagram);

// The feature of that type and name, asked for `I`; null when the diagram has
// none (or a null name), or it does not answer `I`.
ComPtr<IMireloFeature> FeatureNamed(IMireloDiagram* diagram, LONG type, const BString& name);
template <class I>
ComPtr<I> FeatureNamedAs(IMireloDiagram* diagram, LONG type, const BString& name) {
  return FeatureNamed(diagram, type, name).template As<I>();
}

// The name of a feature; null for none.
BString NameOf(IMireloFeature* feature);

// The same feature: the same object, or the same object ID in the same class
// object. A missing feature is never the same as another.
bool IsSameFeature(IMireloFeature* a, IMireloFeature* b);

}  // namespace orvo
