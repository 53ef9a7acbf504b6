/*
 * Drives class registration, creation by identifier, ProgID lookup, identifier text and task
 * memory through the public COM calls. Most tests register a TaggedFactory under a class
 * identifier and read the tag back through IPersist::GetClassID, so one integer tells which
 * registration answered. Other tests write an InprocServer32 path to the registry and go through a
 * shared library instead. The ClassTable fixture resets the registry and clears the error object,
 * but it revokes no class objects. The table of registrations outlives a test, so a test has to
 * revoke the cookies it was given.
 */
#include "com/class_table.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/errorinfo.h"
#include "com/heap.h"
#include "com/module.h"
#include "com/registry.h"
#include "com/stream.h"
#include "com/text.h"
#include "platform/com/fixtures/inproc_server.h"
#include "support/tracked_unknown.h"
#include "variant_test_support.h"

namespace {

// A class identifier that differs from the null one in its first field only.
CLSID Numbered(uint32_t n) {
  // The braces zero the other fields, so two results are equal exactly when their numbers are, and
  // Numbered(0) is CLSID_NULL.
  CLSID clsid{};
  clsid.Data1 = n;
  return clsid;
}

constexpr CLSID kTestClsid = "{0B3F6A52-91C4-4E7D-8A26-5D1E9C07F3B8}"_guid;

// A class whose objects tell which of several registrations made them.
class Tagged final : public com::Object<Tagged, IPersist> {
 public:
  explicit Tagged(int tag) : tag_(tag) {}
  // Reports the tag in Data1 instead of the identifier the object was created under. Two
  // registrations of one class would otherwise give objects that look alike.
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = Numbered(static_cast<uint32_t>(tag_));
    return S_OK;
  }

 private:
  int tag_;
};

// Passes its own tag to each object it makes, which ties the object to the registration that holds
// this factory.
class TaggedFactory final : public com::Object<TaggedFactory, IClassFactory> {
 public:
  explicit TaggedFactory(int tag) : tag_(tag) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    // The trailing argument goes to the constructor of Tagged; a failure to build or to answer
    // riid comes back as the result.
    return com::CreateComInstance<Tagged>(outer, riid, object, tag_);
  }
  // No test depends on a lock count, so locking and unlocking both succeed without being counted.
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  int tag_;
};

// Registers a new factory and returns the cookie needed to revoke it. The local reference ends
// with the function, so afterwards the registration is what keeps the factory alive. The checks
// are EXPECT_ macros because the ASSERT_ ones cannot return from a function that has a result.
DWORD RegisterTagged(REFCLSID clsid, int tag, DWORD context = CLSCTX_INPROC_SERVER) {
  ComPtr<TaggedFactory> factory;
  EXPECT_EQ(com::MakeObject(&factory, tag), S_OK);
  DWORD cookie = 0;
  EXPECT_EQ(CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory.Get()), context,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);
  return cookie;
}

// The tag of a new object of `clsid`, -1 when creation fails.
int CreatedTag(REFCLSID clsid, DWORD context = CLSCTX_INPROC_SERVER) {
  ComPtr<IPersist> object;
  // The tests use tags from 0 up, so -1 cannot be mistaken for one. The failure code is lost here;
  // tests that care about it call CoCreateInstance themselves.
  if (FAILED(CoCreateInstance(clsid, nullptr, context, IPersist::iid, object.PutVoid()))) return -1;
  CLSID tag{};
  object->GetClassID(&tag);
  return static_cast<int>(tag.Data1);
}

// Returns the description of the thread's current error object, or an empty string when there is
// none. GetErrorInfo also takes the object away from the thread, so a second call without a new
// failure finds nothing.
std::u16string ErrorDescription() {
  ComPtr<IErrorInfo> error;
  // Having no error object is reported as S_FALSE, which SUCCEEDED would let through with a null
  // pointer.
  if (GetErrorInfo(0, error.Put()) != S_OK) return {};
  BSTR text = nullptr;
  error->GetDescription(&text);
  // The length is taken from the BSTR, and SysStringLen gives 0 for a null one. The text is copied
  // before the BSTR, which belongs to the caller, is freed.
  std::u16string description(text, SysStringLen(text));
  SysFreeString(text);
  return description;
}

