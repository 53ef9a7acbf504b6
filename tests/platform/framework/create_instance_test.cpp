/*
 * Covers QvCreateInstance, which creates objects by class identifier, and ClassObjectHold, which
 * keeps class objects found at its construction so that later creations on the same thread can use
 * them. The hold tests share one pattern: register Widget, make a hold, revoke the registration,
 * then create. Success after the revocation can come only from the hold, and REGDB_E_CLASSNOTREG
 * shows that the class table was asked instead. The order matters, since a hold made after the
 * revocation would find nothing to keep.
 */
#include "framework/create_instance.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <thread>

#include "com/com_object.h"
#include "com/errorinfo.h"
#include "com/registry.h"
#include "com/text.h"

namespace {

struct ITestWidget : IUnknown {
  static constexpr IID iid = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F3001}"_guid;
  virtual HRESULT Ping() = 0;
};

constexpr CLSID kWidget = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F3002}"_guid;
constexpr CLSID kUnregistered = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F3003}"_guid;
constexpr CLSID kOtherWidget = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F3004}"_guid;

class Widget final : public com::Object<Widget, ITestWidget> {
 public:
  HRESULT Ping() override { return S_OK; }
};

TEST(QvCreateInstanceTest, CreatesRegisteredClassesInAnyContext) {
  com::ClassRegistration<Widget> registration(kWidget);
  // 0x17 and 23 are the same value in two notations; 1 is the in-process server alone.
  for (DWORD context : {DWORD{1}, DWORD{0x17}, DWORD{23}}) {
    ComPtr<IUnknown> object;
    ASSERT_EQ(QvCreateInstance(kWidget, nullptr, context, IUnknown::iid, object.PutVoid()), S_OK);
    EXPECT_TRUE(object.As<ITestWidget>());
  }
  ComPtr<ITestWidget> typed;
  ASSERT_EQ(QvCreateInstance(kWidget, &typed), S_OK);
  EXPECT_EQ(typed->Ping(), S_OK);
}

