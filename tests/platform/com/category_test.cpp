/*
 * Checks the component category manager by the registry keys it leaves behind. Each test creates
 * the manager through CoCreateInstance on an emptied registry, calls it, and then looks at the
 * keys under HKEY_CLASSES_ROOT. Categories have their own keys with a description for each locale,
 * while a class lists those it implements or requires under its own CLSID key. Failures are
 * injected at two levels, in the manager's operations and in the registry below it. Both the
 * registry and the injected failures outlast a test, so they are cleared before and after each
 * one.
 */
#include "com/category.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/registry.h"

namespace {

using com::testing::CategoryOperation;

constexpr CLSID kClass = "{6C1A9E40-3D27-4B85-9F0C-18E2B7D45A63}"_guid;
constexpr CATID kOther = "{A1B2C3D4-0000-1111-2222-333344445555}"_guid;

// The same identifiers as text, as they stand in key paths: in braces, with capital hex digits.
// They must be kept in step with the constants above.
const std::u16string kClassKey = u"CLSID\\{6C1A9E40-3D27-4B85-9F0C-18E2B7D45A63}";
const std::u16string kProgrammable = u"{40FC6ED5-2438-11CF-A3DB-080036F12502}";
const std::u16string kOtherText = u"{A1B2C3D4-0000-1111-2222-333344445555}";

bool Exists(const std::u16string& path) {
  return com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, path);
}

// The description is zeroed first and copy adds no terminator. A shorter text therefore ends in a
// zero, while one of 128 characters fills the array and has none.
CATEGORYINFO Info(const CATID& catid, LCID lcid, std::u16string_view description) {
  CATEGORYINFO info{catid, lcid, {}};
  description.copy(info.szDescription, std::size(info.szDescription));
  return info;
}

class CategoryManager : public ::testing::Test {
 protected:
  // Clears whatever an earlier test left before the manager is created.
  void SetUp() override {
    com::testing::ResetRegistry();
    com::testing::ClearCategoryFailures();
    // The manager is in the class table from the moment the library is loaded.
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL,
                               ICatRegister::iid, manager.PutVoid()),
              S_OK);
  }
  void TearDown() override {
    com::testing::ClearCategoryFailures();
    com::testing::ResetRegistry();
  }

  ComPtr<ICatRegister> manager;
};

// Removal goes step by step: first one category while the other stays, then both, where the first
// is already gone. Once the last category is removed, the "Implemented Categories" key goes too.
TEST_F(CategoryManager, RegistersAndRemovesTheCategoriesAClassImplements) {
  CATID catids[] = {CATID_Programmable, kOther};
  ASSERT_EQ(manager->RegisterClassImplCategories(kClass, 2, catids), S_OK);
  EXPECT_TRUE(Exists(kClassKey + u"\\Implemented Categories\\" + kProgrammable));
  EXPECT_TRUE(Exists(kClassKey + u"\\Implemented Categories\\" + kOtherText));
  EXPECT_EQ(manager->RegisterClassImplCategories(kClass, 1, catids), S_OK) << "again is fine";

  // The count is 1, so only the first entry of the array, CATID_Programmable, is removed.
  ASSERT_EQ(manager->UnRegisterClassImplCategories(kClass, 1, catids), S_OK);
  EXPECT_FALSE(Exists(kClassKey + u"\\Implemented Categories\\" + kProgrammable));
  EXPECT_TRUE(Exists(kClassKey + u"\\Implemented Categories\\" + kOtherText));

  ASSERT_EQ(manager->UnRegisterClassImplCategories(kClass, 2, catids), S_OK)
      << "a category that is not there is nothing to remove";
  EXPECT_FALSE(Exists(kClassKey + u"\\Implemented Categories"));
  EXPECT_TRUE(Exists(kClassKey)) << "the class key itself is not the manager's";
}

// Required categories have a key of their own, and registering one must not create the key for
// implemented ones.
TEST_F(CategoryManager, RegistersAndRemovesRequiredCategories) {
  CATID catids[] = {kOther};
  ASSERT_EQ(manager->RegisterClassReqCategories(kClass, 1, catids), S_OK);
  EXPECT_TRUE(Exists(kClassKey + u"\\Required Categories\\" + kOtherText));
  EXPECT_FALSE(Exists(kClassKey + u"\\Implemented Categories"));
  ASSERT_EQ(manager->UnRegisterClassReqCategories(kClass, 1, catids), S_OK);
  EXPECT_FALSE(Exists(kClassKey + u"\\Required Categories"));
}

TEST_F(CategoryManager, WritesCategoryDescriptionsUnderTheirLocale) {
  CATEGORYINFO infos[] = {Info(kOther, 1033, u"Test objects"), Info(kOther, 0x40C, u"Objets")};
  ASSERT_EQ(manager->RegisterCategories(2, infos), S_OK);
  const std::u16string key = u"Component Categories\\" + kOtherText;
  // The value is named by the locale in small hex digits without leading zeros: 1033 is 0x409 and
  // gives "409", 0x40C gives "40c".
  EXPECT_EQ(com::testing::RegistryString(HKEY_CLASSES_ROOT, key, u"409"), u"Test objects");
  EXPECT_EQ(com::testing::RegistryString(HKEY_CLASSES_ROOT, key, u"40c"), u"Objets");

  // A description that fills all 128 characters has no zero; it is read to the end.
  CATEGORYINFO full = Info(CATID_Programmable, 1033, std::u16string(128, u'x'));
  ASSERT_EQ(manager->RegisterCategories(1, &full), S_OK);
  EXPECT_EQ(com::testing::RegistryString(HKEY_CLASSES_ROOT,
                                         u"Component Categories\\" + kProgrammable, u"409"),
            std::u16string(128, u'x'));

  CATID catids[] = {kOther};
  // Removing a category takes its key with the descriptions of both locales, and leaves the other
  // category alone.
  ASSERT_EQ(manager->UnRegisterCategories(1, catids), S_OK);
  EXPECT_FALSE(Exists(key));
  EXPECT_TRUE(Exists(u"Component Categories\\" + kProgrammable));
}

