#include "elements/shared_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvo {
namespace {

TEST(SharedName, HoldersOfOneTextShareOneCopy) {
  std::u16string text = u"InitialXPosition";
  const SharedName first = SharedName::Of(text);
  text[0] = u'X';  // the name is a copy, not a view of its source
  const SharedName second = SharedName::Of(u"InitialXPosition");
  EXPECT_EQ(first.View(), u"InitialXPosition");
  EXPECT_EQ(first.View().data(), second.View().data());
  // Letter case makes another name: callers compare as they choose.
  EXPECT_NE(SharedName::Of(u"initialxposition").View().data(), first.View().data());
}

TEST(SharedName, CopiesAndMovesKeepTheTextUntilTheLastHolderGoes) {
  SharedName moved = SharedName::Of(u"OriginNode");
  {
    SharedName copy = moved;
    SharedName assigned = SharedName::Of(u"ExtremityNode");
    assigned = copy;
    EXPECT_EQ(assigned.View(), u"OriginNode");
    SharedName target = std::move(moved);
    moved = std::move(target);
  }
  EXPECT_EQ(moved.View(), u"OriginNode");
  // Once every holder went, the text is kept anew.
  moved = SharedName::Of(u"ExtremityNode");
  EXPECT_EQ(SharedName::Of(u"OriginNode").View(), u"OriginNode");
  EXPECT_EQ(moved.View(), u"ExtremityNode");
}

// The names taken last are found again without a lookup, more of them than
// are kept in mind included; one whose last holder went is made anew, and is
// never handed out from memory (under the sanitizer, a use after free).
TEST(SharedName, NamesTakenAgainShareTheirCopyAndNamesLetGoOfAreMadeAnew) {
  std::vector<SharedName> held;
  for (const char16_t* text : {u"A", u"B", u"C", u"D", u"E", u"A", u"E", u"B"}) {
    held.push_back(SharedName::Of(text));
  }
  EXPECT_EQ(held[5].View().data(), held[0].View().data());
  EXPECT_EQ(held[6].View().data(), held[4].View().data());
  EXPECT_EQ(held[7].View().data(), held[1].View().data());
  { const SharedName gone = SharedName::Of(u"Gone"); }
  held.clear();
  EXPECT_EQ(SharedName::Of(u"Gone").View(), u"Gone");
  EXPECT_EQ(SharedName::Of(u"A").View(), u"A");
}

}  // namespace
}  // namespace orvo
