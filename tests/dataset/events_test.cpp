/*
 * Checks how a dataset's three trigger interfaces pass a call on: first to the sinks advised at
 * the matching connection point, then to the listener tracker, whose answer becomes the trigger's.
 * Sinks record the number of each event they receive, and the tracker double logs the trigger
 * interface, the operation and some arguments, so a test fires and then compares both records. A
 * sink must be advised at the dataset that fires, after any call of NewDataset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "com/com_object.h"
#include "com/connection.h"
#include "dataset/dataset_fixture.h"
#include "interfaces/outside_components.h"
#include "support/components/rule_doubles.h"
#include "support/dataset/event_sinks.h"

namespace orvo::testing {
namespace {

// Keeps each sink and its connection together, so that a test only has to advise and fire; the
// clean-up is done here.
class EventsTest : public DatasetTest {
 protected:
  // The order matters: connections are cut while the points and sinks are still held, then the
  // sinks go, and the base class clears up its own state last.
  void TearDown() override {
    for (auto& [point, cookie] : advised_)
      point->Unadvise(cookie);
    advised_.clear();
    sinks_.clear();
    DatasetTest::TearDown();
  }

  // Advises a new sink of type Sink at the dataset's point of `Events`.
  // The fixture holds the sink.
  template <class Sink, class Events>
  Sink* Advise() {
    // A new sink starts with one reference, which `holder` takes over below. The raw pointer
    // returned is therefore valid until TearDown clears sinks_.
    auto* sink = new Sink();
    ComPtr<IUnknown> holder;
    holder.Attach(static_cast<Events*>(sink));  // the construction reference
    sinks_.push_back(holder);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(As<IConnectionPointContainer>()->FindConnectionPoint(Events::iid, point.Put()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(static_cast<Events*>(sink), &cookie), S_OK);
    advised_.push_back({point, cookie});
    return sink;
  }

  // Unadvise needs the very point that gave the cookie, so the two are stored as a pair.
  std::vector<std::pair<ComPtr<IConnectionPoint>, DWORD>> advised_;
  std::vector<ComPtr<IUnknown>> sinks_;
};

// `operation` is the number expected both in the sink's record and in the tracker's log. With
// `servesSinks` false, the sink's record must stay empty while the tracker is still called.
struct TriggerCase {
  LONG operation;
  bool servesSinks;
  std::function<HRESULT(ISchematicDatasetEventsTrigger*)> fire;
};

TEST_F(EventsTest, EveryDatasetTriggerServesItsPlaceInTheEventsAndThenTheTracker) {
  auto sink = Advise<DatasetEventsSink, ISchematicDatasetEvents>();
  // `allow` and `link` are captured by reference and passed as in-out arguments by cases 16 and
  // 17, so they must outlive the table of cases.
  VARIANT_BOOL allow = VARIANT_TRUE;
  IUnknown* link = nullptr;
  IUnknown* object = Dataset();
  using T = ISchematicDatasetEventsTrigger;
  const TriggerCase cases[] = {
      {1, true, [](T* t) { return t->FireDiagramOpened(nullptr); }},
      {2, true, [](T* t) { return t->FireDiagramReloaded(nullptr); }},
      {3, true, [](T* t) { return t->FireBeforeDiagramReload(nullptr); }},
      {4, true, [](T* t) { return t->FireDatasetEvent4(4); }},
      {5, true, [&](T* t) { return t->FireSchemaModified(Dataset()); }},
      {6, true, [&](T* t) { return t->FireListenerRegistered(object); }},
      // The removal of a listener is the tracker's alone.
      {7, false, [&](T* t) { return t->FireListenerUnregistered(object); }},
      {8, true, [&](T* t) { return t->FireDiagramNotification(object, 8, nullptr); }},
      {9, true, [](T* t) { return t->FireDatasetEvent9(9); }},
      {10, true, [](T* t) { return t->FireDatasetEvent10(10); }},
      {11, true, [](T* t) { return t->FireDatasetEvent11(11, 0, 0); }},
      {12, true, [](T* t) { return t->FireDatasetEvent12(12, 0, 0, 0); }},
      {13, true, [](T* t) { return t->FireDatasetEvent13(13, 0, 0, VARIANT_TRUE, 0, 0); }},
      {14, true, [&](T* t) { return t->FireEditStopped(VARIANT_TRUE, object); }},
      {15, true, [](T* t) { return t->FireDatasetEvent15(15, 0, 0, 1.5); }},
      {16, true, [&](T* t) { return t->FireBeforeRemoveElement(object, &allow); }},
      {17, true, [&](T* t) { return t->FireBeforeReduce(object, &allow, &link); }},
  };
  // S_FALSE differs from the usual S_OK, so a trigger that made up its own success code instead of
  // passing the tracker's on would be noticed.
  tracker_.Log().answer = S_FALSE;
  auto trigger = As<ISchematicDatasetEventsTrigger>();
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.operation);
    // Both records are emptied for each case, so the checks see one call only. Case 5 must leave
    // {5} at the sink and one tracker entry with operation 5; case 7 leaves {} and one entry with
    // operation 7.
    sink->received.clear();
    tracker_.Log().calls.clear();
    EXPECT_EQ(c.fire(trigger.Get()), S_FALSE);  // the tracker's answer
    EXPECT_EQ(sink->received, c.servesSinks ? std::vector<LONG>{c.operation} : std::vector<LONG>{});
    // Stops the test before calls[0] is read from an empty log.
    ASSERT_EQ(tracker_.Log().calls.size(), 1u);
    EXPECT_EQ(tracker_.Log().calls[0].trigger, ISchematicDatasetEventsTrigger::iid);
    EXPECT_EQ(tracker_.Log().calls[0].operation, c.operation);
  }
}

TEST_F(EventsTest, TheInternalAndAlgorithmTriggersServeTheirOwnEvents) {
  auto datasetSink = Advise<DatasetEventsSink, ISchematicDatasetEvents>();
  auto internalSink = Advise<InternalEventsSink, ISchematicDatasetInternalEvents>();
  auto algorithmSink = Advise<AlgorithmEventsSink, ISchematicAlgorithmEvents>();
  IUnknown* object = Dataset();
  auto internal = As<ISchematicDatasetInternalEventsTrigger>();
  // The order of this list is the order of the event numbers: the first call must arrive as 1 and
  // FireDiagramSaved, the last, as 7.
  const std::vector<std::function<HRESULT()>> internalCalls = {
      [&] { return internal->FireDiagramOpened(nullptr); },
      [&] { return internal->FireDiagramReloaded(nullptr); },
      [&] { return internal->FireBeforeDiagramReload(nullptr); },
      [&] { return internal->FireListenerRegistered(object); },
      [&] { return internal->FireListenerUnregistered(object); },
      [&] { return internal->FireDiagramNotification(object, 1, object); },
      [&] { return internal->FireDiagramSaved(nullptr); },
  };
  for (const auto& fire : internalCalls)
    EXPECT_EQ(fire(), S_OK);
  EXPECT_EQ(internalSink->received, (std::vector<LONG>{1, 2, 3, 4, 5, 6, 7}));
  auto algorithm = As<ISchematicAlgorithmEventsTrigger>();
  EXPECT_EQ(algorithm->FireAlgorithmEvent1(1, 2), S_OK);
  EXPECT_EQ(algorithm->FireAlgorithmEvent2(1, 2, 3), S_OK);
  EXPECT_EQ(algorithmSink->received, (std::vector<LONG>{1, 2}));
  // Same names, other family: the dataset's own sinks heard nothing.
  EXPECT_TRUE(datasetSink->received.empty());
  // Seven internal calls and two algorithm calls make nine entries. Index 6 is therefore the last
  // internal one, operation 7, and index 8 the second algorithm event.
  ASSERT_EQ(tracker_.Log().calls.size(), 9u);
  EXPECT_EQ(tracker_.Log().calls[6].trigger, ISchematicDatasetInternalEventsTrigger::iid);
  EXPECT_EQ(tracker_.Log().calls[6].operation, 7);
  EXPECT_EQ(tracker_.Log().calls[8].trigger, ISchematicAlgorithmEventsTrigger::iid);
}

TEST_F(EventsTest, AThrowingSinkDoesNotKeepTheNextFromBeingServed) {
  auto first = Advise<DatasetEventsSink, ISchematicDatasetEvents>();
  auto second = Advise<DatasetEventsSink, ISchematicDatasetEvents>();
  // The throwing sink is advised first, so the exception comes before the second sink's turn. It
  // must stay inside the trigger, which still answers S_OK.
  first->throwing = true;
  EXPECT_EQ(As<ISchematicDatasetEventsTrigger>()->FireSchemaModified(Dataset()), S_OK);
  EXPECT_EQ(first->received, std::vector<LONG>{5});
  EXPECT_EQ(second->received, std::vector<LONG>{5});
}

TEST_F(EventsTest, EachSinkSeesTheAllowFlagTheOneBeforeLeft) {
  auto first = Advise<DatasetEventsSink, ISchematicDatasetEvents>();
  auto second = Advise<DatasetEventsSink, ISchematicDatasetEvents>();
  // One flag travels the whole way: the first sink sees true and leaves false, then the second
  // sink, the tracker and finally the caller all find false.
  first->allowLeft = VARIANT_FALSE;
  VARIANT_BOOL allow = VARIANT_TRUE;
  EXPECT_EQ(As<ISchematicDatasetEventsTrigger>()->FireBeforeRemoveElement(nullptr, &allow), S_OK);
  EXPECT_EQ(first->allowSeen, VARIANT_TRUE);
  EXPECT_EQ(second->allowSeen, VARIANT_FALSE);
  EXPECT_EQ(tracker_.Log().allowSeen, VARIANT_FALSE);
  EXPECT_EQ(allow, VARIANT_FALSE);
}

TEST_F(EventsTest, WithoutTrackerEveryTriggerFailsAfterServingTheSinks) {
  // Must stand before NewDataset, so that the dataset is made while the tracker's class cannot be
  // created. The sink is advised afterwards, since one advised earlier would belong to the former
  // dataset.
  ScopedFailingClass noTracker(CLSID_ListenerTracker, E_OUTOFMEMORY);
  NewDataset();
  auto sink = Advise<DatasetEventsSink, ISchematicDatasetEvents>();
  EXPECT_EQ(As<ISchematicDatasetEventsTrigger>()->FireSchemaModified(Dataset()), E_FAIL);
  EXPECT_EQ(sink->received, std::vector<LONG>{5});
  EXPECT_EQ(As<ISchematicAlgorithmEventsTrigger>()->FireAlgorithmEvent1(0, 0), E_FAIL);
}

TEST_F(EventsTest, TheEndOfAnEditSessionIsToldToANewDiagramLoadRuleFirst) {
  components_test::RuleDoubles rules;
  // The rule's failure must not reach the caller: the trigger still answers S_OK, and the tracker
  // still gets the VARIANT_TRUE that was passed in.
  rules.Fail("DiagramLoadRule.OnEditStopped", E_FAIL);  // not looked at
  IUnknown* context = Dataset();
  EXPECT_EQ(As<ISchematicDatasetEventsTrigger>()->FireEditStopped(VARIANT_TRUE, context), S_OK);
  ASSERT_EQ(rules.Operations(), std::vector<std::string>{"DiagramLoadRule.OnEditStopped"});
  // The rule gets no first object; the context handed to the trigger arrives as the second.
  EXPECT_EQ(rules.Journal()[0].first, nullptr);
  EXPECT_EQ(rules.Journal()[0].second, context);
  EXPECT_EQ(tracker_.Log().calls[0].value, VARIANT_TRUE);
}

}  // namespace
}  // namespace orvo::testing
