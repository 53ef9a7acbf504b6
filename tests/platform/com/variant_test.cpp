/*
 * Checks who owns what when variants are initialised, cleared and copied, and how VarCmp orders
 * two of them. The lifetime and copy tests look at pointers and reference counts: a copy must have
 * its own string, array or interface reference, while a by-reference variant owns nothing.
 * VariantCopy keeps such a reference, and VariantCopyInd replaces it with the value behind it. The
 * comparison tests run tables of value pairs through VarCmp and expect either an ordering or an
 * error code. Refused calls are also checked for leaving the destination or the variant as it was.
 */
#include "com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "variant_test_support.h"

namespace {

using namespace com::testing;

// Gives tests that need a live interface an object of their own. Reference counts are measured
// against a number taken within the test, because the fixture holds a reference too.
class VariantObjects : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(com::MakeObject(&object_), S_OK); }
  ComPtr<RecordingDispatch> object_;
};

TEST(VariantLifetime, InitEmptiesAndClearFreesWhatIsHeld) {
  VARIANT v;
  // Any type other than VT_EMPTY will do, so that the check afterwards proves VariantInit wrote
  // the field.
  v.vt = VT_I4;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"held");
  EXPECT_EQ(VariantClear(&v), S_OK);  // freed, as the leak checker sees
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
  // There is no result to look at; the call passes if it returns without touching the null
  // pointer.
  VariantInit(nullptr);
}

TEST(VariantLifetime, ClearRefusesUnknownTypes) {
  // Some of these are built from valid parts that don't go together: VT_VARIANT needs a reference
  // or an array around it, and EMPTY and NULL have no content to put in an array or to refer to.
  const VARTYPE bad[] = {0x7F, VT_VARIANT, VT_EMPTY | VT_ARRAY, VT_NULL | VT_BYREF, 0x8003};
  for (VARTYPE type : bad) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << type;
    // A variant that couldn't be cleared keeps its type; marking it empty would hide that nothing
    // was released.
    EXPECT_EQ(v.vt, type);
  }
}

TEST_F(VariantObjects, ClearReleasesInterfacesButNotReferences) {
  const ULONG before = RefCount(object_.Get());
  {
    Var held = Dispatch(object_.Get());
    EXPECT_EQ(RefCount(object_.Get()), before + 1);
  }
  EXPECT_EQ(RefCount(object_.Get()), before);

  // The reference points at this local variable and not at the object, so the variable must
  // outlive it.
  IDispatch* slot = object_.Get();
  Var reference = Ref(VT_DISPATCH, &slot);
  EXPECT_EQ(VariantClear(reference.Ptr()), S_OK);
  EXPECT_EQ(RefCount(object_.Get()), before);  // a reference owns nothing
}

TEST_F(VariantObjects, CopyIsDeep) {
  // The length is given because a view made from the pointer alone would stop at the zero. The
  // copy must go by the stored length of the BSTR, or it would hold just "a".
  const std::u16string_view zeroInside(u"a\0b", 3);
  Var text = Text(zeroInside);
  Var copy;
  ASSERT_EQ(VariantCopy(copy.Ptr(), text.Ptr()), S_OK);
  ASSERT_EQ(copy->vt, VT_BSTR);
  EXPECT_NE(copy->bstrVal, text->bstrVal);
  EXPECT_EQ(std::u16string_view(copy->bstrVal, SysStringLen(copy->bstrVal)), zeroInside);

  const ULONG before = RefCount(object_.Get());
  Var object = Dispatch(object_.Get());
  ASSERT_EQ(VariantCopy(copy.Ptr(), object.Ptr()), S_OK);  // frees the text first
  EXPECT_EQ(copy->pdispVal, object_.Get());
  // One reference belongs to the source variant and one to the copy. A copy of the bare pointer
  // would give only one, and the second clear would then release too much.
  EXPECT_EQ(RefCount(object_.Get()), before + 2);
}

