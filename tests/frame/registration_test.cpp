/*
 * Registers and unregisters the library's classes and reads the resulting registry keys back, then
 * checks how registry paths are mapped for an installation. The registration fixture resets the
 * registry before attaching the module, and afterwards clears registry, category failures and
 * current installation, since all of these are shared between tests. ExpectRegistered and AnyKeyOf
 * are its two opposite checks: a class is either written completely or has none of its top keys.
 * The path tests at the end use no fixture and reset the shared state themselves.
 */
#include "frame/registration.h"

#include <gtest/gtest.h>

#include "com/category.h"
#include "com/module.h"
#include "com/registry.h"
#include "com/resources.h"
#include "com/text.h"
#include "frame/registry_paths.h"
#include "frame/server_module.h"
#include "framework/sxs.h"
#include "interfaces/class_ids.h"
#include "module/library_module.h"
#include "support/library_classes.h"

namespace orvo {
namespace {

using com::testing::RegistryKeyExists;
using com::testing::RegistryString;
using testing::kLibraryClasses;

std::u16string U(const char* text) {
  return com::Utf8ToUtf16(text);
}

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com::testing::ResetRegistry();
    ASSERT_EQ(AttachLibraryModule(), S_OK);
  }
  void TearDown() override {
    DetachLibraryModule();
    com::testing::ResetRegistry();
    com::testing::ClearCategoryFailures();
    ORVOSxS::testing::ResetCurrentInstallation();
  }

  // Every key and value registration writes for one class.
  static void ExpectRegistered(const testing::ExpectedClass& c, const std::u16string& module) {
    SCOPED_TRACE(c.name);
    const std::u16string clsid = U(c.clsid);
    const std::u16string key = u"CLSID\\" + clsid;
    const std::u16string vi = u"orvoSchematic." + U(c.name);
    const std::u16string v = vi + u".1";
    const HKEY root = HKEY_CLASSES_ROOT;
    EXPECT_EQ(RegistryString(root, key), vi);
    EXPECT_EQ(RegistryString(root, key + u"\\InprocServer32"), module);
    EXPECT_EQ(RegistryString(root, key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
    EXPECT_EQ(RegistryString(root, key + u"\\VersionIndependentProgID"), vi);
    EXPECT_EQ(RegistryString(root, key + u"\\ProgID"), v);
    EXPECT_EQ(RegistryString(root, key + u"\\TypeLib"), u"{9B334CD1-D75F-11D4-8262-00500487CC1A}");
    EXPECT_TRUE(RegistryKeyExists(
        root, key + u"\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}"));
    EXPECT_EQ(RegistryString(root, vi), vi);
    EXPECT_EQ(RegistryString(root, vi + u"\\CLSID"), clsid);
    EXPECT_EQ(RegistryString(root, vi + u"\\CurVer"), v);
    EXPECT_EQ(RegistryString(root, v), vi);
    EXPECT_EQ(RegistryString(root, v + u"\\CLSID"), clsid);
  }
  // Looks at the three top keys only. That is enough, because no subkey can exist without its
  // parent key.
  static bool AnyKeyOf(const testing::ExpectedClass& c) {
    const std::u16string vi = u"orvoSchematic." + U(c.name);
    return RegistryKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + U(c.clsid)) ||
           RegistryKeyExists(HKEY_CLASSES_ROOT, vi) ||
           RegistryKeyExists(HKEY_CLASSES_ROOT, vi + u".1");
  }
  // Asks for the handle through the current server module, so it is meant to be called while the
  // library is attached.
  static std::u16string ModuleFile() {
    return ModulePath(ServerModule::Current().Handle()).value_or(u"");
  }
};

TEST_F(RegistrationTest, WritesEveryKeyOfEveryClassAndRemovesThemAgain) {
  ASSERT_EQ(LibraryRegisterServer(), S_OK);
  for (const auto& c : kLibraryClasses)
    ExpectRegistered(c, ModuleFile());
  // Follows in the same test so that removal is checked against keys known to have been written.
  ASSERT_EQ(LibraryUnregisterServer(), S_OK);
  for (const auto& c : kLibraryClasses)
    EXPECT_FALSE(AnyKeyOf(c)) << c.name;
}

TEST_F(RegistrationTest, RegisteringAgainLeavesOneCleanSetOfKeys) {
  ASSERT_EQ(LibraryRegisterServer(), S_OK);
  // Two levels below the class key, so it disappears only if registration first removes the old
  // key with everything beneath it; overwriting the known values would leave it standing.
  const std::u16string stray = u"CLSID\\" + U(kLibraryClasses[0].clsid) + u"\\Stray\\Deeper";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, stray.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Closed before registering again, so that no open handle refers to a key that is about to be
  // deleted.
  RegCloseKey(key);
  ASSERT_EQ(LibraryRegisterServer(), S_OK);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, stray));
  ExpectRegistered(kLibraryClasses[0], ModuleFile());
}

