// Shared helpers of the geodatabase tests: creation by class identifier, texts
// and values in their VARIANT forms.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "com/bstr.h"
#include "com/class_table.h"
#include "com/com_ptr.h"
#include "com/errorinfo.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/variant.h"

namespace gdb_test {

// A new object of the class, asked for I; fails the test when it cannot be made.
template <class I>
ComPtr<I> Create(const CLSID& clsid) {
  ComPtr<I> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.PutVoid()), S_OK);
  return object;
}

template <class I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> result;
  if (object) object->QueryInterface(I::iid, result.PutVoid());
  return result;
}

inline BString Text(std::u16string_view text) {
  return BString(text);
}

inline std::u16string ToText(BSTR text) {
  return std::u16string(com::View(text));
}

// The description of the thread's error object (empty without one); the error
// object is consumed.
inline std::u16string LastErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Put()) != S_OK || !info) return {};
  BString description;
  info->GetDescription(description.Put());
  return std::u16string(description.View());
}

inline Variant Integer(LONG value) {
  return Variant(value);
}
inline Variant Real(double value) {
  return Variant(value);
}
inline Variant TextValue(std::u16string_view text) {
  return Variant(text);
}
inline Variant Null() {
  Variant value;
  value.GetAddress()->vt = VT_NULL;
  return value;
}

}  // namespace gdb_test
