/*
 * Checks that a CategoryMgr creates the classes registered under one category, in the order of
 * their identifiers, passing over those that cannot be made or lack the wanted interface. The
 * fixture fills the test registry with category entries and, separately, keeps class registrations
 * alive; a class needs both to be created. Created drains a manager and returns the numbers its
 * objects report, so one comparison covers selection, order and end. A manager reads its list when
 * it is constructed and again on Reset, and stays at the end until then.
 */
#include "framework/category_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/category.h"
#include "com/class_table.h"
#include "com/com_object.h"
#include "com/registry.h"

namespace {

struct ITestAlgorithm : IUnknown {
  static constexpr IID iid = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F1001}"_guid;
  virtual HRESULT GetNumber(LONG* number) = 0;
};

constexpr CATID kLayouts = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F2001}"_guid;
constexpr CATID kOther = "{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F2002}"_guid;

// The leading digits fix the order: first A0, then A2, A4 and A8, then B0 and C0. The entries that
// must be passed over thus fall between the first and second good class, where stopping at a
// failure would lose the classes after it.
constexpr CLSID kFirst = "{A0000000-0000-0000-0000-000000000001}"_guid;
constexpr CLSID kSecond = "{B0000000-0000-0000-0000-000000000002}"_guid;
constexpr CLSID kThird = "{C0000000-0000-0000-0000-000000000003}"_guid;
constexpr CLSID kNoInterface = "{A8000000-0000-0000-0000-000000000004}"_guid;
// Gets a category entry but no class registration in the fixture, so it is listed and its creation
// fails.
constexpr CLSID kNotCreatable = "{A4000000-0000-0000-0000-000000000005}"_guid;
constexpr CLSID kOtherCategory = "{A2000000-0000-0000-0000-000000000006}"_guid;

// The number is part of the type, so each registration makes objects that tell which class they
// came from.
template <LONG Number>
class Algorithm final : public com::Object<Algorithm<Number>, ITestAlgorithm> {
 public:
  HRESULT GetNumber(LONG* number) override {
    *number = Number;
    return S_OK;
  }
};

// Can be created but does not offer ITestAlgorithm, which is a different failure from a class that
// is not registered.
class Plain final : public com::Object<Plain, IUnknown> {};

class CategoryMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from an empty registry so that entries left by other tests do not appear in the
    // lists. The class registrations below are made with the fixture, before this runs, and remain
    // usable after the reset.
    com::testing::ResetRegistry();
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL,
                               ICatRegister::iid, categories_.PutVoid()),
              S_OK);
    // Registered out of identifier order on purpose.
    for (const CLSID& clsid : {kThird, kNoInterface, kFirst, kNotCreatable, kSecond}) {
      Register(clsid, kLayouts);
    }
    Register(kOtherCategory, kOther);
  }
  void TearDown() override { com::testing::ResetRegistry(); }

  // `category` is taken by value because the call wants a pointer to a modifiable list; here it is
  // a list of one.
  void Register(const CLSID& clsid, CATID category) {
    ASSERT_EQ(categories_->RegisterClassImplCategories(clsid, 1, &category), S_OK);
  }

  // The numbers of the algorithms the manager creates, in order.
  static std::vector<LONG> Created(CategoryMgr& manager) {
    std::vector<LONG> numbers;
    ComPtr<ITestAlgorithm> algorithm;
    // The same pointer is used for each object, so the previous one is released as the next
    // arrives. When CreateNext answers false it must also leave the pointer null, which is checked
    // after the loop.
    while (manager.CreateNext(&algorithm)) {
      LONG number = 0;
      algorithm->GetNumber(&number);
      numbers.push_back(number);
    }
    EXPECT_EQ(algorithm, nullptr);
    return numbers;
  }

  ComPtr<ICatRegister> categories_;
  // These last as long as the fixture, so the classes can be created throughout a test. The one
  // with number 9 would show up in a result if the category were ignored.
  com::ClassRegistration<Algorithm<1>> first_{kFirst};
  com::ClassRegistration<Algorithm<2>> second_{kSecond};
  com::ClassRegistration<Algorithm<3>> third_{kThird};
  com::ClassRegistration<Plain> plain_{kNoInterface};
  com::ClassRegistration<Algorithm<9>> other_{kOtherCategory};
};

TEST_F(CategoryMgrTest, CreatesTheCategorysClassesInIdentifierOrderSkippingFailures) {
  CategoryMgr manager(kLayouts);
  EXPECT_EQ(Created(manager), (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(Created(manager), std::vector<LONG>{});  // at the end until Reset
  manager.Reset();
  EXPECT_EQ(Created(manager), (std::vector<LONG>{1, 2, 3}));
}

// A subkey of CLSID whose name is too long for a class identifier is passed
// over, and the classes after it are still found.
TEST_F(CategoryMgrTest, PassesOverLongKeyNames) {
  // The name has 204 characters where an identifier in braces has 38. It sorts after the first
  // class and before the others, so ending the walk there would give just 1.
  const std::u16string longName = u"{A1" + std::u16string(200, u'x') + u"}";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (u"CLSID\\" + longName).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  CategoryMgr manager(kLayouts);
  EXPECT_EQ(Created(manager), (std::vector<LONG>{1, 2, 3}));
}

TEST_F(CategoryMgrTest, ResetReadsTheRegistryAgain) {
  CategoryMgr manager(kLayouts);
  CATID layouts = kLayouts;
  // Taken out after the manager has read its list, so the result depends on Reset reading the
  // registry anew and not merely going back to the start.
  ASSERT_EQ(categories_->UnRegisterClassImplCategories(kSecond, 1, &layouts), S_OK);
  manager.Reset();
  EXPECT_EQ(Created(manager), (std::vector<LONG>{1, 3}));
}

TEST_F(CategoryMgrTest, AnUnknownCategoryOrUnreadableRegistryGivesNothing) {
  CategoryMgr unknown("{6B1D4B7E-2C43-4F0A-9C31-0D2E5A7F2999}"_guid);
  EXPECT_EQ(Created(unknown), std::vector<LONG>{});

  // The failure is in force only while the manager is constructed. Its list stays empty after the
  // registry can be read again, because CreateNext does not repeat the reading.
  com::testing::FailRegistry(com::testing::RegistryOperation::Open, HKEY_CLASSES_ROOT, u"CLSID", -1,
                             ERROR_ACCESS_DENIED);
  CategoryMgr unreadable(kLayouts);
  com::testing::ClearRegistryFailures();
  EXPECT_EQ(Created(unreadable), std::vector<LONG>{});
}

TEST_F(CategoryMgrTest, ANullOutCreatesNothing) {
  CategoryMgr manager(kLayouts);
  // Answers false without using up a class: the next creation still starts with number 1.
  EXPECT_FALSE(manager.CreateNext(ITestAlgorithm::iid, nullptr));
  EXPECT_EQ(Created(manager), (std::vector<LONG>{1, 2, 3}));
}

}  // namespace
