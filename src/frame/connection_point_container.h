// ConnectionPointContainer: the base of objects that report events to sinks.
//
// The owner's constructor adds one point per outgoing interface, in the order
// the points are then enumerated. A sink is advised at the point of its
// interface; FireEvent (frame/fire_event.h) calls every advised sink.
#pragma once

#include "com/connection.h"
#include "frame/heap_array.h"
#include "frame/unknown.h"

namespace orvo {

class ConnectionPointContainer
    : public Unknown,
      public Delegating<ConnectionPointContainer, IConnectionPointContainer> {
 public:
  const OLECHAR* GetClassName() override { return u"ConnectionPointContainer"; }

  // Adds the point of one outgoing interface. Raises std::bad_alloc when the
  // point cannot be made or kept, so that an owner is never built without one
  // of its points.
  void AddConnectionPoint(REFIID eventInterface);

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

 protected:
  // Raises std::bad_alloc when the point array cannot be had.
  explicit ConnectionPointContainer(IUnknown* outer = nullptr);
  ~ConnectionPointContainer() override;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  HeapArray<IConnectionPoint*> points_;  // counted, in the order they were added
};

}  // namespace orvo
