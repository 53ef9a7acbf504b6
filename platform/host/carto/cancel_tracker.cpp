/*
 * Holds a stop flag that Cancel sets and Reset clears; Continue only reads it, so after a Cancel
 * each poll answers VARIANT_FALSE until Reset. The flag is atomic, so the cancelling and polling
 * threads may differ.
 */
#include "host/carto/cancel_tracker.h"

#include "host/geodatabase/arguments.h"

namespace host::carto {

namespace {
const com::ClassRegistration<CancelTracker> kRegistration(CLSID_CancelTracker);
}  // namespace

HRESULT CancelTracker::Continue(VARIANT_BOOL* goOn) {
  return geodatabase::GiveFlag(!cancelled_.load(), goOn);
}

HRESULT CancelTracker::get_Progressor(IUnknown** progressor) {
  return progressor_.CopyTo(progressor);
}

HRESULT CancelTracker::putref_Progressor(IUnknown* progressor) {
  progressor_.Assign(progressor);
  return S_OK;
}

HRESULT CancelTracker::Cancel() {
  cancelled_.store(true);
  return S_OK;
}

HRESULT CancelTracker::Reset() {
  cancelled_.store(false);
  return S_OK;
}

}  // namespace host::carto
