/*
 * Checks how class factories create COM objects, refuse to create them, and let the module be
 * unloaded. Plain factories come first, then singleton factories that keep one instance per
 * thread, reached directly or through an object map. All tests share two counts, the living
 * TestWidgets and the module locks, and both must be back at 0 when a test ends. A singleton test
 * therefore first lets go of its own pointers and then has the thread's instance dropped, by
 * ReleaseInstance or CanUnloadNow; in the other order the instance would stay.
 */
#include "frame/class_factory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "com/heap.h"
#include "frame/module_lock.h"
#include "frame/object_map.h"
#include "frame/singleton_class_factory.h"
#include "framework/singleton.h"
#include "support/test_classes.h"

namespace orvo {
namespace {

using com::testing::ScopedHeapFailure;
using testing::BrokenWidget;
using testing::FactoryOf;
using testing::ITestWidget;
using testing::MakeFactoryOf;
using testing::OutOfMemoryWidget;
using testing::TestWidget;

// An interface TestWidget does not answer, for the cases where creation must fail on the requested
// interface.
struct IUnrelated : IUnknown {
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4EFE}"_guid;
};

class ClassFactoryTest : public ::testing::Test {
 protected:
  // Runs after the test body, when its local pointers are gone but the fixture's members are not.
  // The singleton tests still hold factory_ here, so a living factory must not count as a module
  // lock.
  void TearDown() override {
    EXPECT_EQ(ModuleLockCount(), 0);
    EXPECT_EQ(TestWidget::alive, 0);
  }
};

TEST_F(ClassFactoryTest, AnswersOnlyItsOwnInterfaces) {
  auto factory = FactoryOf<TestWidget>();
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(factory->QueryInterface(IUnknown::iid, unknown.PutVoid()), S_OK);
  // Starts as a non-null value, so the null found afterwards shows that the factory cleared it
  // while refusing.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->QueryInterface(ITestWidget::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ClassFactoryTest, RefusedCreationsMakeNothing) {
  auto factory = FactoryOf<TestWidget>();
  auto outer = FactoryOf<TestWidget>();  // any object serves as outer here
  struct Case {
    const char* name;
    IUnknown* outer;
    IID iid;
    HRESULT expected;
  } cases[] = {
      {"aggregation asking for an interface", outer.Get(), ITestWidget::iid, CLASS_E_NOAGGREGATION},
      {"interface the class lacks", nullptr, IUnrelated::iid, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(c.outer, c.iid, &out), c.expected);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TestWidget::alive, 0);
    EXPECT_EQ(ModuleLockCount(), 0);
  }
  // These arguments would be valid for an aggregated creation, so the missing result pointer alone
  // causes the refusal.
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IUnknown::iid, nullptr), E_POINTER);
}

TEST_F(ClassFactoryTest, ConstructionFailuresBecomeCodes) {
  void* out = nullptr;
  EXPECT_EQ(FactoryOf<OutOfMemoryWidget>()->CreateInstance(nullptr, ITestWidget::iid, &out),
            E_OUTOFMEMORY);
  EXPECT_EQ(FactoryOf<BrokenWidget>()->CreateInstance(nullptr, ITestWidget::iid, &out), E_FAIL);
  // The factory is made before the heap is told to fail, so the failure hits the creation of the
  // widget and not that of the factory.
  auto factory = FactoryOf<TestWidget>();
  ScopedHeapFailure failure(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, ITestWidget::iid, &out), E_OUTOFMEMORY);
  EXPECT_EQ(out, nullptr);
}

TEST_F(ClassFactoryTest, AggregatedCreationHandsOutTheInnerIdentity) {
  ComPtr<IUnknown> outer;
  ASSERT_EQ(FactoryOf<TestWidget>()->CreateInstance(nullptr, IUnknown::iid, outer.PutVoid()), S_OK);
  IUnknown* inner = nullptr;
  // The raw pointer owns one reference to the inner object, which the test gives back itself below
  // while the outer object is still alive.
  ASSERT_EQ(FactoryOf<TestWidget>()->CreateInstance(outer.Get(), IUnknown::iid,
                                                    reinterpret_cast<void**>(&inner)),
            S_OK);
  ComPtr<IUnknown> itself;
  inner->QueryInterface(IUnknown::iid, itself.PutVoid());
  EXPECT_EQ(itself.Get(), inner);  // not the outer object
  itself = nullptr;
  inner->Release();
}

TEST_F(ClassFactoryTest, LockServerHoldsTheModule) {
  auto factory = FactoryOf<TestWidget>();
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(ModuleLockCount(), 1);
  // Each TRUE needs its FALSE; TearDown checks that the count is back at 0.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
}

TEST_F(ClassFactoryTest, ClassNotBuiltIsNotAvailable) {
  for (auto factory :
       {FactoryOf<ClassNotBuilt>(), MakeFactoryOf<SingletonClassFactory<ClassNotBuilt>>()}) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
  }
  ComPtr<ISingleton> singleton;
  auto factory = MakeFactoryOf<SingletonClassFactory<ClassNotBuilt>>();
  ASSERT_EQ(factory.As(&singleton), S_OK);
  // Releasing succeeds even though no instance was ever made.
  EXPECT_EQ(singleton->ReleaseInstance(), S_OK);
}

class SingletonFactoryTest : public ClassFactoryTest {
 protected:
  ComPtr<IClassFactory> factory_ = MakeFactoryOf<SingletonClassFactory<TestWidget>>();

