/*
 * Tests SAFEARRAY support: creation, bounds, element access, locks, ownership, copying, and arrays
 * held in a VARIANT. Most tests create an array, change it through the SafeArray calls, and
 * compare the answers with the descriptor's fields and its raw data. The array owns its elements,
 * so texts are compared by address and objects by reference count to show who holds what. A smart
 * pointer destroys the arrays and expects success, which means that every lock has to be released
 * before a test ends. The last tests use descriptors filled in by hand, whose memory the calls
 * must not free.
 */
#include "com/safearray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "variant_test_support.h"

namespace {

using namespace com::testing;

// Destroys the held array at the end of a test.
struct ArrayDeleter {
  // Destroying fails for a locked array, so a test that leaves a lock behind is reported here.
  void operator()(SAFEARRAY* array) const { EXPECT_EQ(SafeArrayDestroy(array), S_OK); }
};
using Array = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

// Gives null if the creation is refused; the deleter is then not called.
Array Vector(VARTYPE type, LONG lowerBound, ULONG count) {
  return Array(SafeArrayCreateVector(type, lowerBound, count));
}

TEST(SafeArrayCreate, KnowsItsElementTypeAndSize) {
  struct Case {
    VARTYPE type;
    UINT size;
    USHORT feature;
  };
  // Sizes are those of a 64-bit platform, where a pointer takes 8 bytes and a VARIANT 24. The
  // feature flag is named just for types whose elements own something.
  const Case cases[] = {
      {VT_I1, 1, 0},
      {VT_UI1, 1, 0},
      {VT_I2, 2, 0},
      {VT_UI2, 2, 0},
      {VT_I4, 4, 0},
      {VT_UI4, 4, 0},
      {VT_I8, 8, 0},
      {VT_UI8, 8, 0},
      {VT_INT, 4, 0},
      {VT_UINT, 4, 0},
      {VT_R4, 4, 0},
      {VT_R8, 8, 0},
      {VT_CY, 8, 0},
      {VT_DATE, 8, 0},
      {VT_BOOL, 2, 0},
      {VT_ERROR, 4, 0},
      {VT_DECIMAL, 16, 0},
      {VT_BSTR, 8, FADF_BSTR},
      {VT_VARIANT, 24, FADF_VARIANT},
      {VT_UNKNOWN, 8, FADF_UNKNOWN},
      {VT_DISPATCH, 8, FADF_DISPATCH},
  };
  for (const Case& c : cases) {
    Array array = Vector(c.type, 0, 3);
    ASSERT_NE(array, nullptr) << c.type;
    EXPECT_EQ(SafeArrayGetElemsize(array.get()), c.size) << c.type;
    EXPECT_EQ(SafeArrayGetDim(array.get()), 1u);
    VARTYPE type = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(array.get(), &type), S_OK);
    EXPECT_EQ(type, c.type);
    EXPECT_TRUE(array->fFeatures & FADF_HAVEVARTYPE);
    if (c.feature) {
      EXPECT_TRUE(array->fFeatures & c.feature) << c.type;
    }
    EXPECT_EQ(array->rgsabound[0].cElements, 3u);
    const auto* bytes = static_cast<const unsigned char*>(array->pvData);
    // Elements that are pointers or VARIANTs rely on this: zeros make them null or VT_EMPTY, so
    // they can be replaced or destroyed before anything was stored.
    for (UINT i = 0; i < 3 * c.size; ++i)
      ASSERT_EQ(bytes[i], 0) << "data is zero-filled";
  }
}

TEST(SafeArrayCreate, RefusesWhatCannotBeAnArray) {
  SAFEARRAYBOUND bound{2, 0};
  // No value at all, a number that is no type, a reference, and an array as the element of an
  // array.
  const VARTYPE types[] = {VT_EMPTY, VT_NULL, 0x7F, VT_I4 | VT_BYREF, VT_I4 | VT_ARRAY};
  for (VARTYPE type : types)
    EXPECT_EQ(SafeArrayCreate(type, 1, &bound), nullptr) << type;
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
  // Nearly 2 to the 96th elements of 24 bytes. The product must be checked before memory is
  // requested, since a wrapped size would give a block far too small.
  SAFEARRAYBOUND huge[] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, huge), nullptr);  // the size does not fit
}

