#include "frame/connection_point.h"

#include <new>

#include "com/com_ptr.h"
#include "frame/connection_enumerators.h"

namespace orvo {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID eventInterface)
    : container_(container), eventInterface_(eventInterface) {}

ConnectionPoint::~ConnectionPoint() {
  for (const SinkRecord& record : sinks_) {
    if (record.sink) record.sink->Release();
  }
}

HRESULT ConnectionPoint::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IConnectionPoint>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = eventInterface_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = nullptr;
  if (!container_) return E_UNEXPECTED;
  return container_->QueryInterface(IConnectionPointContainer::iid,
                                    reinterpret_cast<void**>(container));
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  void* events = nullptr;
  if (FAILED(sink->QueryInterface(eventInterface_, &events)) || !events) {
    return CONNECT_E_CANNOTCONNECT;
  }
  auto* held = static_cast<IUnknown*>(events);
  if (!sinks_.Add(SinkRecord{held, nextCookie_, 0})) {
    held->Release();
    return E_OUTOFMEMORY;
  }
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  if (cookie == 0) return E_INVALIDARG;
  for (int32_t i = 0; i < sinks_.Count(); ++i) {
    SinkRecord& record = sinks_[i];
    // A flagged record is already unadvised.
    if (record.cookie != cookie || record.removed) continue;
    if (liveEnumerators_ == 0) {
      RemoveRecord(i);
    } else {
      record.removed = 1;
    }
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  *connections = nullptr;
  if (sinks_.Count() == 0) return OLE_E_NOCONNECTION;
  auto* made = new (std::nothrow) orvo::EnumConnections(this);
  if (!made) return E_OUTOFMEMORY;
  IUnknown* identity = made->NonDelegatingUnknown();
  const HRESULT hr =
      identity->QueryInterface(IEnumConnections::iid, reinterpret_cast<void**>(connections));
  identity->Release();
  return hr;
}

// The flagged records leave the array before any of their sinks is released: a
// release may come back to the point (to unadvise another record, to enumerate)
// and must find the array whole, not shifting under a walk. They are taken out a
// batch at a time, so the clean-up needs no memory; should a release make an
// enumerator that stays alive, that enumerator's end cleans up what is left.
void ConnectionPoint::EnumeratorGone() {
  if (--liveEnumerators_ != 0) return;
  constexpr int32_t kBatch = 16;
  IUnknown* batch[kBatch];
  while (liveEnumerators_ == 0) {
    int32_t taken = 0;
    for (int32_t i = 0; i < sinks_.Count() && taken < kBatch;) {
      if (sinks_[i].removed) {
        batch[taken++] = sinks_[i].sink;
        sinks_.RemoveAt(i);  // the same position is looked at again
      } else {
        ++i;
      }
    }
    if (taken == 0) return;
    for (int32_t i = 0; i < taken; ++i) {
      if (batch[i]) batch[i]->Release();
    }
  }
}

// The record leaves the array before its sink is released, so a sink whose
// release comes back to the point finds the array whole.
void ConnectionPoint::RemoveRecord(int32_t index) {
  IUnknown* sink = sinks_[index].sink;
  sinks_.RemoveAt(index);
  if (sink) sink->Release();
}

}  // namespace orvo
