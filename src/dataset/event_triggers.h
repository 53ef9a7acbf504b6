// The three trigger interfaces of a dataset. A trigger operation fires the
// operation at the same place of its event interface to every sink advised at
// the dataset's connection point of that interface, then passes the same call
// to the dataset's ListenerTracker, whose answer is the trigger's: E_FAIL when
// there is no tracker or it does not answer the trigger interface.
//
// Each trigger interface is answered by a part of its own, since operations of
// the dataset and internal triggers share names and arguments. Impl gives
//   IUnknown* EventSource()     the object whose connection points are served
//   IUnknown* ListenerTracker() the tracker, or null
#pragma once

#include "com/com_ptr.h"
#include "dataset/create_component.h"
#include "frame/fire_event.h"
#include "frame/unknown.h"
#include "interfaces/dataset_events.h"
#include "interfaces/outside_components.h"

namespace orvo {

// Passes a trigger call on to the tracker as ITrigger.
template <class ITrigger, class Call>
HRESULT PassToListenerTracker(IUnknown* tracker, Call&& call) {
  ComPtr<ITrigger> trigger;
  if (!tracker || FAILED(QueryInterfaceAs(tracker, &trigger)) || !trigger) return E_FAIL;
  return call(trigger.Get());
}

template <class Impl, class IEvents, class ITrigger>
class TriggerPart : public Delegating<Impl, ITrigger> {
 protected:
  // Serves the sinks with `toSink`, then the tracker with `toTracker`.
  template <class ToSink, class ToTracker>
  HRESULT Relay(ToSink&& toSink, ToTracker&& toTracker) {
    FireEvent<IEvents>(Self().EventSource(), toSink);
    return PassToListenerTracker<ITrigger>(Self().ListenerTracker(), toTracker);
  }
  template <class ToTracker>
  HRESULT TellTrackerOnly(ToTracker&& toTracker) {
    return PassToListenerTracker<ITrigger>(Self().ListenerTracker(), toTracker);
  }

 private:
  Impl& Self() { return *static_cast<Impl*>(this); }
};

// The operations that the dataset and internal triggers have in common, with
// the same names and arguments on both their trigger and event interfaces.
template <class Impl, class IEvents, class ITrigger>
class SharedTriggerPart : public TriggerPart<Impl, IEvents, ITrigger> {
  using Sink = IEvents;
  using Tracker = ITrigger;

