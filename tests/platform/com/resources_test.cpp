/*
 * Tests string resources, which code registers as tables of ids and texts for a module. The
 * fixture gives the running program a small table before each test and revokes it afterwards.
 * LoadStringW and LoadResourceString then look texts up by module and id, the former into a buffer
 * or as a pointer to the stored text, the latter as a string. The last test uses modules created
 * just to carry a table, which disappears when they are freed.
 */
#include "com/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StringResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null name asks for the main program itself.
    ASSERT_EQ(GetModuleHandleExW(0, nullptr, &program), TRUE);
    // The ids have gaps, and 20 has an empty text, so that an empty entry can be compared with a
    // missing one such as 99.
    ASSERT_TRUE(com::RegisterStringTable(program, {{2, u"Field"}, {13, u"Search..."}, {20, u""}}));
  }
  // ReplacingAndRevokingATable has already revoked the table by then, so this may find none.
  void TearDown() override { com::RevokeStringTable(program); }

  HMODULE program = nullptr;
};

TEST_F(StringResources, CopiesTheTextCutToTheBuffer) {
  struct Case {
    UINT id;
    int size;
    int result;
    std::u16string text;
  };
  // The size includes the terminating zero. "Field" needs 6: a size of 5 cuts it to "Fiel" and
  // returns 4, and a size of 1 leaves room for the zero alone. An empty and a missing text give
  // the same answer.
  const Case cases[] = {
      {2, 64, 5, u"Field"},      {2, 6, 5, u"Field"}, {2, 5, 4, u"Fiel"}, {2, 1, 0, u""},
      {13, 64, 9, u"Search..."}, {20, 64, 0, u""},    {99, 64, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " size " << c.size);
    char16_t buffer[64];
    // With the buffer full of '#', a forgotten zero would make the text compared below run on.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(program, c.id, buffer, c.size), c.result);
    EXPECT_EQ(std::u16string(buffer), c.text);
  }
  EXPECT_EQ(com::LoadResourceString(program, 13), u"Search...");
  EXPECT_EQ(com::LoadResourceString(program, 99), u"");
}

TEST_F(StringResources, SizeZeroHandsOutTheTextItself) {
  const char16_t* text = nullptr;
  // With size 0 the buffer argument is really the address of a pointer, which is set to the stored
  // text. The returned length says where that text ends.
  EXPECT_EQ(LoadStringW(program, 2, reinterpret_cast<LPWSTR>(&text), 0), 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 5), u"Field");
  EXPECT_EQ(LoadStringW(program, 99, reinterpret_cast<LPWSTR>(&text), 0), 0);
}

TEST_F(StringResources, NullModuleIsTheMainProgram) {
  char16_t buffer[16];
  EXPECT_EQ(LoadStringW(nullptr, 2, buffer, 16), 5);
  EXPECT_EQ(std::u16string(buffer), u"Field");
}

TEST_F(StringResources, BadArgumentsLoadNothing) {
  char16_t buffer[4] = {u'#'};
  EXPECT_EQ(LoadStringW(program, 2, nullptr, 10), 0);
  EXPECT_EQ(LoadStringW(program, 2, buffer, -1), 0);
  // The address of a local variable stands in for a handle that belongs to no module.
  int notAModule = 0;
  EXPECT_EQ(LoadStringW(reinterpret_cast<HMODULE>(&notAModule), 2, buffer, 4), 0);
  // A failed load with a usable buffer leaves an empty text there instead of the old '#'.
  EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(StringResources, RefusesMalformedTables) {
  int stand = 0;
  auto module = reinterpret_cast<HMODULE>(&stand);
  // Refused are an id given twice, a null text and a null module. LoadStringW takes null for the
  // main program, but registering does not.
  EXPECT_FALSE(com::RegisterStringTable(module, {{1, u"a"}, {1, u"b"}}));
  EXPECT_FALSE(com::RegisterStringTable(module, {{1, nullptr}}));
  EXPECT_FALSE(com::RegisterStringTable(nullptr, {{1, u"a"}}));
  // A refused table leaves nothing behind, not even its valid entries.
  EXPECT_EQ(com::LoadResourceString(module, 1), u"");
  EXPECT_EQ(com::CreateResourceModule({{1, u"a"}, {1, u"b"}}), nullptr);
}

TEST_F(StringResources, ReplacingAndRevokingATable) {
  ASSERT_TRUE(com::RegisterStringTable(program, {{2, u"Champ"}}));
  EXPECT_EQ(com::LoadResourceString(program, 2), u"Champ");
  EXPECT_EQ(com::LoadResourceString(program, 13), u"") << "the whole table is replaced";
  com::RevokeStringTable(program);
  EXPECT_EQ(com::LoadResourceString(program, 2), u"");
}

TEST(ResourceModules, HoldTheirTableUntilFreed) {
  HMODULE localized = com::CreateResourceModule({{2, u"Champ"}, {3, u"Requete"}});
  ASSERT_NE(localized, nullptr);
  char16_t buffer[16];
  EXPECT_EQ(LoadStringW(localized, 3, buffer, 16), 7);
  EXPECT_EQ(std::u16string(buffer), u"Requete");
  // Such a module holds texts and no code, so a function lookup finds nothing.
  EXPECT_EQ(GetProcAddress(localized, "DllGetClassObject"), nullptr);

  HMODULE another = com::CreateResourceModule({{2, u"Feld"}});
  EXPECT_NE(another, localized);
  EXPECT_EQ(com::LoadResourceString(another, 2), u"Feld");

  EXPECT_EQ(FreeLibrary(localized), TRUE);
  // The freed handle is now just an unknown module and must be answered as one, while the other
  // module keeps its table.
  EXPECT_EQ(com::LoadResourceString(localized, 2), u"");
  EXPECT_EQ(FreeLibrary(localized), FALSE) << "released once";
  EXPECT_EQ(com::LoadResourceString(another, 2), u"Feld");
  EXPECT_EQ(FreeLibrary(another), TRUE);
}

}  // namespace
