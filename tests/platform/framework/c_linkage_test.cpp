// The framework library's platform functions are found by their plain names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FrameworkCLinkage, PlatformFunctionsAreFoundByTheirPlainNames) {
  // The symbols are looked up in this library's handle by unmangled name, so a function that lost
  // its C linkage is not found. The call below also confirms HashProc's signature and result
  // through the pointer.
  void* library = dlopen(ORVO_FRAMEWORK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"QvCreateInstance", "QvStreamRead", "QvStreamWrite", "HashProc"}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  using Hash = uint32_t (*)(const char16_t*);
  auto hash = reinterpret_cast<Hash>(dlsym(library, "HashProc"));
  ASSERT_NE(hash, nullptr);
  EXPECT_EQ(hash(u"a"), 0x2B24D044u);
  dlclose(library);
}

}  // namespace
