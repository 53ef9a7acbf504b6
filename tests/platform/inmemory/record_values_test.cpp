// The compact values of a record: every value put is read back as it was put,
// type and bits, and what a value owns is owned once.
#include "inmemory/record_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "com/bstr.h"
#include "com/safearray.h"
#include "support/tracked_unknown.h"
#include "support/variant_values.h"

namespace inmemory_test {
namespace {

using inmemory::RecordValues;

// The VARIANT's type and the bytes its type gives a meaning to.
void ExpectSameValue(const VARIANT& expected, const VARIANT& actual) {
  // A fatal assertion ends only this helper, so the union is not compared under the wrong type,
  // while the calling test goes on.
  ASSERT_EQ(actual.vt, expected.vt);
  // A DECIMAL lies over the whole VARIANT: its scale, sign and high part sit in the reserved words
  // before the eight-byte union, so the full structure has to be compared.
  if (expected.vt == VT_DECIMAL) {
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(VARIANT)), 0);
    return;
  }
  // The union is compared as raw bits, which takes floating-point values, integers and the address
  // in a reference the same way and without rounding or NaN rules.
  uint64_t a = 0;
  uint64_t e = 0;
  std::memcpy(&a, &actual.ullVal, sizeof a);
  std::memcpy(&e, &expected.ullVal, sizeof e);
  EXPECT_EQ(a, e);
}

// All eight bytes of the union are written, even for a two-byte type, because ExpectSameValue
// later compares all eight.
VARIANT Bits(VARTYPE type, uint64_t bits) {
  VARIANT value;
  VariantInit(&value);
  value.vt = type;
  std::memcpy(&value.ullVal, &bits, sizeof bits);
  return value;
}

// The type shares its storage with the reserved first word of decVal, so both can be set. The
// value is negative, with a scale of 2 and a high part of 7, so losing the bytes outside the union
// shows.
VARIANT Decimal() {
  VARIANT value;
  std::memset(&value, 0, sizeof value);
  value.decVal.scale = 2;
  value.decVal.sign = 0x80;
  value.decVal.Hi32 = 7;
  value.decVal.Lo64 = 0x0123456789ABCDEFull;
  value.vt = VT_DECIMAL;
  return value;
}

TEST(RecordValuesTest, ValuesThatOwnNothingAreReadAsPutAndCopiedAsTheirBits) {
  double target = 0;
  // The patterns fill the width of their types: 0xFFFF is -1 as VT_I2 and VARIANT_TRUE as VT_BOOL,
  // and the VT_I8 value has both its highest and lowest bit set. The reference holds the address
  // of target, which outlives the containers.
  const VARIANT cases[] = {
      Bits(VT_EMPTY, 0),
      Bits(VT_NULL, 0),
      Bits(VT_I2, 0xFFFF),
      Bits(VT_I4, 0x80000001u),
      Bits(VT_R4, 0x3F800000u),
      Bits(VT_R8, 0xC00921FB54442D18ull),
      Bits(VT_DATE, 0x40E5F54000000000ull),
      Bits(VT_BOOL, 0xFFFF),
      Bits(VT_I8, 0x8000000000000001ull),
      Bits(VT_UI8, ~0ull),
      Bits(VT_ERROR, 0x80004005u),
      test_support::Reference(VT_R8, &target),
      Decimal(),
  };
  RecordValues values(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    Variant put;
    *put.GetAddress() = cases[i];
    // Put takes the value over and leaves the source VT_EMPTY, so the destructor of put has
    // nothing left to free.
    ASSERT_EQ(values.Put(i, std::move(put)), S_OK) << i;
    EXPECT_EQ(put.Type(), VT_EMPTY) << i;
  }
  // The copy is made before any check, so the loop below also shows that copying left the source
  // as it was.
  const RecordValues copy(values);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(values.Type(i), cases[i].vt);
    ExpectSameValue(cases[i], values.Peek(i));
    ExpectSameValue(cases[i], copy.Peek(i));
    // The target is left uninitialized: CopyTo has to treat it as output and not clear what it
    // seems to hold.
    VARIANT read;
    ASSERT_EQ(copy.CopyTo(i, &read), S_OK);
    ExpectSameValue(cases[i], read);
  }
}

