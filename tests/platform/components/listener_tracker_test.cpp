/*
 * Fires events at one tracker through its three trigger interfaces and reads back what it recorded
 * through IListenerTracker. A call is counted under its interface id and operation number
 * together, so the same event fired on two interfaces gives two separate counts. Registering
 * through the dataset trigger also fills a list of listeners, which is read by index. The expected
 * numbers hold only for a tracker that has recorded nothing before the test body starts.
 */
#include <gtest/gtest.h>

#include "com/class_table.h"
#include "com/com_object.h"
#include "com/com_ptr.h"
#include "components/listener_tracker.h"
#include "interfaces/dataset_events.h"

namespace {

class ListenerTrackerTest : public ::testing::Test {
 protected:
  // The three triggers are queried from tracker_ itself, so what is fired through them can be read
  // back there. A failed ASSERT here keeps the test body from running on null pointers.
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_ListenerTracker, nullptr, CLSCTX_INPROC_SERVER,
                               IListenerTracker::iid, tracker_.PutVoid()),
              S_OK);
    dataset_ = tracker_.As<ISchematicDatasetEventsTrigger>();
    internal_ = tracker_.As<ISchematicDatasetInternalEventsTrigger>();
    algorithm_ = tracker_.As<ISchematicAlgorithmEventsTrigger>();
    ASSERT_TRUE(dataset_ && internal_ && algorithm_);
  }
  LONG Calls(REFIID trigger, LONG operation) {
    // Starting at -1 keeps a call that succeeds without writing its answer from passing for a
    // count of zero.
    LONG count = -1;
    EXPECT_EQ(tracker_->GetCallCount(trigger, operation, &count), S_OK);
    return count;
  }
  LONG Listeners() {
    LONG count = -1;
    EXPECT_EQ(tracker_->get_ListenerCount(&count), S_OK);
    return count;
  }

  ComPtr<IListenerTracker> tracker_;
  ComPtr<ISchematicDatasetEventsTrigger> dataset_;
  ComPtr<ISchematicDatasetInternalEventsTrigger> internal_;
  ComPtr<ISchematicAlgorithmEventsTrigger> algorithm_;
};

// Any object stands for a listener.
class Listener final : public com::Object<Listener, IListenerTracker> {
 public:
  HRESULT get_ListenerCount(LONG*) override { return E_NOTIMPL; }
  HRESULT GetListener(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT GetCallCount(REFIID, LONG, LONG*) override { return E_NOTIMPL; }
};

TEST_F(ListenerTrackerTest, AnswersEveryTriggerWithSOkAndCountsEachFamilyApart) {
  EXPECT_EQ(dataset_->FireDiagramOpened(nullptr), S_OK);
  EXPECT_EQ(dataset_->FireDiagramOpened(nullptr), S_OK);
  EXPECT_EQ(internal_->FireDiagramOpened(nullptr), S_OK);
  VARIANT_BOOL allow = VARIANT_TRUE;
  EXPECT_EQ(dataset_->FireBeforeReduce(nullptr, &allow, nullptr), S_OK);
  EXPECT_EQ(internal_->FireDiagramSaved(nullptr), S_OK);
  EXPECT_EQ(algorithm_->FireAlgorithmEvent2(1, 2, 3), S_OK);
  // Operation 1 is FireDiagramOpened in both families: two calls here, and the one on the internal
  // trigger does not make it three.
  EXPECT_EQ(Calls(ISchematicDatasetEventsTrigger::iid, 1), 2);
  EXPECT_EQ(Calls(ISchematicDatasetInternalEventsTrigger::iid, 1), 1);
  EXPECT_EQ(Calls(ISchematicDatasetEventsTrigger::iid, 17), 1);
  // Numbers belong to their interface: 7 is FireDiagramSaved here, but FireListenerUnregistered on
  // the dataset trigger.
  EXPECT_EQ(Calls(ISchematicDatasetInternalEventsTrigger::iid, 7), 1);
  EXPECT_EQ(Calls(ISchematicAlgorithmEventsTrigger::iid, 2), 1);
  EXPECT_EQ(Calls(ISchematicAlgorithmEventsTrigger::iid, 1), 0);
  EXPECT_EQ(allow, VARIANT_TRUE);
}

TEST_F(ListenerTrackerTest, RefusesAnOperationItDoesNotAnswer) {
  // Starts at 5 so that the 0 expected below proves a refused call clears the output.
  LONG count = 5;
  EXPECT_EQ(tracker_->GetCallCount(ISchematicDatasetInternalEventsTrigger::iid, 8, &count),
            E_INVALIDARG);
  // Operation numbers start at 1, so 0 is refused even for a known interface.
  EXPECT_EQ(tracker_->GetCallCount(ISchematicDatasetEventsTrigger::iid, 0, &count), E_INVALIDARG);
  EXPECT_EQ(tracker_->GetCallCount(IListenerTracker::iid, 1, &count), E_INVALIDARG);
  EXPECT_EQ(count, 0);
  // The arguments are also wrong, so E_POINTER shows that the null output takes precedence over
  // E_INVALIDARG.
  EXPECT_EQ(tracker_->GetCallCount(IListenerTracker::iid, 1, nullptr), E_POINTER);
}

TEST_F(ListenerTrackerTest, KeepsTheListenersRegisteredThroughTheDatasetTrigger) {
  ComPtr<Listener> first, second;
  com::MakeObject(&first);
  com::MakeObject(&second);
  IUnknown* a = static_cast<IListenerTracker*>(first.Get());
  IUnknown* b = static_cast<IListenerTracker*>(second.Get());
  EXPECT_EQ(dataset_->FireListenerRegistered(a), S_OK);
  EXPECT_EQ(dataset_->FireListenerRegistered(b), S_OK);
  EXPECT_EQ(internal_->FireListenerRegistered(a), S_OK);  // counted, not listed
  EXPECT_EQ(Listeners(), 2);
  ComPtr<IUnknown> listed;
  ASSERT_EQ(tracker_->GetListener(1, listed.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(listed.Get(), b));
  // Indexes start at 0, so with two listeners 2 is the first one out of range.
  EXPECT_EQ(tracker_->GetListener(2, listed.Put()), E_INVALIDARG);
  EXPECT_EQ(dataset_->FireListenerUnregistered(a), S_OK);
  EXPECT_EQ(Listeners(), 1);
  // Removing the first listener closes the gap: b moves from index 1 to 0.
  ASSERT_EQ(tracker_->GetListener(0, listed.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(listed.Get(), b));
  EXPECT_EQ(Calls(ISchematicDatasetEventsTrigger::iid, 7), 1);
}

}  // namespace