TEST(VariantCopy, CopiesEveryValueType) {
  Var values[] = {Empty(),          Null(),        I1(-5),     UI1(200),
                  I2(-300),         UI2(60000),    I4(-7),     UI4(4000000000u),
                  I8(-1),           UI8(~0ull),    R4(1.5f),   R8(0.1),
                  Cy(125000),       Date(36526.5), Bool(true), Error(DISP_E_PARAMNOTFOUND),
                  Dec(true, 15, 1), Text(u"x")};
  for (Var& value : values) {
    // Starting from I4 1 makes a copy that does nothing visible, even when the source is EMPTY.
    Var copy = I4(1);
    ASSERT_EQ(VariantCopy(copy.Ptr(), value.Ptr()), S_OK);
    EXPECT_EQ(Describe(*copy), Describe(*value));
  }
}

TEST(VariantCopy, OfAnArrayCopiesTheArray) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_BSTR;
  v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  // The second of the two elements, so that copying only the first would be noticed.
  LONG index = 1;
  BSTR text = SysAllocString(u"second");
  ASSERT_EQ(SafeArrayPutElement(v.parray, &index, text), S_OK);
  // SafeArrayPutElement stores a copy of the string, so the original is still ours to free.
  SysFreeString(text);
  Var array(v);

  Var copy;
  ASSERT_EQ(VariantCopy(copy.Ptr(), array.Ptr()), S_OK);
  ASSERT_EQ(copy->vt, VT_ARRAY | VT_BSTR);
  ASSERT_NE(copy->parray, array->parray);
  BSTR element = nullptr;
  // The element comes out as a fresh copy too, which is why it is freed below.
  ASSERT_EQ(SafeArrayGetElement(copy->parray, &index, &element), S_OK);
  EXPECT_EQ(com::View(element), u"second");
  SysFreeString(element);
}

TEST(VariantCopy, KeepsReferencesAsReferences) {
  LONG target = 5;
  Var reference = Ref(VT_I4, &target);
  Var copy;
  ASSERT_EQ(VariantCopy(copy.Ptr(), reference.Ptr()), S_OK);
  EXPECT_EQ(copy->vt, VT_I4 | VT_BYREF);
  // The same address, not an equal number: the copy must go on following later changes to the
  // target.
  EXPECT_EQ(copy->plVal, &target);
}