// Stores the path where creation looks for a server when no registered class object answers. An
// ASSERT_ failure leaves only this helper, so the calling test would carry on.
void RegisterServerPath(REFCLSID clsid, const std::string& path) {
  HKEY key = nullptr;
  const std::u16string name = u"CLSID\\" + com::GuidToString(clsid) + u"\\InprocServer32";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  com::WriteRegistryText(key, nullptr, com::Utf8ToUtf16(path));
  RegCloseKey(key);
}

// Clearing the error object before a test makes a description read later stem from that test's own
// calls. The second reset keeps the test's keys from reaching tests that do not use this fixture.
class ClassTable : public ::testing::Test {
 protected:
  void SetUp() override {
    com::testing::ResetRegistry();
    SetErrorInfo(0, nullptr);
  }
  void TearDown() override { com::testing::ResetRegistry(); }
};

// Registrations of one class stack up: after 1 and 2 the answer is 2, and taking 2 away brings 1
// back.
TEST_F(ClassTable, LatestRegistrationWinsUntilRevoked) {
  // Also shows that no earlier test left a registration of this class behind.
  EXPECT_EQ(CreatedTag(kTestClsid), -1);
  const DWORD first = RegisterTagged(kTestClsid, 1);
  EXPECT_EQ(CreatedTag(kTestClsid), 1);
  const DWORD second = RegisterTagged(kTestClsid, 2);
  EXPECT_EQ(CreatedTag(kTestClsid), 2);

  EXPECT_EQ(CoRevokeClassObject(second), S_OK);
  EXPECT_EQ(CreatedTag(kTestClsid), 1) << "revoking restores the one before";
  // The class still has registration 1 at this point, so a stale cookie must not remove whatever
  // is left in its place.
  EXPECT_EQ(CoRevokeClassObject(second), E_INVALIDARG) << "a cookie is revoked once";
  EXPECT_EQ(CoRevokeClassObject(first), S_OK);

  // CreatedTag turns every failure into -1, so the exact code for a class without registrations is
  // checked by a direct call.
  ComPtr<IUnknown> none;
  EXPECT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_ALL, IUnknown::iid, none.PutVoid()),
            REGDB_E_CLASSNOTREG);
}

// Revocation goes by cookie and not by age. Removing 1 from beneath leaves 2 answering, and once 2
// goes as well, 1 must not reappear.
TEST_F(ClassTable, RevokingAShadowedRegistrationKeepsTheLatest) {
  const DWORD first = RegisterTagged(kTestClsid, 1);
  const DWORD second = RegisterTagged(kTestClsid, 2);
  EXPECT_EQ(CoRevokeClassObject(first), S_OK);
  EXPECT_EQ(CreatedTag(kTestClsid), 2);
  EXPECT_EQ(CoRevokeClassObject(second), S_OK);
  EXPECT_EQ(CreatedTag(kTestClsid), -1);
}

// The factory a creation went through stays with the registration that
// answered it: once that one is revoked, the one it shadowed creates again with
// its own factory, whether or not a creation went through it before.
TEST_F(ClassTable, RevokingTheLatestRestoresTheFactoryBelowIt) {
  // In the first pass registration 1 is shadowed before anything was created through it; in the
  // second it has already served a creation and may hold a factory from then.
  for (const bool createdThroughFirst : {false, true}) {
    SCOPED_TRACE(createdThroughFirst);
    const DWORD first = RegisterTagged(kTestClsid, 1);
    if (createdThroughFirst) {
      EXPECT_EQ(CreatedTag(kTestClsid), 1);
    }
    const DWORD second = RegisterTagged(kTestClsid, 2);
    EXPECT_EQ(CreatedTag(kTestClsid), 2);
    // The repeat may go through a factory kept by the creation before, and must reach the same
    // registration.
    EXPECT_EQ(CreatedTag(kTestClsid), 2);
    EXPECT_EQ(CoRevokeClassObject(second), S_OK);
    EXPECT_EQ(CreatedTag(kTestClsid), 1);
    EXPECT_EQ(CoRevokeClassObject(first), S_OK);
    EXPECT_EQ(CreatedTag(kTestClsid), -1);
  }
}