TEST_F(RegistrationTest, UnregisteringWhatWasNeverRegisteredSucceeds) {
  // Keys that are already absent count as removed, so unregistering can be repeated.
  EXPECT_EQ(LibraryUnregisterServer(), S_OK);
}

TEST_F(RegistrationTest, StopsAtTheFirstClassThatCannotBeWritten) {
  const size_t failing = 5;
  // The path built here is the CLSID key of class 5, so that class fails at its own key while the
  // classes before it can still be written.
  com::testing::FailRegistryCreates(HKEY_CLASSES_ROOT,
                                    U(kLibraryClasses[failing].clsid).insert(0, u"CLSID\\"), -1,
                                    ERROR_ACCESS_DENIED);
  EXPECT_EQ(LibraryRegisterServer(), SELFREG_E_CLASS);
  // Lifted before the checks, so that they look at the registry without an injected failure in
  // force.
  com::testing::ClearRegistryFailures();
  // There is no rollback: classes 0 to 4 stay registered after the failure. Class 5 itself is left
  // out of both loops, and classes from 6 on were never begun.
  for (size_t i = 0; i < failing; ++i)
    ExpectRegistered(kLibraryClasses[i], ModuleFile());
  for (size_t i = failing + 1; i < std::size(kLibraryClasses); ++i) {
    EXPECT_FALSE(AnyKeyOf(kLibraryClasses[i])) << kLibraryClasses[i].name;
  }
}

// A module whose file cannot be told registers nothing rather than servers
// without a path.
TEST_F(RegistrationTest, ModuleWithoutAFileRegistersNothing) {
  HMODULE resourceOnly = com::CreateResourceModule({{1, u"text"}});
  ASSERT_NE(resourceOnly, nullptr);
  // A made-up handle value that belongs to no loaded module. It takes the second way to have no
  // path, next to a module that exists but has no file.
  const HMODULE unknown = reinterpret_cast<HMODULE>(uintptr_t{0x7A11});
  for (HMODULE module : {resourceOnly, unknown}) {
    EXPECT_EQ(ModulePath(module), std::nullopt);
    // Calls RegisterObjectMap directly, since LibraryRegisterServer takes no module and could not
    // be given these handles.
    EXPECT_EQ(RegisterObjectMap(ServerModule::Current().Map(), TypeLibraryId, kLibraryName, module),
              SELFREG_E_CLASS);
    for (const auto& c : kLibraryClasses)
      EXPECT_FALSE(AnyKeyOf(c)) << c.name;
  }
  FreeLibrary(resourceOnly);
}

TEST_F(RegistrationTest, FailedCategoryFailsTheClass) {
  com::testing::FailCategoryOperation(com::testing::CategoryOperation::RegisterClassImplCategories,
                                      1, E_ACCESSDENIED);
  // The category's own error, E_ACCESSDENIED, is not passed on; the caller sees the general
  // SELFREG_E_CLASS.
  EXPECT_EQ(LibraryRegisterServer(), SELFREG_E_CLASS);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + U(kLibraryClasses[1].clsid)));
}

TEST_F(RegistrationTest, CategoriesAndErrorLookupsOfEntries) {
  const CATID category = "{6F2C7B10-3D5E-4C1A-9B7E-0A1B2C3D4E30}"_guid;
  // Longer than a category description may be. The registry text ends after 127 characters, which
  // with the terminator fills the 128-character description field of CATEGORYINFO.
  const std::u16string longName(200, u'n');
  EXPECT_EQ(RegisterCategory(category, longName.c_str()), S_OK);
  EXPECT_EQ(
      RegistryString(HKEY_CLASSES_ROOT, u"Component Categories\\" + FormatGuid(category), u"409"),
      longName.substr(0, 127));
  // The entry goes below the first class's key and is named after the second class.
  EXPECT_TRUE(RegisterExtendedErrors(CLSID_SchematicDataset, CLSID_MireloDiagram));
  EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, u"CLSID\\" + FormatGuid(CLSID_SchematicDataset) +
                                                  u"\\ExtendedErrors\\" +
                                                  FormatGuid(CLSID_MireloDiagram)),
            u"Error Lookup Service");
}