 public:
  HRESULT FireDiagramOpened(IMireloDiagram* d) override {
    return this->Relay([&](Sink* s) { s->OnDiagramOpened(d); },
                       [&](Tracker* t) { return t->FireDiagramOpened(d); });
  }
  HRESULT FireDiagramReloaded(IMireloDiagram* d) override {
    return this->Relay([&](Sink* s) { s->OnDiagramReloaded(d); },
                       [&](Tracker* t) { return t->FireDiagramReloaded(d); });
  }
  HRESULT FireBeforeDiagramReload(IMireloDiagram* d) override {
    return this->Relay([&](Sink* s) { s->OnBeforeDiagramReload(d); },
                       [&](Tracker* t) { return t->FireBeforeDiagramReload(d); });
  }
  HRESULT FireListenerRegistered(IUnknown* listener) override {
    return this->Relay([&](Sink* s) { s->OnListenerRegistered(listener); },
                       [&](Tracker* t) { return t->FireListenerRegistered(listener); });
  }
  HRESULT FireDiagramNotification(IUnknown* a, LONG b, IUnknown* c) override {
    return this->Relay([&](Sink* s) { s->OnDiagramNotification(a, b, c); },
                       [&](Tracker* t) { return t->FireDiagramNotification(a, b, c); });
  }
};

template <class Impl>
class DatasetEventsTriggerPart
    : public SharedTriggerPart<Impl, ISchematicDatasetEvents, ISchematicDatasetEventsTrigger> {
  using Sink = ISchematicDatasetEvents;
  using Tracker = ISchematicDatasetEventsTrigger;

 public:
  HRESULT FireDatasetEvent4(LONGLONG v) override {
    return this->Relay([&](Sink* s) { s->OnDatasetEvent4(v); },
                       [&](Tracker* t) { return t->FireDatasetEvent4(v); });
  }
  HRESULT FireSchemaModified(ISchematicDataset* dataset) override {
    return this->Relay([&](Sink* s) { s->OnSchemaModified(dataset); },
                       [&](Tracker* t) { return t->FireSchemaModified(dataset); });
  }
  // The removal of a listener is the tracker's alone.
  HRESULT FireListenerUnregistered(IUnknown* listener) override {
    return this->TellTrackerOnly([&](Tracker* t) { return t->FireListenerUnregistered(listener); });
  }
  HRESULT FireDatasetEvent9(LONGLONG v) override {
    return this->Relay([&](Sink* s) { s->OnDatasetEvent9(v); },
                       [&](Tracker* t) { return t->FireDatasetEvent9(v); });
  }
  HRESULT FireDatasetEvent10(LONGLONG v) override {
    return this->Relay([&](Sink* s) { s->OnDatasetEvent10(v); },
                       [&](Tracker* t) { return t->FireDatasetEvent10(v); });
  }
  HRESULT FireDatasetEvent11(LONGLONG a, LONGLONG b, LONGLONG c) override {
    return this->Relay([&](Sink* s) { s->OnDatasetEvent11(a, b, c); },
                       [&](Tracker* t) { return t->FireDatasetEvent11(a, b, c); });
  }
  HRESULT FireDatasetEvent12(LONGLONG a, LONGLONG b, LONGLONG c, LONGLONG d) override {
    return this->Relay([&](Sink* s) { s->OnDatasetEvent12(a, b, c, d); },
                       [&](Tracker* t) { return t->FireDatasetEvent12(a, b, c, d); });
  }
  HRESULT FireDatasetEvent13(LONGLONG a, LONGLONG b, LONGLONG c, VARIANT_BOOL d, LONGLONG e,
                             LONG f) override {
    return this->Relay([&](Sink* s) { s->OnDatasetEvent13(a, b, c, d, e, f); },
                       [&](Tracker* t) { return t->FireDatasetEvent13(a, b, c, d, e, f); });
  }
  // Tells a new DiagramLoadRule first, when one can be made.
  HRESULT FireEditStopped(LONGLONG flag, IUnknown* editContext) override {
    ComPtr<IDiagramLoadRule> rule;
    if (SUCCEEDED(CreateRunning(CLSID_DiagramLoadRule, &rule)) && rule) {
      rule->OnEditStopped(nullptr, editContext);
    }
    return this->Relay([&](Sink* s) { s->OnEditStopped(flag, editContext); },
                       [&](Tracker* t) { return t->FireEditStopped(flag, editContext); });
  }
  HRESULT FireDatasetEvent15(LONGLONG a, LONGLONG b, LONGLONG c, double d) override {
    return this->Relay([&](Sink* s) { s->OnDatasetEvent15(a, b, c, d); },
                       [&](Tracker* t) { return t->FireDatasetEvent15(a, b, c, d); });
  }
  HRESULT FireBeforeRemoveElement(IUnknown* element, VARIANT_BOOL* allow) override {
    return this->Relay([&](Sink* s) { s->OnBeforeRemoveElement(element, allow); },
                       [&](Tracker* t) { return t->FireBeforeRemoveElement(element, allow); });
  }
  HRESULT FireBeforeReduce(IUnknown* element, VARIANT_BOOL* allow, IUnknown** link) override {
    return this->Relay([&](Sink* s) { s->OnBeforeReduce(element, allow, link); },
                       [&](Tracker* t) { return t->FireBeforeReduce(element, allow, link); });
  }
};

template <class Impl>
class InternalEventsTriggerPart : public SharedTriggerPart<Impl, ISchematicDatasetInternalEvents,
                                                           ISchematicDatasetInternalEventsTrigger> {
  using Sink = ISchematicDatasetInternalEvents;
  using Tracker = ISchematicDatasetInternalEventsTrigger;

 public:
  HRESULT FireListenerUnregistered(IUnknown* listener) override {
    return this->Relay([&](Sink* s) { s->OnListenerUnregistered(listener); },
                       [&](Tracker* t) { return t->FireListenerUnregistered(listener); });
  }
  HRESULT FireDiagramSaved(IUnknown* editContext) override {
    return this->Relay([&](Sink* s) { s->OnDiagramSaved(editContext); },
                       [&](Tracker* t) { return t->FireDiagramSaved(editContext); });
  }
};

template <class Impl>
class AlgorithmEventsTriggerPart
    : public TriggerPart<Impl, ISchematicAlgorithmEvents, ISchematicAlgorithmEventsTrigger> {
  using Sink = ISchematicAlgorithmEvents;
  using Tracker = ISchematicAlgorithmEventsTrigger;

 public:
  HRESULT FireAlgorithmEvent1(LONGLONG a, LONGLONG b) override {
    return this->Relay([&](Sink* s) { s->OnAlgorithmEvent1(a, b); },
                       [&](Tracker* t) { return t->FireAlgorithmEvent1(a, b); });
  }
  HRESULT FireAlgorithmEvent2(LONGLONG a, LONGLONG b, LONGLONG c) override {
    return this->Relay([&](Sink* s) { s->OnAlgorithmEvent2(a, b, c); },
                       [&](Tracker* t) { return t->FireAlgorithmEvent2(a, b, c); });
  }
};

}  // namespace orvo