// Creation keeps the class factory it asked a registration for; the revocation
// still lets go of every reference the table took, and a class object that is
// no factory is asked again, and refuses again, at every creation.
TEST_F(ClassTable, RevokingLetsGoOfTheClassObjectCreationsWentThrough) {
  ComPtr<TaggedFactory> factory;
  ASSERT_EQ(com::MakeObject(&factory, 3), S_OK);
  // Release returns what is left after it, so the pair reports the count as it stood: with one
  // holder it goes from 1 to 2 and back to 1.
  const auto count = [&] {
    factory->AddRef();
    return factory->Release();
  };
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kTestClsid, static_cast<IClassFactory*>(factory.Get()),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  EXPECT_EQ(CreatedTag(kTestClsid), 3);
  // The first creation fetches the factory and the second can reuse it, so references have to
  // balance on both ways.
  EXPECT_EQ(CreatedTag(kTestClsid), 3);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(count(), 1u) << "only the test's own reference is left";
  EXPECT_EQ(CreatedTag(kTestClsid), -1);

  // This object is a local of the test, so the table must hold no reference to it when the test
  // ends. The count of 1 after the revocation shows that.
  orvo::testing::TrackedUnknown notAFactory;
  // Registration accepts any unknown. That this one has no IClassFactory comes out only when a
  // creation asks for it.
  ASSERT_EQ(CoRegisterClassObject(kTestClsid, &notAFactory, CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ComPtr<IUnknown> made;
    EXPECT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_ALL, IUnknown::iid, made.PutVoid()),
              E_NOINTERFACE);
    EXPECT_FALSE(made);
  }
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(notAFactory.Refs(), 1u);
}

// Classes whose identifiers share their hash's low bits, registered,
// created in turn and revoked in a mixed order, each answer their own
// registration or none.
TEST_F(ClassTable, ManyClassesCreatedInTurnAnswerEachTheirOwnRegistration) {
  constexpr uint32_t kClasses = 48;
  // cookies[n - 1] belongs to class n throughout, also after the odd classes have been registered
  // anew.
  std::vector<DWORD> cookies;
  for (uint32_t n = 1; n <= kClasses; ++n)
    cookies.push_back(RegisterTagged(Numbered(n), static_cast<int>(n)));
  // Between two creations of one class the 47 others are created, so an answer remembered for one
  // class must not be given for another.
  for (int round = 0; round < 2; ++round) {
    for (uint32_t n = 1; n <= kClasses; ++n)
      EXPECT_EQ(CreatedTag(Numbered(n)), static_cast<int>(n));
  }
  // Takes away the odd classes 1, 3 and so on up to 47, which leaves registered and unregistered
  // neighbours side by side.
  for (uint32_t n = 1; n <= kClasses; n += 2)
    EXPECT_EQ(CoRevokeClassObject(cookies[n - 1]), S_OK);
  // Walks the classes in the opposite order to the rounds above: 48 still gives 48, while 47 gives
  // -1. The loop stops when n reaches 0, before the unsigned counter could wrap.
  for (uint32_t n = kClasses; n >= 1; --n)
    EXPECT_EQ(CreatedTag(Numbered(n)), n % 2 ? -1 : static_cast<int>(n)) << n;
  // The new tags differ from the old ones. Class 1 now has to give 101, so a factory remembered
  // from its first registration would show as 1.
  for (uint32_t n = 1; n <= kClasses; n += 2)
    cookies[n - 1] = RegisterTagged(Numbered(n), static_cast<int>(n + 100));
  for (uint32_t n = 1; n <= kClasses; ++n)
    EXPECT_EQ(CreatedTag(Numbered(n)), static_cast<int>(n % 2 ? n + 100 : n)) << n;
  // The list now holds the first cookies of the even classes and the second ones of the odd
  // classes, so each is revoked once.
  for (const DWORD cookie : cookies)
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  for (uint32_t n = 1; n <= kClasses; ++n)
    EXPECT_EQ(CreatedTag(Numbered(n)), -1) << n;
}

