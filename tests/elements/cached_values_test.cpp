/*
 * Checks a store of VARIANTs kept under names compared without regard to case. Values enter by
 * Set, which the tests read back as copies through Get, or by Keep, which empties the caller's
 * VARIANT and lends a pointer to the kept one, as Lend does later. The answers for a missing name
 * depend on the store's past: one that has never held a value answers differently from one that
 * was emptied, so the tests check both states.
 */
#include "elements/cached_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/bstr.h"

namespace orvo {
namespace {

// The names of `names` that answer their own number, each once asked.
std::vector<std::u16string> NamesKeepingTheirValues(const CachedValues& values,
                                                    const std::vector<std::u16string>& names) {
  // The index serves as both the position in names and the number expected, so a caller stores
  // LONG i under names[i]. A name found with another type or number is left out just like a
  // missing one.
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
      // These two answers hold in the fifth case too, where nothing is left: an emptied store does
      // not go back to the S_FALSE and S_OK of one never filled.
      EXPECT_EQ(values.Get(name, value.Put()), E_FAIL);
      EXPECT_EQ(values.Remove(name), S_FALSE);
    }
    // A name removed is kept again, beside the others.
    ASSERT_EQ(values.Set(names[0], Variant(LONG{0}).Get()), S_OK);
    // Set above guarantees at least one name, so front() is valid even after the case that removes
    // all five.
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
  // B sits at index 1 of this shorter list, which is why it was set to 1 above.
  EXPECT_EQ(NamesKeepingTheirValues(values, {u"A", u"B"}), std::vector<std::u16string>{u"B"});
}

// A text VARIANT the caller owns.
VARIANT TextValue(const char16_t* text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text);
  return value;
}

TEST(CachedValues, AKeptValueIsTakenOverAndLentWhereItIsKept) {
  CachedValues values;
  EXPECT_EQ(values.Lend(u"A"), nullptr);
  VARIANT text = TextValue(u"Station_1");
  // Noted before Keep, which leaves the caller's VARIANT empty; afterwards it tells a moved string
  // from a copied one.
  const BSTR given = text.bstrVal;
  const VARIANT* kept = values.Keep(u"A", &text);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(text.vt, VT_EMPTY);  // taken over, nothing to let go of
  EXPECT_EQ(kept->bstrVal, given);
  EXPECT_EQ(values.Lend(u"a"), kept);
  Variant copy;
  ASSERT_EQ(values.Get(u"A", copy.Put()), S_OK);
  EXPECT_NE(copy.Get().bstrVal, given);
  EXPECT_EQ(std::u16string(copy.Get().bstrVal), u"Station_1");
  EXPECT_EQ(values.Lend(u"B"), nullptr);

  // A value kept again under an equal name replaces the first.
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 7;
  kept = values.Keep(u"a", &number);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->vt, VT_I4);
  EXPECT_EQ(values.Lend(u"A"), kept);
}

TEST(CachedValues, ALentTextLastsWhileMoreValuesAreKept) {
  CachedValues values;
  std::vector<std::u16string> names;
  for (int i = 0; i < 24; ++i) names.push_back(u"Name" + std::u16string(1, char16_t(u'A' + i)));
  for (int i = 0; i < 3; ++i) {
    VARIANT text = TextValue(names[i].c_str());
    ASSERT_NE(values.Keep(names[i], &text), nullptr);
  }
  // Only the string pointer is held across the later calls. The VARIANT around it may move as the
  // store grows, so a pointer from Lend must not be used that way.
  const BSTR lent = values.Lend(names[2])->bstrVal;
  // The later values move the earlier ones beyond the inline places; the
  // text stays where it was.
  for (size_t i = 3; i < names.size(); ++i) {
    VARIANT text = TextValue(names[i].c_str());
    ASSERT_NE(values.Keep(names[i], &text), nullptr);
  }
  EXPECT_EQ(std::u16string(lent), names[2]);
  EXPECT_EQ(values.Lend(names[2])->bstrVal, lent);
}

TEST(CachedValues, AValueHeldByReferenceIsKeptAsACopyAndStaysTheCallers) {
  CachedValues values;
  LONG target = 5;
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_I4 | VT_BYREF;
  reference.plVal = &target;
  // Null here does not mean that nothing was kept: the value is stored as a copy but not lent, and
  // Lend has to be asked for it.
  EXPECT_EQ(values.Keep(u"A", &reference), nullptr);
  EXPECT_EQ(reference.vt, VT_I4 | VT_BYREF);
  // Changing the target after Keep shows when the copy was taken: the kept value stays 5.
  target = 6;
  const VARIANT* kept = values.Lend(u"A");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->vt, VT_I4);
  EXPECT_EQ(kept->lVal, 5);
}

}  // namespace
}  // namespace orvo
