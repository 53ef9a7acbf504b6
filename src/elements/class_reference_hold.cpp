/*
 * Serves a class's spatial reference from a per-thread chain of holds linked through outer_. The
 * constructor puts a hold at the head of the chain, the destructor takes it off, and Answer walks
 * from the head outwards to the first hold of the asked class. That hold's state decides whether
 * the class is read, the kept reference is copied out, or the caller is sent to the class itself.
 */
#include "elements/class_reference_hold.h"

#include <utility>

#include "host/geodatabase/dataset_interfaces.h"

namespace orvo {
namespace {

thread_local ClassReferenceHold* currentHold = nullptr;

}  // namespace

HRESULT SpatialReferenceOf(IUnknown* source, ISpatialReference** reference) {
  ComPtr<IGeoDataset> dataset;
  if (FAILED(QueryInterfaceAs(source, &dataset)) || !dataset) return E_FAIL;
  return dataset->get_SpatialReference(reference);
}

ClassReferenceHold::ClassReferenceHold(ISchematicElementClass* elementClass)
    : elementClass_(elementClass), outer_(std::exchange(currentHold, this)) {}

ClassReferenceHold::~ClassReferenceHold() {
  // Correct only while holds are destroyed in the reverse order of their making, as nested scopes
  // do.
  currentHold = outer_;
}

bool ClassReferenceHold::Answer(ISchematicElementClass* elementClass,
                                ISpatialReference** reference, HRESULT* answer) {
  if (!elementClass) return false;
  ClassReferenceHold* hold = currentHold;
  while (hold && hold->elementClass_ != elementClass) hold = hold->outer_;
  // A failed hold ends the search too: an outer hold of the same class is not tried.
  if (!hold || hold->state_ == State::kFailed) return false;
  if (hold->state_ == State::kUnread) {
    // The first ask is the element's own, failure and error included.
    *answer = SpatialReferenceOf(elementClass, reference);
    if (FAILED(*answer)) {
      hold->state_ = State::kFailed;
      return true;
    }
    hold->reference_.Assign(*reference);
    hold->state_ = State::kHeld;
    return true;
  }
  hold->reference_.CopyTo(reference);
  *answer = S_OK;
  return true;
}

}  // namespace orvo