// An in-process registration also answers requests that name only a local or a remote server, and
// a context of 0.
TEST_F(ClassTable, EveryContextIsServedInProcess) {
  const DWORD cookie = RegisterTagged(kTestClsid, 7);
  for (DWORD context : {CLSCTX_INPROC_SERVER, CLSCTX_ALL, DWORD{0x17}, CLSCTX_LOCAL_SERVER,
                        CLSCTX_REMOTE_SERVER, DWORD{0}}) {
    EXPECT_EQ(CreatedTag(kTestClsid, context), 7) << context;
  }
  // CoGetClassObject returns the class object itself and not something it made, so the requested
  // interface is asked of the factory, which has IClassFactory but no IStream.
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(
      CoGetClassObject(kTestClsid, CLSCTX_ALL, nullptr, IClassFactory::iid, factory.PutVoid()),
      S_OK);
  ComPtr<IStream> wrong;
  EXPECT_EQ(CoGetClassObject(kTestClsid, CLSCTX_ALL, nullptr, IStream::iid, wrong.PutVoid()),
            E_NOINTERFACE);
  CoRevokeClassObject(cookie);
}

// A class object registered as a local server alone: only who asks for one gets
// it, and an in-process registration beneath it still serves the others.
TEST_F(ClassTable, AServerOutOfProcessServesOnlyTheContextsThatNameIt) {
  // One row for each requested context; a tag of -1 means that the creation fails.
  struct Case {
    DWORD context;
    int alone;          // the tag made with the local server registered alone
    int overInProcess;  // with an in-process registration (tag 1) beneath it
  };
  // What decides is whether the request contains the local server bit. CLSCTX_INPROC lacks it, so
  // it finds nothing with the local server alone and reaches tag 1 in the second setup. CLSCTX_ALL
  // contains it and gets 7 both times.
  const Case cases[] = {
      {CLSCTX_INPROC_SERVER, -1, 1},
      {CLSCTX_INPROC, -1, 1},
      {CLSCTX_LOCAL_SERVER, 7, 7},
      {CLSCTX_ALL, 7, 7},
      {DWORD{0x17}, 7, 7},
      {CLSCTX_REMOTE_SERVER, -1, 1},
      {DWORD{0}, -1, 1},
  };
  const DWORD local = RegisterTagged(kTestClsid, 7, CLSCTX_LOCAL_SERVER);
  for (const Case& c : cases)
    EXPECT_EQ(CreatedTag(kTestClsid, c.context), c.alone) << c.context;
  CoRevokeClassObject(local);
  const DWORD inProcess = RegisterTagged(kTestClsid, 1);
  // Registered last, so it is the first candidate for every request. A context that does not fit
  // must make the lookup move on to the older registration instead of failing.
  const DWORD over = RegisterTagged(kTestClsid, 7, CLSCTX_LOCAL_SERVER);
  for (const Case& c : cases)
    EXPECT_EQ(CreatedTag(kTestClsid, c.context), c.overInProcess) << c.context;
  CoRevokeClassObject(over);
  CoRevokeClassObject(inProcess);
}

TEST_F(ClassTable, RefusesBadArguments) {
  // Starts nonzero so that the check below can see the refused call write 0.
  DWORD cookie = 5;
  ComPtr<TaggedFactory> factory;
  com::MakeObject(&factory, 0);
  EXPECT_EQ(CoRegisterClassObject(kTestClsid, nullptr, 1, 1, &cookie), E_INVALIDARG);
  EXPECT_EQ(cookie, 0u);
  // Without a place for the cookie the registration could never be revoked, so it is refused.
  EXPECT_EQ(
      CoRegisterClassObject(kTestClsid, static_cast<IClassFactory*>(factory.Get()), 1, 1, nullptr),
      E_POINTER);
  // 0 is what a failed registration leaves in the cookie, so it must not name a registration.
  EXPECT_EQ(CoRevokeClassObject(0), E_INVALIDARG);
  EXPECT_EQ(CoGetClassObject(kTestClsid, 1, nullptr, IUnknown::iid, nullptr), E_POINTER);
  EXPECT_EQ(CoCreateInstance(kTestClsid, nullptr, 1, IUnknown::iid, nullptr), E_POINTER);
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
  // The factory implements no IRunnableObject. Such an object needs no starting, and OleRun
  // reports success.
  EXPECT_EQ(OleRun(static_cast<IClassFactory*>(factory.Get())), S_OK);
}

