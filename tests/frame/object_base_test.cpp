/*
 * Exercises the shared object base through small test classes: interface queries, tear-offs for
 * class id and error information, the final release, and aggregation. Widgets come from a class
 * factory through MakeWidget, and RefsOf reads their reference counts before and after an
 * operation to show that references are given back. After each test the fixture expects a module
 * lock count of zero, so an object leaked by a test shows up there even if the test body passed.
 */
#include <gtest/gtest.h>

#include <thread>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/heap.h"
#include "frame/class_factory.h"
#include "frame/module_lock.h"
#include "framework/class_id.h"
#include "support/test_classes.h"

namespace orvo {
namespace {

using com::testing::ScopedHeapFailure;
using testing::CLSID_TestWidget;
using testing::ITestGadget;
using testing::ITestWidget;
using testing::TestAggregate;
using testing::TestErrorWidget;
using testing::TestWidget;

// Stands for an interface that the widgets do not implement, so a query for it has to be refused.
struct IUnrelated : IUnknown {
  static constexpr IID iid = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4EFF}"_guid;
};

// The template argument picks the class whose factory is used, and the returned pointer carries
// the only reference. In a call such as MakeWidget().Get() the widget lives just until the end of
// the full expression, unless the callee took a reference.
template <class T = TestWidget>
ComPtr<ITestWidget> MakeWidget() {
  ComPtr<ITestWidget> widget;
  EXPECT_EQ(testing::FactoryOf<T>()->CreateInstance(nullptr, ITestWidget::iid, widget.PutVoid()),
            S_OK);
  return widget;
}

// Release returns the count that is left, so adding one reference and dropping it gives the
// current value: 1 goes to 2 and back, and 1 is returned. The result means something only while no
// other thread holds the object.
LONG RefsOf(IUnknown* object) {
  object->AddRef();
  return static_cast<LONG>(object->Release());
}

class ObjectBaseTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(ModuleLockCount(), 0); }
};

