/*
 * Checks the module calls on top of the dynamic loader: loading, finding exports, naming files,
 * finding a handle from an address, and freeing. Handles are counted per load, so a test pairs
 * each successful LoadLibraryW with a FreeLibrary, and does the same for a handle from
 * GetModuleHandleExW that counted as a load. Failures show in the return value and in some cases
 * also in GetLastError or the loader's own message. The fixture libraries come from paths that the
 * build defines.
 */
#include "com/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "com/heap.h"
#include "com/resources.h"
#include "com/text.h"
#include "platform/com/fixtures/inproc_server.h"

namespace {

const std::u16string kServer = com::Utf8ToUtf16(ORVO_FIXTURE_SERVER);

std::u16string FileNameOf(HMODULE module) {
  char16_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH * 4);
  // Built from the returned length, so a failed call, which answers 0, gives an empty string.
  return std::u16string(path, length);
}

std::u16string MainProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink writes no terminating zero, so its length has to bound the text.
  return com::Utf8ToUtf16(std::string(path, static_cast<size_t>(length)));
}

TEST(Modules, LoadFindExportsAndFree) {
  HMODULE module = LoadLibraryW(kServer.c_str());
  ASSERT_NE(module, nullptr) << com::Utf16ToUtf8(com::LastLoaderError());
  EXPECT_NE(GetProcAddress(module, "DllGetClassObject"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  // Read straight after the failed lookup, before another call can replace the thread's last
  // error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(com::Utf16ToUtf8(com::LastLoaderError()).find("NoSuchExport"), std::string::npos);
  EXPECT_EQ(FileNameOf(module), kServer);

  HMODULE again = LoadLibraryW(kServer.c_str());
  EXPECT_EQ(again, module) << "one library, one handle";
  // Two loads gave the same handle, so two frees are due: this one drops the count and the next
  // one ends the load.
  EXPECT_EQ(FreeLibrary(again), TRUE);
  EXPECT_EQ(FreeLibrary(module), TRUE);
}

TEST(Modules, AFreedHandleIsRefused) {
  // A copy of its own, which nothing else in the process loads.
  const std::string copy = ::testing::TempDir() + "module_test_private.so";
  std::filesystem::copy_file(ORVO_FIXTURE_NO_ENTRY, copy,
                             std::filesystem::copy_options::overwrite_existing);
  HMODULE module = LoadLibraryW(com::Utf8ToUtf16(copy).c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(FreeLibrary(module), TRUE);
  // RTLD_NOLOAD asks for a library only if it is already in the process, so null proves that the
  // single FreeLibrary really unloaded it.
  EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded";
  // The stale handle must be recognised without being followed, since the library it stood for is
  // gone.
  EXPECT_EQ(FreeLibrary(module), FALSE) << "no load is left to drop";
  EXPECT_EQ(GetProcAddress(module, "FixtureNoEntry"), nullptr);
  char16_t path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(module, path, MAX_PATH), 0u);
  std::filesystem::remove(copy);
}

TEST(Modules, ALibraryFindsItsOwnHandleWhileItIsLoaded) {
  HMODULE module = LoadLibraryW(kServer.c_str());
  ASSERT_NE(module, nullptr);
  auto own = reinterpret_cast<FixtureOwnModuleFunction>(GetProcAddress(module, "FixtureOwnModule"));
  ASSERT_NE(own, nullptr);
  // The library looks itself up from inside. It has to get the very handle the host holds, as its
  // resources are filed under that handle.
  EXPECT_EQ(own(), module);
  EXPECT_EQ(com::LoadResourceString(module, kFixtureStringId), kFixtureString)
      << "its string table is registered under the handle its host holds";
  EXPECT_EQ(FreeLibrary(module), TRUE);
}

TEST(Modules, AFailedLoadKeepsTheLoadersMessage) {
  const std::u16string missing = u"/nonexistent/dir/libmissing.so";
  EXPECT_EQ(LoadLibraryW(missing.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_NE(com::Utf16ToUtf8(com::LastLoaderError()).find("libmissing.so"), std::string::npos);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  // An empty name is refused like null; dlopen itself would take it to mean the main program.
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
}

TEST(Modules, FileNamesAreCutToTheBuffer) {
  const std::u16string path = MainProgramPath();
  const auto length = static_cast<DWORD>(path.size());
  struct Case {
    DWORD size;
    DWORD result;
    std::u16string written;
  };
  // The size includes the terminating zero. A buffer of length + 1 just fits and the length is
  // returned. When the name is cut, the size itself is returned: size 5 answers 5 but holds 4
  // characters and the zero.
  const Case cases[] = {
      {length + 1, length, path},
      {length + 10, length, path},
      {length, length, path.substr(0, length - 1)},  // cut, still zero-terminated
      {5, 5, path.substr(0, 4)},
      {1, 1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::u16string buffer(length + 20, u'#');
    // Cleared first so that the rows which fit can show that success leaves the last error alone.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), c.size), c.result);
    EXPECT_EQ(std::u16string(buffer.c_str()), c.written);
    // A result equal to the size is the sign of a cut name; a name that fits gives a result below
    // the size.
    EXPECT_EQ(GetLastError(),
              c.result == c.size ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0u);
  }
  char16_t one[1] = {u'#'};
  // With size 0 there is no room even for the zero, so the buffer must stay untouched.
  EXPECT_EQ(GetModuleFileNameW(nullptr, one, 0), 0u);
  EXPECT_EQ(one[0], u'#');
  EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 10), 0u);
}

TEST(Modules, HandleFromAnAddressInsideTheModule) {
  HMODULE library = nullptr;
  // With the flag FROM_ADDRESS the name parameter carries an address, here that of a function in
  // the library under test. UNCHANGED_REFCOUNT means no load is added, so no FreeLibrary follows.
  ASSERT_EQ(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(&GetProcessHeap), &library),
            TRUE);
  const std::string libraryPath = com::Utf16ToUtf8(FileNameOf(library));
  EXPECT_NE(libraryPath.find("liborvo_com.so"), std::string::npos) << libraryPath;
  EXPECT_EQ(libraryPath.front(), '/');

  HMODULE program = nullptr;
  // Static, so that it lies in the program's own image; a local variable on the stack would belong
  // to no module.
  static int insideTheProgram = 0;
  ASSERT_EQ(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCWSTR>(&insideTheProgram), &program),
            TRUE);
  HMODULE main = nullptr;
  ASSERT_EQ(GetModuleHandleExW(0, nullptr, &main), TRUE);
  EXPECT_EQ(program, main);
  EXPECT_EQ(FileNameOf(main), MainProgramPath());

  // A loaded library's own address gives the handle its loader gave.
  HMODULE server = LoadLibraryW(kServer.c_str());
  ASSERT_NE(server, nullptr);
  HMODULE fromAddress = nullptr;
  ASSERT_EQ(
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(GetProcAddress(server, "FixtureCallCount")),
                         &fromAddress),
      TRUE);
  EXPECT_EQ(fromAddress, server);
  // The lookup was made without UNCHANGED_REFCOUNT, so it added a load of its own and `server`
  // remains to be freed separately.
  EXPECT_EQ(FreeLibrary(fromAddress), TRUE) << "the handle counted as a load";
  EXPECT_EQ(FreeLibrary(server), TRUE);
}

