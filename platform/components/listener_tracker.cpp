/*
 * Counts the calls of three trigger interfaces and keeps a list of registered listeners for a host
 * to read. Each interface is implemented by a template part whose methods pass a fixed operation
 * number to Told, which adds one to the matching cell of the tracker's table. Only the dataset
 * part also changes the listener list. The event arguments are otherwise ignored, and the trigger
 * operations answer S_OK.
 */
#include "components/listener_tracker.h"

#include <algorithm>
#include <array>
#include <vector>

#include "com/com_object.h"
#include "interfaces/dataset_events.h"

namespace components {
namespace {

// The trigger families, each with its number of operations.
enum Family { kDatasetFamily, kInternalFamily, kAlgorithmFamily, kFamilyCount };
// Indexed by Family, so the entries must stand in the order of the enumerators.
constexpr std::array<LONG, kFamilyCount> kOperationCounts = {
    host::slots::OperationCount<ISchematicDatasetEventsTrigger>(),
    host::slots::OperationCount<ISchematicDatasetInternalEventsTrigger>(),
    host::slots::OperationCount<ISchematicAlgorithmEventsTrigger>(),
};
// The widest family sets the row length of the call table, so the rows of the smaller families end
// in cells that are not used.
constexpr LONG kMostOperations =
    *std::max_element(kOperationCounts.begin(), kOperationCounts.end());

// Each family answers through a part of its own: operations of the dataset and
// internal families share names and arguments, yet are counted apart.
template <class Tracker>
class DatasetTriggerPart : public ISchematicDatasetEventsTrigger {
 public:
  HRESULT FireDiagramOpened(IMireloDiagram*) override { return Told(1); }
  HRESULT FireDiagramReloaded(IMireloDiagram*) override { return Told(2); }
  HRESULT FireBeforeDiagramReload(IMireloDiagram*) override { return Told(3); }
  HRESULT FireDatasetEvent4(LONGLONG) override { return Told(4); }
  HRESULT FireSchemaModified(ISchematicDataset*) override { return Told(5); }
  // The listener list is kept from this family alone. The call is counted even when the listener
  // is null or could not be kept, so the count may exceed the number of listeners listed.
  HRESULT FireListenerRegistered(IUnknown* listener) override {
    Self().AddListener(listener);
    return Told(6);
  }
  // Counted as a call whether or not the listener was on the list.
  HRESULT FireListenerUnregistered(IUnknown* listener) override {
    Self().RemoveListener(listener);
    return Told(7);
  }
  HRESULT FireDiagramNotification(IUnknown*, LONG, IUnknown*) override { return Told(8); }
  HRESULT FireDatasetEvent9(LONGLONG) override { return Told(9); }
  HRESULT FireDatasetEvent10(LONGLONG) override { return Told(10); }
  HRESULT FireDatasetEvent11(LONGLONG, LONGLONG, LONGLONG) override { return Told(11); }
  HRESULT FireDatasetEvent12(LONGLONG, LONGLONG, LONGLONG, LONGLONG) override { return Told(12); }
  HRESULT FireDatasetEvent13(LONGLONG, LONGLONG, LONGLONG, VARIANT_BOOL, LONGLONG, LONG) override {
    return Told(13);
  }
  HRESULT FireEditStopped(LONGLONG, IUnknown*) override { return Told(14); }
  HRESULT FireDatasetEvent15(LONGLONG, LONGLONG, LONGLONG, double) override { return Told(15); }
  // The output arguments here and in FireBeforeReduce are left unwritten, so the caller's own
  // initial values stand.
  HRESULT FireBeforeRemoveElement(IUnknown*, VARIANT_BOOL*) override { return Told(16); }
  HRESULT FireBeforeReduce(IUnknown*, VARIANT_BOOL*, IUnknown**) override { return Told(17); }

