/*
 * Pins down how BString treats null, empty and filled texts, and who owns the buffer after copies,
 * moves and the calls that hand out or take in a raw BSTR. The rule running through the tests is
 * that null and empty differ under == and as hash keys, while CompareNoCase takes them as equal.
 * Ownership is shown by comparing addresses, or by releasing one object and reading the other.
 */
#include "framework/bstring.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "com/bstr.h"
#include "framework/hash.h"

namespace {

TEST(BStringTest, NullEqualsOnlyNullAndEmptyIsNotNull) {
  const BString null;
  const BString alsoNull(static_cast<const OLECHAR*>(nullptr));
  const BString empty(u"");
  const BString text(u"Node");
  struct Case {
    const BString& a;
    const BString& b;
    bool equal;
  };
  // Null against empty stands in both orders, because a comparison that checks just one side for
  // null could pass one of them. The temporaries bound to the reference members live as long as
  // the array, since brace initialization of an aggregate extends their lifetime.
  const Case cases[] = {
      {null, alsoNull, true},
      {null, empty, false},
      {empty, null, false},
      {empty, BString(std::u16string_view()), true},
      {null, text, false},
      {text, BString(u"Node"), true},
      {text, BString(u"node"), false},
      {text, BString(u"Node "), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.a == c.b, c.equal);
  EXPECT_TRUE(alsoNull.IsNull());
  EXPECT_FALSE(empty.IsNull());
  // A default string_view has a null data pointer and length zero, yet it makes an empty BString.
  // Only a null OLECHAR pointer or no argument gives null here.
  EXPECT_FALSE(BString(std::u16string_view()).IsNull());
}

TEST(BStringTest, CopiesKeepNullAndOwnTheirText) {
  const BString null;
  BString nullCopy(null);
  EXPECT_TRUE(nullCopy.IsNull());

  BString original(u"abc");
  BString copy(original);
  // Two buffers with equal text: if the copy shared the address, both objects would free the same
  // BSTR.
  EXPECT_NE(copy.Get(), original.Get());
  EXPECT_TRUE(copy == original);

  BString assigned;
  assigned = original;
  // Releasing the source after the assignment shows that `assigned` holds a buffer of its own.
  original.Reset();
  EXPECT_EQ(assigned.View(), u"abc");

  BString moved(std::move(assigned));
  EXPECT_TRUE(assigned.IsNull());
  EXPECT_EQ(moved.View(), u"abc");
}

TEST(BStringTest, OutArgumentsAttachAndDetach) {
  BString name(u"old");
  // Put gives up the old text before handing out the slot. The callee overwrites the pointer
  // without looking at it, so "old" would otherwise be leaked.
  BSTR* slot = name.Put();
  EXPECT_TRUE(name.IsNull());
  *slot = SysAllocString(u"filled");
  EXPECT_EQ(name.View(), u"filled");

  // Detach passes ownership to `raw`, and Attach takes the same buffer back without copying, as
  // the equal address shows. In between, nothing would free it.
  BSTR raw = name.Detach();
  EXPECT_TRUE(name.IsNull());
  name.Attach(raw);
  EXPECT_EQ(name.Get(), raw);

  // Starts as a value that is not null, so the null found afterwards must have been written by
  // CopyTo: a null BString copies as null and still reports success.
  BSTR out = reinterpret_cast<BSTR>(1);
  ASSERT_EQ(BString().CopyTo(&out), S_OK);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(name.CopyTo(&out), S_OK);
  EXPECT_EQ(std::u16string_view(out), u"filled");
  // CopyTo hands out a separate text, which belongs to the caller and has to be freed here.
  SysFreeString(out);
  EXPECT_EQ(name.CopyTo(nullptr), E_POINTER);
}

TEST(BStringTest, EmbeddedZerosCountInEquality) {
  const OLECHAR units[] = {u'a', 0, u'b'};
  BString withZero;
  // The length is given, since an allocation that looks for the end would stop at the zero and
  // keep just "a". Equality has to use that length too, or the text would match "a".
  withZero.Attach(SysAllocStringLen(units, 3));
  EXPECT_EQ(withZero.Length(), 3u);
  EXPECT_FALSE(withZero == BString(u"a"));
  EXPECT_TRUE(withZero == BString(withZero));
}

TEST(BStringTest, CompareNoCaseTakesNullAsEmpty) {
  EXPECT_EQ(BString(u"FlowDirection").CompareNoCase(u"FLOWDIRECTION"), 0);
  // By code unit "a" (0x61) comes after "B" (0x42). The negative answer shows that case is put
  // aside for the order as well as for equality.
  EXPECT_LT(BString(u"a").CompareNoCase(u"B"), 0);
  EXPECT_EQ(BString().CompareNoCase(BString(u"")), 0);
  EXPECT_LT(BString().CompareNoCase(u"a"), 0);
}

TEST(BStringTest, KeysAHashTableWithNullAndEmptyApart) {
  struct Hash {
    // Hashing the view gives null and empty the same hash, so they share a bucket and it is ==
    // that keeps them apart. Four insertions leave three keys, because the second "n1" is a
    // duplicate.
    size_t operator()(const BString& key) const { return com::HashProc(key.View()); }
  };
  std::unordered_set<BString, Hash> keys;
  keys.insert(BString());
  keys.insert(BString(u""));
  keys.insert(BString(u"n1"));
  keys.insert(BString(u"n1"));
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys.count(BString()), 1u);
  EXPECT_EQ(com::HashProc(BString().View()), HashProc(u""));
  EXPECT_EQ(com::HashProc(BString(u"n1").View()), HashProc(u"n1"));
}

}  // namespace
