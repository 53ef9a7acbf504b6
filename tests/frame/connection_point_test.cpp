#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "frame/connection_point.h"
#include "frame/module_lock.h"
#include "support/test_classes.h"

namespace orvo {
namespace {

using testing::ITestEvents;
using testing::ITestMoreEvents;
using testing::ITestOtherEvents;
using testing::ITestWidget;
using testing::TestEventSource;
using testing::TestSink;

LONG RefsOf(TestSink* sink) {
  auto* events = static_cast<ITestEvents*>(sink);
  events->AddRef();
  return static_cast<LONG>(events->Release());
}

// A sink that calls back into the point that held it as its last reference goes.
class ReentrantSink final : public Unknown, public Delegating<ReentrantSink, ITestEvents> {
 public:
  explicit ReentrantSink(std::function<void()> onGone) : onGone_(std::move(onGone)) {}
  ~ReentrantSink() override { onGone_(); }
  HRESULT OnChange(LONG) override { return S_OK; }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<ITestEvents>(this, riid, out)) return S_OK;
    return Unknown::InternalQueryInterface(riid, out);
  }

 private:
  std::function<void()> onGone_;
};

class ConnectionPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = new TestEventSource();
    container_.Attach(static_cast<IConnectionPointContainer*>(source_));
    ASSERT_EQ(container_->FindConnectionPoint(ITestEvents::iid, point_.Put()), S_OK);
  }
  void TearDown() override {
    point_ = nullptr;
    container_ = nullptr;
    for (TestSink* sink : sinks_)
      static_cast<ITestEvents*>(sink)->Release();
    EXPECT_EQ(ModuleLockCount(), 0);
  }

  TestSink* NewSink(int id) {
    sinks_.push_back(new TestSink(&calls_, id));
    return sinks_.back();
  }
  DWORD Advise(TestSink* sink) {
    DWORD cookie = 0;
    EXPECT_EQ(point_->Advise(static_cast<ITestEvents*>(sink), &cookie), S_OK);
    return cookie;
  }
  // Advises a re-entrant sink and leaves the point its only holder.
  DWORD AdviseReentrant(std::function<void()> onGone) {
    auto* sink = new ReentrantSink(std::move(onGone));
    DWORD cookie = 0;
    EXPECT_EQ(point_->Advise(static_cast<ITestEvents*>(sink), &cookie), S_OK);
    static_cast<ITestEvents*>(sink)->Release();
    return cookie;
  }
  // Unadvises `cookies` while an enumerator is alive, so that their records are
  // only flagged; the enumerator is handed back.
  ComPtr<IEnumConnections> FlagWhileEnumerating(std::initializer_list<DWORD> cookies) {
    ComPtr<IEnumConnections> live;
    EXPECT_EQ(point_->EnumConnections(live.Put()), S_OK);
    for (DWORD cookie : cookies)
      EXPECT_EQ(point_->Unadvise(cookie), S_OK);
    return live;
  }
  // The cookies of the connections an enumeration delivers.
  std::vector<DWORD> Connections() {
    ComPtr<IEnumConnections> connections;
    std::vector<DWORD> cookies;
    if (point_->EnumConnections(connections.Put()) != S_OK) return cookies;
    CONNECTDATA data{};
    while (connections->Next(1, &data, nullptr) == S_OK) {
      cookies.push_back(data.dwCookie);
      data.pUnk->Release();
    }
    return cookies;
  }

  TestEventSource* source_ = nullptr;
  ComPtr<IConnectionPointContainer> container_;
  ComPtr<IConnectionPoint> point_;
  std::vector<TestSink*> sinks_;
  std::vector<int> calls_;
};

TEST_F(ConnectionPointTest, CookiesCountUpFromAHundred) {
  EXPECT_EQ(Advise(NewSink(1)), 100u);
  EXPECT_EQ(Advise(NewSink(2)), 101u);
  EXPECT_EQ(Advise(NewSink(3)), 102u);
  EXPECT_EQ(point_->Unadvise(102), S_OK);
  EXPECT_EQ(Advise(NewSink(4)), 103u);  // never handed out twice
}