TEST(SafeArrayBounds, AreReportedPerDimension) {
  // Five elements from -2 on, so the last index is -2 + 5 - 1 = 2.
  Array vector = Vector(VT_I4, -2, 5);
  LONG bound = 0;
  ASSERT_EQ(SafeArrayGetLBound(vector.get(), 1, &bound), S_OK);
  EXPECT_EQ(bound, -2);
  ASSERT_EQ(SafeArrayGetUBound(vector.get(), 1, &bound), S_OK);
  EXPECT_EQ(bound, 2);
  // Dimensions are numbered from 1, so 0 is as wrong as 2 is for an array of one dimension.
  EXPECT_EQ(SafeArrayGetLBound(vector.get(), 0, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(vector.get(), 2, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &bound), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetUBound(vector.get(), 1, nullptr), E_INVALIDARG);

  // An array without elements is valid.
  Array empty = Vector(VT_I4, 1, 0);
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(SafeArrayGetUBound(empty.get(), 1, &bound), S_OK);
  EXPECT_EQ(bound, 0);  // one below the lower bound
}

TEST(SafeArrayBounds, OfSeveralDimensionsAreStoredLastFirst) {
  SAFEARRAYBOUND bounds[] = {{2, 1}, {3, 10}};  // first dimension first
  Array matrix(SafeArrayCreate(VT_I4, 2, bounds));
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(SafeArrayGetDim(matrix.get()), 2u);
  EXPECT_EQ(matrix->rgsabound[0].cElements, 3u);  // the last dimension
  EXPECT_EQ(matrix->rgsabound[0].lLbound, 10);
  EXPECT_EQ(matrix->rgsabound[1].cElements, 2u);
  LONG lower = 0, upper = 0;
  ASSERT_EQ(SafeArrayGetLBound(matrix.get(), 1, &lower), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(matrix.get(), 1, &upper), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 2);
  ASSERT_EQ(SafeArrayGetLBound(matrix.get(), 2, &lower), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(matrix.get(), 2, &upper), S_OK);
  EXPECT_EQ(lower, 10);
  EXPECT_EQ(upper, 12);

  // Indices are given first dimension first; the first index varies fastest.
  for (LONG j = 10; j <= 12; ++j) {
    for (LONG i = 1; i <= 2; ++i) {
      LONG indices[] = {i, j};
      // The value spells out its indices: 211 is i = 2, j = 11. It lies at (2 - 1) + 2 * (11 - 10)
      // = 3 in the data, where the layout below expects it.
      LONG value = i * 100 + j;
      ASSERT_EQ(SafeArrayPutElement(matrix.get(), indices, &value), S_OK);
    }
  }
  const auto* data = static_cast<const LONG*>(matrix->pvData);
  const LONG layout[] = {110, 210, 111, 211, 112, 212};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(data[k], layout[k]) << k;
}

TEST(SafeArrayElements, AreBoundsChecked) {
  // The first index runs from 1 to 2 and the second from -1 to 1.
  SAFEARRAYBOUND bounds[] = {{2, 1}, {3, -1}};
  Array matrix(SafeArrayCreate(VT_I2, 2, bounds));
  SHORT value = 7;
  // Each pair has one index just outside or at an end of the LONG range. Taking the lower bound 1
  // from the smallest LONG does not fit a LONG, so a careless subtraction could turn it into a
  // valid offset.
  const LONG outside[][2] = {{0, 0},         {3, 0}, {1, -2}, {1, 2}, {-2147483647 - 1, 0},
                             {2147483647, 1}};
  for (const auto& at : outside) {
    LONG indices[] = {at[0], at[1]};
    EXPECT_EQ(SafeArrayPutElement(matrix.get(), indices, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetElement(matrix.get(), indices, &value), DISP_E_BADINDEX);
  }
  LONG inside[] = {2, 1};
  EXPECT_EQ(SafeArrayPutElement(matrix.get(), inside, &value), S_OK);
  // A missing array, indices or value is a wrong argument, which is told apart from an index out
  // of range.
  EXPECT_EQ(SafeArrayPutElement(nullptr, inside, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayPutElement(matrix.get(), nullptr, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayPutElement(matrix.get(), inside, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetElement(matrix.get(), inside, nullptr), E_INVALIDARG);
  EXPECT_EQ(matrix->cLocks, 0u);  // element access leaves no lock behind
}

TEST(SafeArrayElements, OfValueTypesRoundTrip) {
  struct Case {
    VARTYPE type;
    uint64_t bits;
  };
  // Many of the patterns set the highest bit of their type, where a wrong conversion of sign or
  // width would show. They are compared as bytes, so no rounding can hide a change.
  const Case cases[] = {
      {VT_I1, 0x80},
      {VT_UI1, 0xFE},
      {VT_I2, 0x8001},
      {VT_UI2, 0xFFFF},
      {VT_I4, 0x80000001},
      {VT_UI4, 0xFFFFFFFF},
      {VT_INT, 0x12345678},
      {VT_UINT, 0x87654321},
      {VT_ERROR, 0x80020004},
      {VT_R4, 0x3DCCCCCD},
      {VT_BOOL, 0xFFFF},
      {VT_I8, 0x8000000000000001},
      {VT_UI8, ~0ull},
      {VT_R8, 0x3FB999999999999A},
      {VT_CY, 0x7FFFFFFFFFFFFFFF},
      {VT_DATE, 0x40E1D5A000000000},
  };
  for (const Case& c : cases) {
    Array vector = Vector(c.type, 5, 2);
    // With a lower bound of 5 this is the second element, which lies one element size into the
    // data. That is where the last comparison in the loop looks for it.
    LONG index = 6;
    // Eight bytes hold any type of this table. With the low bytes first in memory, a smaller value
    // fills the front of the buffer, and only that many bytes are compared.
    unsigned char in[8];
    std::memcpy(in, &c.bits, sizeof in);
    ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, in), S_OK);
    unsigned char out[8] = {};
    ASSERT_EQ(SafeArrayGetElement(vector.get(), &index, out), S_OK);
    const UINT size = SafeArrayGetElemsize(vector.get());
    EXPECT_EQ(std::memcmp(in, out, size), 0) << c.type;
    EXPECT_EQ(std::memcmp(static_cast<char*>(vector->pvData) + size, in, size), 0) << c.type;
  }
  Array decimals = Vector(VT_DECIMAL, 0, 1);
  LONG index = 0;
  // DECIMAL takes 16 bytes and so needs a test apart from the table. Both structures start zeroed,
  // because the comparison covers all of their bytes.
  DECIMAL d{};
  d.scale = 3;
  d.sign = DECIMAL_NEG;
  d.Hi32 = 7;
  d.Lo64 = 12345;
  ASSERT_EQ(SafeArrayPutElement(decimals.get(), &index, &d), S_OK);
  DECIMAL back{};
  ASSERT_EQ(SafeArrayGetElement(decimals.get(), &index, &back), S_OK);
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
}

TEST(SafeArrayLocks, AreCounted) {
  Array vector = Vector(VT_I4, 0, 4);
  ASSERT_EQ(SafeArrayLock(vector.get()), S_OK);
  ASSERT_EQ(SafeArrayLock(vector.get()), S_OK);
  EXPECT_EQ(vector->cLocks, 2u);
  // A refused destruction leaves the array intact, so the test can go on using it. One unlock is
  // not enough after two locks.
  EXPECT_EQ(SafeArrayDestroy(vector.get()), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(vector.get()), S_OK);
  EXPECT_EQ(SafeArrayDestroy(vector.get()), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(vector.get()), S_OK);
  // With no lock left the call fails and the count stays at 0 instead of wrapping round.
  EXPECT_EQ(SafeArrayUnlock(vector.get()), E_UNEXPECTED);
  EXPECT_EQ(vector->cLocks, 0u);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayUnlock(nullptr), E_INVALIDARG);
  // Destroying nothing is a success, unlike locking nothing.
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArrayLocks, AreTakenByDataAccess) {
  Array vector = Vector(VT_R8, 0, 2);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(vector.get(), &data), S_OK);
  EXPECT_EQ(data, vector->pvData);
  // The pointer is the array's own data and not a copy, so this write is what SafeArrayGetElement
  // reads below.
  static_cast<double*>(data)[1] = 2.5;
  EXPECT_EQ(SafeArrayDestroy(vector.get()), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(vector.get()), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(vector.get()), E_UNEXPECTED);
  LONG index = 1;
  double value = 0;
  ASSERT_EQ(SafeArrayGetElement(vector.get(), &index, &value), S_OK);
  EXPECT_EQ(value, 2.5);
  // A failed access must not leave a lock, which the count at the end confirms.
  EXPECT_EQ(SafeArrayAccessData(vector.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayAccessData(nullptr, &data), E_INVALIDARG);
  EXPECT_EQ(vector->cLocks, 0u);
}

TEST(SafeArrayOwnership, CopiesTexts) {
  Array vector = Vector(VT_BSTR, 0, 2);
  LONG index = 0;
  BSTR mine = SysAllocString(u"first");
  // A BSTR is handed over as it is, not by its address. Reading it back takes the address of a
  // BSTR, as for other types.
  ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, mine), S_OK);
  BSTR stored = static_cast<BSTR*>(vector->pvData)[0];
  EXPECT_NE(stored, mine);
  SysFreeString(mine);  // the element is a copy of its own
  BSTR replacement = SysAllocString(u"second");
  ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, replacement), S_OK);  // frees "first"
  SysFreeString(replacement);
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(vector.get(), &index, &got), S_OK);
  EXPECT_EQ(com::View(got), u"second");
  // Reading makes a copy as well, so the caller frees it without harming the element.
  EXPECT_NE(got, static_cast<BSTR*>(vector->pvData)[0]);
  SysFreeString(got);
  // For texts the value pointer is the text itself, so null is a valid value here, while it is an
  // error for numbers.
  ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, nullptr), S_OK);  // a null text
  EXPECT_EQ(static_cast<BSTR*>(vector->pvData)[0], nullptr);
}

