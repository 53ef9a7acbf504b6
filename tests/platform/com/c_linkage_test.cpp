// A host written in C, or in another language through its foreign-function
// interface, loads the library and finds its functions by their plain names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Every function of the COM layer that keeps its platform name.
const char* const kPlainNames[] = {
    "SysAllocString",
    "SysAllocStringLen",
    "SysAllocStringByteLen",
    "SysReAllocString",
    "SysReAllocStringLen",
    "SysFreeString",
    "SysStringLen",
    "SysStringByteLen",
    "VariantInit",
    "VariantClear",
    "VariantCopy",
    "VariantCopyInd",
    "VariantChangeType",
    "VariantChangeTypeEx",
    "VarCmp",
    "SafeArrayCreate",
    "SafeArrayCreateVector",
    "SafeArrayDestroy",
    "SafeArrayCopy",
    "SafeArrayLock",
    "SafeArrayUnlock",
    "SafeArrayAccessData",
    "SafeArrayUnaccessData",
    "SafeArrayGetElement",
    "SafeArrayPutElement",
    "SafeArrayGetLBound",
    "SafeArrayGetUBound",
    "SafeArrayGetDim",
    "SafeArrayGetElemsize",
    "SafeArrayGetVartype",
    "GetErrorInfo",
    "SetErrorInfo",
    "CreateErrorInfo",
    "CoRegisterClassObject",
    "CoRevokeClassObject",
    "CoGetClassObject",
    "CoCreateInstance",
    "OleRun",
    "CoTaskMemAlloc",
    "CoTaskMemRealloc",
    "CoTaskMemFree",
    "ProgIDFromCLSID",
    "CLSIDFromProgID",
    "CLSIDFromString",
    "IIDFromString",
    "StringFromGUID2",
    "StringFromCLSID",
    "RegCreateKeyExW",
    "RegOpenKeyExW",
    "RegSetValueExW",
    "RegQueryValueExW",
    "RegEnumKeyExW",
    "RegDeleteKeyW",
    "RegDeleteValueW",
    "RegCloseKey",
    "GetProcessHeap",
    "HeapAlloc",
    "HeapReAlloc",
    "HeapFree",
    "HeapSize",
    "LoadLibraryW",
    "FreeLibrary",
    "GetProcAddress",
    "GetModuleFileNameW",
    "GetModuleHandleExW",
    "DisableThreadLibraryCalls",
    "GetLastError",
    "SetLastError",
    "GetUserNameW",
    "GetSystemTime",
    "SystemTimeToVariantTime",
    "VariantTimeToSystemTime",
    "GetTickCount",
    "GetTickCount64",
    "GetFileAttributesW",
    "PathFileExistsW",
    "GetCurrentThreadId",
    "InitializeCriticalSection",
    "EnterCriticalSection",
    "TryEnterCriticalSection",
    "LeaveCriticalSection",
    "DeleteCriticalSection",
    "InterlockedIncrement",
    "InterlockedDecrement",
    "_fpreset",
    "LoadStringW",
    "CreateStreamOnHGlobal",
    "_wtoi",
    "_wtol",
    "wsprintfW",
};

// Loads the COM library at run time and looks its functions up by name, so what is tested is the
// exported names and not what a C++ header declares. Each test gets its own handle.
class CLinkage : public testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not in the middle of a test. RTLD_LOCAL keeps its names out of the global scope; they are
    // looked up through the handle.
    library_ = dlopen(ORVO_COM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
  }
  // GoogleTest runs TearDown even when SetUp failed, and the handle is then null.
  void TearDown() override {
    if (library_) dlclose(library_);
  }
  template <class F>
  F Find(const char* name) {
    // Nothing checks that F fits the function found, so the caller must spell the signature
    // exactly. A name that is not exported gives a null pointer.
    return reinterpret_cast<F>(dlsym(library_, name));
  }
  void* library_ = nullptr;
};

// A function exported under a C++ mangled name would not be found here. EXPECT lets the loop go
// on, so one run lists all the missing names.
TEST_F(CLinkage, EveryPlatformFunctionIsFoundByItsPlainName) {
  for (const char* name : kPlainNames) {
    EXPECT_NE(dlsym(library_, name), nullptr) << name;
  }
}

// Called as a C host calls them: through plain function pointers of C types.
TEST_F(CLinkage, FunctionsFoundByNameWorkAsDeclared) {
  using AllocString = char16_t* (*)(const char16_t*);
  using StringLength = uint32_t (*)(char16_t*);
  using FreeString = void (*)(char16_t*);
  using ToInteger = int (*)(const char16_t*);
  auto alloc = Find<AllocString>("SysAllocString");
  auto length = Find<StringLength>("SysStringLen");
  auto release = Find<FreeString>("SysFreeString");
  auto toInteger = Find<ToInteger>("_wtoi");
  // Checked before the first call, as calling through a null pointer would crash the test program.
  ASSERT_TRUE(alloc && length && release && toInteger);
  // The four characters of "-417" give length 4 and the integer -417. The string goes back to the
  // library that allocated it, before TearDown closes the handle.
  char16_t* text = alloc(u"-417");
  EXPECT_EQ(length(text), 4u);
  EXPECT_EQ(toInteger(text), -417);
  release(text);
}

}  // namespace
