/*
 * Pins the name hash to fixed values and checks that its forms agree, whether the text comes as a
 * zero-terminated pointer, a counted view or a String. A null pointer and an empty view both hash
 * as the empty text.
 */
#include "framework/hash.h"

#include <gtest/gtest.h>

#include "com/text.h"
#include "framework/string.h"

namespace {

// These values fix the order of every name-keyed table: they must never change.
TEST(HashProcTest, GivesTheDocumentedValues) {
  struct Case {
    std::u16string_view text;
    ULONG hash;
  };
  const Case cases[] = {
      {u"", 0x811C9DC5u},           {u"a", 0x2B24D044u},
      {u"A", 0x6AD58324u},          {u"Schematics.mdl", 0x1A4F10F2u},
      {u"SCH_Object", 0x457F994Fu}, {u"\u00e9t\u00e9", 0x3A3C17B9u},
      {u"Node-1", 0x6B6FBDB1u},     {u"\u4e2d\u6587", 0x494CCA8Eu},
      {u"S\u0100-\uffff7", 0x63E0B2D5u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.text));
    EXPECT_EQ(com::HashProc(c.text), c.hash);
    EXPECT_EQ(HashProc(String(c.text).c_str()), c.hash);
    EXPECT_EQ(com::HashProc(String(c.text)), c.hash);
  }
}

TEST(HashProcTest, NullIsTheEmptyTextAndLengthsCountZeros) {
  EXPECT_EQ(HashProc(static_cast<const OLECHAR*>(nullptr)), 0x811C9DC5u);
  EXPECT_EQ(com::HashProc(std::u16string_view()), 0x811C9DC5u);
  const OLECHAR withZero[] = {u'a', 0, u'b', 0};
  // The pointer form stops at the first zero and hashes just "a"; the view of length 3 also takes
  // in the zero and "b".
  EXPECT_EQ(HashProc(withZero), HashProc(u"a"));
  EXPECT_NE(com::HashProc(std::u16string_view(withZero, 3)), HashProc(u"a"));
}

}  // namespace