TEST(SafeArrayOwnership, CountsInterfaces) {
  ComPtr<RecordingDispatch> first, second;
  ASSERT_EQ(com::MakeObject(&first), S_OK);
  ASSERT_EQ(com::MakeObject(&second), S_OK);
  // Counts are compared with that of a fresh object, not with a fixed number. The second object is
  // made the same way, so the same base serves for both.
  const ULONG base = RefCount(first.Get());
  {
    // The inner scope ends the array's life early, so that its last release can be seen below.
    Array vector = Vector(VT_DISPATCH, 0, 1);
    LONG index = 0;
    // Storing adds one reference, and reading adds another that the caller has to release.
    ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, first.Get()), S_OK);
    EXPECT_EQ(RefCount(first.Get()), base + 1);
    IDispatch* got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(vector.get(), &index, &got), S_OK);
    EXPECT_EQ(got, first.Get());
    EXPECT_EQ(RefCount(first.Get()), base + 2);
    got->Release();
    // One reference is gained and the old one released, so the count stays the same.
    ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, first.Get()), S_OK);  // itself
    EXPECT_EQ(RefCount(first.Get()), base + 1);
    ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, second.Get()), S_OK);
    EXPECT_EQ(RefCount(first.Get()), base);
    EXPECT_EQ(RefCount(second.Get()), base + 1);
  }
  EXPECT_EQ(RefCount(second.Get()), base);  // destroying released it
}