TEST(RecordValuesTest, TextsArraysAndObjectsAreOwnedOnceAndCopiedDeep) {
  orvo::testing::TrackedUnknown object;
  Variant text(u"Station 12");
  Variant array = test_support::VariantArray({Bits(VT_I4, 5)});
  orvo::testing::TrackedUnknown dispatch;
  Variant dispatched;
  // The pointer is written straight into the VARIANT, which counts nothing, so the reference that
  // dispatched will own is added by hand.
  dispatch.AddRef();
  dispatched.GetAddress()->punkVal = &dispatch;
  dispatched.GetAddress()->vt = VT_DISPATCH;
  {
    RecordValues values(4);
    ASSERT_EQ(values.Put(0, Variant(static_cast<IUnknown*>(&object))), S_OK);
    // Put consumes a temporary copy, so text and array stay owned by the test.
    ASSERT_EQ(values.Put(1, Variant(text)), S_OK);
    ASSERT_EQ(values.Put(2, Variant(array)), S_OK);
    ASSERT_EQ(values.Put(3, std::move(dispatched)), S_OK);
    // One reference belongs to the test and one to values; the moved dispatch pointer brought its
    // own and gained no other.
    EXPECT_EQ(object.Refs(), 2u);
    EXPECT_EQ(dispatch.Refs(), 2u);
    {
      // Copying shares objects by adding a reference, from 2 to 3, but duplicates strings and
      // arrays, whose pointers must therefore differ.
      RecordValues copy(values);
      EXPECT_EQ(object.Refs(), 3u);
      EXPECT_EQ(dispatch.Refs(), 3u);
      EXPECT_EQ(copy.Type(3), VT_DISPATCH);
      EXPECT_EQ(copy.Peek(0).punkVal, &object);
      EXPECT_NE(copy.Peek(1).bstrVal, values.Peek(1).bstrVal);
      EXPECT_EQ(std::u16string(copy.Peek(1).bstrVal), u"Station 12");
      EXPECT_NE(copy.Peek(2).parray, values.Peek(2).parray);
      EXPECT_EQ(copy.Type(2), VT_ARRAY | VT_VARIANT);
      // CopyTo makes a further string, which read frees by itself while the copy still owns its
      // own.
      Variant read;
      ASSERT_EQ(copy.CopyTo(1, read.GetAddress()), S_OK);
      EXPECT_NE(read.Get().bstrVal, copy.Peek(1).bstrVal);
      EXPECT_EQ(std::u16string(read.Get().bstrVal), u"Station 12");
    }
    EXPECT_EQ(object.Refs(), 2u);
    EXPECT_EQ(dispatch.Refs(), 2u);
    // A value put over another lets go of it.
    values.PutNull(0);
    EXPECT_EQ(object.Refs(), 1u);
    EXPECT_EQ(values.Type(0), VT_NULL);
    // The object goes from 1 to 2 references here and back to 1 when the number replaces it.
    ASSERT_EQ(values.Put(0, Variant(static_cast<IUnknown*>(&object))), S_OK);
    ASSERT_EQ(values.Put(0, Variant(2.5)), S_OK);
    EXPECT_EQ(object.Refs(), 1u);
    // Slot 0 holds the object again at the end of the scope, so the count after it tests the
    // destructor of values.
    ASSERT_EQ(values.Put(0, Variant(static_cast<IUnknown*>(&object))), S_OK);
  }
  EXPECT_EQ(object.Refs(), 1u);
  EXPECT_EQ(dispatch.Refs(), 1u);
}

