/*
 * Owns one counted point per outgoing interface and hands the points out, either through an
 * enumerator or singly by interface identifier. Each point refers back to the container without
 * counting it, so the destructor cuts that link before it releases the point.
 */
#include "frame/connection_point_container.h"

#include <new>

#include "frame/connection_enumerators.h"
#include "frame/connection_point.h"

namespace orvo {

namespace {
// The downcast holds because only AddConnectionPoint fills points_, and it stores nothing but
// ConnectionPoint objects.
ConnectionPoint* Implementation(IConnectionPoint* point) {
  return static_cast<ConnectionPoint*>(point);
}
}  // namespace

ConnectionPointContainer::ConnectionPointContainer(IUnknown* outer) : Unknown(outer) {}

ConnectionPointContainer::~ConnectionPointContainer() {
  for (IConnectionPoint* point : points_) {
    Implementation(point)->ForgetContainer();  // sinks may keep the point longer
    point->Release();
  }
}

HRESULT ConnectionPointContainer::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IConnectionPointContainer>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

void ConnectionPointContainer::AddConnectionPoint(REFIID eventInterface) {
  auto* point = new ConnectionPoint(this, eventInterface);
  IConnectionPoint* held = point;  // the construction reference becomes the array's
  // A failed Add takes no reference, so the point is released here before raising.
  if (!points_.Add(held)) {
    held->Release();
    throw std::bad_alloc();
  }
}

HRESULT ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  *points = nullptr;
  if (points_.Count() == 0) return OLE_E_NOCONNECTION;
  orvo::EnumConnectionPoints* made = nullptr;
  try {
    made = new orvo::EnumConnectionPoints(static_cast<IConnectionPointContainer*>(this), points_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The query gives the caller its own reference; dropping the construction reference then leaves
  // the caller's alone, or destroys the enumerator if the query failed.
  IUnknown* identity = made->NonDelegatingUnknown();
  const HRESULT hr =
      identity->QueryInterface(IEnumConnectionPoints::iid, reinterpret_cast<void**>(points));
  identity->Release();
  return hr;
}

HRESULT ConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // If two points serve the same interface, the one added first is found.
  for (IConnectionPoint* candidate : points_) {
    IID served = IID_NULL;
    if (SUCCEEDED(candidate->GetConnectionInterface(&served)) && served == riid) {
      return candidate->QueryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(point));
    }
  }
  return E_NOINTERFACE;
}

}  // namespace orvo