TEST(SafeArrayOwnership, DeepCopiesVariants) {
  ComPtr<RecordingDispatch> object;
  ASSERT_EQ(com::MakeObject(&object), S_OK);
  const ULONG base = RefCount(object.Get());
  {
    Array vector = Vector(VT_VARIANT, 0, 2);
    LONG index = 0;
    Var text = Text(u"value");
    ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, text.Ptr()), S_OK);
    const auto* stored = static_cast<const VARIANT*>(vector->pvData);
    EXPECT_NE(stored[0].bstrVal, text->bstrVal);
    index = 1;
    Var held = Dispatch(object.Get());
    ASSERT_EQ(SafeArrayPutElement(vector.get(), &index, held.Ptr()), S_OK);
    // One reference is held by the Var and one by the array's copy. Reading the element below adds
    // a third.
    EXPECT_EQ(RefCount(object.Get()), base + 2);
    VARIANT got;  // an out value: whatever it held is not freed
    ASSERT_EQ(SafeArrayGetElement(vector.get(), &index, &got), S_OK);
    EXPECT_EQ(RefCount(object.Get()), base + 3);
    VariantClear(&got);
    index = 0;
    ASSERT_EQ(SafeArrayGetElement(vector.get(), &index, &got), S_OK);
    EXPECT_EQ(Describe(got), "BSTR value");
    EXPECT_NE(got.bstrVal, stored[0].bstrVal);
    VariantClear(&got);
  }
  // The array and the Var are both gone by now, and the two values read were cleared by hand, so
  // no reference remains.
  EXPECT_EQ(RefCount(object.Get()), base);
}

