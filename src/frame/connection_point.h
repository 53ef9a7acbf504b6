// ConnectionPoint: the point at which sinks of one outgoing interface of a
// connection-point container are advised.
//
// Cookies start at 100 and count up; the point never hands one out twice. While
// an enumerator of the point's connections is alive (a firing is one), an
// Unadvise only flags the sink's record: the last enumerator to go away removes
// the flagged records.
#pragma once

#include "com/connection.h"
#include "frame/heap_array.h"
#include "frame/unknown.h"

namespace orvo {

class ConnectionPoint final : public Unknown, public Delegating<ConnectionPoint, IConnectionPoint> {
 public:
  struct SinkRecord {
    IUnknown* sink;  // the advised object's event interface, counted
    DWORD cookie;
    DWORD removed;  // 1 when an Unadvise came while an enumerator was alive
  };
  static constexpr DWORD kFirstCookie = 100;

  // `container` is not counted: it owns the point.
  ConnectionPoint(IConnectionPointContainer* container, REFIID eventInterface);
  ~ConnectionPoint() override;

  const OLECHAR* GetClassName() override { return u"ConnectionPoint"; }

  HRESULT GetConnectionInterface(IID* iid) override;
  // E_UNEXPECTED once the container is gone.
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Called by the container as it goes away.
  void ForgetContainer() { container_ = nullptr; }

  // For the enumerators of the point's connections.
  const HeapArray<SinkRecord>& Records() const { return sinks_; }
  void EnumeratorMade() { ++liveEnumerators_; }
  void EnumeratorGone();

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  void RemoveRecord(int32_t index);

  IConnectionPointContainer* container_;
  IID eventInterface_;
  DWORD nextCookie_ = kFirstCookie;
  HeapArray<SinkRecord> sinks_;
  ULONG liveEnumerators_ = 0;
};

}  // namespace orvo
