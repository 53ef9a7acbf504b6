/*
 * Tests a registry layer through the Win32-style Reg* calls and through the helpers around them
 * for text values, tree deletion, failure injection and dumps. The registry is state shared by the
 * whole process, so the fixture resets it before and after each test. Handles that must live for a
 * whole test come from the fixture's recording helpers and are closed at teardown, while a
 * create-and-close helper serves where just the status counts. Two tests go beyond checking
 * answers call by call: one compares the time of enumerating with that of opening, and one writes
 * from several threads at once.
 */
#include "com/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "com/text.h"

namespace {

using com::testing::RegistryOperation;

// Keeps the tests independent of each other although they work on the same hives. A test gets
// handles from Create or Open and leaves closing them to TearDown.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override { com::testing::ResetRegistry(); }
  void TearDown() override {
    // Handles are closed before the reset, while the registry they came from is still there.
    // Handles whose keys a test has deleted are closed here too, since deleting a key does not
    // release its handles.
    for (HKEY key : open_)
      RegCloseKey(key);
    com::testing::ResetRegistry();
  }

  // Opens the key if it already exists, so calling it twice for one path gives two handles to the
  // same key. A failure is recorded without ending the test, and the caller then gets a null
  // handle.
  HKEY Create(HKEY parent, const char16_t* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, access, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    open_.push_back(key);
    return key;
  }
  // Hands the status back instead of checking it, because several tests expect a failure. Only a
  // successful open is recorded, as there is no handle to close otherwise.
  LONG Open(HKEY parent, const char16_t* path, HKEY* key, REGSAM access = KEY_ALL_ACCESS) {
    const LONG error = RegOpenKeyExW(parent, path, 0, access, key);
    if (error == ERROR_SUCCESS) open_.push_back(*key);
    return error;
  }
  // A null name writes the key's default value.
  static LONG SetText(HKEY key, const char16_t* name, std::u16string_view text) {
    return com::WriteRegistryText(key, name, text);
  }
  // For tests that need just the result of a creation. The handle is closed at once, but a key
  // that was made stays in the registry, together with any parents made on the way.
  static LONG CreateStatus(HKEY parent, const char16_t* path) {
    HKEY key = nullptr;
    const LONG error =
        RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (error == ERROR_SUCCESS) RegCloseKey(key);
    return error;
  }

  // Handles that TearDown will close. A test that closes one of them itself has to take it out of
  // here first, or it would be closed twice.
  std::vector<HKEY> open_;
};

TEST_F(Registry, CreatesNestedKeysAndReopensThemWithoutRegardToCase) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  // One call makes all three levels. The disposition speaks for the last one, and the check below
  // finds the middle one.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{Abc}\\InprocServer32", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  open_.push_back(key);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_TRUE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{Abc}"));

  // Differs from the first path in case and by one backslash at the end; neither makes it another
  // key. A backslash at the start or a doubled one is refused, as RefusesBadPathsAndHandles shows.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"clsid\\{ABC}\\inprocserver32\\", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  open_.push_back(key);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  HKEY again = nullptr;
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u"CLSID\\{abc}", &again), ERROR_SUCCESS);
  char16_t name[64];
  // The size is counted in characters. It goes in as the room, including the terminating zero, and
  // comes back as the length without it, here 14.
  DWORD size = 64;
  ASSERT_EQ(RegEnumKeyExW(again, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, size), u"InprocServer32") << "names keep their first case";
}