// A registration whose memory runs out leaves nothing behind: no empty class list
// for the next lookup to trip on, and no registration without its cookie.
TEST_F(ClassTable, RegistrationThatRunsOutOfMemoryLeavesTheTableAsItWas) {
  ComPtr<TaggedFactory> factory;
  ASSERT_EQ(com::MakeObject(&factory, 2), S_OK);
  IUnknown* classObject = static_cast<IClassFactory*>(factory.Get());
  // The same factory serves all attempts, so this one count is the measure for a reference left
  // behind by any of them.
  const ULONG references = com::testing::RefCount(classObject);
  // The first pass registers a class that has no list yet, the second adds to the list of a class
  // that is already registered.
  for (const bool shadowing : {false, true}) {
    SCOPED_TRACE(shadowing ? "over an earlier registration" : "first of its class");
    const DWORD earlier = shadowing ? RegisterTagged(kTestClsid, 1) : 0;
    const int before = shadowing ? 1 : -1;
    int failures = 0;
    // Each attempt makes a later allocation fail, until the call needs fewer than that and
    // succeeds. With two allocations, attempts 1 and 2 would fail and attempt 3 would get through
    // with `failing` at 3.
    for (uint64_t failing = 1;; ++failing) {
      SCOPED_TRACE(failing);
      DWORD cookie = 5;
      HRESULT hr;
      {
        // Confined to this block, so that the creations and checks after it have a working heap
        // again.
        com::testing::ScopedHeapFailure failure(failing);
        hr = CoRegisterClassObject(kTestClsid, classObject, CLSCTX_INPROC_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie);
      }
      if (SUCCEEDED(hr)) {
        EXPECT_EQ(CreatedTag(kTestClsid), 2);
        // Cookies are issued in turn: those the failed attempts would have had
        // lie below this one, and none of them names a registration.
        ASSERT_GE(cookie, failing);
        // With `failing` at 3 and a cookie of 12, the two failed attempts would have had 10 and
        // 11, and the loop starts at 12 - 3 + 1 = 10. The assertion above keeps the subtraction
        // from wrapping, so the start is at least 1.
        for (DWORD unissued = cookie - static_cast<DWORD>(failing) + 1; unissued < cookie;
             ++unissued) {
          EXPECT_EQ(CoRevokeClassObject(unissued), E_INVALIDARG) << "cookie " << unissued;
        }
        EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
        break;
      }
      ++failures;
      EXPECT_EQ(hr, E_OUTOFMEMORY);
      EXPECT_EQ(cookie, 0u);
      // The creation must act as if the attempt had not been made: tag 1 over an earlier
      // registration, failure without one.
      EXPECT_EQ(CreatedTag(kTestClsid), before);
      EXPECT_EQ(com::testing::RefCount(classObject), references) << "no reference kept";
    }
    EXPECT_GE(failures, 2) << "both the cookie and the class list were made to fail";
    // The registration that succeeded has been revoked by now, so the class must be back to where
    // the pass began.
    EXPECT_EQ(CreatedTag(kTestClsid), before);
    // Issued cookies are nonzero, so 0 marks the pass that had no earlier registration.
    if (earlier) {
      EXPECT_EQ(CoRevokeClassObject(earlier), S_OK);
    }
  }
}

