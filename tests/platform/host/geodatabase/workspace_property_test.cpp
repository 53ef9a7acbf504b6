// The property object a workspace hands out for one of its properties.
#include <gtest/gtest.h>

#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "test_helpers.h"

namespace {

using gdb_test::Create;
using gdb_test::ToText;

// What the three getters gave; hr is S_OK if none of them failed.
struct Read {
  HRESULT hr;
  Variant value;
  LONG integer = 0;
  VARIANT_BOOL supported = 0;
};

Read ReadBack(IWorkspaceProperty* property) {
  Read read{S_OK, Variant()};
  // Braces evaluate from left to right, so the getters run in this order, and a failing one does
  // not keep the rest from running. If several fail, the last failure is the one kept in hr.
  const HRESULT hrs[] = {property->get_Value(read.value.Put()),
                         property->get_IntegerValue(&read.integer),
                         property->get_IsSupported(&read.supported)};
  for (HRESULT hr : hrs) {
    if (FAILED(hr)) read.hr = hr;
  }
  return read;
}

TEST(WorkspaceProperty, StartsUnsupportedAndKeepsWhatItsSettersGive) {
  ComPtr<IWorkspaceProperty> property = Create<IWorkspaceProperty>(CLSID_WorkspaceProperty);
  ASSERT_TRUE(property);
  Read fresh = ReadBack(property.Get());
  EXPECT_EQ(fresh.hr, S_OK);
  EXPECT_EQ(fresh.value.Type(), VT_EMPTY);
  EXPECT_EQ(fresh.integer, 0);
  EXPECT_EQ(fresh.supported, VARIANT_FALSE);

  // The order in which a workspace fills one.
  ASSERT_EQ(property->put_IntegerValue(-1), S_OK);
  ASSERT_EQ(property->put_IsSupported(VARIANT_TRUE), S_OK);
  ASSERT_EQ(property->put_Value(Variant(true).Get()), S_OK);
  Read filled = ReadBack(property.Get());
  EXPECT_EQ(filled.hr, S_OK);
  ASSERT_EQ(filled.value.Type(), VT_BOOL);
  EXPECT_EQ(filled.value.Get().boolVal, VARIANT_TRUE);
  // The integer was set first, so this also shows that the two later setters left it alone.
  EXPECT_EQ(filled.integer, -1);
  EXPECT_EQ(filled.supported, VARIANT_TRUE);
}

TEST(WorkspaceProperty, IsSupportedOnlyForExactlyTrue) {
  ComPtr<IWorkspaceProperty> property = Create<IWorkspaceProperty>(CLSID_WorkspaceProperty);
  ASSERT_TRUE(property);
  struct Case {
    VARIANT_BOOL given;
    VARIANT_BOOL read;
  };
  // VARIANT_TRUE is -1. The 1 in the second case counts as true in C++, yet must read back as
  // VARIANT_FALSE.
  for (const Case& c : {Case{VARIANT_TRUE, VARIANT_TRUE}, Case{1, VARIANT_FALSE},
                        Case{VARIANT_FALSE, VARIANT_FALSE}}) {
    ASSERT_EQ(property->put_IsSupported(c.given), S_OK);
    // 7 is neither of the two expected answers, so a getter that writes nothing fails the
    // comparison.
    VARIANT_BOOL supported = 7;
    ASSERT_EQ(property->get_IsSupported(&supported), S_OK);
    EXPECT_EQ(supported, c.read) << "given " << c.given;
  }
}

// Tries two ways of holding on to the caller's memory: a string whose owner is gone before the
// value is read, and a variant that refers to a variable changed after the call.
TEST(WorkspaceProperty, KeepsACopyOfTheValueAndNotTheCallersReference) {
  ComPtr<IWorkspaceProperty> property = Create<IWorkspaceProperty>(CLSID_WorkspaceProperty);
  ASSERT_TRUE(property);
  {
    Variant text(u"kept");
    ASSERT_EQ(property->put_Value(text.Get()), S_OK);
  }  // the caller's text is freed here
  Variant value;
  ASSERT_EQ(property->get_Value(value.Put()), S_OK);
  ASSERT_EQ(value.Type(), VT_BSTR);
  EXPECT_EQ(ToText(value.Get().bstrVal), u"kept");

  LONG number = 5;
  VARIANT reference;
  VariantInit(&reference);
  // With VT_BYREF the variant holds the address of `number` and owns nothing, so it needs no
  // VariantClear.
  reference.vt = VT_I4 | VT_BYREF;
  reference.plVal = &number;
  ASSERT_EQ(property->put_Value(reference), S_OK);
  // A property that had kept the reference would now give 6. Reading 5, with the type VT_I4 and no
  // VT_BYREF, shows that put_Value followed the reference and stored the number.
  number = 6;
  ASSERT_EQ(property->get_Value(value.Put()), S_OK);
  ASSERT_EQ(value.Type(), VT_I4);
  EXPECT_EQ(value.Get().lVal, 5);
}

TEST(WorkspaceProperty, RefusesNullOuts) {
  ComPtr<IWorkspaceProperty> property = Create<IWorkspaceProperty>(CLSID_WorkspaceProperty);
  ASSERT_TRUE(property);
  EXPECT_EQ(property->get_Value(nullptr), E_POINTER);
  EXPECT_EQ(property->get_IntegerValue(nullptr), E_POINTER);
  EXPECT_EQ(property->get_IsSupported(nullptr), E_POINTER);
}

}  // namespace