TEST(Modules, RefusesWhatIsNoModule) {
  HMODULE module = nullptr;
  EXPECT_EQ(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, nullptr, &module), FALSE);
  // Address 16 is not null but lies in no loaded module, so this reaches the lookup itself rather
  // than the null check.
  EXPECT_EQ(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                               reinterpret_cast<LPCWSTR>(uintptr_t{16}), &module),
            FALSE);
  EXPECT_EQ(GetModuleHandleExW(0, u"libnot_loaded_here.so", &module), FALSE);
  EXPECT_EQ(GetModuleHandleExW(0, nullptr, nullptr), FALSE);
  // Pinning a module and leaving its count unchanged contradict each other, so the pair is refused
  // even for the main program, which is otherwise found.
  EXPECT_EQ(GetModuleHandleExW(
                GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                nullptr, &module),
            FALSE);

  int notAModule = 0;
  // A readable address that is no module handle: the calls have to compare it with the handles
  // they know and not treat it as one.
  auto bogus = reinterpret_cast<HMODULE>(&notAModule);
  EXPECT_EQ(GetProcAddress(bogus, "DllGetClassObject"), nullptr);
  EXPECT_EQ(FreeLibrary(bogus), FALSE);
  char16_t path[8];
  EXPECT_EQ(GetModuleFileNameW(bogus, path, 8), 0u);
  EXPECT_EQ(GetProcAddress(nullptr, nullptr), nullptr);
  // Succeeds even for a handle that names no module, unlike the calls above.
  EXPECT_EQ(DisableThreadLibraryCalls(bogus), TRUE);
}

}  // namespace
