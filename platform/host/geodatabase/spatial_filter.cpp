/*
 * Registers the class under its CLSID and builds the one inner query filter that both forwarding
 * pointers share, throwing if that fails.
 */
#include "host/geodatabase/spatial_filter.h"

#include <new>

#include "host/geodatabase/query_filter.h"

namespace host::geodatabase {

namespace {
const com::ClassRegistration<SpatialFilter> kRegistration(CLSID_SpatialFilter);
}  // namespace

SpatialFilter::SpatialFilter() {
  ComPtr<QueryFilter> filter;
  if (FAILED(com::MakeObject(&filter))) throw std::bad_alloc();
  filter_ = filter;
  prefix_ = filter;
}

}  // namespace host::geodatabase
