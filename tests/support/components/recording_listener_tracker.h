// RecordingListenerTracker: a ListenerTracker that records every trigger call
// it receives (the trigger interface, the operation's place, and the first
// object argument) and answers the result a test sets.
//
//   ScopedRecordingListenerTracker tracker;  // serves CLSID_ListenerTracker
#pragma once

#include <functional>
#include <vector>

#include "com/com_object.h"
#include "components/listener_tracker.h"
#include "interfaces/dataset_events.h"
#include "interfaces/diagram.h"
#include "interfaces/schematic_dataset.h"
#include "support/components/scoped_class.h"

namespace orvo::testing {

// Operation numbers count from 1 within each trigger interface, so a call is identified by trigger
// and operation together: 4 is FireDatasetEvent4 on the dataset trigger but FireListenerRegistered
// on the internal one.
struct TrackerCall {
  IID trigger;
  LONG operation;
  IUnknown* object;  // the call's first object argument, uncounted; null when none
  LONGLONG value;    // the call's first 64-bit argument, 0 when none
};

struct TrackerLog {
  std::vector<TrackerCall> calls;
  // One answer serves all triggers. A failure set here changes only what the caller gets back; the
  // call is still recorded and onTold still runs.
  HRESULT answer = S_OK;
  // Set by FireBeforeRemoveElement and FireBeforeReduce from the allow flag they see.
  VARIANT_BOOL allowSeen = VARIANT_FALSE;
  // Run on every call once it is recorded, as a receiver of the event would be.
  std::function<void(const TrackerCall&)> onTold;

  // The log is static because trackers made through the class identifier are not in the test's
  // hands; all of them write here.
  static TrackerLog& Current() {
    static TrackerLog log;
    return log;
  }
};

namespace tracker_detail {

inline HRESULT Told(REFIID trigger, LONG operation, IUnknown* object = nullptr,
                    LONGLONG value = 0) {
  TrackerLog& log = TrackerLog::Current();
  log.calls.push_back({trigger, operation, object, value});
  // The reference points into the vector, so a callback that fires another trigger must copy what
  // it needs first: the nested push_back may move the elements.
  if (log.onTold) log.onTold(log.calls.back());
  // Read after the callback, which can therefore set the result of the very call it is seeing.
  return log.answer;
}

class DatasetPart : public ISchematicDatasetEventsTrigger {
  static HRESULT T(LONG op, IUnknown* o = nullptr, LONGLONG v = 0) {
    return Told(ISchematicDatasetEventsTrigger::iid, op, o, v);
  }

 public:
  HRESULT FireDiagramOpened(IMireloDiagram* d) override { return T(1, Unk(d)); }
  HRESULT FireDiagramReloaded(IMireloDiagram* d) override { return T(2, Unk(d)); }
  HRESULT FireBeforeDiagramReload(IMireloDiagram* d) override { return T(3, Unk(d)); }
  HRESULT FireDatasetEvent4(LONGLONG v) override { return T(4, nullptr, v); }
  HRESULT FireSchemaModified(ISchematicDataset* d) override { return T(5, Unk(d)); }
  HRESULT FireListenerRegistered(IUnknown* l) override { return T(6, l); }
  HRESULT FireListenerUnregistered(IUnknown* l) override { return T(7, l); }
  // The LONG is widened into value and the last argument is dropped: (a, 3, x) is recorded as
  // operation 8, object a, value 3.
  HRESULT FireDiagramNotification(IUnknown* a, LONG b, IUnknown*) override { return T(8, a, b); }
  HRESULT FireDatasetEvent9(LONGLONG v) override { return T(9, nullptr, v); }
  HRESULT FireDatasetEvent10(LONGLONG v) override { return T(10, nullptr, v); }
  HRESULT FireDatasetEvent11(LONGLONG v, LONGLONG, LONGLONG) override { return T(11, nullptr, v); }
  HRESULT FireDatasetEvent12(LONGLONG v, LONGLONG, LONGLONG, LONGLONG) override {
    return T(12, nullptr, v);
  }
  HRESULT FireDatasetEvent13(LONGLONG v, LONGLONG, LONGLONG, VARIANT_BOOL, LONGLONG,
                             LONG) override {
    return T(13, nullptr, v);
  }
  HRESULT FireEditStopped(LONGLONG v, IUnknown* c) override { return T(14, c, v); }
  HRESULT FireDatasetEvent15(LONGLONG v, LONGLONG, LONGLONG, double) override {
    return T(15, nullptr, v);
  }
  HRESULT FireBeforeRemoveElement(IUnknown* e, VARIANT_BOOL* allow) override {
    // Stored before T so that onTold already sees it. The caller's flag is only read, a null one
    // counts as VARIANT_FALSE, and the next call of either kind overwrites the value.
    TrackerLog::Current().allowSeen = allow ? *allow : VARIANT_FALSE;
    return T(16, e);
  }
  HRESULT FireBeforeReduce(IUnknown* e, VARIANT_BOOL* allow, IUnknown**) override {
    TrackerLog::Current().allowSeen = allow ? *allow : VARIANT_FALSE;
    return T(17, e);
  }

