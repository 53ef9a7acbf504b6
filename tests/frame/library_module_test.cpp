/*
 * Attaches the library module, asks it for class objects, instances and string resources, and
 * detaches it again. The module state is shared by the whole process, so the fixture attaches
 * before a test and detaches after it, and then expects a module lock count of zero; a test must
 * therefore let its objects go before it ends. Expected classes come from kLibraryClasses, which
 * is compared with the module's own object map and with what the class table answers. The
 * allocation-failure test works without the fixture, because there the attach itself is under
 * test.
 */
#include "module/library_module.h"

#include <gtest/gtest.h>

#include <iterator>

#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/guid.h"
#include "com/heap.h"
#include "com/registry.h"
#include "com/resources.h"
#include "com/text.h"
#include "frame/module_lock.h"
#include "frame/server_module.h"
#include "framework/create_instance.h"
#include "framework/locale.h"
#include "framework/singleton.h"
#include "interfaces/class_ids.h"
#include "interfaces/enumerators.h"
#include "module/string_table.h"
#include "support/library_classes.h"

namespace orvo {
namespace {

using testing::kLibraryClasses;

// A text that does not parse only records a test failure and the caller goes on, so the guid
// starts zeroed to keep the returned value defined.
CLSID ClassId(const char* text) {
  GUID guid{};
  EXPECT_TRUE(com::GuidFromString(com::Utf8ToUtf16(text), guid));
  return guid;
}

// LoadStringW returns the number of characters copied, or 0 when the text cannot be loaded, so a
// missing text comes back as an empty string. Texts longer than 127 characters would be cut to fit
// the buffer.
std::u16string LoadText(HMODULE module, UINT id) {
  OLECHAR buffer[128];
  const int length = LoadStringW(module, id, buffer, 128);
  return std::u16string(buffer, static_cast<size_t>(length));
}

class LibraryModuleTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a module
  // that did not attach; TearDown still runs.
  void SetUp() override { ASSERT_EQ(AttachLibraryModule(), S_OK); }
  void TearDown() override {
    // The lock count is read after the detach, so it also covers what the module itself held. Some
    // tests have already detached by now, which makes this the second detach in a row; that has to
    // be harmless.
    DetachLibraryModule();
    EXPECT_EQ(ModuleLockCount(), 0);
  }
  const ServerModule& Module() { return ServerModule::Current(); }
};

TEST_F(LibraryModuleTest, ObjectMapHoldsEveryClassInOrder) {
  const auto entries = Module().Map().Entries();
  // Has to stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(entries.size(), std::size(kLibraryClasses));
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(kLibraryClasses[i].name);
    EXPECT_EQ(*entries[i].clsid, ClassId(kLibraryClasses[i].clsid));
    EXPECT_EQ(com::Utf16ToUtf8(entries[i].className), kLibraryClasses[i].name);
    // The singleton flag is 1 for the entry at kSingletonEntry and 0 for the others.
    EXPECT_EQ(entries[i].singleton, i == testing::kSingletonEntry ? 1u : 0u);
    EXPECT_EQ(entries[i].threadingModel, 0u);
    EXPECT_EQ(entries[i].categoryEntry, 0u);
    EXPECT_EQ(entries[i].errorLookup, nullptr);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(LibraryGetClassObject(*entries[i].clsid, IClassFactory::iid, factory.PutVoid()),
              S_OK);
    ComPtr<IUnknown> object;
    const HRESULT created = factory->CreateInstance(nullptr, IUnknown::iid, object.PutVoid());
    // Every class of the library is built: each class object makes its object.
    EXPECT_EQ(created, S_OK);
  }
  // Asks the class object stored in the map entry directly, not one fetched through
  // LibraryGetClassObject, so the entry's factory must already be filled in by the attach.
  ComPtr<ISingleton> singleton;
  EXPECT_EQ(entries[testing::kSingletonEntry].factory->QueryInterface(ISingleton::iid,
                                                                      singleton.PutVoid()),
            S_OK);
}