// The class's entry and the category's own key are separate, so removing the first must leave the
// second for other classes.
TEST_F(CategoryManager, ClassRegistrationDoesNotRemoveTheCategoryItself) {
  CATEGORYINFO info = Info(kOther, 1033, u"Test objects");
  manager->RegisterCategories(1, &info);
  CATID catids[] = {kOther};
  manager->RegisterClassImplCategories(kClass, 1, catids);
  manager->UnRegisterClassImplCategories(kClass, 1, catids);
  EXPECT_TRUE(Exists(u"Component Categories\\" + kOtherText));
}

// Each operation is made to fail once and then called again. The first call must answer the
// injected error without creating its key; the second must succeed, which shows that the failure
// was used up.
TEST_F(CategoryManager, InjectedFailuresAnswerTheirErrorAndWriteNothing) {
  CATID catids[] = {CATID_Programmable};
  CATEGORYINFO info = Info(kOther, 1033, u"x");
  struct Case {
    CategoryOperation operation;
    std::function<HRESULT(ICatRegister*)> call;
    std::u16string writes;  // key the call makes when it succeeds ("" for removals)
  };
  const Case cases[] = {
      {CategoryOperation::RegisterCategories,
       [&](ICatRegister* m) { return m->RegisterCategories(1, &info); },
       u"Component Categories\\" + kOtherText},
      {CategoryOperation::UnRegisterCategories,
       [&](ICatRegister* m) { return m->UnRegisterCategories(1, catids); }, u""},
      {CategoryOperation::RegisterClassImplCategories,
       [&](ICatRegister* m) { return m->RegisterClassImplCategories(kClass, 1, catids); },
       kClassKey + u"\\Implemented Categories"},
      {CategoryOperation::UnRegisterClassImplCategories,
       [&](ICatRegister* m) { return m->UnRegisterClassImplCategories(kClass, 1, catids); }, u""},
      {CategoryOperation::RegisterClassReqCategories,
       [&](ICatRegister* m) { return m->RegisterClassReqCategories(kClass, 1, catids); },
       kClassKey + u"\\Required Categories"},
      {CategoryOperation::UnRegisterClassReqCategories,
       [&](ICatRegister* m) { return m->UnRegisterClassReqCategories(kClass, 1, catids); }, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.operation));
    // Without this, a key written by an earlier case could still be there and break the check that
    // a failed call writes nothing.
    com::testing::ResetRegistry();
    com::testing::FailCategoryOperation(c.operation, 1, E_ACCESSDENIED);
    EXPECT_EQ(c.call(manager.Get()), E_ACCESSDENIED);
    if (!c.writes.empty()) {
      EXPECT_FALSE(Exists(c.writes));
    }
    // For the removals there is nothing registered to remove, and that too answers S_OK.
    EXPECT_EQ(c.call(manager.Get()), S_OK) << "one failure was asked for";
    if (!c.writes.empty()) {
      EXPECT_TRUE(Exists(c.writes));
    }
  }

  // A count of -1 does not run out after one call, as the repeated calls show; it lasts until the
  // failures are cleared.
  com::testing::FailCategoryOperation(CategoryOperation::RegisterClassImplCategories, -1, E_FAIL);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(manager->RegisterClassImplCategories(kClass, 1, catids), E_FAIL);
  }
}

// A registry error must come back as an HRESULT: ERROR_ACCESS_DENIED is 5 and becomes 0x80070005.
TEST_F(CategoryManager, RegistryFailuresReachTheCaller) {
  CATID catids[] = {CATID_Programmable, kOther};
  // The failure is set on the second category's key, so the first is already written when the call
  // stops. Nothing is rolled back.
  com::testing::FailRegistryCreates(HKEY_CLASSES_ROOT,
                                    kClassKey + u"\\Implemented Categories\\" + kOtherText, 1,
                                    ERROR_ACCESS_DENIED);
  EXPECT_EQ(manager->RegisterClassImplCategories(kClass, 2, catids),
            HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Exists(kClassKey + u"\\Implemented Categories\\" + kProgrammable))
      << "what was written before the failure stays";

  com::testing::FailRegistry(com::testing::RegistryOperation::DeleteKey, HKEY_CLASSES_ROOT,
                             kClassKey, 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(manager->UnRegisterClassImplCategories(kClass, 1, catids),
            HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

// A null array is refused when the count says there is something to read. With a count of 0 there
// is nothing to read, and the call succeeds.
TEST_F(CategoryManager, RefusesMissingArrays) {
  EXPECT_EQ(manager->RegisterCategories(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->UnRegisterCategories(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->RegisterClassImplCategories(kClass, 2, nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->UnRegisterClassReqCategories(kClass, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(manager->RegisterClassImplCategories(kClass, 0, nullptr), S_OK);
}

}  // namespace