  ComPtr<ITestWidget> Create() {
    ComPtr<ITestWidget> widget;
    EXPECT_EQ(factory_->CreateInstance(nullptr, ITestWidget::iid, widget.PutVoid()), S_OK);
    return widget;
  }
  // Acts on the calling thread's instance only, so a thread has to call it for itself.
  void ReleaseThreadInstance() { factory_.As<ISingleton>()->ReleaseInstance(); }
  // An object map holding the singleton class, and the map's class object of it.
  static void MapOfTheSingleton(ObjectMap* map, ComPtr<IClassFactory>* factory) {
    const ClassBinding bindings[] = {
        BindSingletonClass<TestWidget>(testing::CLSID_TestWidget, u"TestWidget")};
    ASSERT_EQ(map->Fill(bindings), S_OK);
    ASSERT_EQ(
        map->GetClassObject(testing::CLSID_TestWidget, IClassFactory::iid, factory->PutVoid()),
        S_OK);
  }
};

TEST_F(SingletonFactoryTest, OneInstancePerThread) {
  ComPtr<ITestWidget> first = Create();
  EXPECT_EQ(Create(), first);
  ComPtr<ITestWidget> fromOther;
  std::thread other([&] {
    ComPtr<ITestWidget> mine = Create();
    EXPECT_EQ(Create(), mine);
    fromOther = mine;
    mine = nullptr;
    // One instance belongs to the main thread, which holds first until the join, and one to this
    // thread. Dropping this thread's brings the count from 2 to 1.
    EXPECT_EQ(TestWidget::alive, 2);
    // The last outside reference has to go before the release, which keeps an instance that is
    // still held.
    fromOther = nullptr;
    ReleaseThreadInstance();  // each thread drops its own instance
    EXPECT_EQ(TestWidget::alive, 1);
  });
  other.join();
  first = nullptr;
  ReleaseThreadInstance();
}

TEST_F(SingletonFactoryTest, ReleaseInstanceKeepsAnInstanceStillHeld) {
  ComPtr<ITestWidget> widget = Create();
  ReleaseThreadInstance();
  EXPECT_EQ(TestWidget::alive, 1);
  // The kept instance is still the thread's own: the next creation returns it instead of making a
  // second one.
  EXPECT_EQ(Create(), widget);
  widget = nullptr;
  ReleaseThreadInstance();
  EXPECT_EQ(TestWidget::alive, 0);
  ReleaseThreadInstance();  // nothing left: still fine
}

TEST_F(SingletonFactoryTest, RefusalsLeaveNoInstance) {
  void* out = reinterpret_cast<void*>(1);
  // Unlike the plain factory, the singleton factory refuses an outer object even when IUnknown is
  // asked for, since one shared instance cannot belong to several outer objects.
  EXPECT_EQ(factory_->CreateInstance(factory_.Get(), IUnknown::iid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory_->CreateInstance(nullptr, IUnrelated::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(TestWidget::alive, 0);
  {
    ScopedHeapFailure failure(1);
    EXPECT_EQ(factory_->CreateInstance(nullptr, ITestWidget::iid, &out), E_OUTOFMEMORY);
  }
  EXPECT_EQ(TestWidget::alive, 0);
  // The failed attempts have left nothing behind that blocks a later one. The pointer returned
  // here dies with the statement, so the release below finds the instance idle.
  EXPECT_TRUE(Create());  // the thread's instance can still be made
  ReleaseThreadInstance();
}

TEST_F(SingletonFactoryTest, CanUnloadNowDropsTheThreadsIdleInstance) {
  ObjectMap map;
  ComPtr<IClassFactory> factory;
  MapOfTheSingleton(&map, &factory);
  ComPtr<ITestWidget> widget;
  ASSERT_EQ(factory->CreateInstance(nullptr, ITestWidget::iid, widget.PutVoid()), S_OK);
  EXPECT_EQ(map.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(TestWidget::alive, 1);
  widget = nullptr;
  // Asking has an effect: the idle instance is destroyed first, and only then is the answer S_OK.
  // The class object still held in factory does not prevent it.
  EXPECT_EQ(map.CanUnloadNow(), S_OK);
  EXPECT_EQ(TestWidget::alive, 0);
}

// Threads that each make their instance and then ask whether the module can be
// unloaded drop their own idle instance only; an instance still held on another
// thread keeps the answer at S_FALSE, until that thread lets go and asks too.
TEST_F(SingletonFactoryTest, ThreadsAskingToUnloadDropOnlyTheirOwnIdleInstances) {
  ObjectMap map;
  ComPtr<IClassFactory> factory;
  MapOfTheSingleton(&map, &factory);
  ComPtr<ITestWidget> held;  // the main thread's instance, kept
  ASSERT_EQ(factory->CreateInstance(nullptr, ITestWidget::iid, held.PutVoid()), S_OK);

  constexpr int kThreads = 6;
  constexpr int kRounds = 50;
  // One slot per thread, so the threads count without a lock; the vector is read only after they
  // have been joined.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        ComPtr<ITestWidget> mine;
        if (FAILED(factory->CreateInstance(nullptr, ITestWidget::iid, mine.PutVoid())) ||
            mine == held) {
          ++failures[t];
        }
        // Let go before asking, so that this thread's instance is idle and is dropped, and the
        // next round makes a new one.
        mine = nullptr;
        // The main thread's instance is held: never unloadable here.
        if (map.CanUnloadNow() != S_FALSE) ++failures[t];
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(TestWidget::alive, 1) << "each thread dropped its own idle instance";
  EXPECT_EQ(map.CanUnloadNow(), S_FALSE);
  // Both the pointer and the question must come from the main thread, as no other thread can drop
  // its instance.
  held = nullptr;
  factory = nullptr;
  EXPECT_EQ(map.CanUnloadNow(), S_OK);
  EXPECT_EQ(TestWidget::alive, 0);
}

}  // namespace
}  // namespace orvo