// Attaching is all or nothing: whichever allocation fails, the module either
// attaches with every class object in the class table, or answers the failure
// with none there, and asking it for a class object answers that failure until
// it attaches.
TEST(LibraryModuleAttachTest, FailedAttachLeavesNoClassObjectBehind) {
  com::testing::ResetRegistry();  // no server to fall back on
  // Goes through CoGetClassObject and so sees the class table, not the module's own map. The class
  // object is released on return, so probing leaves no reference behind.
  auto registered = [](const testing::ExpectedClass& c) {
    ComPtr<IUnknown> classObject;
    return SUCCEEDED(CoGetClassObject(ClassId(c.clsid), CLSCTX_INPROC_SERVER, nullptr,
                                      IUnknown::iid, classObject.PutVoid()));
  };
  // Rounds count from 1, and round n makes the nth allocation of the attach fail. If attaching
  // takes 20 allocations, rounds 1 to 20 fail and round 21 attaches, because its failure is never
  // reached; that ends the loop.
  uint64_t failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE(failing);
    HRESULT hr;
    {
      // Limited to the attach, so that the checks below can allocate normally.
      com::testing::ScopedHeapFailure failure(failing);
      hr = AttachLibraryModule();
    }
    if (SUCCEEDED(hr)) break;
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    for (const auto& c : kLibraryClasses)
      EXPECT_FALSE(registered(c)) << c.name;
    ComPtr<IClassFactory> factory;
    // The module remembers why it failed: the same code comes back here rather than
    // CLASS_E_CLASSNOTAVAILABLE, although the class is a known one.
    EXPECT_EQ(LibraryGetClassObject(ClassId(kLibraryClasses[0].clsid), IClassFactory::iid,
                                    factory.PutVoid()),
              hr);
    EXPECT_FALSE(factory);
  }
  for (const auto& c : kLibraryClasses)
    EXPECT_TRUE(registered(c)) << c.name;
  // With n classes, at least the first n rounds must have failed, otherwise the loop would have
  // ended before a failure could hit the later registrations.
  EXPECT_GT(failing, std::size(kLibraryClasses)) << "failures reached the class table";
  DetachLibraryModule();
  EXPECT_EQ(ModuleLockCount(), 0);
}

TEST_F(LibraryModuleTest, UnknownClassIsNotAvailable) {
  // Starts non-null so that the test can see the pointer being cleared. An interface id serves as
  // a class id that the library does not have.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(LibraryGetClassObject(IUnknown::iid, IClassFactory::iid, &out),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
}

TEST_F(LibraryModuleTest, ClassTableReachesTheLibrarysClassesWhileAttached) {
  ComPtr<IEnumMireloFeature> features;
  EXPECT_EQ(CoCreateInstance(CLSID_EnumMireloFeature, nullptr, CLSCTX_INPROC_SERVER,
                             IEnumMireloFeature::iid, features.PutVoid()),
            S_OK);
  ComPtr<IEnumMireloFeatureImpl> filling;
  EXPECT_EQ(QvCreateInstance(CLSID_EnumMireloFeature, &filling), S_OK);
  // Both objects go before the detach, so none outlives the module, and filling is empty when it
  // is passed as an out pointer again.
  features = nullptr;
  filling = nullptr;
  DetachLibraryModule();
  EXPECT_EQ(QvCreateInstance(CLSID_EnumMireloFeature, &filling), REGDB_E_CLASSNOTREG);
}

TEST_F(LibraryModuleTest, CanUnloadOnlyWithoutObjectsAndLocks) {
  EXPECT_EQ(LibraryCanUnloadNow(), S_OK);
  ComPtr<IClassFactory> factory;
  LibraryGetClassObject(CLSID_EnumMireloFeature, IClassFactory::iid, factory.PutVoid());
  // A server lock alone is enough to keep the module loaded, before any object has been created.
  factory->LockServer(TRUE);
  EXPECT_EQ(LibraryCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  ComPtr<IEnumMireloFeature> features;
  factory->CreateInstance(nullptr, IEnumMireloFeature::iid, features.PutVoid());
  EXPECT_EQ(LibraryCanUnloadNow(), S_FALSE);
  features = nullptr;
  // The factory is still held at this point, so a reference to a class object does not count
  // against unloading; only server locks and live objects do.
  EXPECT_EQ(LibraryCanUnloadNow(), S_OK);
}

TEST_F(LibraryModuleTest, TextsComeFromTheModuleWithoutALocalizedOne) {
  EXPECT_EQ(Module().ResourceModule(), Module().Handle());
  EXPECT_EQ(LoadText(Module().ResourceModule(), kIdsSearchUnusedDataSources),
            u"Search for datasources used by diagrams...");
  EXPECT_EQ(LoadText(Module().ResourceModule(), kIdsAttributeConstant),
            u"Schematic attribute constant");
}

TEST_F(LibraryModuleTest, LocalizedResourceModuleServesTextsUntilDetach) {
  // The fixture has already attached with the module's own texts. The localized module is picked
  // up during an attach, so it has to be installed between a detach and the next attach.
  DetachLibraryModule();
  HMODULE localized = com::CreateResourceModule({{kIdsAttributeField, u"Feld"}});
  ASSERT_NE(localized, nullptr);
  ORVOLocale::testing::Install(localized);
  ASSERT_EQ(AttachLibraryModule(), S_OK);
  EXPECT_EQ(Module().ResourceModule(), localized);
  EXPECT_EQ(LoadText(Module().ResourceModule(), kIdsAttributeField), u"Feld");
  DetachLibraryModule();  // frees the localized module
  // The handle is stale now, so loading finds nothing and LoadText yields an empty string.
  EXPECT_EQ(LoadText(localized, kIdsAttributeField), u"");
  ASSERT_EQ(AttachLibraryModule(), S_OK);
  // The installed module served one attach only; without a new Install the module falls back to
  // its own handle.
  EXPECT_EQ(Module().ResourceModule(), Module().Handle());
}

}  // namespace
}  // namespace orvo