TEST(SafeArrayCopy, IsDeepAndUnlocked) {
  ComPtr<RecordingDispatch> object;
  ASSERT_EQ(com::MakeObject(&object), S_OK);
  const ULONG base = RefCount(object.Get());
  // The first index is 3 or 4 and the second is always -4, so the element at {4, -4} is number 1
  // in the data.
  SAFEARRAYBOUND bounds[] = {{2, 3}, {1, -4}};
  Array texts(SafeArrayCreate(VT_BSTR, 2, bounds));
  LONG at[] = {4, -4};
  BSTR text = SysAllocString(u"deep");
  ASSERT_EQ(SafeArrayPutElement(texts.get(), at, text), S_OK);
  SysFreeString(text);
  // The source stays locked during the copy. The lock must neither prevent the copy nor be carried
  // over to it.
  ASSERT_EQ(SafeArrayLock(texts.get()), S_OK);

  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(texts.get(), &raw), S_OK);
  // From here on the wrapper owns this copy, which leaves raw free to be used again below.
  Array copy(raw);
  EXPECT_EQ(copy->cLocks, 0u);
  EXPECT_EQ(SafeArrayGetDim(copy.get()), 2u);
  LONG bound = 0;
  ASSERT_EQ(SafeArrayGetLBound(copy.get(), 2, &bound), S_OK);
  EXPECT_EQ(bound, -4);
  VARTYPE type = VT_EMPTY;
  ASSERT_EQ(SafeArrayGetVartype(copy.get(), &type), S_OK);
  EXPECT_EQ(type, VT_BSTR);
  BSTR original = static_cast<BSTR*>(texts->pvData)[1];
  BSTR copied = static_cast<BSTR*>(copy->pvData)[1];
  EXPECT_NE(copied, original);
  EXPECT_EQ(com::View(copied), u"deep");
  // Has to come before the end of the test, or the deleter could not destroy the array.
  ASSERT_EQ(SafeArrayUnlock(texts.get()), S_OK);

  Array objects = Vector(VT_UNKNOWN, 0, 2);
  LONG index = 1;
  ASSERT_EQ(SafeArrayPutElement(objects.get(), &index, object->Inner()), S_OK);
  ASSERT_EQ(SafeArrayCopy(objects.get(), &raw), S_OK);
  // The array and its copy hold one reference each.
  EXPECT_EQ(RefCount(object.Get()), base + 2);
  ASSERT_EQ(SafeArrayDestroy(raw), S_OK);
  EXPECT_EQ(RefCount(object.Get()), base + 1);

  // Copying no array succeeds and yields none, and the pointer is set to null over its old value.
  ASSERT_EQ(SafeArrayCopy(nullptr, &raw), S_OK);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(SafeArrayCopy(texts.get(), nullptr), E_INVALIDARG);
}