 private:
  template <class I>
  static IUnknown* Unk(I* object) {
    // A plain upcast: no reference is added and null stays null. The result may differ from the
    // pointer QueryInterface gives for IUnknown, so compare like with like.
    return object;
  }
};

// Shares event names with the dataset trigger but numbers them differently: FireListenerRegistered
// is 4 here and 6 there.
class InternalPart : public ISchematicDatasetInternalEventsTrigger {
  static HRESULT T(LONG op, IUnknown* o = nullptr, LONGLONG v = 0) {
    return Told(ISchematicDatasetInternalEventsTrigger::iid, op, o, v);
  }

 public:
  HRESULT FireDiagramOpened(IMireloDiagram* d) override { return T(1, d); }
  HRESULT FireDiagramReloaded(IMireloDiagram* d) override { return T(2, d); }
  HRESULT FireBeforeDiagramReload(IMireloDiagram* d) override { return T(3, d); }
  HRESULT FireListenerRegistered(IUnknown* l) override { return T(4, l); }
  HRESULT FireListenerUnregistered(IUnknown* l) override { return T(5, l); }
  HRESULT FireDiagramNotification(IUnknown* a, LONG b, IUnknown*) override { return T(6, a, b); }
  HRESULT FireDiagramSaved(IUnknown* c) override { return T(7, c); }
};

class AlgorithmPart : public ISchematicAlgorithmEventsTrigger {
 public:
  HRESULT FireAlgorithmEvent1(LONGLONG v, LONGLONG) override {
    return Told(ISchematicAlgorithmEventsTrigger::iid, 1, nullptr, v);
  }
  HRESULT FireAlgorithmEvent2(LONGLONG v, LONGLONG, LONGLONG) override {
    return Told(ISchematicAlgorithmEventsTrigger::iid, 2, nullptr, v);
  }
};

}  // namespace tracker_detail

// The parts are separate bases because two trigger interfaces declare methods with the same
// signature, such as FireDiagramOpened. A single class overriding it for both could not tell which
// interface was called.
class RecordingListenerTracker final
    : public com::Object<RecordingListenerTracker, IListenerTracker, tracker_detail::DatasetPart,
                         tracker_detail::InternalPart, tracker_detail::AlgorithmPart> {
 public:
  // These queries are refused without being recorded, and their out parameters stay untouched.
  HRESULT get_ListenerCount(LONG*) override { return E_NOTIMPL; }
  HRESULT GetListener(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetCallCount(REFIID, LONG, LONG*) override { return E_NOTIMPL; }
};

// Resets the whole log at both ends, so answers and callbacks, with whatever they capture, do not
// reach the next test. Scopes share the one log: a nested one wipes what the outer one had set and
// recorded.
class ScopedRecordingListenerTracker {
 public:
  ScopedRecordingListenerTracker() { TrackerLog::Current() = TrackerLog(); }
  ~ScopedRecordingListenerTracker() { TrackerLog::Current() = TrackerLog(); }
  TrackerLog& Log() { return TrackerLog::Current(); }

 private:
  ScopedClass<RecordingListenerTracker> registration_{CLSID_ListenerTracker};
};

}  // namespace orvo::testing
