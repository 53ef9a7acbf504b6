// The node flags a save writes into the stored diagram's properties, in the
// form the load reads back.
#include <algorithm>

#include <gtest/gtest.h>

#include "diagram/flag_lists.h"
#include "elements/element_kinds_fixture.h"
#include "interfaces/error_codes.h"

namespace orvo::testing {
namespace {

// The tests flag nodes, call SaveProperties and look at the text left in storedD1_'s property set.
// Read runs that text through the list reader, to compare names rather than their escaped form.
class SaveFlagsTest : public ElementKindsTest {
 protected:
  std::u16string StoredText(const char16_t* key) {
    Variant value;
    if (storedD1_->properties) storedD1_->properties->GetProperty(BString(key).Get(), value.Put());
    return value.Type() == VT_BSTR ? std::u16string(com::View(value.Get().bstrVal)) : u"<none>";
  }
  static void SetFlags(IMireloElement* node, VARIANT_BOOL root, VARIANT_BOOL end) {
    ComPtr<IMireloNodeImpl> flags = ComPtr<IMireloElement>(node).As<IMireloNodeImpl>();
    // A failed ASSERT leaves this helper only; the test that called it runs on with the failure
    // recorded.
    ASSERT_EQ(flags->put_RootFlag(root), S_OK);
    ASSERT_EQ(flags->put_EndFlag(end), S_OK);
  }
  static std::vector<std::u16string> Read(std::u16string_view list) {
    std::vector<std::u16string> names;
    for (const String& name : ReadFlagList(list))
      names.emplace_back(name.View());
    return names;
  }
};

TEST_F(SaveFlagsTest, FlaggedNodeNamesAreWrittenEscapedAndReadBackWhole) {
  // "a;b" is a root, "e" an end and "c\d" both, so a save that mixed up the two lists would show
  // in either comparison.
  SetFlags(Node(u"a;b").Get(), VARIANT_TRUE, VARIANT_FALSE);
  SetFlags(Node(u"c\\d").Get(), VARIANT_TRUE, VARIANT_TRUE);
  SetFlags(Node(u"e").Get(), VARIANT_FALSE, VARIANT_TRUE);
  Node(u"unflagged");
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->put_LastAlgoCLSID(BString(u"{algo}").Get()), S_OK);

  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->SaveProperties(), S_OK);
  const std::u16string roots = StoredText(u"FLAG_ROOT");
  const std::u16string ends = StoredText(u"FLAG_END");
  EXPECT_EQ(StoredText(u"LastAlgoCLSID"), u"{algo}");
  // Names in the node table's walk order, whichever that is.
  std::vector<std::u16string> rootNames = Read(roots);
  std::vector<std::u16string> endNames = Read(ends);
  std::sort(rootNames.begin(), rootNames.end());
  std::sort(endNames.begin(), endNames.end());
  EXPECT_EQ(rootNames, (std::vector<std::u16string>{u"a;b", u"c\\d"}));
  EXPECT_EQ(endNames, (std::vector<std::u16string>{u"c\\d", u"e"}));
  // The raw text is checked too, since a writer and a reader sharing some other escape would still
  // pass the round trip above.
  EXPECT_NE(roots.find(u"a\\;b;"), std::u16string::npos);
}

// An empty name would end the list and a name ending in a backslash would
// join the next one: such a node is left out, so that the others keep their flags.
TEST_F(SaveFlagsTest, ANameTheListCannotCarryIsLeftOutAndTheOthersKeepTheirFlags) {
  SetFlags(Node(u"").Get(), VARIANT_TRUE, VARIANT_TRUE);
  SetFlags(Node(u"g\\").Get(), VARIANT_TRUE, VARIANT_TRUE);
  SetFlags(Node(u"h").Get(), VARIANT_TRUE, VARIANT_TRUE);
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->SaveProperties(), S_OK);
  // Had the second node been written, its list g\;h; would read back as the single name "g;h" and
  // "h" would lose its flag.
  EXPECT_EQ(StoredText(u"FLAG_ROOT"), u"h;");
  EXPECT_EQ(StoredText(u"FLAG_END"), u"h;");
}

TEST_F(SaveFlagsTest, NoFlaggedNodeWritesEmptyListsAndAReadOnlyDiagramWritesNone) {
  Node(u"a");
  ASSERT_EQ(diagram_.As<IMireloDiagramImpl>()->SaveProperties(), S_OK);
  EXPECT_EQ(StoredText(u"FLAG_ROOT"), u"");
  EXPECT_EQ(StoredText(u"FLAG_END"), u"");

  ComPtr<LoadableStoredDiagram> locked = AddStoredDiagram(u"Locked", 77);
  locked->readOnly = VARIANT_TRUE;
  ComPtr<IMireloDiagram> readOnly = Open(u"Locked");
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(readOnly.As<IMireloDiagramImpl>()->SaveProperties(), SCH_E_READ_ONLY);
  // The refusal has to come before the first write, not after some of the properties have gone
  // out.
  EXPECT_TRUE(locked->writes.empty());
}

TEST(FlagListTest, AListReadsItsNamesUpToTheFirstEmptyOne) {
  struct Case {
    const char16_t* list;
    std::vector<std::u16string> names;
  };
  // In the last case the text is a\\;b; where the first backslash stands before another backslash
  // and stays, while the second escapes the separator. The name is a\;b.
  const Case cases[] = {
      {u"", {}},
      {u"a;b;", {u"a", u"b"}},
      {u"a;b", {u"a"}},  // the text after the last ";" is no name
      {u"a;;b;", {u"a"}},
      {u"a\\;b;c;", {u"a;b", u"c"}},
      {u"a\\\\;b;", {u"a\\;b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.list));
    std::vector<std::u16string> names;
    for (const String& name : ReadFlagList(c.list))
      names.emplace_back(name.View());
    EXPECT_EQ(names, c.names);
    String written;
    for (const std::u16string& name : names)
      AppendFlagListName(written, name);
    std::vector<std::u16string> again;
    for (const String& name : ReadFlagList(written.View()))
      again.emplace_back(name.View());
    // The names are compared, not the texts, because writing need not give the first text back:
    // "a;b" reads as "a" alone.
    EXPECT_EQ(again, names);
  }
}

}  // namespace
}  // namespace orvo::testing