TEST(RecordValuesTest, ValuesAppendedAndErasedKeepTheOthersInPlace) {
  orvo::testing::TrackedUnknown object;
  RecordValues values(2);
  ASSERT_EQ(values.Put(0, Variant(LONG{1})), S_OK);
  ASSERT_EQ(values.Put(1, Variant(static_cast<IUnknown*>(&object))), S_OK);
  // Room for four lets the text and the decimal be appended without a move; the fifth value then
  // forces one.
  values.Reserve(4);
  ASSERT_EQ(values.Append(Variant(u"third")), S_OK);
  Variant decimal;
  *decimal.GetAddress() = Decimal();
  ASSERT_EQ(values.Append(std::move(decimal)), S_OK);
  // Beyond the room reserved, the values move to a larger block.
  ASSERT_EQ(values.Append(Variant(LONG{5})), S_OK);
  ASSERT_EQ(values.Size(), 5u);
  // Erasing releases the object and closes the gap: 1, object, third, decimal, 5 becomes 1, third,
  // decimal, 5.
  values.Erase(1);
  EXPECT_EQ(object.Refs(), 1u);
  ASSERT_EQ(values.Size(), 4u);
  EXPECT_EQ(values.Peek(0).lVal, 1);
  EXPECT_EQ(std::u16string(values.Peek(1).bstrVal), u"third");
  ExpectSameValue(Decimal(), values.Peek(2));
  EXPECT_EQ(values.Peek(3).lVal, 5);
  // The last value goes first, so index 0 still means the number 1 and the text and decimal
  // remain.
  values.Erase(3);
  values.Erase(0);
  ASSERT_EQ(values.Size(), 2u);
  EXPECT_EQ(std::u16string(values.Peek(0).bstrVal), u"third");
  EXPECT_EQ(values.Type(1), VT_DECIMAL);
}

TEST(RecordValuesTest, ReplacedValuesAreTakenOverAndTheOldOnesLetGo) {
  orvo::testing::TrackedUnknown kept;
  orvo::testing::TrackedUnknown replaced;
  // The owner's room holds two values and not a byte more, so that values
  // written past it are seen.
  RecordValues defaults(2);
  // The storage is declared before values and so is freed after the destructor of values has run.
  const std::unique_ptr<unsigned char[]> storage(new unsigned char[RecordValues::BytesFor(2)]);
  RecordValues values(defaults, storage.get());
  ASSERT_EQ(values.Put(0, Variant(static_cast<IUnknown*>(&replaced))), S_OK);
  ASSERT_EQ(values.Put(1, Variant(u"old")), S_OK);
  // Two values fit the owner's room and three do not. The second pass replaces what the first one
  // left, so both passes test the release of older values.
  for (const size_t count : {size_t{2}, size_t{3}}) {
    SCOPED_TRACE(count);
    RecordValues staged(count);
    ASSERT_EQ(staged.Put(0, Variant(static_cast<IUnknown*>(&kept))), S_OK);
    ASSERT_EQ(staged.Put(1, Variant(u"new")), S_OK);
    for (size_t i = 2; i < count; ++i) ASSERT_EQ(staged.Put(i, Variant(LONG(i))), S_OK);
    values.Replace(std::move(staged));
    EXPECT_EQ(staged.Size(), 0u);
    EXPECT_EQ(replaced.Refs(), 1u);
    // The count stays 2 on the second pass: the newly staged reference comes in and the one from
    // the first pass is let go.
    EXPECT_EQ(kept.Refs(), 2u);
    ASSERT_EQ(values.Size(), count);
    EXPECT_EQ(values.Peek(0).punkVal, &kept);
    EXPECT_EQ(std::u16string(values.Peek(1).bstrVal), u"new");
    for (size_t i = 2; i < count; ++i) {
      EXPECT_EQ(values.Type(i), VT_I4);
      EXPECT_EQ(values.Peek(i).lVal, LONG(i));
    }
  }
  values = RecordValues();
  EXPECT_EQ(kept.Refs(), 1u);
}

TEST(RecordValuesTest, MovedValuesLeaveNothingBehind) {
  orvo::testing::TrackedUnknown object;
  RecordValues values(1);
  ASSERT_EQ(values.Put(0, Variant(static_cast<IUnknown*>(&object))), S_OK);
  RecordValues moved(std::move(values));
  EXPECT_EQ(values.Size(), 0u);
  // A move hands the reference over, so the count stays at one for the test and one for the
  // container.
  EXPECT_EQ(object.Refs(), 2u);
  RecordValues other(2);
  // The target had two slots and takes the size of the source, here 1.
  other = std::move(moved);
  EXPECT_EQ(other.Size(), 1u);
  EXPECT_EQ(object.Refs(), 2u);
  other = RecordValues();
  EXPECT_EQ(object.Refs(), 1u);
}

}  // namespace
}  // namespace inmemory_test
