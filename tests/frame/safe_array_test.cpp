/*
 * Moves lists between plain C arrays and VARIANTs through SafeArray, which is used in two roles.
 * As a writer it is given elements with SetElements and copies them into a VARIANT with
 * CopyToVariant. As a reader it is built over a VARIANT with an expected element type and keeps
 * the array locked for as long as it lives. A locked array cannot be destroyed, so the readers sit
 * in inner blocks that end before the array is cleared.
 */
#include "frame/safe_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/bstr.h"
#include "support/tracked_unknown.h"

namespace orvo {
namespace {

using testing::TrackedUnknown;

// Takes the length stored with the BSTR instead of searching for a terminator, so embedded null
// characters would be compared as well.
std::u16string Text(BSTR text) {
  return std::u16string(text, SysStringLen(text));
}

TEST(SafeArrayTest, TextsAreWrittenAsIndependentCopies) {
  BSTR texts[3] = {SysAllocString(u"one"), SysAllocString(u"two"), SysAllocString(u"three")};
  SafeArray writer;
  writer.SetElements(VT_BSTR, texts, 3);
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(writer.CopyToVariant(&out), S_OK);
  // Freed before anything is read back, so the comparisons below hold only if the array has its
  // own copies.
  for (BSTR text : texts)
    SysFreeString(text);

  ASSERT_EQ(out.vt, VT_ARRAY | VT_BSTR);
  // Start at -1, which neither bound may be, so a call that wrote nothing would be noticed. The
  // upper bound is the last index: three texts give 0 and 2.
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(out.parray, 1, &lower);
  SafeArrayGetUBound(out.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 2);
  {
    SafeArray reader(out, VT_BSTR);
    ASSERT_EQ(reader.Count(), 3);
    EXPECT_EQ(Text(reader.Elements<BSTR>()[0]), u"one");
    EXPECT_EQ(Text(reader.Elements<BSTR>()[2]), u"three");
  }
  VariantClear(&out);
}

TEST(SafeArrayTest, NoListIsWrittenAsEmptyAndTheOutIsClearedFirst) {
  VARIANT out;
  out.vt = VT_BSTR;
  out.bstrVal = SysAllocString(u"earlier");  // freed by the write, or the leak check fails
  SafeArray writer;
  // A writer that was never given elements counts as having no list, which is a success with
  // VT_EMPTY rather than an array of length zero.
  EXPECT_EQ(writer.CopyToVariant(&out), S_OK);
  EXPECT_EQ(out.vt, VT_EMPTY);
  EXPECT_EQ(writer.CopyToVariant(nullptr), E_POINTER);
}

TEST(SafeArrayTest, PlainValuesOfEveryFixedSizeAreCopied) {
  const VARIANT_BOOL flags[] = {VARIANT_TRUE, VARIANT_FALSE, VARIANT_TRUE};
  const char bytes[] = {-1, 2, 3};
  const SCODE codes[] = {E_FAIL, S_OK, E_POINTER};
  // size is the whole list in bytes, while SetElements takes the number of elements. Three
  // elements of 2, 1 and 4 bytes make 6, 3 and 12 bytes, so a wrong element width shows in the
  // comparison.
  struct Case {
    VARTYPE type;
    const void* data;
    size_t size;
  } cases[] = {{VT_BOOL, flags, sizeof(flags)},
               {VT_I1, bytes, sizeof(bytes)},
               {VT_ERROR, codes, sizeof(codes)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SafeArray writer;
    writer.SetElements(c.type, c.data, 3);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(writer.CopyToVariant(&out), S_OK);
    {
      SafeArray reader(out, c.type);
      ASSERT_EQ(reader.Count(), 3);
      EXPECT_EQ(std::memcmp(reader.Data(), c.data, c.size), 0);
    }
    VariantClear(&out);
  }
}

TEST(SafeArrayTest, InterfacesAreCountedAndNullsKept) {
  TrackedUnknown item;
  IUnknown* items[] = {&item, nullptr};
  SafeArray writer;
  writer.SetElements(VT_UNKNOWN, items, 2);
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(writer.CopyToVariant(&out), S_OK);
  // One reference is the item's own and one belongs to the array. The null beside it is stored as
  // it is.
  EXPECT_EQ(item.Refs(), 2u);
  {
    SafeArray reader(out, VT_UNKNOWN);
    ASSERT_EQ(reader.Count(), 2);
    EXPECT_EQ(reader.Elements<IUnknown*>()[1], nullptr);
  }
  // Must happen before item goes out of scope, because the array still holds a reference to that
  // stack object.
  VariantClear(&out);
  EXPECT_EQ(item.Refs(), 1u);
}

TEST(SafeArrayTest, TypesAVectorCannotHoldAreRefused) {
  const int data[] = {1};
  SafeArray writer;
  // VT_NULL is a VARIANT type but not a valid element type for an array, so the failure appears
  // when the array is to be created, not in SetElements.
  writer.SetElements(VT_NULL, data, 1);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(writer.CopyToVariant(&out), E_INVALIDARG);
  EXPECT_EQ(out.vt, VT_EMPTY);
}

TEST(SafeArrayTest, ReaderKeepsTheArrayLockedThroughAReference) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 2);
  VARIANT byReference;
  // With VT_BYREF the VARIANT holds the address of the array pointer. The reader has to follow it
  // to the caller's array and lock that one instead of a copy.
  byReference.vt = VT_ARRAY | VT_BSTR | VT_BYREF;
  byReference.pparray = &array;
  {
    SafeArray reader(byReference, VT_BSTR);
    EXPECT_EQ(reader.Count(), 2);
    EXPECT_EQ(array->cLocks, 1u);
    // The refused destroy leaves the array intact, so the lock count can still be read once the
    // reader is gone.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  }
  EXPECT_EQ(array->cLocks, 0u);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, AnythingButAListOfTheExpectedTypeReadsAsNothing) {
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 3);
  // Two dimensions of two elements each: the element type is right, but this is not a list.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  SAFEARRAY* square = SafeArrayCreate(VT_BSTR, 2, bounds);
  // Four ways to be no list of texts: a plain integer, an array of another element type, a null
  // array, and an array with two dimensions.
  VARIANT cases[4];
  cases[0].vt = VT_I4;
  cases[0].lVal = 3;
  cases[1].vt = VT_ARRAY | VT_BSTR;  // announced as texts, holding integers
  cases[1].parray = numbers;
  cases[2].vt = VT_ARRAY | VT_BSTR;
  cases[2].parray = nullptr;
  cases[3].vt = VT_ARRAY | VT_BSTR;
  cases[3].parray = square;
  for (const VARIANT& v : cases) {
    SafeArray reader(v, VT_BSTR);
    EXPECT_EQ(reader.Count(), 0);
    EXPECT_EQ(reader.Data(), nullptr);
  }
  // A reader that turns an array down must not leave it locked, or the destroy calls below would
  // fail. The VARIANTs only borrow these arrays, so they are destroyed by hand and the VARIANTs
  // are not cleared.
  EXPECT_EQ(numbers->cLocks, 0u);
  EXPECT_EQ(square->cLocks, 0u);
  SafeArrayDestroy(numbers);
  SafeArrayDestroy(square);
}

}  // namespace
}  // namespace orvo