// A VARIANT holding an array, or referring to one.
TEST(SafeArrayInVariant, IsOwnedByValueAndNotByReference) {
  // Held as a bare pointer because a VARIANT takes the array over at the end and destroys it.
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
  LONG index = 0;
  BSTR text = SysAllocString(u"kept");
  ASSERT_EQ(SafeArrayPutElement(array, &index, text), S_OK);
  SysFreeString(text);
  Var reference = Ref(VT_ARRAY | VT_BSTR, &array);

  Var shallow;
  // Copies the reference as a reference: both VARIANTs then hold the address of the same variable
  // and neither owns the array.
  ASSERT_EQ(VariantCopy(shallow.Ptr(), reference.Ptr()), S_OK);
  EXPECT_EQ(shallow->vt, VT_ARRAY | VT_BSTR | VT_BYREF);
  EXPECT_EQ(shallow->pparray, &array);

  Var owned;
  // Follows the reference and makes a deep copy, so the result owns an array of its own.
  ASSERT_EQ(VariantCopyInd(owned.Ptr(), reference.Ptr()), S_OK);
  ASSERT_EQ(owned->vt, VT_ARRAY | VT_BSTR);
  EXPECT_NE(owned->parray, array);

  ASSERT_EQ(VariantClear(reference.Ptr()), S_OK);  // the array stays
  // Locking and unlocking prove that the array is still alive after the reference was cleared.
  ASSERT_EQ(SafeArrayLock(array), S_OK);
  ASSERT_EQ(SafeArrayUnlock(array), S_OK);

  VARIANT byValue;
  VariantInit(&byValue);
  byValue.vt = VT_ARRAY | VT_BSTR;
  // From here on the VARIANT owns the array. While it is locked, clearing has to fail without
  // losing the pointer, or the array could not be freed later.
  byValue.parray = array;
  ASSERT_EQ(SafeArrayLock(array), S_OK);
  EXPECT_EQ(VariantClear(&byValue), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(byValue.parray, array);  // left as it was
  ASSERT_EQ(SafeArrayUnlock(array), S_OK);
  EXPECT_EQ(VariantClear(&byValue), S_OK);  // destroys it, as the leak checker sees
  EXPECT_EQ(byValue.vt, VT_EMPTY);
}

TEST(SafeArrayQueries, AnswerForNull) {
  // These two return a plain number and have no way to report an error, so null counts as no
  // dimensions and no size.
  EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
  EXPECT_EQ(SafeArrayGetElemsize(nullptr), 0u);
  VARTYPE type = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(nullptr, &type), E_INVALIDARG);
  Array vector = Vector(VT_I4, 0, 1);
  EXPECT_EQ(SafeArrayGetVartype(vector.get(), nullptr), E_INVALIDARG);
}

// The last index of every dimension must be a LONG: bounds that would run past
// either end are refused when the array is made.
TEST(SafeArrayBounds, WhoseLastIndexIsNoLongAreRefused) {
  constexpr LONG kMax = std::numeric_limits<LONG>::max();
  constexpr LONG kMin = std::numeric_limits<LONG>::min();
  struct Case {
    SAFEARRAYBOUND bound;
    bool made;
    LONG upper;
  };
  // The last index is lower + count - 1. Four elements from kMax - 1 would end at kMax + 2 and are
  // refused, while two end exactly at kMax. With no elements the last index is one below the lower
  // bound: fine at -5, but not at kMin.
  const Case cases[] = {
      {{4, kMax - 1}, false, 0},   {{2, kMax - 1}, true, kMax}, {{1, kMax}, true, kMax},
      {{0, kMin}, false, 0},       {{1, kMin}, true, kMin},     {{0, -5}, true, -6},
      {{3, kMin}, true, kMin + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bound.lLbound << " + " << c.bound.cElements);
    // The bound under test comes second, after a harmless one, so a check of the first dimension
    // alone would not be enough.
    SAFEARRAYBOUND bounds[] = {{1, 0}, c.bound};
    Array vector(SafeArrayCreate(VT_UI1, 2, bounds));
    ASSERT_EQ(vector != nullptr, c.made);
    if (!c.made) continue;
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(vector.get(), 2, &upper), S_OK);
    EXPECT_EQ(upper, c.upper);
  }
}

