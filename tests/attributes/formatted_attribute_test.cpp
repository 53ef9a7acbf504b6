// The formatted attribute: its parameter text, its filling of marks and its
// setters.
#include <gtest/gtest.h>

#include "attributes/composite_fixture.h"
#include "attributes/schematic_attribute_formatted.h"

namespace orvo::testing {
namespace {

// Takes a formatted attribute through its whole life: a parameter text goes in, comes apart into a
// format and a list of names, is written again, and the format is then filled with the texts of
// the named components. The helpers read the two parts back through the public getters, so each
// test compares plain strings and vectors. The loops over cases either give each attribute a name
// of its own or delete it before the next pass. The last test calls the filling step directly,
// without a class or an object.
class FormattedAttributeTest : public CompositeAttributeTest {
 protected:
  ComPtr<ISchematicAttributeFormatted> NewFormatted(std::u16string_view name = u"Label") {
    return Create<ISchematicAttributeFormatted>(name, CLSID_SchematicAttributeFormatted);
  }
  // A failing getter is recorded and the helper still returns, since gtest's fatal assertions
  // cannot be used in a function that returns a value.
  static std::u16string FormatOf(ISchematicAttributeFormatted* formatted) {
    BString format;
    EXPECT_EQ(formatted->get_FormatString(format.Put()), S_OK);
    return std::u16string(format.View());
  }
  static std::vector<std::u16string> NamesIn(ISchematicAttributeFormatted* formatted) {
    Variant names;
    EXPECT_EQ(formatted->get_AttributeNames(names.Put()), S_OK);
    return NamesOf(names);
  }
};

// `format` and `names` are the parts with their escapes taken away; `written` is the text after an
// update, which can differ from `stored`: "abc" comes back as "abc#".
struct TextCase {
  const char* label;
  std::u16string stored;
  std::u16string format;
  std::vector<std::u16string> names;
  std::u16string written;
};

TEST_F(FormattedAttributeTest, ReadsAndWritesItsParameterText) {
  // Ten components exist so that the ten-name case is cut by the limit of eight and not by a
  // missing component. Nowhere is left out on purpose, and its name is still kept.
  for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J"})
    Component(name, Variant(u"x"));
  // An unescaped hash sign ends a part, an escaped one belongs to it. The stored text \#%s#A
  // therefore gives the format #%s and the single name A, and the escape is put back on writing.
  const TextCase cases[] = {
      {"two components", u"%s-%s#A#B", u"%s-%s", {u"A", u"B"}, u"%s-%s#A#B"},
      {"a hash sign in the format", u"\\#%s#A", u"#%s", {u"A"}, u"\\#%s#A"},
      {"no components", u"abc#", u"abc", {}, u"abc#"},
      {"no separator", u"abc", u"abc", {}, u"abc#"},
      {"empty", u"", u"", {}, u"#"},
      {"ten names keep eight",
       u"f#A#B#C#D#E#F#G#H#I#J",
       u"f",
       {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H"},
       u"f#A#B#C#D#E#F#G#H"},
      {"a hash sign in a name", u"%s#A\\#B#C", u"%s", {u"A#B", u"C"}, u"%s#A\\#B#C"},
      {"a name the class lacks", u"%s#Nowhere", u"%s", {u"Nowhere"}, u"%s#Nowhere"},
      // Read from storage as it stands, though the text it makes differs.
      {"a format ending in a backslash", u"f\\", u"f\\", {}, u"f\\#"},
  };
  int index = 0;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeFormatted> formatted =
        NewFormatted(u"Label" + std::u16string(1, u'a' + index++));
    ASSERT_EQ(ReadParameters(formatted.Get(), c.stored), S_OK);
    EXPECT_EQ(FormatOf(formatted.Get()), c.format);
    EXPECT_EQ(NamesIn(formatted.Get()), c.names);
    // The update comes before the comparison because `written` is the text built from the parts,
    // with its separator after the format even where no name follows.
    ASSERT_EQ(As<ISchematicObjectModelUpdate>(formatted.Get())->UpdateInitString(), S_OK);
    EXPECT_EQ(InitStringOf(formatted.Get()), c.written);
  }
}

TEST_F(FormattedAttributeTest, RefusesANewerVersionAndAFormatEndingInABackslash) {
  ComPtr<ISchematicAttributeFormatted> formatted = NewFormatted();
  // A format is set first so that skipping the newer text can be seen: had it been read, the
  // format would now be "new".
  ASSERT_EQ(formatted->put_FormatString(BString(u"%s!").Get()), S_OK);
  // A newer text is not read; the attribute writes its own again.
  EXPECT_EQ(ReadParameters(formatted.Get(), u"new#A", 2), S_OK);
  EXPECT_EQ(FormatOf(formatted.Get()), u"%s!");
  EXPECT_EQ(InitStringOf(formatted.Get()), u"%s!#");
  // A trailing backslash would escape the separator written after the format, so the setter
  // refuses it, while the same text read from storage is accepted.
  EXPECT_EQ(formatted->put_FormatString(BString(u"a\\").Get()), E_INVALIDARG);
  ASSERT_FALSE(reporter_.Reports().empty());
  // The refusal is reported as well as returned, and the report carries the interface whose setter
  // failed.
  EXPECT_EQ(reporter_.Reports().back().failing, ISchematicAttributeFormatted::iid);
  // A refused put leaves the earlier format in place.
  EXPECT_EQ(FormatOf(formatted.Get()), u"%s!");
  // A backslash elsewhere is kept, and comes back.
  ASSERT_EQ(formatted->put_FormatString(BString(u"a\\b#c").Get()), S_OK);
  // The hash sign inside the format has to be escaped here, or the copy would end its format at
  // "a\b" and take "c" for a name.
  const std::u16string written = InitStringOf(formatted.Get());
  ComPtr<ISchematicAttributeFormatted> copy = NewFormatted(u"Copy");
  ASSERT_EQ(ReadParameters(copy.Get(), written), S_OK);
  EXPECT_EQ(FormatOf(copy.Get()), u"a\\b#c");
}

TEST_F(FormattedAttributeTest, AttributeNamesTakeOnlyAnArrayOfTextsAndKeepEight) {
  ComPtr<ISchematicAttributeFormatted> formatted = NewFormatted();
  ASSERT_EQ(formatted->put_AttributeNames(NameArray({u"A", u"B"}).Get()), S_OK);
  // A single number is no array; the next check shows that the refusal did not clear the two names
  // already held.
  EXPECT_EQ(formatted->put_AttributeNames(Variant(LONG(1)).Get()), E_INVALIDARG);
  EXPECT_EQ(NamesIn(formatted.Get()), (std::vector<std::u16string>{u"A", u"B"}));
  std::vector<std::u16string> ten;
  // Gives N0 to N9. Names beyond the eighth are dropped without an error, so a caller learns of
  // the cut only by reading the names back.
  for (int i = 0; i < 10; ++i)
    ten.push_back(u"N" + std::u16string(1, u'0' + i));
  ASSERT_EQ(formatted->put_AttributeNames(NameArray(ten).Get()), S_OK);
  EXPECT_EQ(NamesIn(formatted.Get()).size(), 8u);
  // An empty array is accepted and clears the names. The getter then answers with an empty variant
  // and not with an array of no elements, which is why the variant is looked at directly.
  ASSERT_EQ(formatted->put_AttributeNames(NameArray({}).Get()), S_OK);
  Variant none;
  ASSERT_EQ(formatted->get_AttributeNames(none.Put()), S_OK);
  EXPECT_EQ(none.Type(), VT_EMPTY);
}

struct ValueCase {
  const char* label;
  std::u16string format;
  std::vector<std::u16string> components;
  std::u16string value;
};

TEST_F(FormattedAttributeTest, FillsTheMarksWithTheComponentsTexts) {
  Component(u"One", Variant(LONG(1)));
  Component(u"X", Variant(u"x"));
  // This text holds marks of its own, to show that inserted text is not walked again.
  Component(u"Marks", Variant(u"%s%%"));
  // Each %s takes the next name and %% becomes one percent sign; other letters after a percent
  // sign are left alone and use up no name. So "%d %n %x %s %" with One gives "%d %n %x 1 %".
  // Without names nothing is walked, and even "%%" stays doubled.
  const ValueCase cases[] = {
      {"two marks", u"%s-%s", {u"One", u"X"}, u"1-x"},
      {"a mark left over", u"%s-%s", {u"One"}, u"1-%s"},
      {"a percent sign", u"50%% of %s", {u"X"}, u"50% of x"},
      {"no components", u"50%% of %s", {}, u"50%% of %s"},
      {"a component text holding marks", u"[%s] %s", {u"Marks", u"X"}, u"[%s%%] x"},
      {"no printf conversions", u"%d %n %x %s %", {u"One"}, u"%d %n %x 1 %"},
      {"a name the class lacks", u"<%s>", {u"Nowhere"}, u"<>"},
      {"the attribute itself", u"<%s>", {u"Label"}, u"<>"},
  };
  int index = 0;
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Index 7 is the last case, which needs an attribute with the very name it lists as its
    // component. Adding or moving cases before it means changing this number.
    const std::u16string name = index == 7 ? u"Label" : u"F" + std::u16string(1, u'a' + index);
    ++index;
    ComPtr<ISchematicAttributeFormatted> formatted = NewFormatted(name);
    ASSERT_EQ(formatted->put_FormatString(BString(c.format).Get()), S_OK);
    ASSERT_EQ(formatted->put_AttributeNames(NameArray(c.components).Get()), S_OK);
    // A new element for each case, so no value kept on an object by an earlier one can answer.
    ComPtr<CachingObject> object = NewElement();
    EXPECT_EQ(TextValueOf(formatted.Get(), Identity(object)), c.value);
    ASSERT_EQ(formatted->Delete(), S_OK);
  }
}

TEST_F(FormattedAttributeTest, LongTextsOfSeparatorsAndEscapesAreReadWhole) {
  struct Case {
    const char* label;
    char16_t unit;
    bool readsBackAlike;  // a format ending in a backslash escapes the "#" after it
  };
  const Case cases[] = {{"hash signs", u'#', true}, {"backslashes", u'\\', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<ISchematicAttributeFormatted> formatted = NewFormatted();
    // At this length a reading that nested one call per character would risk running out of stack.
    ASSERT_EQ(ReadParameters(formatted.Get(), std::u16string(100000, c.unit)), S_OK);
    ASSERT_EQ(As<ISchematicObjectModelUpdate>(formatted.Get())->UpdateInitString(), S_OK);
    const std::u16string format = FormatOf(formatted.Get());
    ComPtr<ISchematicAttributeFormatted> copy = NewFormatted(u"Copy");
    ASSERT_EQ(ReadParameters(copy.Get(), InitStringOf(formatted.Get())), S_OK);
    EXPECT_EQ(FormatOf(copy.Get()) == format, c.readsBackAlike);
    // Both are deleted because the next pass makes its attributes under the same two names.
    ASSERT_EQ(formatted->Delete(), S_OK);
    ASSERT_EQ(copy->Delete(), S_OK);
  }
}

TEST(FormattedMarks, AreTheAttributesOwnWalk) {
  // The two marks give "%" and "s", which together look like a new mark but are not filled again;
  // the lone percent sign at the end stays.
  EXPECT_EQ(SchematicAttributeFormatted::FillMarks(u"%s%s%", {u"%", u"s"}), u"%s%");
  // The pair is taken from the left, so "%%" becomes "%" and the "s" after it is plain text; "a"
  // is not used.
  EXPECT_EQ(SchematicAttributeFormatted::FillMarks(u"%%s", {u"a"}), u"%s");
  EXPECT_EQ(SchematicAttributeFormatted::FillMarks(u"", {u"a"}), u"");
}

}  // namespace
}  // namespace orvo::testing
