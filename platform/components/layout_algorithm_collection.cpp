/*
 * Hands out layout algorithms one at a time through a single cursor kept in the collection, so
 * callers of one instance share one walk.
 */
#include "components/layout_algorithm_collection.h"

#include "com/guarded.h"

namespace components {
namespace {

const com::ClassRegistration<LayoutAlgorithmCollection> kRegistration(
    CLSID_LayoutAlgorithmCollection);

}  // namespace

HRESULT LayoutAlgorithmCollection::Next(ILayoutAlgorithm** algorithm) {
  if (!algorithm) return E_POINTER;
  *algorithm = nullptr;
  // The cursor stays at the end, so an algorithm added afterwards is given by the next call.
  if (next_ >= algorithms_.size()) return S_FALSE;
  return algorithms_[next_++].CopyTo(algorithm);
}

HRESULT LayoutAlgorithmCollection::Reset() {
  next_ = 0;
  return S_OK;
}

HRESULT LayoutAlgorithmCollection::Add(ILayoutAlgorithm* algorithm) {
  if (!algorithm) return E_INVALIDARG;
  return com::Guarded([&] {
    algorithms_.emplace_back(algorithm);
    return S_OK;
  });
}

HRESULT LayoutAlgorithmCollection::RemoveAll() {
  algorithms_.clear();
  // An old position would skip the first algorithms of a refilled list.
  next_ = 0;
  return S_OK;
}

}  // namespace components
