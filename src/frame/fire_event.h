// Firing an event: calling one operation of an outgoing interface on every sink
// advised at the source's point of that interface.
//
// The sinks are called in advise order, one connection at a time. What a sink
// answers is not looked at; a sink that throws is passed over (the
// floating-point unit is reset) and the others are still called. A sink that
// unadvises during the firing only flags its record, which goes away with the
// firing's enumerator.
#pragma once

#include "com/com_ptr.h"
#include "com/connection.h"
#include "com/system.h"

namespace orvo {

// `call` receives each sink as IEvents* and answers what the sink answered;
// the firing ends at the first failure, which it answers, else it answers the
// last sink's result (S_OK without sinks). A sink that throws counts as S_OK.
template <class IEvents, class Call>
HRESULT FireEventUntilFailure(IUnknown* source, Call&& call) {
  ComPtr<IConnectionPointContainer> container;
  if (FAILED(QueryInterfaceAs(source, &container))) return S_OK;
  ComPtr<IConnectionPoint> point;
  if (FAILED(container->FindConnectionPoint(IEvents::iid, point.Put()))) return S_OK;
  ComPtr<IEnumConnections> connections;
  if (point->EnumConnections(connections.Put()) != S_OK) return S_OK;
  HRESULT last = S_OK;
  CONNECTDATA connection{};
  while (connections->Next(1, &connection, nullptr) == S_OK) {
    ComPtr<IUnknown> sink;
    sink.Attach(connection.pUnk);  // the reference delivered with the connection
    try {
      last = call(static_cast<IEvents*>(connection.pUnk));
    } catch (...) {
      _fpreset();
      last = S_OK;
    }
    if (FAILED(last)) return last;
  }
  return last;
}

// `call` receives each sink as IEvents*; every sink is called.
template <class IEvents, class Call>
void FireEvent(IUnknown* source, Call&& call) {
  FireEventUntilFailure<IEvents>(source, [&](IEvents* sink) {
    call(sink);
    return S_OK;
  });
}

}  // namespace orvo
