/*
 * Checks two process-wide settings that tests can fill: the current installation and the module of
 * localized resources. The installation is set, read and reset, while an installed module goes to
 * the first caller that loads it, who must then free it. Both tests leave the shared state empty
 * for whatever runs next in the process.
 */
#include <gtest/gtest.h>

#include "com/resources.h"
#include "framework/locale.h"
#include "framework/sxs.h"

namespace {

TEST(CurrentInstallationTest, IsEmptyUnlessATestSetsOne) {
  // Clears what an earlier test may have set, so the result does not depend on test order.
  ORVOSxS::testing::ResetCurrentInstallation();
  const ORVOSxS::Installation none = ORVOSxS::GetCurrentInstallation();
  EXPECT_TRUE(none.Product.IsEmpty());
  EXPECT_TRUE(none.Version.IsEmpty());
  EXPECT_TRUE(none.Location.IsEmpty());

  ORVOSxS::testing::SetCurrentInstallation({u"Desktop", u"10.1", u"/opt/orvo"});
  const ORVOSxS::Installation set = ORVOSxS::GetCurrentInstallation();
  EXPECT_EQ(set.Product, u"Desktop");
  EXPECT_EQ(set.Version, u"10.1");
  EXPECT_EQ(set.Location, u"/opt/orvo");

  ORVOSxS::testing::ResetCurrentInstallation();
  EXPECT_TRUE(ORVOSxS::GetCurrentInstallation().Product.IsEmpty());
}

TEST(LocalizedResourcesTest, NoneUnlessATestInstallsAModule) {
  EXPECT_EQ(ORVOLocale::LoadLocalizedRes(), nullptr);

  HMODULE localized = com::CreateResourceModule({{2, u"Champ"}});
  ASSERT_NE(localized, nullptr);
  ORVOLocale::testing::Install(localized);
  HMODULE answered = ORVOLocale::LoadLocalizedRes(nullptr);
  EXPECT_EQ(answered, localized);
  EXPECT_EQ(com::LoadResourceString(answered, 2), u"Champ");
  // The caller now owns the module; it is handed out once.
  EXPECT_EQ(ORVOLocale::LoadLocalizedRes(), nullptr);
  FreeLibrary(answered);

  ORVOLocale::testing::Install(com::CreateResourceModule({{3, u"x"}}));
  ORVOLocale::testing::Install(nullptr);  // frees the module not handed out
  EXPECT_EQ(ORVOLocale::LoadLocalizedRes(), nullptr);
}

}  // namespace