TEST_F(ConnectionPointTest, UnadviseWithoutEnumerationRemovesAtOnce) {
  for (int i = 1; i <= 3; ++i)
    Advise(NewSink(i));
  EXPECT_EQ(point_->Unadvise(101), S_OK);
  EXPECT_EQ(Connections(), (std::vector<DWORD>{100, 102}));
  EXPECT_EQ(point_->Unadvise(101), CONNECT_E_NOCONNECTION);
}

TEST_F(ConnectionPointTest, RefusedAdvisesAndUnadvises) {
  DWORD cookie = 7;
  ComPtr<IUnknown> widget;
  testing::FactoryOf<testing::TestWidget>()->CreateInstance(nullptr, IUnknown::iid,
                                                            widget.PutVoid());
  EXPECT_EQ(point_->Advise(widget.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(point_->Advise(static_cast<ITestEvents*>(NewSink(1)), nullptr), E_POINTER);
  EXPECT_EQ(point_->Unadvise(0), E_INVALIDARG);
  EXPECT_EQ(point_->Unadvise(100), CONNECT_E_NOCONNECTION);
  IEnumConnections* connections = reinterpret_cast<IEnumConnections*>(1);
  EXPECT_EQ(point_->EnumConnections(&connections), OLE_E_NOCONNECTION);
  EXPECT_EQ(connections, nullptr);
}

TEST_F(ConnectionPointTest, FiringReachesEverySinkInAdviseOrder) {
  TestSink* thrower = NewSink(1);
  Advise(thrower);
  Advise(NewSink(2));
  Advise(NewSink(3));
  thrower->ThrowDuringEvent();
  source_->FireChange(42);
  EXPECT_EQ(calls_, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sinks_[2]->LastValue(), 42);
}

TEST_F(ConnectionPointTest, SinkUnadvisingALaterSinkDuringFiringKeepsItFromBeingCalled) {
  TestSink* first = NewSink(1);
  Advise(first);
  const DWORD second = Advise(NewSink(2));
  Advise(NewSink(3));
  first->UnadviseDuringEvent(point_.Get(), second);
  source_->FireChange(1);
  EXPECT_EQ(calls_, (std::vector<int>{1, 3}));
  EXPECT_EQ(Connections(), (std::vector<DWORD>{100, 102}));  // gone with the firing's enumerator
}

TEST_F(ConnectionPointTest, WhileEnumeratingUnadviseOnlyFlags) {
  for (int i = 1; i <= 3; ++i)
    Advise(NewSink(i));
  ComPtr<IEnumConnections> live;
  ASSERT_EQ(point_->EnumConnections(live.Put()), S_OK);
  EXPECT_EQ(point_->Unadvise(100), S_OK);
  EXPECT_EQ(point_->Unadvise(100), CONNECT_E_NOCONNECTION);  // flagged is unadvised

  // Skip(1) from the start passes the flagged record and stops on 101.
  EXPECT_EQ(live->Skip(1), S_OK);
  CONNECTDATA data{};
  ULONG fetched = 9;
  ASSERT_EQ(live->Next(1, &data, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(data.dwCookie, 101u);
  data.pUnk->Release();
  EXPECT_EQ(live->Next(0, &data, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(live->Next(2, &data, nullptr), E_POINTER);
  ComPtr<IEnumConnections> clone;
  ASSERT_EQ(live->Clone(clone.Put()), S_OK);
  live = nullptr;
  EXPECT_EQ(Connections(), (std::vector<DWORD>{101, 102}));
  EXPECT_EQ(RefsOf(sinks_[0]), 2);  // the point still holds the flagged sink
  clone = nullptr;                  // the last enumerator removes the flagged record
  EXPECT_EQ(RefsOf(sinks_[0]), 1);
  EXPECT_EQ(Connections(), (std::vector<DWORD>{101, 102}));
}

// The clean-up of flagged records survives a sink whose last release unadvises a
// record before its own: no flagged record stays behind, holding its sink.
TEST_F(ConnectionPointTest, CleanUpOfFlaggedRecordsSurvivesAReentrantRelease) {
  TestSink* first = NewSink(1);
  const DWORD firstCookie = Advise(first);
  const DWORD reentrant = AdviseReentrant([&] { point_->Unadvise(firstCookie); });
  TestSink* last = NewSink(3);
  const DWORD lastCookie = Advise(last);
  ComPtr<IEnumConnections> live = FlagWhileEnumerating({reentrant, lastCookie});
  live = nullptr;  // cleans up: the re-entrant sink goes, and takes the first with it
  // Looked at before any new enumeration, whose own end would clean up again.
  EXPECT_EQ(RefsOf(last), 1) << "the flagged record after the re-entrant one was released";
  EXPECT_EQ(RefsOf(first), 1);
  ComPtr<IEnumConnections> none;
  EXPECT_EQ(point_->EnumConnections(none.Put()), OLE_E_NOCONNECTION) << "no record is left";
}

// However many records were flagged while enumerators lived, the end of the last
// one removes them all and releases every sink they held.
TEST_F(ConnectionPointTest, CleanUpRemovesEveryFlaggedRecord) {
  constexpr int kSinks = 100;
  std::vector<DWORD> cookies;
  for (int i = 1; i <= kSinks; ++i)
    cookies.push_back(Advise(NewSink(i)));
  ComPtr<IEnumConnections> live;
  ASSERT_EQ(point_->EnumConnections(live.Put()), S_OK);
  for (int i = 0; i + 1 < kSinks; ++i)  // all but the last
    EXPECT_EQ(point_->Unadvise(cookies[static_cast<size_t>(i)]), S_OK);
  live = nullptr;
  // Looked at before any new enumeration, whose own end would clean up again.
  std::vector<int> stillHeld;
  for (int i = 0; i + 1 < kSinks; ++i) {
    if (RefsOf(sinks_[static_cast<size_t>(i)]) != 1) stillHeld.push_back(i + 1);
  }
  EXPECT_EQ(stillHeld, std::vector<int>{});
  EXPECT_EQ(Connections(), std::vector<DWORD>{cookies.back()});
}

// A record leaves the point before its sink is released, so a sink whose release
// looks at the point no longer finds itself there, whichever way it was removed.
TEST_F(ConnectionPointTest, RecordIsGoneBeforeItsSinkIsReleased) {
  Advise(NewSink(1));
  for (const bool whileEnumerating : {false, true}) {
    SCOPED_TRACE(whileEnumerating ? "flagged, then cleaned up" : "unadvised at once");
    DWORD cookie = 0;
    std::vector<DWORD> seenAsItWent{999};
    cookie = AdviseReentrant([&] { seenAsItWent = Connections(); });
    if (whileEnumerating) {
      FlagWhileEnumerating({cookie});  // the enumerator goes at once
    } else {
      EXPECT_EQ(point_->Unadvise(cookie), S_OK);
    }
    EXPECT_EQ(seenAsItWent, std::vector<DWORD>{100});
  }
  EXPECT_EQ(Connections(), std::vector<DWORD>{100});
}

// Skip moves the cursor one record at a time and counts the records it reaches
// that are not flagged; it stops on the n-th. So a flagged record reached is not
// counted, and the record the cursor starts on is passed over without counting.
TEST_F(ConnectionPointTest, SkipCountsTheUnflaggedRecordsItReaches) {
  struct Case {
    const char* name;
    std::vector<DWORD> flagged;  // among 100, 101, 102
    ULONG delivered;             // Next(1) calls before the Skip
    ULONG skip;
    HRESULT skipped;
    DWORD next;  // the cookie Next(1) then delivers, 0 for none
  };
  const Case cases[] = {
      {"one from the start", {}, 0, 1, S_OK, 101},
      {"two from the start", {}, 0, 2, S_OK, 102},
      {"past the end", {}, 0, 3, S_FALSE, 0},
      {"none at the start", {}, 0, 0, S_OK, 100},
      {"none at the end", {}, 3, 0, S_FALSE, 0},
      {"one after a delivery", {}, 1, 1, S_OK, 102},
      {"the first flagged", {100}, 0, 1, S_OK, 101},
      {"over a flagged record", {101}, 0, 1, S_OK, 102},
      {"only flagged ones left", {101, 102}, 0, 1, S_FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A point of its own for each case, with sinks 100, 101 and 102.
    ComPtr<IConnectionPointContainer> container;
    container.Attach(static_cast<IConnectionPointContainer*>(new TestEventSource()));
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(ITestEvents::iid, point.Put()), S_OK);
    for (int i = 1; i <= 3; ++i) {
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(static_cast<ITestEvents*>(NewSink(i)), &cookie), S_OK);
    }
    ComPtr<IEnumConnections> holder;  // keeps the unadvised records flagged
    ASSERT_EQ(point->EnumConnections(holder.Put()), S_OK);
    for (DWORD cookie : c.flagged)
      ASSERT_EQ(point->Unadvise(cookie), S_OK);

    ComPtr<IEnumConnections> connections;
    ASSERT_EQ(point->EnumConnections(connections.Put()), S_OK);
    CONNECTDATA data{};
    for (ULONG n = 0; n < c.delivered; ++n) {
      ASSERT_EQ(connections->Next(1, &data, nullptr), S_OK);
      data.pUnk->Release();
    }
    EXPECT_EQ(connections->Skip(c.skip), c.skipped);
    const HRESULT next = connections->Next(1, &data, nullptr);
    EXPECT_EQ(next == S_OK ? data.dwCookie : 0, c.next);
    if (next == S_OK) data.pUnk->Release();
  }
}

TEST_F(ConnectionPointTest, ContainerEnumeratesItsPointsInOrder) {
  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container_->EnumConnectionPoints(points.Put()), S_OK);
  IConnectionPoint* got[5] = {};
  ULONG fetched = 0;
  EXPECT_EQ(points->Next(5, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  const IID expected[] = {ITestOtherEvents::iid, ITestEvents::iid, ITestMoreEvents::iid};
  for (ULONG i = 0; i < 3; ++i) {
    IID iid{};
    got[i]->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, expected[i]);
    got[i]->Release();
  }
  EXPECT_EQ(points->Next(1, got, nullptr), E_POINTER);
  EXPECT_EQ(points->Reset(), S_OK);
  EXPECT_EQ(points->Skip(2), S_OK);
  EXPECT_EQ(points->Skip(1), S_FALSE);
  ComPtr<IEnumConnectionPoints> clone;
  EXPECT_EQ(points->Clone(nullptr), E_POINTER);
  ASSERT_EQ(points->Clone(clone.Put()), S_OK);
  EXPECT_EQ(clone->Next(1, got, &fetched), S_FALSE);
  EXPECT_EQ(got[0], nullptr);

  IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(1);
  EXPECT_EQ(container_->FindConnectionPoint(ITestWidget::iid, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ConnectionPointTest, PointKnowsItsContainerOnlyWhileItLives) {
  ComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(point_->GetConnectionPointContainer(back.Put()), S_OK);
  EXPECT_EQ(back, container_);
  back = nullptr;
  Advise(NewSink(1));
  container_ = nullptr;  // the point outlives its container
  EXPECT_EQ(point_->GetConnectionPointContainer(back.Put()), E_UNEXPECTED);
  EXPECT_EQ(Connections(), (std::vector<DWORD>{100}));
}

TEST(ConnectionPointContainerTest, ContainerWithoutPointsHasNothingToEnumerate) {
  struct Silent : ConnectionPointContainer {};
  ComPtr<IConnectionPointContainer> container;
  container.Attach(static_cast<IConnectionPointContainer*>(new Silent()));
  IEnumConnectionPoints* points = reinterpret_cast<IEnumConnectionPoints*>(1);
  EXPECT_EQ(container->EnumConnectionPoints(&points), OLE_E_NOCONNECTION);
  EXPECT_EQ(points, nullptr);
}

}  // namespace
}  // namespace orvo