// Two threads each locking and unlocking many times leave no lock behind and
// are never refused.
TEST(SafeArrayLocks, AreCountedAtomically) {
  Array vector = Vector(VT_I4, 0, 1);
  // Many short rounds make it likely that the two threads meet in the middle of a count, where an
  // update that is not atomic would be lost.
  constexpr int kRounds = 2'000'000;
  auto lockAndUnlock = [&](int* refusals) {
    for (int i = 0; i < kRounds; ++i) {
      if (FAILED(SafeArrayLock(vector.get()))) ++*refusals;
      if (FAILED(SafeArrayUnlock(vector.get()))) ++*refusals;
    }
  };
  // One counter for each thread, so that counting the refusals is not itself a race.
  int refusals[2] = {0, 0};
  std::thread first(lockAndUnlock, &refusals[0]);
  std::thread second(lockAndUnlock, &refusals[1]);
  first.join();
  second.join();
  EXPECT_EQ(refusals[0] + refusals[1], 0);
  EXPECT_EQ(vector->cLocks, 0u);

  // Set directly, as billions of calls would be needed to get there. One more lock reaches the
  // maximum and the next is refused.
  vector->cLocks = std::numeric_limits<ULONG>::max() - 1;
  EXPECT_EQ(SafeArrayLock(vector.get()), S_OK);
  EXPECT_EQ(SafeArrayLock(vector.get()), E_UNEXPECTED);  // the count never wraps
  EXPECT_EQ(vector->cLocks, std::numeric_limits<ULONG>::max());
  // These locks were never really taken, and the deleter needs a count of 0.
  vector->cLocks = 0;
}

// A descriptor a caller made itself, as a fixed array on its stack, in static
// memory or inside a structure. It lies at the very start of its heap block, so
// that reading anything before it (a hidden element type) or freeing it is caught
// by AddressSanitizer.
struct CallersArray {
  // Everything not set here is zero: no locks are held, and since the data is zeroed too, texts
  // start as null and VARIANTs as VT_EMPTY. The bounds are a single dimension starting at 0.
  CallersArray(USHORT features, ULONG elementSize, ULONG count)
      : descriptor(std::make_unique<SAFEARRAY>()), data(count * elementSize) {
    descriptor->cDims = 1;
    descriptor->fFeatures = features;
    descriptor->cbElements = elementSize;
    // The descriptor borrows the vector's memory, so the vector must not be resized afterwards.
    descriptor->pvData = data.data();
    descriptor->rgsabound[0] = {count, 0};
  }
  SAFEARRAY* get() const { return descriptor.get(); }
  std::unique_ptr<SAFEARRAY> descriptor;
  std::vector<unsigned char> data;
};