TEST_F(Registry, StringValuesKeepTheirTerminatingZero) {
  HKEY key = Create(HKEY_CLASSES_ROOT, u"Thing");
  ASSERT_EQ(SetText(key, nullptr, u"default"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, u"ThreadingModel", u"Apartment"), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // With no data buffer the call just reports type and size. That size is in bytes, unlike the one
  // of RegEnumKeyExW: ten characters of two bytes are 20.
  ASSERT_EQ(RegQueryValueExW(key, u"threadingmodel", nullptr, &type, nullptr, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof(u"Apartment")) << "ten characters with the zero";

  char16_t text[16] = {};
  size = sizeof text;
  // An empty name means the default value, just like the null name it was written with.
  ASSERT_EQ(RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(u"default"));
  EXPECT_EQ(std::u16string(text), u"default");
  // The helper takes a path below a hive instead of an open handle, and the text it returns no
  // longer carries the zero.
  EXPECT_EQ(com::ReadRegistryText(HKEY_CLASSES_ROOT, u"THING", u"ThreadingModel"), u"Apartment");
}

TEST_F(Registry, QueryTellsTheSizeNeeded) {
  HKEY key = Create(HKEY_CURRENT_USER, u"K");
  ASSERT_EQ(SetText(key, u"v", u"12345"), ERROR_SUCCESS);
  struct Case {
    DWORD room;
    LONG result;
  };
  // "12345" and its zero are six characters, so 12 bytes. A room of 12 just fits and 11 is one
  // byte short. A room of 0 together with a buffer is also too small, and is not taken as a
  // question for the size.
  for (const Case& c : {Case{12, ERROR_SUCCESS}, Case{11, ERROR_MORE_DATA},
                        Case{0, ERROR_MORE_DATA}, Case{40, ERROR_SUCCESS}}) {
    BYTE data[40] = {};
    DWORD size = c.room;
    EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, data, &size), c.result) << c.room;
    EXPECT_EQ(size, 12u) << "always the stored size, " << c.room;
  }
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  BYTE data[4];
  // A buffer without a size says nothing about its room, so nothing may be written to it.
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, data, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, DwordValuesRoundTrip) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"K");
  const DWORD value = 0xCAFE;
  ASSERT_EQ(
      RegSetValueExW(key, u"n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
      ERROR_SUCCESS);
  DWORD read = 0, type = 0, size = sizeof read;
  // The value is found under another case than it was written with. For binary data like this the
  // size is the plain size of the DWORD, with no zero added.
  ASSERT_EQ(RegQueryValueExW(key, u"N", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, value);
  EXPECT_EQ(RegDeleteValueW(key, u"n"), ERROR_SUCCESS);
  // The second deletion finds nothing, which proves that the first one removed the value.
  EXPECT_EQ(RegDeleteValueW(key, u"n"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EnumeratesSubkeysInOrderUntilNoMoreItems) {
  HKEY root = Create(HKEY_CLASSES_ROOT, u"Root");
  // Made out of alphabetical order, so that the expected list can come only from sorting by name
  // and not from the order of creation.
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma"})
    Create(root, name);
  std::vector<std::u16string> names;
  for (DWORD index = 0;; ++index) {
    char16_t name[16];
    // Set anew in each round, because the call overwrites it with the length of the name. After
    // "beta" it would otherwise offer room for just four characters.
    DWORD size = 16;
    const LONG error = RegEnumKeyExW(root, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    // The only regular way out of the loop, reached here at index 3. Any other error ends the test
    // in the next line instead of looping on.
    if (error == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(error, ERROR_SUCCESS);
    names.emplace_back(name, size);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));

  char16_t small[5];
  DWORD size = 5;  // "Alpha" needs 6 with its zero
  EXPECT_EQ(RegEnumKeyExW(root, 0, small, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
}

// The name at `index`, or "" when the enumeration answers anything but success.
std::u16string SubkeyAt(HKEY key, DWORD index) {
  char16_t name[64];
  DWORD size = 64;
  // A name of 64 characters or more would end here as well, since it does not fit with its zero.
  if (RegEnumKeyExW(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    return u"";
  }
  return std::u16string(name, size);
}

// Enumerations by any index, from two handles, with keys added and deleted in
// between, always name the subkey that is at that index now.
TEST_F(Registry, EnumerationFollowsChangesBetweenCalls) {
  HKEY root = Create(HKEY_CLASSES_ROOT, u"Root");
  HKEY second = nullptr;
  ASSERT_EQ(Open(HKEY_CLASSES_ROOT, u"Root", &second), ERROR_SUCCESS);
  for (const char16_t* name : {u"b", u"d", u"f"})
    Create(root, name);
  EXPECT_EQ(SubkeyAt(root, 0), u"b");
  EXPECT_EQ(SubkeyAt(root, 1), u"d");
  Create(root, u"a");  // before the position reached
  // The keys are now a, b, d, f, so d has moved from index 1 to 2. A position remembered at d and
  // simply moved on by one would wrongly give f.
  EXPECT_EQ(SubkeyAt(root, 2), u"d");
  EXPECT_EQ(SubkeyAt(second, 0), u"a");  // back to the start, from another handle
  EXPECT_EQ(SubkeyAt(root, 3), u"f");
  EXPECT_EQ(RegDeleteKeyW(root, u"d"), ERROR_SUCCESS);  // the key last named
  // Without d the keys are a, b, f: f moves down to index 2 and index 3 is past the end. The key
  // last named is gone, so no later call may start from it.
  EXPECT_EQ(SubkeyAt(root, 2), u"f");
  EXPECT_EQ(SubkeyAt(root, 3), u"");
  EXPECT_EQ(SubkeyAt(HKEY_CLASSES_ROOT, 0), u"Root");  // a predefined handle
  // Clearing the hive has to drop any position remembered for its top level too, where "Root" was
  // just found.
  com::testing::ClearRegistryHive(HKEY_CLASSES_ROOT);
  EXPECT_EQ(SubkeyAt(HKEY_CLASSES_ROOT, 0), u"");
}

// Enumerating the subkeys of a key by increasing index costs about what opening
// each of them by name does, not a walk from the first subkey for every index
// (which, at this many keys, would take hundreds of times as long).
TEST_F(Registry, EnumerationByIncreasingIndexIsLinear) {
  HKEY root = Create(HKEY_CLASSES_ROOT, u"Many");
  constexpr DWORD kKeys = 20000;
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < kKeys; ++i) {
    // Counting from 100000 gives every name six digits, so the order of creation is also the
    // sorted order and names[index] is the expected answer. Without equal lengths "10" would sort
    // before "2".
    names.push_back(com::Utf8ToUtf16(std::to_string(100000 + i)));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, names.back().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // Closed at once and not recorded, so that the timing below does not run with 20000 open
    // handles.
    RegCloseKey(key);
  }
  // The best of a few runs, so that a busy machine does not decide.
  auto fastest = [](const std::function<void()>& work) {
    // Starting from the longest duration lets the first run set the value.
    auto best = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      work();
      best = std::min(best, std::chrono::steady_clock::now() - start);
    }
    return std::chrono::duration<double>(best).count();
  };
  // Opening by name is the yardstick. It is measured on the same machine and the same keys, so the
  // limit can be a ratio and needs no fixed time.
  const double opening = fastest([&] {
    for (const std::u16string& name : names) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(root, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) ADD_FAILURE();
      RegCloseKey(key);
    }
  });
  const double enumerating = fastest([&] {
    for (DWORD index = 0; index < kKeys; ++index) {
      if (SubkeyAt(root, index) != names[index]) ADD_FAILURE() << index;
    }
  });
  // Walking from the first subkey for every index would take 0 + 1 + ... + 19999 steps, about 200
  // million, against 20000 openings. A factor of ten leaves room for noise and still tells the two
  // apart.
  EXPECT_LT(enumerating, 10 * opening)
      << "enumerating " << kKeys << " keys took " << enumerating << " s, opening them " << opening
      << " s";
}

TEST_F(Registry, KeyWithSubkeysCannotBeDeleted) {
  // The handle belongs to the last key of the path, Child, and stays open throughout. An open
  // handle does not prevent deletion; a subkey does.
  HKEY parent = Create(HKEY_CLASSES_ROOT, u"Parent\\Child");
  (void)parent;
  // Refused while Child exists. The same call succeeds further down, once Child has been deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Parent\\Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Parent\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Parent"), ERROR_SUCCESS);
  // An empty path is valid and means the key of the handle itself, here the hive. A null path is a
  // wrong argument and gets another error.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED) << "not the hive itself";
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, HandleOfADeletedKeyAnswersKeyDeleted) {
  HKEY key = Create(HKEY_CLASSES_ROOT, u"Gone");
  ASSERT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Gone"), ERROR_SUCCESS);

  DWORD size = 0;
  char16_t name[8];
  // The handle outlives its key. Reading, writing, creating below it and enumerating must all
  // notice that, rather than work on a key nobody can reach by path any more.
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(SetText(key, nullptr, u"x"), ERROR_KEY_DELETED);
  EXPECT_EQ(CreateStatus(key, u"Sub"), ERROR_KEY_DELETED);
  size = 8;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_FALSE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"Gone"));

  // A key of the same name made again is a new key; the old handle stays dead.
  Create(HKEY_CLASSES_ROOT, u"Gone");
  EXPECT_EQ(SetText(key, nullptr, u"x"), ERROR_KEY_DELETED);
  // A dead handle is still a handle and has to be closed like the others.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // Taken out of the list so that TearDown does not close it again. The handle of the new "Gone"
  // stays in the list.
  open_.erase(std::find(open_.begin(), open_.end(), key));
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed once";
}

TEST_F(Registry, HandlesAllowOnlyWhatTheyWereOpenedFor) {
  // Rights belong to the handle and not to the key: this one has full access, while the two opened
  // below are limited.
  Create(HKEY_CLASSES_ROOT, u"Key");
  HKEY reader = nullptr;
  ASSERT_EQ(Open(HKEY_CLASSES_ROOT, u"Key", &reader, KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(SetText(reader, nullptr, u"x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(reader, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(CreateStatus(reader, u"Sub"), ERROR_ACCESS_DENIED);

  HKEY writer = nullptr;
  ASSERT_EQ(Open(HKEY_CLASSES_ROOT, u"Key", &writer, KEY_WRITE), ERROR_SUCCESS);
  // Succeeds on the key that the reader could not change, and gives it the default value that is
  // queried next.
  EXPECT_EQ(SetText(writer, nullptr, u"x"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(writer, nullptr, nullptr, nullptr, nullptr, &size),
            ERROR_ACCESS_DENIED);
  // The same query works through the reader, so the writer was refused for its rights and not for
  // want of a value.
  EXPECT_EQ(RegQueryValueExW(reader, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
}

TEST_F(Registry, RefusesBadPathsAndHandles) {
  struct Case {
    const char16_t* path;
    LONG result;
  };
  // An empty name between or before backslashes makes a path invalid. The lone backslash counts as
  // a leading one, not as the hive. Creating and opening must agree on this.
  for (const Case& c : {Case{u"\\Leading", ERROR_BAD_PATHNAME}, Case{u"a\\\\b", ERROR_BAD_PATHNAME},
                        Case{u"\\", ERROR_BAD_PATHNAME}}) {
    EXPECT_EQ(CreateStatus(HKEY_CLASSES_ROOT, c.path), c.result);
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_CLASSES_ROOT, c.path, &key), c.result);
  }
  HKEY key = nullptr;
  EXPECT_EQ(Open(HKEY_CLASSES_ROOT, u"Missing", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // Without a place for the handle the caller could never close it, so the call is refused.
  EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            nullptr, nullptr),
            ERROR_INVALID_PARAMETER);

  // A value that no call handed out. It must be answered with an error and not be followed as a
  // pointer.
  const auto bogus = reinterpret_cast<HKEY>(uintptr_t{0x1234567});
  EXPECT_EQ(CreateStatus(bogus, u"X"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetText(bogus, nullptr, u"x"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS) << "closing a hive does nothing";
}

TEST_F(Registry, HivesAreSeparateAndCanBeCleared) {
  Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVO");
  EXPECT_FALSE(com::testing::RegistryKeyExists(HKEY_CURRENT_USER, u"SOFTWARE\\ORVO"));
  EXPECT_FALSE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"SOFTWARE"));

  // Opens the SOFTWARE key made as a parent above, so that a handle is held while its hive is
  // cleared.
  HKEY held = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  Create(HKEY_CLASSES_ROOT, u"Kept");
  com::testing::ClearRegistryHive(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(com::testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, u"SOFTWARE"));
  EXPECT_TRUE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"Kept"));
  // For open handles, clearing a hive is the same as deleting its keys one by one.
  EXPECT_EQ(SetText(held, nullptr, u"x"), ERROR_KEY_DELETED);
}

TEST_F(Registry, DeletesWholeTrees) {
  HKEY key = Create(HKEY_CLASSES_ROOT, u"Tree\\A\\B");
  SetText(key, nullptr, u"leaf");
  Create(HKEY_CLASSES_ROOT, u"Tree\\A\\C");
  Create(HKEY_CLASSES_ROOT, u"Tree\\D");
  // Begins with the same letters as Tree but is its sibling. It would be lost if names were
  // compared as plain text prefixes.
  Create(HKEY_CLASSES_ROOT, u"Treehouse");
  // RegDeleteKeyW alone would refuse Tree because of its subkeys, so the helper has to remove
  // those as well.
  EXPECT_EQ(com::DeleteRegistryTree(HKEY_CLASSES_ROOT, u"Tree"), ERROR_SUCCESS);
  EXPECT_FALSE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"Tree"));
  EXPECT_TRUE(com::testing::RegistryKeyExists(HKEY_CLASSES_ROOT, u"Treehouse"));
  EXPECT_EQ(com::DeleteRegistryTree(HKEY_CLASSES_ROOT, u"Tree"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, InjectedFailuresHitOnlyTheirHiveAndPath) {
  struct Case {
    HKEY hive;
    const char16_t* path;
    LONG result;
  };
  // The next two creations at or below this path fail, and later ones work again. Creations
  // elsewhere must not use up the count.
  com::testing::FailRegistryCreates(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVO", 2, ERROR_ACCESS_DENIED);
  // The order of the rows matters. The first two miss the prefix and leave the count at 2, the
  // third matches despite its case and the fourth is the prefix itself, which brings the count to
  // 0. The fifth therefore succeeds.
  const Case cases[] = {
      {HKEY_CURRENT_USER, u"SOFTWARE\\ORVO\\X", ERROR_SUCCESS},  // another hive
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVOX", ERROR_SUCCESS},   // not below the prefix
      {HKEY_LOCAL_MACHINE, u"software\\orvo\\X", ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVO", ERROR_ACCESS_DENIED},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVO\\X", ERROR_SUCCESS},  // the two are used up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CreateStatus(c.hive, c.path), c.result) << com::Utf16ToUtf8(c.path);
  }

  // Through a handle, the path counted is the full one below the hive.
  HKEY software = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  // A count of -1 never runs out, so all three tries fail until the failures are cleared. "ORVO\Y"
  // below this handle is matched as "SOFTWARE\ORVO\Y".
  com::testing::FailRegistryCreates(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ORVO", -1, ERROR_OUTOFMEMORY);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(CreateStatus(software, u"ORVO\\Y"), ERROR_OUTOFMEMORY);
  com::testing::ClearRegistryFailures();
  EXPECT_EQ(CreateStatus(software, u"ORVO\\Y"), ERROR_SUCCESS);
}

TEST_F(Registry, InjectedFailuresOfOtherOperations) {
  // Opened before any failure is set, so the handle itself is not affected. The path A\B lies
  // below the prefix "A" used in the loop.
  HKEY key = Create(HKEY_CLASSES_ROOT, u"A\\B");
  struct Case {
    RegistryOperation operation;
    std::function<LONG()> run;
  };
  // The order of the rows matters: SetValue leaves the value "v" for DeleteValue to delete, and
  // DeleteKey comes last because it removes the key the others need.
  const Case cases[] = {
      {RegistryOperation::Open,
       [] {
         HKEY opened = nullptr;
         const LONG error = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"A\\B", 0, KEY_READ, &opened);
         // Null when the injected failure struck, and then there is nothing to close.
         if (opened) RegCloseKey(opened);
         return error;
       }},
      {RegistryOperation::SetValue, [&] { return SetText(key, u"v", u"x"); }},
      {RegistryOperation::DeleteValue, [&] { return RegDeleteValueW(key, u"v"); }},
      {RegistryOperation::DeleteKey, [] { return RegDeleteKeyW(HKEY_CLASSES_ROOT, u"A\\B"); }},
  };
  for (const Case& c : cases) {
    // With a count of 1 the first run fails and the second succeeds. The second also shows that
    // the failed run changed nothing: a deletion that was refused still finds its value or key.
    com::testing::FailRegistry(c.operation, HKEY_CLASSES_ROOT, u"A", 1, ERROR_ACCESS_DENIED);
    EXPECT_EQ(c.run(), ERROR_ACCESS_DENIED) << static_cast<int>(c.operation);
    EXPECT_EQ(c.run(), ERROR_SUCCESS) << static_cast<int>(c.operation);
  }
}

TEST_F(Registry, DumpShowsKeysAndValues) {
  HKEY key = Create(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32");
  SetText(key, nullptr, u"/lib/x.so");
  SetText(key, u"ThreadingModel", u"Apartment");
  Create(HKEY_CLASSES_ROOT, u"Other");
  // Only the named subtree is listed, so Other is absent. A parent comes before its subkeys, each
  // with its full path below the hive, and a default value appears as "@".
  EXPECT_EQ(com::testing::DumpRegistry(HKEY_CLASSES_ROOT, u"CLSID"),
            "CLSID\n"
            "CLSID\\{X}\n"
            "CLSID\\{X}\\InprocServer32\n"
            "  @ = \"/lib/x.so\"\n"
            "  ThreadingModel = \"Apartment\"\n");
  EXPECT_EQ(com::testing::RegistryString(HKEY_CLASSES_ROOT, u"CLSID\\{X}\\InprocServer32"),
            u"/lib/x.so");
  // The key exists but has no such value, which is told apart from an empty text.
  EXPECT_EQ(com::testing::RegistryString(HKEY_CLASSES_ROOT, u"CLSID\\{X}", u"none"), std::nullopt);
}

TEST_F(Registry, ServesManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kKeys = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread fills its own branch, but all of them race to create the common parent "Shared".
    // A failed ASSERT ends just the thread it is in, and the checks after the join then miss its
    // keys.
    threads.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k) {
        const std::u16string path = u"Shared\\T" + com::Utf8ToUtf16(std::to_string(t)) + u"\\K" +
                                    com::Utf8ToUtf16(std::to_string(k));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Each key stores its own path, so a value that landed in another thread's key shows up as
        // a wrong text.
        ASSERT_EQ(com::WriteRegistryText(key, nullptr, path), ERROR_SUCCESS);
        RegCloseKey(key);
      }
    });
  }
  // Every thread must be joined before the results are read, and before the vector goes:
  // destroying a running std::thread ends the program.
  for (auto& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t) {
    // A sample is enough: steps of 7 from 0 to 49 check eight keys of each thread.
    for (int k = 0; k < kKeys; k += 7) {
      const std::u16string path = u"Shared\\T" + com::Utf8ToUtf16(std::to_string(t)) + u"\\K" +
                                  com::Utf8ToUtf16(std::to_string(k));
      EXPECT_EQ(com::testing::RegistryString(HKEY_CLASSES_ROOT, path), path);
    }
  }
}

}  // namespace