TEST(InstallationPathTest, OnlyKeysBelowTheMakersKeyMove) {
  ORVOSxS::testing::SetCurrentInstallation({u"Suite", u"10.2", u"/opt"});
  // A path moves only if it lies below SOFTWARE\ORVO: name and version are joined to Suite10.2 and
  // inserted after that key. Letter case is ignored in the match, but the caller's spelling is
  // kept, as is a leading backslash. A path that already contains Suite10.2 is not moved twice,
  // and SOFTWARE\ORVOX is left alone because the key must match as a whole, not just by its first
  // letters.
  struct Case {
    const char16_t* path;
    const char16_t* mapped;
    bool rewritten;
  } cases[] = {
      {u"CLSID\\{60378AEF-EB5F-49CA-9021-EAC6E8BE3363}",
       u"CLSID\\{60378AEF-EB5F-49CA-9021-EAC6E8BE3363}", false},
      {u"SOFTWARE\\ORVO\\X", u"SOFTWARE\\ORVO\\Suite10.2\\X", true},
      {u"software\\orvo\\X", u"software\\orvo\\Suite10.2\\X", true},
      {u"\\SOFTWARE\\ORVO\\X", u"\\SOFTWARE\\ORVO\\Suite10.2\\X", true},
      {u"SOFTWARE\\ORVO\\Suite10.2\\X", u"SOFTWARE\\ORVO\\Suite10.2\\X", false},
      {u"SOFTWARE\\ORVOX\\Y", u"SOFTWARE\\ORVOX\\Y", false},
  };
  for (const Case& c : cases) {
    std::u16string out;
    // The return value says only whether the path was changed. The out text is filled in both
    // cases, so callers can use it without looking at the result.
    EXPECT_EQ(MapInstallationPath(c.path, &out), c.rewritten) << com::Utf16ToUtf8(c.path);
    EXPECT_EQ(out, c.mapped);
  }
  ORVOSxS::testing::ResetCurrentInstallation();
  std::u16string out;
  EXPECT_FALSE(MapInstallationPath(u"SOFTWARE\\ORVO\\X", &out));  // no installation: no move
  EXPECT_EQ(out, u"SOFTWARE\\ORVO\\X");
  // Even a path that is not moved is cut to kMappedPathLength characters, so an overlong path
  // comes out shortened with no error reported.
  EXPECT_FALSE(MapInstallationPath(std::u16string(300, u'k'), &out));
  EXPECT_EQ(out.size(), kMappedPathLength);
}

TEST(InstallationPathTest, FailedMachineKeyOfAMovedPathIsTriedForTheUser) {
  com::testing::ResetRegistry();
  ORVOSxS::testing::SetCurrentInstallation({u"Suite", u"10", u""});
  // Makes key creation fail below the machine root, for the moved path and for the unmoved one
  // alike.
  com::testing::FailRegistryCreates(HKEY_LOCAL_MACHINE, u"", -1, ERROR_ACCESS_DENIED);
  RegistryKey key;
  // The path becomes SOFTWARE\ORVO\Suite10\Cache, is refused below the machine root, and is then
  // created below the current user's root. The caller sees success and is not told which root was
  // used.
  EXPECT_EQ(
      CreateMappedKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVO\\Cache", KEY_ALL_ACCESS, key.Put()),
      ERROR_SUCCESS);
  EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, u"SOFTWARE\\ORVO\\Suite10\\Cache"));
  // This path is not moved, so there is no second try: the machine root's error is returned and
  // nothing is written for the user.
  EXPECT_EQ(CreateMappedKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", KEY_ALL_ACCESS, key.Put()),
            ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, u"SOFTWARE\\Other"));
  // With no fixture to do it, the shared registry and installation are put back here for the tests
  // that follow.
  com::testing::ResetRegistry();
  ORVOSxS::testing::ResetCurrentInstallation();
}

}  // namespace
}  // namespace orvo
