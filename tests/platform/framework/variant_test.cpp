/*
 * Checks that a Variant owns what its VARIANT holds through construction, copy, move, Attach,
 * Detach, Put and type conversion. Ownership of objects is measured by reference counts: a test
 * notes a base count first, then expects it to rise by one for each holder and to return to the
 * base at the end. Texts and arrays are told apart by their pointers, since two owners of one
 * pointer would free it twice. Plain values are compared byte for byte with the result of
 * VariantCopy.
 */
#include "framework/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "com/bstr.h"
#include "com/com_object.h"
#include "com/safearray.h"
#include "platform/com/variant_test_support.h"

namespace {

// An object that tells how many references are held on it.
class Counted final : public com::Object<Counted, IUnknown> {
 public:
  // Release returns the count that remains, so the pair leaves the object as it was and yields the
  // current count. The caller must hold a reference itself, or the Release would destroy the
  // object.
  ULONG References() {
    AddRef();
    return Release();
  }
};

// The returned pointer holds a reference of its own, so the tests take the count they start with
// as their base instead of assuming a number.
ComPtr<Counted> MakeCounted() {
  ComPtr<Counted> object;
  com::MakeObject(&object);
  return object;
}

TEST(VariantTest, ConstructorsGiveTheirTypes) {
  struct Case {
    Variant value;
    VARTYPE type;
  };
  // The casts and braces choose the constructor: a bare 2 is an int and a bare nullptr has no
  // pointer type, so neither would say which VARTYPE is meant.
  const Case cases[] = {
      {Variant(), VT_EMPTY},
      {Variant(true), VT_BOOL},
      {Variant(static_cast<SHORT>(2)), VT_I2},
      {Variant(LONG{3}), VT_I4},
      {Variant(LONGLONG{4}), VT_I8},
      {Variant(1.5f), VT_R4},
      {Variant(2.5), VT_R8},
      {Variant(u"text"), VT_BSTR},
      {Variant(static_cast<const OLECHAR*>(nullptr)), VT_BSTR},
      {Variant(static_cast<IUnknown*>(nullptr)), VT_UNKNOWN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value.Type(), c.type);
  // VARIANT_TRUE is -1, not 1, so a C++ bool has to be translated and cannot simply be stored.
  EXPECT_EQ(Variant(true).Get().boolVal, VARIANT_TRUE);
  EXPECT_EQ(Variant(false).Get().boolVal, VARIANT_FALSE);
  // SysStringLen gives 0 for a null BSTR as well as for an empty one, so this holds whichever of
  // the two a null text becomes.
  EXPECT_EQ(SysStringLen(Variant(static_cast<const OLECHAR*>(nullptr)).Get().bstrVal), 0u);
}

TEST(VariantTest, HoldsOneReferenceOnItsObject) {
  auto object = MakeCounted();
  const ULONG base = object->References();
  {
    Variant held(static_cast<IUnknown*>(object.Get()));
    EXPECT_EQ(object->References(), base + 1);
    Variant copy(held);
    EXPECT_EQ(object->References(), base + 2);
    // The move hands over the reference of copy without taking another, so the count stays at base
    // + 2. copy is left VT_EMPTY and has nothing to release when it is destroyed.
    Variant moved(std::move(copy));
    EXPECT_EQ(copy.Type(), VT_EMPTY);
    EXPECT_EQ(object->References(), base + 2);
    // Clear releases at once and not at the end of the scope, which leaves held as the one holder
    // besides object.
    moved.Clear();
    EXPECT_EQ(object->References(), base + 1);
  }
  EXPECT_EQ(object->References(), base);
}

// An automation object is held as an object is: copies count a reference,
// and the holder that goes, is cleared or is moved over lets go of its own.
TEST(VariantTest, HoldsOneReferenceOnItsAutomationObject) {
  ComPtr<com::testing::RecordingDispatch> object;
  ASSERT_EQ(com::MakeObject(&object), S_OK);
  const ULONG base = com::testing::RefCount(object.Get());
  // raw borrows the pointer without an AddRef, so it must not be passed to VariantClear: that
  // would release the reference of object.
  VARIANT raw;
  raw.vt = VT_DISPATCH;
  raw.pdispVal = object.Get();
  {
    Variant held(raw);
    EXPECT_EQ(com::testing::RefCount(object.Get()), base + 1);
    Variant copy(held);
    EXPECT_EQ(com::testing::RefCount(object.Get()), base + 2);
    copy = Variant(LONG{3});
    EXPECT_EQ(com::testing::RefCount(object.Get()), base + 1);
    // Copy raises the count to base + 2 and Put lowers it to base + 1 again, before anything is
    // written to the slot it returns.
    ASSERT_EQ(copy.Copy(&raw), S_OK);
    copy.Put();
    EXPECT_EQ(com::testing::RefCount(object.Get()), base + 1);
  }
  EXPECT_EQ(com::testing::RefCount(object.Get()), base);
}

// Whatever a target held goes when another value is moved or put over it,
// an object or a number; the value moved keeps its one reference.
TEST(VariantTest, MovesLetGoOfWhatTheTargetHeld) {
  auto object = MakeCounted();
  const ULONG base = object->References();
  Variant target(static_cast<IUnknown*>(object.Get()));
  target = Variant(LONG{7});
  EXPECT_EQ(object->References(), base);
  EXPECT_EQ(target.Type(), VT_I4);
  EXPECT_EQ(target.Get().lVal, 7);

  Variant holder(static_cast<IUnknown*>(object.Get()));
  // target holds a number here, so nothing is released, and the reference of holder moves across:
  // base + 1, where a copy would have given base + 2.
  target = std::move(holder);
  EXPECT_EQ(holder.Type(), VT_EMPTY);
  EXPECT_EQ(object->References(), base + 1);
  target = Variant(u"text");
  EXPECT_EQ(object->References(), base);
  target.Put()->vt = VT_I2;
  EXPECT_EQ(target.Type(), VT_I2);
  // A number owns nothing, yet Put resets its type too, so a callee that writes nothing leaves an
  // empty value and not a stale one.
  EXPECT_EQ(target.Put()->vt, VT_EMPTY);
}

TEST(VariantTest, CopiesAreDeep) {
  Variant text(u"abc");
  Variant copy(text);
  EXPECT_NE(copy.Get().bstrVal, text.Get().bstrVal);
  EXPECT_EQ(std::u16string_view(copy.Get().bstrVal), u"abc");

  Variant assigned;
  assigned = text;
  // The source is cleared before the copy is read; had the two shared one string, assigned would
  // now point at freed memory.
  text.Clear();
  EXPECT_EQ(std::u16string_view(assigned.Get().bstrVal), u"abc");

  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(assigned.CopyTo(&out), S_OK);
  EXPECT_NE(out.bstrVal, assigned.Get().bstrVal);
  // CopyTo gave out a string of its own, which the caller has to free.
  VariantClear(&out);
  EXPECT_EQ(assigned.CopyTo(nullptr), E_POINTER);
}

TEST(VariantTest, AttachDetachAndPutMoveOwnership) {
  auto object = MakeCounted();
  const ULONG base = object->References();

  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_UNKNOWN;
  raw.punkVal = object.Get();
  // Attach takes over a reference without adding one, so raw needs a counted one to give. Without
  // this AddRef the later release would use up the reference that object holds.
  object->AddRef();

  // The owner starts with a value, so that Attach is seen to replace one.
  Variant owner(LONG{1});
  owner.Attach(&raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(owner.Type(), VT_UNKNOWN);
  EXPECT_EQ(object->References(), base + 1);

  VARIANT out;
  VariantInit(&out);
  // Detach moves the reference out: the count stays at base + 1, owner is empty, and the
  // VariantClear below brings the count back to base.
  owner.Detach(&out);
  EXPECT_EQ(owner.Type(), VT_EMPTY);
  EXPECT_EQ(out.punkVal, object.Get());
  EXPECT_EQ(object->References(), base + 1);
  VariantClear(&out);

  Variant filled(static_cast<IUnknown*>(object.Get()));
  VARIANT* slot = filled.Put();
  EXPECT_EQ(object->References(), base);  // Put frees what was held
  slot->vt = VT_I4;
  slot->lVal = 7;
  EXPECT_EQ(filled.Get().lVal, 7);
}

TEST(VariantTest, ChangeTypeConvertsOrLeavesTheValue) {
  Variant number(u"12");
  ASSERT_EQ(number.ChangeType(VT_I4), S_OK);
  EXPECT_EQ(number.Type(), VT_I4);
  EXPECT_EQ(number.Get().lVal, 12);

  Variant text(u"twelve");
  // A failed conversion in place keeps both the type and the text, so a caller can go on using the
  // value it had.
  EXPECT_EQ(text.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(text.Type(), VT_BSTR);
  EXPECT_EQ(std::u16string_view(text.Get().bstrVal), u"twelve");

  Variant target(u"kept");
  const Variant source(2.5);
  // With a source given, the target takes the converted source and its own earlier value plays no
  // part.
  ASSERT_EQ(target.ChangeType(VT_BSTR, &source.Get()), S_OK);
  EXPECT_EQ(std::u16string_view(target.Get().bstrVal), u"2.5");
  EXPECT_EQ(target.ChangeType(VT_I4, nullptr), E_POINTER);
}

TEST(VariantTest, CopyReplacesTheValue) {
  Variant value(u"old");
  const Variant source(LONG{5});
  ASSERT_EQ(value.Copy(&source.Get()), S_OK);
  EXPECT_EQ(value.Type(), VT_I4);
  EXPECT_EQ(value.Copy(nullptr), E_POINTER);

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 0x0FFF;  // no such type
  // A failed Copy leaves the target empty: the 5 it held is gone, unlike after a failed
  // ChangeType. The constructor has no HRESULT to return for the same input, so it throws.
  EXPECT_TRUE(FAILED(value.Copy(&bad)));
  EXPECT_EQ(value.Type(), VT_EMPTY);
  EXPECT_THROW(Variant{bad}, std::invalid_argument);
}

// Values that own nothing are copied whole, the decimal among them, whose
// value overlays the reserved words; a copy by construction and by Copy both
// equal VariantCopy's, byte for byte.
TEST(VariantTest, PlainValuesCopyAsVariantCopyDoes) {
  std::vector<VARIANT> values;
  const auto add = [&values](VARTYPE type, auto fill) {
    VARIANT value;
    // All bytes are zeroed first, because the comparison below covers the whole VARIANT, with the
    // bytes that a small value such as a VT_I4 does not use.
    std::memset(static_cast<void*>(&value), 0, sizeof(value));
    fill(value);
    value.vt = type;
    values.push_back(value);
  };
  add(VT_EMPTY, [](VARIANT&) {});
  add(VT_NULL, [](VARIANT&) {});
  add(VT_I4, [](VARIANT& v) { v.lVal = -7; });
  add(VT_R8, [](VARIANT& v) { v.dblVal = 2.5; });
  add(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
  // Bit 40 lies outside the low 32 bits, so a copy of only those would be seen.
  add(VT_I8, [](VARIANT& v) { v.llVal = 1LL << 40; });
  add(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 123456; });
  // Scale and sign lie where wReserved1 does, and Hi32 where wReserved2 and wReserved3 do. A copy
  // of just the type and the eight data bytes would lose all three.
  add(VT_DECIMAL, [](VARIANT& v) {
    v.decVal.scale = 2;
    v.decVal.sign = 0x80;
    v.decVal.Hi32 = 1;
    v.decVal.Lo64 = 99;
  });
  // vt, set last, takes the place of the decimal's reserved word.
  for (const VARIANT& value : values) {
    SCOPED_TRACE(value.vt);
    VARIANT expected;
    VariantInit(&expected);
    ASSERT_EQ(VariantCopy(&expected, &value), S_OK);
    const Variant constructed(value);
    EXPECT_EQ(std::memcmp(&constructed.Get(), &expected, sizeof(VARIANT)), 0);
    // The target starts with a text, so bytes of its old string pointer that Copy left behind
    // would fail the comparison.
    Variant copied(u"replaced");
    ASSERT_EQ(copied.Copy(&value), S_OK);
    EXPECT_EQ(std::memcmp(&copied.Get(), &expected, sizeof(VARIANT)), 0);
  }

  // A reference stays a reference to the same value.
  LONG referenced = 11;
  // A VT_BYREF value does not own what it points to: the copy has the same pointer, and referenced
  // must outlive both.
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_BYREF | VT_I4;
  reference.plVal = &referenced;
  const Variant copy(reference);
  EXPECT_EQ(copy.Type(), VT_BYREF | VT_I4);
  EXPECT_EQ(copy.Get().plVal, &referenced);
}

// Values that own something are duplicated by both copies, never shared: a
// text and an array of their own, one more reference on an object.
TEST(VariantTest, OwningValuesAreDuplicatedByEitherCopy) {
  ComPtr<Counted> object = MakeCounted();
  const ULONG base = object->References();
  const Variant text(u"owned");
  const Variant interfaced(static_cast<IUnknown*>(object.Get()));
  Variant array;
  // The array is created directly in the slot that Put returns, so the Variant owns it from then
  // on and no SafeArrayDestroy is needed here.
  VARIANT* slot = array.Put();
  slot->parray = SafeArrayCreateVector(VT_I4, 0, 3);
  slot->vt = VT_ARRAY | VT_I4;
  ASSERT_NE(array.Get().parray, nullptr);
  // The loop goes over pointers because an initializer list of Variants would hold copies, and
  // those would add references of their own.
  for (const Variant* source : std::vector<const Variant*>{&text, &interfaced, &array}) {
    SCOPED_TRACE(source->Type());
    {
      const Variant constructed(source->Get());
      Variant copied(LONG{1});
      ASSERT_EQ(copied.Copy(&source->Get()), S_OK);
      for (const Variant* copy : std::vector<const Variant*>{&constructed, &copied}) {
        EXPECT_EQ(copy->Type(), source->Type());
        if (source->Type() == VT_BSTR) {
          EXPECT_NE(copy->Get().bstrVal, source->Get().bstrVal);
          EXPECT_EQ(std::u16string_view(copy->Get().bstrVal), u"owned");
        } else if (source->Type() & VT_ARRAY) {
          EXPECT_NE(copy->Get().parray, source->Get().parray);
        }
      }
      if (source->Type() == VT_UNKNOWN) {
        // Three holders besides object: interfaced, constructed and copied.
        EXPECT_EQ(object->References(), base + 3);
      }
    }
    // Both copies are gone by now. interfaced outlives the loop, so one extra reference remains
    // whichever source was just copied.
    EXPECT_EQ(object->References(), base + 1);
  }
}

}  // namespace
