#include "elements/cached_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo {
namespace {

// The names of `names` that answer their own number, each once asked.
std::vector<std::u16string> NamesKeepingTheirValues(const CachedValues& values,
                                                    const std::vector<std::u16string>& names) {
  std::vector<std::u16string> kept;
  for (size_t i = 0; i < names.size(); ++i) {
    Variant value;
    if (values.Get(names[i], value.Put()) == S_OK && value.Type() == VT_I4 &&
        value.Get().lVal == static_cast<LONG>(i)) {
      kept.push_back(names[i]);
    }
  }
  return kept;
}

TEST(CachedValues, EveryValueStaysFoundWhateverIsRemovedAroundIt) {
  const std::vector<std::u16string> names = {u"A", u"B", u"C", u"D", u"E"};
  // Each case removes some names from the five kept; the others keep their values.
  const struct {
    std::vector<std::u16string> removed;
    std::vector<std::u16string> left;
  } cases[] = {
      {{u"A"}, {u"B", u"C", u"D", u"E"}},
      {{u"B"}, {u"A", u"C", u"D", u"E"}},
      {{u"D"}, {u"A", u"B", u"C", u"E"}},
      {{u"a", u"b"}, {u"C", u"D", u"E"}},
      {{u"A", u"B", u"C", u"D", u"E"}, {}},
      {{u"E", u"A", u"C"}, {u"B", u"D"}},
  };
  for (const auto& c : cases) {
    CachedValues values;
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(values.Set(names[i], Variant(static_cast<LONG>(i)).Get()), S_OK);
    }
    for (const std::u16string& name : c.removed) EXPECT_EQ(values.Remove(name), S_OK);
    EXPECT_EQ(NamesKeepingTheirValues(values, names), c.left);
    for (const std::u16string& name : c.removed) {
      Variant value;
      EXPECT_EQ(values.Get(name, value.Put()), E_FAIL);
      EXPECT_EQ(values.Remove(name), S_FALSE);
    }
    // A name removed is kept again, beside the others.
    ASSERT_EQ(values.Set(names[0], Variant(LONG{0}).Get()), S_OK);
    EXPECT_EQ(NamesKeepingTheirValues(values, names).front(), u"A");
  }
}

TEST(CachedValues, ClearedValuesAnswerAsNamesNotKept) {
  CachedValues values;
  EXPECT_EQ(values.Remove(u"A"), S_OK);  // nothing ever kept
  Variant value;
  EXPECT_EQ(values.Get(u"A", value.Put()), S_FALSE);
  for (const char16_t* name : {u"A", u"B", u"C"}) {
    ASSERT_EQ(values.Set(name, Variant(u"text").Get()), S_OK);
  }
  ASSERT_EQ(values.Set(u"c", Variant(LONG{2}).Get()), S_OK);  // replaces C
  ASSERT_EQ(values.Get(u"C", value.Put()), S_OK);
  EXPECT_EQ(value.Type(), VT_I4);
  values.Clear();
  for (const char16_t* name : {u"A", u"B", u"C"}) EXPECT_EQ(values.Get(name, value.Put()), E_FAIL);
  ASSERT_EQ(values.Set(u"B", Variant(LONG{1}).Get()), S_OK);
  EXPECT_EQ(NamesKeepingTheirValues(values, {u"A", u"B"}), std::vector<std::u16string>{u"B"});
}

}  // namespace
}  // namespace orvo
