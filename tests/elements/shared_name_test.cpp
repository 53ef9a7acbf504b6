#include "elements/shared_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

}  // namespace
}  // namespace orvo
