/*
 * Holds one flag, whether labels go on top, and turns any nonzero VARIANT_BOOL into true when it
 * is set.
 */
#include "host/carto/label_placement.h"

#include "host/geodatabase/arguments.h"

namespace host::carto {

namespace {
const com::ClassRegistration<LabelPlacement> kRegistration(CLSID_LabelPlacement);
}  // namespace

HRESULT LabelPlacement::get_OnTop(VARIANT_BOOL* onTop) {
  return geodatabase::GiveFlag(on_top_, onTop);
}

HRESULT LabelPlacement::put_OnTop(VARIANT_BOOL onTop) {
  on_top_ = onTop != VARIANT_FALSE;
  return S_OK;
}

}  // namespace host::carto
