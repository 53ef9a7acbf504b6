/*
 * Deletes named elements from a diagram, one pass over the names for each element type. Replay and
 * apply share the same removal and differ only in the trigger they pass: with one, listeners may
 * refuse an element, and a refusal shortens the stored name list; without one, the parameters stay
 * unchanged.
 */
#include "operations/replayable_remove_operation.h"

#include "framework/variant.h"
#include "operations/diagram_lookups.h"
#include "operations/name_list.h"

namespace orvo {

namespace {

// Features that hang on others go before what they hang on.
constexpr LONG kRemovalOrder[] = {orvoSchematicSubLinkType, orvoSchematicNodeOnLinkType,
                                  orvoSchematicLinkType, orvoSchematicNodeType,
                                  orvoSchematicDrawingType};

}  // namespace

HRESULT MireloReplayableRemoveOperation::ReplayWork(IMireloDiagram* diagram, bool* /*keep*/) {
  ComPtr<ISchematicDatasetEventsTrigger> trigger = DatasetEventsOf(diagram);
  if (!Parameters() || !trigger) return E_FAIL;
  return Remove(diagram, trigger.Get());
}

HRESULT MireloReplayableRemoveOperation::ApplyWork(IMireloDiagram* diagram) {
  // The dataset's events must be available here too, although no listener is asked.
  if (!Parameters() || !DatasetEventsOf(diagram)) return E_FAIL;
  return Remove(diagram, nullptr);
}

HRESULT MireloReplayableRemoveOperation::Remove(IMireloDiagram* diagram,
                                                ISchematicDatasetEventsTrigger* trigger) {
  Variant value;
  HRESULT hr = ReadParameter(kElementNamesKey, value.Put());
  if (FAILED(hr)) return hr;
  if (!IsArrayValue(value.Get())) return S_OK;
  const NameList names = ReadNameList(value.Get());
  NameList removed;
  bool refused = false;
  for (const LONG type : kRemovalOrder) {
    // The names carry no type, so each is tried under every type; a link and a node of the same
    // name are both removed.
    for (const BString& name : names) {
      ComPtr<IMireloFeature> feature = FeatureNamed(diagram, type, name);
      if (!feature) continue;
      if (trigger) {
        VARIANT_BOOL goOn = VARIANT_TRUE;
        hr = trigger->FireBeforeRemoveElement(feature.Get(), &goOn);
        if (FAILED(hr)) return hr;
        if (goOn == VARIANT_FALSE) {
          refused = true;
          continue;
        }
        // The name is taken while the feature is still in the diagram, before Delete.
        removed.push_back(NameOf(feature.Get()));
      }
      feature->Delete();
    }
  }
  // Without a refusal the list stays as given, unmatched names included. If B of A, B, C is
  // refused, the names of A and C are stored, in order of removal.
  if (!refused) return S_OK;
  // What is kept names only what was removed, so that a later load removes
  // no more than this replay did.
  Variant kept;
  hr = NameListToVariant(removed, kept.Put());
  if (FAILED(hr)) return hr;
  return WriteParameter(kElementNamesKey, kept.Get());
}

}  // namespace orvo