// Each thread uses a class of its own. Shadowing between threads is thus ruled out, and a wrong
// tag means that they disturbed one another in the shared table.
TEST_F(ClassTable, RegistersAndCreatesFromManyThreads) {
  constexpr int kThreads = 6;
  std::vector<std::thread> threads;
  // Sized before the threads start and never grown. Each thread writes only its own element and
  // the main thread reads after joining, so no lock is needed.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // The number is captured by value because the loop goes on changing t while the thread runs.
    threads.emplace_back([t, &failures] {
      const CLSID own = Numbered(0xC0DE0000u + static_cast<uint32_t>(t));
      for (int round = 0; round < 40; ++round) {
        const DWORD cookie = RegisterTagged(own, t);
        if (CreatedTag(own) != t) ++failures[t];
        CoRevokeClassObject(cookie);
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

// With no class object registered, creation follows the registry to the library and obtains the
// object from there.
TEST_F(ClassTable, CreatesThroughTheRegisteredInprocServer) {
  RegisterServerPath(kFixtureServedClsid, ORVO_FIXTURE_SERVER);
  ComPtr<IPersist> object;
  ASSERT_EQ(
      CoCreateInstance(kFixtureServedClsid, nullptr, CLSCTX_ALL, IPersist::iid, object.PutVoid()),
      S_OK);
  CLSID clsid{};
  object->GetClassID(&clsid);
  EXPECT_EQ(clsid, kFixtureServedClsid);

  // The module stays loaded: its state carries over from one creation to the next.
  void* loaded = dlopen(ORVO_FIXTURE_SERVER, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD gives a handle only for a library that is already loaded, so null would mean the
  // first creation had let it go. The handle counts as a reference of its own, which dlclose
  // returns below.
  ASSERT_NE(loaded, nullptr);
  auto calls = reinterpret_cast<FixtureCallCountFunction>(dlsym(loaded, "FixtureCallCount"));
  ASSERT_NE(calls, nullptr);
  // Taken after the first creation, so only the step made by the second matters and not how often
  // the library was used before.
  const int before = calls();
  ComPtr<IPersist> second;
  EXPECT_EQ(CoCreateInstance(kFixtureServedClsid, nullptr, CLSCTX_INPROC_SERVER, IPersist::iid,
                             second.PutVoid()),
            S_OK);
  EXPECT_EQ(calls(), before + 1);
  dlclose(loaded);

  // A registered class object still takes precedence over the registry.
  const DWORD cookie = RegisterTagged(kFixtureServedClsid, 3);
  // An object from the library reports kFixtureServedClsid, as checked above, so a 3 can only come
  // from the registered factory.
  EXPECT_EQ(CreatedTag(kFixtureServedClsid), 3);
  CoRevokeClassObject(cookie);
}

// The server is found and loaded, so its own refusal is returned unchanged instead of the code for
// an unregistered class.
TEST_F(ClassTable, PassesOnTheServersRefusal) {
  RegisterServerPath(kTestClsid, ORVO_FIXTURE_SERVER);  // a class the server does not serve
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_ALL, IUnknown::iid, object.PutVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(ClassTable, UnregisteredClassesAreNotCreated) {
  // The class key alone, or an InprocServer32 key without a path, is no registration.
  HKEY key = nullptr;
  const std::u16string name = u"CLSID\\" + com::GuidToString(kTestClsid) + u"\\InprocServer32";
  // RegCreateKeyExW also makes the missing keys above the last one, so the class key exists too.
  // Closing the key without a write leaves InprocServer32 with no path.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_ALL, IUnknown::iid, object.PutVoid()),
            REGDB_E_CLASSNOTREG);
  // This class has no key at all, and gets the same code as one whose key names no server.
  EXPECT_EQ(
      CoGetClassObject(Numbered(0xDEAD), CLSCTX_ALL, nullptr, IUnknown::iid, object.PutVoid()),
      REGDB_E_CLASSNOTREG);
}

TEST_F(ClassTable, ModulesThatDoNotLoadFailWithTheLoadersMessage) {
  const std::string missing = ::testing::TempDir() + "no_such_server.so";
  const std::string notALibrary = ::testing::TempDir() + "not_a_library.so";
  // The file has to exist, since a path that is present but cannot be loaded is reported
  // differently from one that is absent.
  if (FILE* file = std::fopen(notALibrary.c_str(), "w")) {
    std::fputs("plain text", file);
    std::fclose(file);
  }
  struct Case {
    std::string path;
    HRESULT result;
    std::string inMessage;
  };
  // An absent file gives CO_E_DLLNOTFOUND. The other two share CO_E_ERRORINDLL, and only the
  // message tells a file the loader rejects from a library that lacks the entry point.
  const Case cases[] = {
      {missing, CO_E_DLLNOTFOUND, "no_such_server.so"},
      {notALibrary, CO_E_ERRORINDLL, "not_a_library.so"},
      {ORVO_FIXTURE_NO_ENTRY, CO_E_ERRORINDLL, "DllGetClassObject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each round replaces the path of the same class, so creation has to read the registry again
    // and must not hold on to an earlier failure.
    RegisterServerPath(kTestClsid, c.path);
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(kTestClsid, nullptr, CLSCTX_ALL, IUnknown::iid, object.PutVoid()),
              c.result);
    EXPECT_FALSE(object);
    // Read before the next round, whose failure would replace the error object.
    const std::string description = com::Utf16ToUtf8(ErrorDescription());
    EXPECT_NE(description.find(c.inMessage), std::string::npos) << description;
  }
  std::remove(notALibrary.c_str());
}

// The two directions use separate keys and need not mirror each other: the class names
// orvoTest.Thing.1 as its ProgID, while the key that leads back to the class is orvoTest.Thing.
TEST_F(ClassTable, ProgIdsComeFromTheRegistry) {
  const std::u16string clsidText = com::GuidToString(kTestClsid);
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CLASSES_ROOT, (u"CLSID\\" + clsidText + u"\\ProgID").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  com::WriteRegistryText(key, nullptr, u"orvoTest.Thing.1");
  RegCloseKey(key);
  RegCreateKeyExW(HKEY_CLASSES_ROOT, u"orvoTest.Thing\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  com::WriteRegistryText(key, nullptr, clsidText);
  RegCloseKey(key);
  // This key is found but its value is no identifier, which must end in the same code as a ProgID
  // without a key.
  RegCreateKeyExW(HKEY_CLASSES_ROOT, u"orvoTest.Broken\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  com::WriteRegistryText(key, nullptr, u"not a guid");
  RegCloseKey(key);
  // A key that only a path, not a ProgID, reaches.
  RegCreateKeyExW(HKEY_CLASSES_ROOT, u"orvoTest\\Nested\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &key, nullptr);
  com::WriteRegistryText(key, nullptr, clsidText);
  RegCloseKey(key);

  LPOLESTR progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(kTestClsid, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"orvoTest.Thing.1");
  CoTaskMemFree(progId);
  // progId still holds the address freed above, so the null check shows that a failed call writes
  // the out parameter.
  EXPECT_EQ(ProgIDFromCLSID(Numbered(0xDEAD), &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);
  EXPECT_EQ(ProgIDFromCLSID(kTestClsid, nullptr), E_POINTER);
  // An empty ProgID value registers nothing.
  RegCreateKeyExW(HKEY_CLASSES_ROOT,
                  (u"CLSID\\" + com::GuidToString(Numbered(0xE)) + u"\\ProgID").c_str(), 0, nullptr,
                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  com::WriteRegistryText(key, nullptr, u"");
  RegCloseKey(key);
  EXPECT_EQ(ProgIDFromCLSID(Numbered(0xE), &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);

  struct Case {
    const char16_t* progId;
    HRESULT result;
    CLSID clsid;
  };
  // Registry key names compare without regard to case, which is why the upper-case row succeeds.
  // The rows with a backslash would reach existing keys if the text were simply joined into a
  // path.
  const Case cases[] = {
      {u"orvoTest.Thing", S_OK, kTestClsid},
      {u"ORVOTEST.THING", S_OK, kTestClsid},
      {u"orvoTest.Missing", CO_E_CLASSSTRING, CLSID_NULL},
      {u"orvoTest.Broken", CO_E_CLASSSTRING, CLSID_NULL},
      {u"", CO_E_CLASSSTRING, CLSID_NULL},
      // A ProgID names one key: it cannot reach another key through a path.
      {u"orvoTest\\Nested", CO_E_CLASSSTRING, CLSID_NULL},
      {u"orvoTest.Thing\\", CO_E_CLASSSTRING, CLSID_NULL},
      {u"\\orvoTest.Thing", CO_E_CLASSSTRING, CLSID_NULL},
      {u"CLSID\\{0B3F6A52-91C4-4E7D-8A26-5D1E9C07F3B8}\\..", CO_E_CLASSSTRING, CLSID_NULL},
      {nullptr, E_INVALIDARG, CLSID_NULL},
  };
  for (const Case& c : cases) {
    // Starts as a nonnull identifier, so a refusal has to write CLSID_NULL to pass.
    CLSID clsid = Numbered(1);
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.result) << com::Utf16ToUtf8(com::View(c.progId));
    EXPECT_EQ(clsid, c.clsid);
  }
  EXPECT_EQ(CLSIDFromProgID(u"orvoTest.Thing", nullptr), E_POINTER);
}

// The accepted form is exactly 38 characters: 32 hexadecimal digits in either case, four dashes
// and two braces.
TEST(ClassText, ParsesBracedTextOnly) {
  constexpr CLSID kExpected = "{40FC6ED5-2438-11CF-A3DB-080036F12502}"_guid;
  struct Case {
    const char16_t* text;
    HRESULT result;
  };
  // Each malformed row breaks one rule: no braces, a digit short, a digit too many, a plus for a
  // dash, a letter past F, and U+0660, which Unicode counts as a digit but which is not a
  // hexadecimal one.
  const Case cases[] = {
      {u"{40FC6ED5-2438-11CF-A3DB-080036F12502}", S_OK},
      {u"{40fc6ed5-2438-11cf-a3db-080036f12502}", S_OK},
      {u"40FC6ED5-2438-11CF-A3DB-080036F12502", CO_E_CLASSSTRING},
      {u"{40FC6ED5-2438-11CF-A3DB-080036F1250}", CO_E_CLASSSTRING},
      {u"{40FC6ED5-2438-11CF-A3DB-080036F125021}", CO_E_CLASSSTRING},
      {u"{40FC6ED5+2438-11CF-A3DB-080036F12502}", CO_E_CLASSSTRING},
      {u"{40FC6ED5-2438-11CF-A3DB-080036F1250G}", CO_E_CLASSSTRING},
      {u"{40FC6ED5-2438-11CF-A3DB-080036F1250\u0660}", CO_E_CLASSSTRING},
      {u"", CO_E_CLASSSTRING},
      {nullptr, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(com::View(c.text)));
    CLSID clsid = Numbered(7);
    EXPECT_EQ(CLSIDFromString(c.text, &clsid), c.result);
    EXPECT_EQ(clsid, c.result == S_OK ? kExpected : CLSID_NULL);
    IID iid = Numbered(7);
    // The same texts are accepted here, but malformed text gives E_INVALIDARG where
    // CLSIDFromString gives CO_E_CLASSSTRING.
    EXPECT_EQ(IIDFromString(c.text, &iid), c.result == S_OK ? S_OK : E_INVALIDARG);
  }
  EXPECT_EQ(CLSIDFromString(u"{40FC6ED5-2438-11CF-A3DB-080036F12502}", nullptr), E_POINTER);
}

TEST(ClassText, WritesUpperCaseBracedText) {
  constexpr GUID kGuid = "{0002e005-0000-0000-c000-000000000046}"_guid;
  struct Case {
    int size;
    int result;
  };
  // The text takes 38 characters and its terminator one more, so 39 is the smallest size that
  // works, and the result counts the terminator. A size of 38 gives 0 instead of cut text, and -1
  // must not pass for a large unsigned size.
  for (const Case& c : {Case{39, 39}, Case{100, 39}, Case{38, 0}, Case{0, 0}, Case{-1, 0}}) {
    // The filler makes a missing terminator visible: c_str() would run on into the # characters
    // and the comparison would fail.
    std::u16string buffer(100, u'#');
    EXPECT_EQ(StringFromGUID2(kGuid, buffer.data(), c.size), c.result) << c.size;
    if (c.result) {
      EXPECT_EQ(std::u16string(buffer.c_str()), u"{0002E005-0000-0000-C000-000000000046}");
    }
  }
  EXPECT_EQ(StringFromGUID2(kGuid, nullptr, 39), 0);

  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kGuid, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"{0002E005-0000-0000-C000-000000000046}");
  // StringFromCLSID allocates the text as task memory, and the caller has to free it.
  CoTaskMemFree(text);
  EXPECT_EQ(StringFromCLSID(kGuid, nullptr), E_POINTER);
}

TEST(TaskMemory, AllocatesResizesAndFrees) {
  auto* block = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(block, nullptr);
  // Three letters and the terminator fill the block to its last byte, so the larger block must
  // receive all four for the comparison to hold.
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(CoTaskMemRealloc(block, 1000));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "abc");
  // The block is gone after this call although the result is null, so no CoTaskMemFree follows for
  // it.
  EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr) << "a size of 0 frees the block";
  // With a null block the call acts as a plain allocation.
  void* fresh = CoTaskMemRealloc(nullptr, 8);
  EXPECT_NE(fresh, nullptr);
  CoTaskMemFree(fresh);
  CoTaskMemFree(nullptr);
  // Unlike resizing to 0, allocating 0 bytes gives a real pointer, which has to be freed like any
  // other.
  void* empty = CoTaskMemAlloc(0);
  EXPECT_NE(empty, nullptr);
  CoTaskMemFree(empty);
}

}  // namespace
