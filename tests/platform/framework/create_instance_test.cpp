#include "framework/create_instance.h"

#include <gtest/gtest.h>

#include "com/com_object.h"
#include "com/registry.h"

namespace {

struct ITestWidget : IUnknown {
  static constexpr IID iid = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F3001}"_guid;
  virtual HRESULT Ping() = 0;
};

constexpr CLSID kWidget = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F3002}"_guid;
constexpr CLSID kUnregistered = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F3003}"_guid;

class Widget final : public com::Object<Widget, ITestWidget> {
 public:
  HRESULT Ping() override { return S_OK; }
};

TEST(QvCreateInstanceTest, CreatesRegisteredClassesInAnyContext) {
  com::ClassRegistration<Widget> registration(kWidget);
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
  EXPECT_EQ(object, nullptr);

  com::ClassRegistration<Widget> registration(kWidget);
  ComPtr<IUnknown> outer;
  ASSERT_EQ(QvCreateInstance(kWidget, nullptr, 23, IUnknown::iid, outer.PutVoid()), S_OK);
  ComPtr<IUnknown> inner;
  EXPECT_EQ(QvCreateInstance(kWidget, outer.Get(), 23, ITestWidget::iid, inner.PutVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(QvCreateInstance<ITestWidget>(kWidget, nullptr), E_POINTER);
}

}  // namespace
