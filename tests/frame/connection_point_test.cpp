#include <gtest/gtest.h>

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
