/*
 * Drives the built server library from outside, as a host would: through its exported entry
 * points, the registry and creation by class ID. The library is opened once for the suite, and the
 * tests share that handle and look the entry points up in it by name. They check the export table,
 * the class objects, the count that decides unloading, both pairs of registration exports and
 * creation through the platform. The table of library classes supplies the names and class IDs
 * that the class object and registration tests walk through.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/guid.h"
#include "com/registry.h"
#include "com/text.h"
#include "framework/singleton.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"
#include "interfaces/object_classes.h"
#include "support/library_classes.h"

namespace {

using orvo::testing::kLibraryClasses;

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using NoArgumentFn = HRESULT (*)();

std::u16string U(const char* text) {
  return com::Utf8ToUtf16(text);
}

// A text that does not parse fails the running test but does not end it, since a function that
// returns a value cannot use the ASSERT macros.
CLSID ClassId(const char* text) {
  GUID guid{};
  EXPECT_TRUE(com::GuidFromString(U(text), guid));
  return guid;
}

// The server, loaded for the whole suite as a host loads it.
class HostLoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load and not some
    // later call. RTLD_LOCAL keeps the library's symbols out of the global scope, so tests go
    // through the handle.
    handle_ = dlopen(ORVO_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  // Runs even when an ASSERT has ended a test early, so keys left between registering and
  // unregistering do not reach the next test.
  void TearDown() override { com::testing::ResetRegistry(); }

  template <class Fn>
  static Fn Export(const char* name) {
    // The cast takes the caller's word for the type: Fn must match the signature of the named
    // export.
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  static HRESULT Call(const char* name) { return Export<NoArgumentFn>(name)(); }
  static ComPtr<IClassFactory> ClassObject(const CLSID& clsid, HRESULT* hr = nullptr) {
    ComPtr<IClassFactory> factory;
    const HRESULT result =
        Export<GetClassObjectFn>("DllGetClassObject")(clsid, IClassFactory::iid, factory.PutVoid());
    if (hr) *hr = result;
    return factory;
  }

  // Static because GoogleTest makes a new fixture object for each test, while the library stays
  // open across them.
  static inline void* handle_ = nullptr;
};

TEST_F(HostLoadTest, ExportsExactlyTheSixEntryPoints) {
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen("nm -D --defined-only " ORVO_SERVER_PATH, "r"),
                                           pclose);
  ASSERT_TRUE(nm);
  std::set<std::string> exported;
  char line[512];
  while (fgets(line, sizeof line, nm.get())) {
    char type = 0;
    char name[400] = {};
    // A line such as "0000000000001139 T DllCanUnloadNow" gives two conversions, the letter and
    // the name; the skipped address is not counted. The width 399 leaves room for the terminator.
    if (sscanf(line, "%*s %c %399s", &type, name) == 2) exported.insert(name);
  }
  const std::set<std::string> expected = {"DllGetClassObject",     "DllCanUnloadNow",
                                          "DllRegisterServer",     "DllUnregisterServer",
                                          "orvoDllRegisterServer", "orvoDllUnregisterServer"};
  // Comparing whole sets makes an additional export fail as well as a missing one.
  EXPECT_EQ(exported, expected);
  for (const std::string& name : expected)
    EXPECT_NE(dlsym(handle_, name.c_str()), nullptr);
}

TEST_F(HostLoadTest, ServesAClassObjectForEveryClass) {
  for (size_t i = 0; i < std::size(kLibraryClasses); ++i) {
    SCOPED_TRACE(kLibraryClasses[i].name);
    HRESULT hr = E_FAIL;
    ComPtr<IClassFactory> factory = ClassObject(ClassId(kLibraryClasses[i].clsid), &hr);
    ASSERT_EQ(hr, S_OK);
    ComPtr<ISingleton> singleton;
    // Exactly one entry of the table, kSingletonEntry, may have a class object that answers to
    // ISingleton.
    EXPECT_EQ(SUCCEEDED(factory.As(&singleton)), i == orvo::testing::kSingletonEntry);
  }
  HRESULT hr = S_OK;
  // The ID of IUnknown names an interface and no class, so it stands for an unknown class ID.
  EXPECT_FALSE(ClassObject(IUnknown::iid, &hr));
  EXPECT_EQ(hr, CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(HostLoadTest, LockServerAndLiveObjectsKeepTheServerLoaded) {
  EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
  ComPtr<IClassFactory> factory = ClassObject(CLSID_EnumMireloFeature);
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // The factory is still held here, so a reference to a class object alone does not keep the
  // server loaded; a lock or a created object does.
  EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
  ComPtr<IEnumMireloFeature> features;
  ASSERT_EQ(factory->CreateInstance(nullptr, IEnumMireloFeature::iid, features.PutVoid()), S_OK);
  EXPECT_EQ(Call("DllCanUnloadNow"), S_FALSE);
  features = nullptr;
  EXPECT_EQ(Call("DllCanUnloadNow"), S_OK);
}

TEST_F(HostLoadTest, PlainRegistrationExportsWriteNothing) {
  // The platform libraries the server loads may register their own classes.
  const std::string before = com::testing::DumpRegistry(HKEY_CLASSES_ROOT);
  EXPECT_EQ(Call("DllRegisterServer"), S_OK);
  EXPECT_EQ(com::testing::DumpRegistry(HKEY_CLASSES_ROOT), before);
  EXPECT_EQ(Call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(com::testing::DumpRegistry(HKEY_CLASSES_ROOT), before);
}

TEST_F(HostLoadTest, SelfRegistrationWritesEveryKeyAndRemovesThem) {
  ASSERT_EQ(Call("orvoDllRegisterServer"), S_OK);
  char resolved[4096];
  // Both paths are resolved before they are compared, so a link or a relative spelling makes no
  // difference.
  ASSERT_NE(realpath(ORVO_SERVER_PATH, resolved), nullptr);
  for (const auto& c : kLibraryClasses) {
    SCOPED_TRACE(c.name);
    const std::u16string key = u"CLSID\\" + U(c.clsid);
    // A class named Foo gets "orvoSchematic.Foo" as its version-independent ProgID and
    // "orvoSchematic.Foo.1" as its versioned one.
    const std::u16string vi = u"orvoSchematic." + U(c.name);
    const std::u16string v = vi + u".1";
    using com::testing::RegistryString;
    const HKEY root = HKEY_CLASSES_ROOT;
    EXPECT_EQ(RegistryString(root, key), vi);
    const auto server = RegistryString(root, key + u"\\InprocServer32");
    ASSERT_TRUE(server);
    char serverResolved[4096];
    ASSERT_NE(realpath(com::Utf16ToUtf8(*server).c_str(), serverResolved), nullptr);
    EXPECT_STREQ(serverResolved, resolved);
    EXPECT_EQ(RegistryString(root, key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
    EXPECT_EQ(RegistryString(root, key + u"\\VersionIndependentProgID"), vi);
    EXPECT_EQ(RegistryString(root, key + u"\\ProgID"), v);
    EXPECT_EQ(RegistryString(root, key + u"\\TypeLib"), u"{9B334CD1-D75F-11D4-8262-00500487CC1A}");
    EXPECT_TRUE(com::testing::RegistryKeyExists(
        root, key + u"\\Implemented Categories\\{40FC6ED5-2438-11CF-A3DB-080036F12502}"));
    EXPECT_EQ(RegistryString(root, vi), vi);
    EXPECT_EQ(RegistryString(root, vi + u"\\CLSID"), U(c.clsid));
    EXPECT_EQ(RegistryString(root, vi + u"\\CurVer"), v);
    EXPECT_EQ(RegistryString(root, v), vi);
    EXPECT_EQ(RegistryString(root, v + u"\\CLSID"), U(c.clsid));
    CLSID byProgId{};
    // Follows the written keys as a client does, from the ProgID back to the class ID.
    EXPECT_EQ(CLSIDFromProgID(vi.c_str(), &byProgId), S_OK);
    EXPECT_EQ(byProgId, ClassId(c.clsid));
  }
  ASSERT_EQ(Call("orvoDllUnregisterServer"), S_OK);
  for (const auto& c : kLibraryClasses) {
    // Testing the top keys is enough, as no subkey can outlive its parent.
    EXPECT_FALSE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + U(c.clsid)));
    EXPECT_FALSE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"orvoSchematic." + U(c.name)));
    EXPECT_FALSE(
        com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"orvoSchematic." + U(c.name) + u".1"));
  }
}

TEST_F(HostLoadTest, CreationByClassIdReachesTheLoadedServer) {
  ComPtr<IEnumMireloFeatureImpl> filling;
  // This test registers nothing itself, and the registry is reset after each test, so creation
  // cannot lean on keys from the registration test.
  EXPECT_EQ(CoCreateInstance(CLSID_EnumMireloFeature, nullptr, CLSCTX_INPROC_SERVER,
                             IEnumMireloFeatureImpl::iid, filling.PutVoid()),
            S_OK);
  ComPtr<IUnknown> dataset;
  EXPECT_EQ(CoCreateInstance(CLSID_SchematicDataset, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                             dataset.PutVoid()),
            S_OK);
  dataset = nullptr;
  ComPtr<IUnknown> dataSource;
  EXPECT_EQ(CoCreateInstance(CLSID_SchematicDataSource, nullptr, CLSCTX_INPROC_SERVER,
                             IUnknown::iid, dataSource.PutVoid()),
            S_OK);
  ComPtr<IUnknown> rule;
  EXPECT_EQ(CoCreateInstance(CLSID_SchematicBuilderRule, nullptr, CLSCTX_INPROC_SERVER,
                             IUnknown::iid, rule.PutVoid()),
            S_OK);
  EXPECT_TRUE(ComPtr<IUnknown>(rule).As<ISchematicBuilderRule>());
}

}  // namespace
