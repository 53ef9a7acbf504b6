/*
 * Keeps added objects counted in a vector and reads them through one cursor that all callers
 * share. Add leaves the cursor alone, so a diagram added after Next gave S_FALSE is what the
 * following Next returns.
 */
#include "host/carto/diagram_collection.h"

#include "host/geodatabase/error_report.h"

namespace host::carto {

namespace {
const com::ClassRegistration<DiagramCollection> kRegistration(CLSID_DiagramCollection);
}  // namespace

HRESULT DiagramCollection::Add(IUnknown* diagram) {
  if (!diagram) return E_POINTER;
  return geodatabase::Guarded([&] {
    diagrams_.emplace_back(diagram);
    return S_OK;
  });
}

HRESULT DiagramCollection::Next(IUnknown** diagram) {
  if (!diagram) return E_POINTER;
  *diagram = nullptr;
  if (next_ >= diagrams_.size()) return S_FALSE;
  return diagrams_[next_++].CopyTo(diagram);
}

HRESULT DiagramCollection::Reset() {
  next_ = 0;
  return S_OK;
}

}  // namespace host::carto