 private:
  // The downcast holds because Tracker derives from this part and passes itself as the template
  // argument.
  Tracker& Self() { return *static_cast<Tracker*>(this); }
  HRESULT Told(LONG operation) { return Self().Count(kDatasetFamily, operation); }
};

template <class Tracker>
class InternalTriggerPart : public ISchematicDatasetInternalEventsTrigger {
 public:
  HRESULT FireDiagramOpened(IMireloDiagram*) override { return Told(1); }
  HRESULT FireDiagramReloaded(IMireloDiagram*) override { return Told(2); }
  HRESULT FireBeforeDiagramReload(IMireloDiagram*) override { return Told(3); }
  // Counted only: adding the listener here too would list it twice when both families announce the
  // same registration.
  HRESULT FireListenerRegistered(IUnknown*) override { return Told(4); }
  HRESULT FireListenerUnregistered(IUnknown*) override { return Told(5); }
  HRESULT FireDiagramNotification(IUnknown*, LONG, IUnknown*) override { return Told(6); }
  HRESULT FireDiagramSaved(IUnknown*) override { return Told(7); }

 private:
  HRESULT Told(LONG operation) {
    return static_cast<Tracker*>(this)->Count(kInternalFamily, operation);
  }
};

template <class Tracker>
class AlgorithmTriggerPart : public ISchematicAlgorithmEventsTrigger {
 public:
  HRESULT FireAlgorithmEvent1(LONGLONG, LONGLONG) override { return Told(1); }
  HRESULT FireAlgorithmEvent2(LONGLONG, LONGLONG, LONGLONG) override { return Told(2); }

 private:
  HRESULT Told(LONG operation) {
    return static_cast<Tracker*>(this)->Count(kAlgorithmFamily, operation);
  }
};

class ListenerTracker final
    : public com::Object<ListenerTracker, IListenerTracker, DatasetTriggerPart<ListenerTracker>,
                         InternalTriggerPart<ListenerTracker>,
                         AlgorithmTriggerPart<ListenerTracker>> {
 public:
  // Operations are numbered from 1 and columns from 0: operation 6 of the dataset family is kept
  // in calls_[0][5]. The number is not checked here, so a part must pass one within its family's
  // count.
  HRESULT Count(Family family, LONG operation) {
    ++calls_[family][operation - 1];
    return S_OK;
  }
  void AddListener(IUnknown* listener) {
    if (!listener) return;
    try {
      listeners_.emplace_back(listener);
    } catch (...) {
      // A listener that cannot be kept is only not listed.
    }
  }
  // Takes out the first match only: a listener registered twice stays listed once after one
  // unregistration. An unknown listener changes nothing.
  void RemoveListener(IUnknown* listener) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if (IsSameObject(it->Get(), listener)) {
        listeners_.erase(it);
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
      }
    }
  }

  // IListenerTracker
  HRESULT get_ListenerCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(listeners_.size());
    return S_OK;
  }
  HRESULT GetListener(LONG index, IUnknown** listener) override {
    if (!listener) return E_POINTER;
    *listener = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= listeners_.size()) return E_INVALIDARG;
    return listeners_[static_cast<size_t>(index)].CopyTo(listener);
  }
  HRESULT GetCallCount(REFIID trigger, LONG operation, LONG* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    const int family = FamilyOf(trigger);
    // The family is tested first because kFamilyCount lies past the end of kOperationCounts. The
    // operation is held against its own family's count, not the row length; otherwise a number too
    // high for a small family would be answered with the zero of an unused cell.
    if (family == kFamilyCount || operation < 1 || operation > kOperationCounts[family]) {
      return E_INVALIDARG;
    }
    *count = calls_[family][operation - 1];
    return S_OK;
  }

 private:
  static int FamilyOf(REFIID trigger) {
    if (trigger == ISchematicDatasetEventsTrigger::iid) return kDatasetFamily;
    if (trigger == ISchematicDatasetInternalEventsTrigger::iid) return kInternalFamily;
    if (trigger == ISchematicAlgorithmEventsTrigger::iid) return kAlgorithmFamily;
    // Stands for "no such family"; GetCallCount turns it into E_INVALIDARG.
    return kFamilyCount;
  }

  // One row for each family and one column for each operation, all starting at zero.
  std::array<std::array<LONG, kMostOperations>, kFamilyCount> calls_{};
  std::vector<ComPtr<IUnknown>> listeners_;
};

const com::ClassRegistration<ListenerTracker> registration(CLSID_ListenerTracker);

}  // namespace
}  // namespace components