TEST(SafeArrayOfTheCaller, IsReadByItsFeaturesAndNeverFreed) {
  // Each of the three flags says that the memory belongs to someone else, and all must be treated
  // alike.
  for (const USHORT memory : {FADF_AUTO, FADF_STATIC, FADF_EMBEDDED}) {
    SCOPED_TRACE(memory);
    CallersArray numbers(memory | FADF_FIXEDSIZE, sizeof(LONG), 3);
    LONG index = 2;
    LONG value = 41;
    ASSERT_EQ(SafeArrayPutElement(numbers.get(), &index, &value), S_OK);
    value = 0;
    ASSERT_EQ(SafeArrayGetElement(numbers.get(), &index, &value), S_OK);
    EXPECT_EQ(value, 41);
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(numbers.get(), &type), DISP_E_BADVARTYPE);  // none kept

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(numbers.get(), &copy), S_OK);
    EXPECT_FALSE(copy->fFeatures & memory);  // the copy is the layer's own
    ASSERT_EQ(SafeArrayGetElement(copy, &index, &value), S_OK);
    EXPECT_EQ(value, 41);
    // The copy was allocated by the call and is freed here like any array, unlike the caller's
    // own.
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(numbers.get()), S_OK);  // nothing is freed

    CallersArray texts(memory | FADF_BSTR, sizeof(BSTR), 2);
    // A single flag for the kind of element is enough to tell the type, even where none was
    // recorded.
    ASSERT_EQ(SafeArrayGetVartype(texts.get(), &type), S_OK);
    EXPECT_EQ(type, VT_BSTR);
    index = 1;
    BSTR text = SysAllocString(u"text");
    ASSERT_EQ(SafeArrayPutElement(texts.get(), &index, text), S_OK);
    SysFreeString(text);
    BSTR read = nullptr;
    ASSERT_EQ(SafeArrayGetElement(texts.get(), &index, &read), S_OK);
    EXPECT_EQ(std::u16string_view(read, SysStringLen(read)), u"text");
    SysFreeString(read);
    EXPECT_EQ(SafeArrayDestroy(texts.get()), S_OK);  // frees the texts, not the array
    // Each destroyed text is replaced by null, so the caller's memory, which lives on, keeps no
    // pointer to freed text.
    EXPECT_EQ(reinterpret_cast<BSTR*>(texts.data.data())[1], nullptr);

    CallersArray variants(memory | FADF_VARIANT, sizeof(VARIANT), 1);
    index = 0;
    Var one = Text(u"one");
    ASSERT_EQ(SafeArrayPutElement(variants.get(), &index, one.Ptr()), S_OK);
    EXPECT_EQ(SafeArrayDestroy(variants.get()), S_OK);
    // The VARIANT was cleared in place, which freed its text and left it empty.
    EXPECT_EQ(reinterpret_cast<VARIANT*>(variants.data.data())->vt, VT_EMPTY);
  }
}

TEST(SafeArrayOfTheCaller, WhoseFeaturesDoNotFitItsElementsIsRefused) {
  struct Case {
    const char* name;
    USHORT features;
    ULONG elementSize;
  };
  // The flags decide how elements are copied and freed, so they have to agree with the element
  // size. Treating four bytes as a text pointer of eight would reach into the next element, and
  // two kinds at once leave the treatment open.
  const Case cases[] = {
      {"text of four bytes", FADF_STATIC | FADF_BSTR, 4},
      {"variant of eight bytes", FADF_STATIC | FADF_VARIANT, 8},
      {"two element kinds", FADF_STATIC | FADF_BSTR | FADF_UNKNOWN, 8},
      {"elements of no size", FADF_STATIC, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallersArray array(c.features, c.elementSize, 2);
    LONG index = 0;
    // Larger than any element here, so there is room whatever size the call might go by.
    unsigned char value[32] = {};
    EXPECT_EQ(SafeArrayGetElement(array.get(), &index, value), E_INVALIDARG);
    EXPECT_EQ(SafeArrayPutElement(array.get(), &index, value), E_INVALIDARG);
    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(array.get(), &copy), E_INVALIDARG);
    EXPECT_EQ(copy, nullptr);
  }
  CallersArray dimensionless(FADF_STATIC, 4, 1);
  // With no dimensions there is no bound to check the index against.
  dimensionless.descriptor->cDims = 0;
  LONG index = 0;
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetElement(dimensionless.get(), &index, &value), E_INVALIDARG);

  CallersArray wide(FADF_STATIC, 1, 0);
  // Four elements from one below the largest LONG would end beyond it. SafeArrayCreate refuses
  // such bounds, but this descriptor never went through it, so the query itself has to notice the
  // overflow. The data is empty, as just the bounds are read.
  wide.descriptor->rgsabound[0] = {4, std::numeric_limits<LONG>::max() - 1};
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(wide.get(), 1, &upper), DISP_E_OVERFLOW);
}

}  // namespace