TEST(VariantCopy, RefusesBadInputAndLeavesTheDestination) {
  Var dest = I4(9);
  EXPECT_EQ(VariantCopy(nullptr, dest.Ptr()), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(dest.Ptr(), nullptr), E_INVALIDARG);
  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x7F;
  EXPECT_EQ(VariantCopy(dest.Ptr(), &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(Describe(*dest), "I4 9");
  // Clearing the destination before reading the source would destroy the value here, since both
  // are the same variant.
  EXPECT_EQ(VariantCopy(dest.Ptr(), dest.Ptr()), S_OK);  // onto itself
  EXPECT_EQ(Describe(*dest), "I4 9");
}

TEST_F(VariantObjects, CopyIndFollowsOneReference) {
  BSTR text = SysAllocString(u"referenced");
  IDispatch* object = object_.Get();
  LONG number = -12;
  double real = 2.5;
  // The braces set the sign and the high digits to zero; without them the value would be more than
  // 314e-2.
  DECIMAL decimal{};
  decimal.scale = 2;
  decimal.Lo64 = 314;
  VARIANT_BOOL flag = VARIANT_TRUE;
  // A reference to a variant is followed to the value inside it, so the copy is the I2 42 and not
  // a nested variant.
  VARIANT inner;
  VariantInit(&inner);
  inner.vt = VT_I2;
  inner.iVal = 42;
  // The target is untyped, so each row must pair the type with a variable of exactly that type.
  struct Case {
    VARTYPE type;
    void* target;
    const char* expected;
  };
  const Case cases[] = {
      {VT_I4, &number, "I4 -12"},           {VT_R8, &real, "R8 2.5"},
      {VT_DECIMAL, &decimal, "DEC 314e-2"}, {VT_BOOL, &flag, "BOOL -1"},
      {VT_BSTR, &text, "BSTR referenced"},  {VT_DISPATCH, &object, "DISPATCH"},
      {VT_VARIANT, &inner, "I2 42"},
  };
  const ULONG before = RefCount(object_.Get());
  for (const Case& c : cases) {
    Var reference = Ref(c.type, c.target);
    Var copy;
    ASSERT_EQ(VariantCopyInd(copy.Ptr(), reference.Ptr()), S_OK) << c.expected;
    EXPECT_EQ(Describe(*copy), c.expected);
    if (c.type == VT_BSTR) {
      EXPECT_NE(copy->bstrVal, text);  // a copy of its own
    }
    if (c.type == VT_DISPATCH) {
      // The added reference belongs to the copy. Neither the local pointer nor the by-reference
      // variant has taken one.
      EXPECT_EQ(RefCount(object_.Get()), before + 1);
    }
  }
  EXPECT_EQ(RefCount(object_.Get()), before);
  SysFreeString(text);
}

TEST(VariantCopyInd, WorksInPlaceAndCopiesPlainValues) {
  LONG number = 77;
  Var v = Ref(VT_I4, &number);
  // The number must be fetched before the result overwrites the address that leads to it.
  ASSERT_EQ(VariantCopyInd(v.Ptr(), v.Ptr()), S_OK);
  EXPECT_EQ(Describe(*v), "I4 77");
  Var plain = Text(u"plain");
  Var copy;
  ASSERT_EQ(VariantCopyInd(copy.Ptr(), plain.Ptr()), S_OK);
  EXPECT_EQ(Describe(*copy), "BSTR plain");
}

TEST(VariantCopyInd, RefusesNullAndNestedReferences) {
  Var nullReference = Ref(VT_I4, nullptr);
  Var dest = I4(1);
  EXPECT_EQ(VariantCopyInd(dest.Ptr(), nullReference.Ptr()), E_INVALIDARG);
  LONG number = 3;
  Var inner = Ref(VT_I4, &number);
  // Outer leads to this variant, which in turn leads to the number. Only one step is followed, and
  // a value that is itself a reference is refused. The plain struct copy needs no clearing because
  // a reference owns nothing.
  VARIANT innerValue = *inner;
  Var outer = Ref(VT_VARIANT, &innerValue);
  EXPECT_EQ(VariantCopyInd(dest.Ptr(), outer.Ptr()), E_INVALIDARG);
  EXPECT_EQ(Describe(*dest), "I4 1");
  EXPECT_EQ(VariantCopyInd(nullptr, dest.Ptr()), E_INVALIDARG);
}

// VarCmp.

struct CompareCase {
  const char* name;
  Var (*left)();
  Var (*right)();
  ULONG flags;
  // An ordering and an error both arrive as an HRESULT, so one column holds either.
  HRESULT expected;
};

// Values are compared exactly, not after conversion to a common double. As doubles, 2^62+1 and
// 2^62 would be equal, and so would DEC 0.1 and R8 0.1, though the double lies slightly above one
// tenth. UI8 max and I8 -1 share a bit pattern but must still differ.
TEST(VarCmp, ComparesNumbersByValueAcrossTypes) {
  const CompareCase cases[] = {
      {"I4 1 < I4 2", [] { return I4(1); }, [] { return I4(2); }, 0, VARCMP_LT},
      {"R8 2 = I2 2", [] { return R8(2); }, [] { return I2(2); }, 0, VARCMP_EQ},
      {"I8 2^62+1 > R8 2^62", [] { return I8((int64_t{1} << 62) + 1); },
       [] { return R8(4611686018427387904.0); }, 0, VARCMP_GT},
      {"I8 2^62 = R8 2^62", [] { return I8(int64_t{1} << 62); },
       [] { return R8(4611686018427387904.0); }, 0, VARCMP_EQ},
      {"UI8 max > I8 -1", [] { return UI8(~0ull); }, [] { return I8(-1); }, 0, VARCMP_GT},
      {"CY 1.5 = R8 1.5", [] { return Cy(15000); }, [] { return R8(1.5); }, 0, VARCMP_EQ},
      {"DEC 0.1 < R8 0.1", [] { return Dec(false, 1, 1); }, [] { return R8(0.1); }, 0, VARCMP_LT},
      {"DEC 0.5 = R8 0.5", [] { return Dec(false, 5, 1); }, [] { return R8(0.5); }, 0, VARCMP_EQ},
      {"R4 0.1 > R8 0.1", [] { return R4(0.1f); }, [] { return R8(0.1); }, 0, VARCMP_GT},
      {"DEC -1.5 < CY -1.4999", [] { return Dec(true, 15, 1); }, [] { return Cy(-14999); }, 0,
       VARCMP_LT},
      {"BOOL true = I4 -1", [] { return Bool(true); }, [] { return I4(-1); }, 0, VARCMP_EQ},
      {"BOOL true < BOOL false", [] { return Bool(true); }, [] { return Bool(false); }, 0,
       VARCMP_LT},
      {"EMPTY = I4 0", [] { return Empty(); }, [] { return I4(0); }, 0, VARCMP_EQ},
      {"EMPTY > R8 -1", [] { return Empty(); }, [] { return R8(-1); }, 0, VARCMP_GT},
      {"DATE 1 = R8 1", [] { return Date(1); }, [] { return R8(1); }, 0, VARCMP_EQ},
      {"R8 -inf < I8 min", [] { return R8(-std::numeric_limits<double>::infinity()); },
       [] { return I8(std::numeric_limits<int64_t>::min()); }, 0, VARCMP_LT},
  };
  for (const CompareCase& c : cases) {
    Var left = c.left();
    Var right = c.right();
    EXPECT_EQ(VarCmp(left.Ptr(), right.Ptr(), LOCALE_USER_DEFAULT, c.flags), c.expected) << c.name;
  }
}

// Without a flag the order is by character code, so "abc" comes after "ABC". Ignoring case must
// also work outside ASCII, as the accented pair shows. A zero inside a text counts as a character,
// and EMPTY stands for an empty text.
TEST(VarCmp, ComparesTextsExactlyOrIgnoringCase) {
  const CompareCase cases[] = {
      {"abc < abd", [] { return Text(u"abc"); }, [] { return Text(u"abd"); }, 0, VARCMP_LT},
      {"abc > ABC", [] { return Text(u"abc"); }, [] { return Text(u"ABC"); }, 0, VARCMP_GT},
      {"abc = ABC ignoring case", [] { return Text(u"abc"); }, [] { return Text(u"ABC"); },
       NORM_IGNORECASE, VARCMP_EQ},
      {"caf\u00E9 = CAF\u00C9 ignoring case", [] { return Text(u"caf\u00E9"); },
       [] { return Text(u"CAF\u00C9"); }, NORM_IGNORECASE, VARCMP_EQ},
      {"ab < abc", [] { return Text(u"ab"); }, [] { return Text(u"abc"); }, 0, VARCMP_LT},
      {"a\\0b > a", [] { return Text(std::u16string_view(u"a\0b", 3)); }, [] { return Text(u"a"); },
       0, VARCMP_GT},
      {"EMPTY = \"\"", [] { return Empty(); }, [] { return Text(u""); }, 0, VARCMP_EQ},
      {"EMPTY < a", [] { return Empty(); }, [] { return Text(u"a"); }, 0, VARCMP_LT},
  };
  for (const CompareCase& c : cases) {
    Var left = c.left();
    Var right = c.right();
    EXPECT_EQ(VarCmp(left.Ptr(), right.Ptr(), LOCALE_USER_DEFAULT, c.flags), c.expected) << c.name;
  }
}

// The same "0.1" equals R4, R8 and DEC 0.1, although those three differ from each other in the
// test of numbers, so the text is read in the other side's precision. An integer doesn't force
// rounding: "12.5" is greater than 12, where a conversion to I4 would give 12 and call them equal.
// Text that can't be read gives an error, not an order.
TEST(VarCmp, ReadsATextAsTheOtherSideDecides) {
  const CompareCase cases[] = {
      {"\"12\" = I4 12", [] { return Text(u"12"); }, [] { return I4(12); }, 0, VARCMP_EQ},
      {"\"12.5\" > I4 12", [] { return Text(u"12.5"); }, [] { return I4(12); }, 0, VARCMP_GT},
      {"I4 12 < \"13\"", [] { return I4(12); }, [] { return Text(u"13"); }, 0, VARCMP_LT},
      {"\" 1e1 \" = I2 10", [] { return Text(u" 1e1 "); }, [] { return I2(10); }, 0, VARCMP_EQ},
      {"\"0.1\" = R8 0.1", [] { return Text(u"0.1"); }, [] { return R8(0.1); }, 0, VARCMP_EQ},
      {"\"0.1\" = R4 0.1", [] { return Text(u"0.1"); }, [] { return R4(0.1f); }, 0, VARCMP_EQ},
      {"\"0.1\" = DEC 0.1", [] { return Text(u"0.1"); }, [] { return Dec(false, 1, 1); }, 0,
       VARCMP_EQ},
      {"\"12\" = CY 12", [] { return Text(u"12"); }, [] { return Cy(120000); }, 0, VARCMP_EQ},
      {"\"true\" = BOOL true", [] { return Text(u"true"); }, [] { return Bool(true); }, 0,
       VARCMP_EQ},
      {"\"2000-01-01\" = DATE 36526", [] { return Text(u"2000-01-01"); },
       [] { return Date(36526); }, 0, VARCMP_EQ},
      {"\"abc\" against I4", [] { return Text(u"abc"); }, [] { return I4(1); }, 0,
       DISP_E_TYPEMISMATCH},
      {"\"1,5\" against R8", [] { return Text(u"1,5"); }, [] { return R8(1.5); }, 0,
       DISP_E_TYPEMISMATCH},
  };
  for (const CompareCase& c : cases) {
    Var left = c.left();
    Var right = c.right();
    EXPECT_EQ(VarCmp(left.Ptr(), right.Ptr(), LOCALE_USER_DEFAULT, c.flags), c.expected) << c.name;
  }
}

TEST_F(VariantObjects, VarCmpAnswersNullOrRefuses) {
  IDispatch* object = object_.Get();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Rows hold finished variants here, because a lambda without captures couldn't reach the local
  // object.
  struct Case {
    const char* name;
    Var left;
    Var right;
    HRESULT expected;
  };
  // NULL wins over an ordinary comparison, even against another NULL, and is an answer and not an
  // error. NaN has no place in the order, so it is refused on either side and against an exact
  // integer too.
  Case cases[] = {
      {"NULL vs I4", Null(), I4(1), VARCMP_NULL},
      {"text vs NULL", Text(u"a"), Null(), VARCMP_NULL},
      {"NULL vs NULL", Null(), Null(), VARCMP_NULL},
      {"objects", Dispatch(object), Dispatch(object), DISP_E_TYPEMISMATCH},
      {"error codes", Error(1), Error(1), DISP_E_TYPEMISMATCH},
      {"NaN", R8(nan), R8(1), DISP_E_TYPEMISMATCH},
      {"NaN vs exact", I4(1), R8(nan), DISP_E_TYPEMISMATCH},
  };
  for (Case& c : cases) {
    EXPECT_EQ(VarCmp(c.left.Ptr(), c.right.Ptr(), LOCALE_USER_DEFAULT, 0), c.expected) << c.name;
  }
  EXPECT_EQ(object_->calls, 0);  // no default property is asked for
  Var one = I4(1);
  EXPECT_EQ(VarCmp(nullptr, one.Ptr(), LOCALE_USER_DEFAULT, 0), E_INVALIDARG);
  EXPECT_EQ(VarCmp(one.Ptr(), nullptr, LOCALE_USER_DEFAULT, 0), E_INVALIDARG);
}

TEST(VarCmp, ReadsThroughReferences) {
  LONG number = 4;
  Var reference = Ref(VT_I4, &number);
  Var four = R8(4);
  EXPECT_EQ(VarCmp(reference.Ptr(), four.Ptr(), LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
  // A null reference is an invalid argument and doesn't compare as zero or as NULL.
  Var nullReference = Ref(VT_I4, nullptr);
  EXPECT_EQ(VarCmp(nullReference.Ptr(), four.Ptr(), LOCALE_USER_DEFAULT, 0), E_INVALIDARG);
}

}  // namespace
