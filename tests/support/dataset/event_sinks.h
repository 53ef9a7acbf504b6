// Sinks of the three event interfaces of a dataset for its tests. Each records
// the place of every operation it receives, and can be told to throw, or to
// clear the allow flag of the removal and reduction events. A test may derive
// from the dataset's sink to act on an event as a host would.
#pragma once

#include <stdexcept>
#include <vector>

#include "frame/unknown.h"
#include "interfaces/dataset_events.h"

namespace orvo::testing {

// Gives tests sinks that log which dataset, internal or algorithm events reached them, in order of
// arrival. A handler passes its operation's number to Got, or to GotAllow when the event carries
// an allow flag, and the number ends up in `received` before the sink throws or answers. The
// numbers belong to one event interface, so a 4 in one sink and a 4 in another are different
// events. Each sink adds its event interface to what its base answers in a query. A test sets
// `throwing` and `allowLeft` before the event is fired.
template <class Self>
class RecordingSinkBase : public Unknown {
 public:
  std::vector<LONG> received;
  bool throwing = false;
  // Starts at 7, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a test can tell that
  // no event with a flag has arrived yet.
  VARIANT_BOOL allowSeen = 7;   // the allow flag as the sink received it
  VARIANT_BOOL allowLeft = -2;  // what it leaves there; -2: untouched

 protected:
  HRESULT Got(LONG operation) {
    // Logged ahead of the throw, so that a test finds the event in `received` even when the sink
    // threw.
    received.push_back(operation);
    if (throwing) throw std::runtime_error("sink failure");
    return E_FAIL;  // sinks' answers are not looked at
  }
  // The flag is noted, then overwritten, and Got comes last, so a sink that throws has still
  // changed the flag. With allowLeft at 0 and -1 coming in, allowSeen becomes -1 and *allow
  // becomes 0. `allow` must not be null.
  HRESULT GotAllow(LONG operation, VARIANT_BOOL* allow) {
    allowSeen = *allow;
    if (allowLeft != -2) *allow = allowLeft;
    return Got(operation);
  }
};

class DatasetEventsSink : public RecordingSinkBase<DatasetEventsSink>,
                          public Delegating<DatasetEventsSink, ISchematicDatasetEvents> {
 public:
  HRESULT OnDiagramOpened(IMireloDiagram*) override { return Got(1); }
  HRESULT OnDiagramReloaded(IMireloDiagram*) override { return Got(2); }
  HRESULT OnBeforeDiagramReload(IMireloDiagram*) override { return Got(3); }
  HRESULT OnDatasetEvent4(LONGLONG) override { return Got(4); }
  HRESULT OnSchemaModified(ISchematicDataset*) override { return Got(5); }
  HRESULT OnListenerRegistered(IUnknown*) override { return Got(6); }
  HRESULT OnListenerUnregistered(IUnknown*) override { return Got(7); }
  HRESULT OnDiagramNotification(IUnknown*, LONG, IUnknown*) override { return Got(8); }
  HRESULT OnDatasetEvent9(LONGLONG) override { return Got(9); }
  HRESULT OnDatasetEvent10(LONGLONG) override { return Got(10); }
  HRESULT OnDatasetEvent11(LONGLONG, LONGLONG, LONGLONG) override { return Got(11); }
  HRESULT OnDatasetEvent12(LONGLONG, LONGLONG, LONGLONG, LONGLONG) override { return Got(12); }
  HRESULT OnDatasetEvent13(LONGLONG, LONGLONG, LONGLONG, VARIANT_BOOL, LONGLONG, LONG) override {
    return Got(13);
  }
  HRESULT OnEditStopped(LONGLONG, IUnknown*) override { return Got(14); }
  HRESULT OnDatasetEvent15(LONGLONG, LONGLONG, LONGLONG, double) override { return Got(15); }
  HRESULT OnBeforeRemoveElement(IUnknown*, VARIANT_BOOL* allow) override {
    return GotAllow(16, allow);
  }
  HRESULT OnBeforeReduce(IUnknown*, VARIANT_BOOL* allow, IUnknown**) override {
    return GotAllow(17, allow);
  }

 protected:
  // A derived sink that overrides this has to pass queries on to it, or it can no longer be
  // reached as ISchematicDatasetEvents.
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicDatasetEvents>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

class InternalEventsSink final
    : public RecordingSinkBase<InternalEventsSink>,
      public Delegating<InternalEventsSink, ISchematicDatasetInternalEvents> {
 public:
  HRESULT OnDiagramOpened(IMireloDiagram*) override { return Got(1); }
  HRESULT OnDiagramReloaded(IMireloDiagram*) override { return Got(2); }
  HRESULT OnBeforeDiagramReload(IMireloDiagram*) override { return Got(3); }
  // The numbering parts from that of DatasetEventsSink here: this event is 4 in this sink and 6 in
  // that one.
  HRESULT OnListenerRegistered(IUnknown*) override { return Got(4); }
  HRESULT OnListenerUnregistered(IUnknown*) override { return Got(5); }
  HRESULT OnDiagramNotification(IUnknown*, LONG, IUnknown*) override { return Got(6); }
  HRESULT OnDiagramSaved(IUnknown*) override { return Got(7); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicDatasetInternalEvents>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

class AlgorithmEventsSink final
    : public RecordingSinkBase<AlgorithmEventsSink>,
      public Delegating<AlgorithmEventsSink, ISchematicAlgorithmEvents> {
 public:
  HRESULT OnAlgorithmEvent1(LONGLONG, LONGLONG) override { return Got(1); }
  HRESULT OnAlgorithmEvent2(LONGLONG, LONGLONG, LONGLONG) override { return Got(2); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ISchematicAlgorithmEvents>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }
};

}  // namespace orvo::testing