TEST(QvCreateInstanceTest, AnswersTheFailuresOfCreation) {
  com::testing::ResetRegistry();
  ComPtr<IUnknown> object;
  EXPECT_EQ(QvCreateInstance(kUnregistered, nullptr, 23, IUnknown::iid, object.PutVoid()),
            REGDB_E_CLASSNOTREG);
  // A failed creation leaves the out pointer null, so callers may test either the result or the
  // pointer.
  EXPECT_EQ(object, nullptr);

  com::ClassRegistration<Widget> registration(kWidget);
  ComPtr<IUnknown> outer;
  ASSERT_EQ(QvCreateInstance(kWidget, nullptr, 23, IUnknown::iid, outer.PutVoid()), S_OK);
  ComPtr<IUnknown> inner;
  // Passing an outer object asks for aggregation, which this class refuses even though it is
  // registered and a plain creation has just succeeded.
  EXPECT_EQ(QvCreateInstance(kWidget, outer.Get(), 23, ITestWidget::iid, inner.PutVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(QvCreateInstance<ITestWidget>(kWidget, nullptr), E_POINTER);
}

// Reduces a creation to its result code and checks on the way that an object comes back exactly
// when the code is a success. The object is released on return, so it does not outlive the check.
HRESULT Create(REFCLSID clsid, DWORD context = CLSCTX_ALL) {
  ComPtr<IUnknown> object;
  const HRESULT hr = QvCreateInstance(clsid, nullptr, context, IUnknown::iid, object.PutVoid());
  EXPECT_EQ(SUCCEEDED(hr), object != nullptr);
  return hr;
}

TEST(ClassObjectHoldTest, CreatesThroughTheClassObjectsFoundWhenItWasMade) {
  com::testing::ResetRegistry();
  // Held in an optional so that reset() can revoke the class in the middle of the test, before the
  // scope ends.
  std::optional<com::ClassRegistration<Widget>> registration(std::in_place, kWidget);
  {
    // The second class has no registration. The hold is still made and works for the first.
    const ClassObjectHold hold({kWidget, kUnregistered});
    // Revoked while held: the hold's creations go on, any other asks the table.
    registration.reset();
    ComPtr<ITestWidget> typed;
    ASSERT_EQ(QvCreateInstance(kWidget, &typed), S_OK);
    EXPECT_EQ(typed->Ping(), S_OK);
    // The context counts too: the hold does not answer this creation for the in-process server
    // alone, so it goes to the class table, where the class is gone.
    EXPECT_EQ(Create(kWidget, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Create(kUnregistered), REGDB_E_CLASSNOTREG);
    // What a creation refuses is refused as without a hold.
    ComPtr<IUnknown> inner;
    EXPECT_EQ(QvCreateInstance(kWidget, typed.Get(), CLSCTX_ALL, ITestWidget::iid, inner.PutVoid()),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(QvCreateInstance(kWidget, nullptr, CLSCTX_ALL, IUnknown::iid, nullptr), E_POINTER);
  }
  // With the hold's scope left, nothing keeps the class object available for creations any more.
  EXPECT_EQ(Create(kWidget), REGDB_E_CLASSNOTREG);
}

TEST(ClassObjectHoldTest, AClassWhoseServerDoesNotLoadLeavesTheThreadsErrorAsItWas) {
  com::testing::ResetRegistry();
  HKEY key = nullptr;
  // The class is given a server entry, so looking for its class object leads to an attempt to load
  // a file. That attempt fails later and differently than for a class with no entry at all.
  const std::u16string server = u"CLSID\\" + com::GuidToString(kUnregistered) + u"\\InprocServer32";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, server.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  com::WriteRegistryText(key, nullptr,
                         com::Utf8ToUtf16(::testing::TempDir() + "no_such_server.so"));
  RegCloseKey(key);
  ComPtr<ICreateErrorInfo> made;
  ASSERT_EQ(CreateErrorInfo(made.Put()), S_OK);
  ComPtr<IErrorInfo> before = made.As<IErrorInfo>();
  // Puts a known error object on the thread before the hold is made, so that a replacement or a
  // removal by the failed load can be noticed.
  ASSERT_EQ(SetErrorInfo(0, before.Get()), S_OK);
  {
    const ClassObjectHold hold({kUnregistered});
    ComPtr<IErrorInfo> now;
    // Reading takes the error off the thread. The pointers are compared because a new object with
    // the same content would also mean that the caller's error was lost.
    EXPECT_EQ(GetErrorInfo(0, now.Put()), S_OK);
    EXPECT_EQ(now.Get(), before.Get());
    // The creation fails as it would without the hold.
    EXPECT_EQ(Create(kUnregistered), CO_E_DLLNOTFOUND);
  }
  com::testing::ResetRegistry();
}

TEST(ClassObjectHoldTest, AnInnerHoldEndsAloneAndEveryHoldEndsWithItsScope) {
  com::testing::ResetRegistry();
  std::optional<com::ClassRegistration<Widget>> widget(std::in_place, kWidget);
  std::optional<com::ClassRegistration<Widget>> other(std::in_place, kOtherWidget);
  {
    const ClassObjectHold outer({kWidget});
    {
      const ClassObjectHold inner({kOtherWidget});
      // Both registrations end while both holds stand, so the creations that follow are answered
      // by the holds alone.
      widget.reset();
      other.reset();
      // The class of the outer hold is found although the inner one was made later: holds add up,
      // and the newest does not hide the others.
      EXPECT_EQ(Create(kWidget), S_OK);
      EXPECT_EQ(Create(kOtherWidget), S_OK);
    }
    EXPECT_EQ(Create(kWidget), S_OK);
    // The end of the inner hold takes away its own class and leaves the outer one's, as the line
    // before shows.
    EXPECT_EQ(Create(kOtherWidget), REGDB_E_CLASSNOTREG);
  }
  EXPECT_EQ(Create(kWidget), REGDB_E_CLASSNOTREG);
}

TEST(ClassObjectHoldTest, HoldsItsFirstClassesAloneAndServesItsOwnThreadAlone) {
  com::testing::ResetRegistry();
  // One class more than a hold keeps, which makes five.
  std::array<CLSID, ClassObjectHold::kMostClasses + 1> classes{};
  std::array<std::optional<com::ClassRegistration<Widget>>, classes.size()> registrations;
  for (size_t i = 0; i < classes.size(); ++i) {
    classes[i] = kOtherWidget;
    // The identifiers differ in their last byte alone, 0x40 to 0x44, so a hold has to compare
    // whole identifiers to tell them apart.
    classes[i].Data4[7] = static_cast<unsigned char>(0x40 + i);
    registrations[i].emplace(classes[i]);
  }
  // The list on the next line is written out by hand with five classes. Should the bound change,
  // this stops the build instead of letting the test miss the edge.
  static_assert(ClassObjectHold::kMostClasses == 4, "one class past what a hold keeps");
  const ClassObjectHold hold({classes[0], classes[1], classes[2], classes[3], classes[4]});
  for (auto& registration : registrations) registration.reset();
  for (size_t i = 0; i < ClassObjectHold::kMostClasses; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Create(classes[i]), S_OK);
  }
  // The fifth class was registered when the hold was made but lies past its bound. It is left out
  // without an error, and its creation goes to the table.
  EXPECT_EQ(Create(classes[4]), REGDB_E_CLASSNOTREG);
  // Another thread's creations ask the class table.
  HRESULT elsewhere = S_OK;
  // Asks for a class that this thread has just created through the hold. The thread is joined
  // before the result is read, and the hold is still in scope at that time, so the failure comes
  // from the change of thread.
  std::thread([&] { elsewhere = Create(classes[0]); }).join();
  EXPECT_EQ(elsewhere, REGDB_E_CLASSNOTREG);
}

}  // namespace