TEST_F(ObjectBaseTest, AnswersItsInterfacesTheirParentsAndIdentity) {
  ComPtr<ITestWidget> widget = MakeWidget();
  ComPtr<ITestGadget> gadget;
  EXPECT_EQ(QueryInterfaceAs(widget.Get(), &gadget), S_OK);
  // COM identity rule: IUnknown asked through any interface of one object must give the same
  // pointer, which is how callers tell whether two interfaces belong together.
  ComPtr<IUnknown> a, b;
  widget->QueryInterface(IUnknown::iid, a.PutVoid());
  gadget->QueryInterface(IUnknown::iid, b.PutVoid());
  EXPECT_EQ(a, b);

  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(widget->QueryInterface(IUnrelated::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(widget->QueryInterface(IUnrelated::iid, nullptr), E_POINTER);
}

TEST_F(ObjectBaseTest, ClassIdTearOffsAreDistinctAndGiveTheirReferencesBack) {
  ComPtr<ITestWidget> widget = MakeWidget();
  // Taken before the tear-offs exist, as the value the count has to return to.
  const LONG refs = RefsOf(widget.Get());
  ComPtr<IClassID> first, second;
  ASSERT_EQ(QueryInterfaceAs(widget.Get(), &first), S_OK);
  ASSERT_EQ(QueryInterfaceAs(widget.Get(), &second), S_OK);
  // Two queries give two tear-offs, so they are made per query and not cached in the object.
  EXPECT_NE(first.Get(), second.Get());
  CLSID clsid{};
  EXPECT_EQ(first->get_CLSID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestWidget);

  ComPtr<IUnknown> identity, fromTearOff;
  widget->QueryInterface(IUnknown::iid, identity.PutVoid());
  first->QueryInterface(IUnknown::iid, fromTearOff.PutVoid());
  EXPECT_EQ(fromTearOff, identity);
  // All four pointers hold the widget, two directly and two through tear-offs, so all must be
  // dropped before the counts can be compared.
  identity = nullptr;
  fromTearOff = nullptr;
  first = nullptr;
  second = nullptr;
  EXPECT_EQ(RefsOf(widget.Get()), refs);
}

TEST_F(ObjectBaseTest, ProgIdComesFromTheRegistryAndFailsWithoutAClassId) {
  // Answers with the base class's GetClassID instead of TestWidget's, which makes an object that
  // has no class id but is a widget in all other respects.
  struct Anonymous : TestWidget {
    using TestWidget::TestWidget;
    HRESULT GetClassID(CLSID* clsid) override { return Unknown::GetClassID(clsid); }
  };
  ComPtr<IClassID> named, anonymous;
  // The temporary widget pointer is gone after this statement, so from here on the tear-off alone
  // keeps the object alive. The same holds for the anonymous widget.
  ASSERT_EQ(QueryInterfaceAs(MakeWidget().Get(), &named), S_OK);
  ASSERT_EQ(QueryInterfaceAs(MakeWidget<Anonymous>().Get(), &anonymous), S_OK);

  BSTR progId = reinterpret_cast<BSTR>(1);
  EXPECT_EQ(named->get_ProgID(&progId), REGDB_E_CLASSNOTREG);  // nothing registered
  EXPECT_EQ(progId, nullptr);
  EXPECT_EQ(named->get_ProgID(nullptr), E_POINTER);
  // Starts as a real class id so that the reset to CLSID_NULL on failure can be seen.
  CLSID clsid = CLSID_TestWidget;
  EXPECT_EQ(anonymous->get_CLSID(&clsid), E_NOTIMPL);
  EXPECT_EQ(clsid, CLSID_NULL);
  // Without a class id there is nothing to look up, so the answer is E_FAIL and not the registry's
  // REGDB_E_CLASSNOTREG.
  EXPECT_EQ(anonymous->get_ProgID(&progId), E_FAIL);
}

TEST_F(ObjectBaseTest, ErrorInformationIsOfferedOnlyByClassesWithAnErrorProgId) {
  ComPtr<ISupportErrorInfo> info;
  EXPECT_EQ(QueryInterfaceAs(MakeWidget().Get(), &info), E_NOINTERFACE);
  EXPECT_FALSE(info);
  ASSERT_EQ(QueryInterfaceAs(MakeWidget<TestErrorWidget>().Get(), &info), S_OK);
  // The answer does not depend on the interface asked about: even IUnrelated, which the object
  // does not implement, gets S_OK.
  for (const IID& iid : {ITestWidget::iid, IUnrelated::iid, IUnknown::iid}) {
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(iid), S_OK);
  }
}

TEST_F(ObjectBaseTest, TearOffThatCannotBeHadIsOutOfMemory) {
  ComPtr<ITestWidget> widget = MakeWidget<TestErrorWidget>();
  const LONG refs = RefsOf(widget.Get());
  for (const IID& iid : {IClassID::iid, ISupportErrorInfo::iid}) {
    // Built anew in each round, so the first allocation fails for both interfaces. The widget was
    // made earlier and is not affected.
    ScopedHeapFailure failure(1);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(widget->QueryInterface(iid, &out), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
  }
  // A query that fails halfway must not leave its reference on the widget.
  EXPECT_EQ(RefsOf(widget.Get()), refs);
}

TEST_F(ObjectBaseTest, LastReleaseRunsFinalReleaseAndDestroysOnceAcrossThreads) {
  // Which thread drops the last reference depends on scheduling, so the race is repeated to give
  // both orders a chance.
  for (int round = 0; round < 200; ++round) {
    const int finalReleases = TestWidget::finalReleases;
    ITestWidget* widget = MakeWidget().Detach();
    // The second reference must exist before the thread starts. Otherwise the thread's Release
    // could destroy the widget while this thread still has its own Release to make.
    widget->AddRef();
    std::thread other([widget] { widget->Release(); });
    widget->Release();
    other.join();
    // finalReleases keeps growing over the whole run, so it is compared with its value at the
    // start of the round, while alive must drop back to zero.
    ASSERT_EQ(TestWidget::finalReleases, finalReleases + 1);
    ASSERT_EQ(TestWidget::alive, 0);
  }
}

TEST_F(ObjectBaseTest, AggregatedInterfacesCountOnTheOuterObject) {
  // The new aggregate starts with one reference of its own, which the test gives back further down
  // with outerIdentity->Release().
  auto* outer = new TestAggregate();
  IUnknown* outerIdentity = outer->NonDelegatingUnknown();
  ComPtr<ITestWidget> widget;
  ASSERT_EQ(outerIdentity->QueryInterface(ITestWidget::iid, widget.PutVoid()), S_OK);
  EXPECT_EQ(RefsOf(outer->Inner()), 1);  // the inner count stays at its construction reference
  // One reference from construction and one from widget: a pointer to an inner interface is
  // counted on the outer object.
  EXPECT_EQ(RefsOf(outerIdentity), 2);
  ComPtr<IUnknown> identity;
  widget->QueryInterface(IUnknown::iid, identity.PutVoid());
  EXPECT_EQ(identity.Get(), outerIdentity);

  // A tear-off of the inner object answers for the outer one and keeps it alive.
  ComPtr<IClassID> tearOff;
  ASSERT_EQ(QueryInterfaceAs(outer->Inner(), &tearOff), S_OK);
  identity = nullptr;
  widget = nullptr;
  outerIdentity->Release();  // only the tear-off holds the aggregate now
  ComPtr<ITestWidget> again;
  // The query goes through the tear-off to the outer object, and the Poke that follows shows that
  // the widget behind it still works.
  EXPECT_EQ(tearOff.As(&again), S_OK);
  LONG pokes = 0;
  EXPECT_EQ(again->Poke(&pokes), S_OK);
  again = nullptr;
  tearOff = nullptr;
  // Dropping the tear-off destroys the outer object, and the inner widget goes with it.
  EXPECT_EQ(TestWidget::alive, 0);
}

}  // namespace
}  // namespace orvo
