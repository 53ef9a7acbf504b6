// The in-process pointer form of a feature row's element: a round trip, and
// the VARIANTs that hold no such form.
#include "com/com_object.h"
#include "diagram/object_pointer_variant.h"
#include "diagram_fixture.h"
#include "framework/variant.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"

namespace orvo::testing {
namespace {

using ObjectPointerVariantTest = DiagramTest;

TEST_F(ObjectPointerVariantTest, APointerComesBackWithAReferenceOfItsOwn) {
  ComPtr<IMireloElement> element = Add(1, u"N1");
  // The element is held here for the whole test, so the pointer inside the form stays valid
  // whatever the form itself keeps alive.
  Variant form;
  ASSERT_EQ(ObjectPointerToVariant(element.Get(), form.Put()), S_OK);
  ASSERT_EQ(form.Type(), VT_UNKNOWN);
  ComPtr<IUnknown> back;
  ASSERT_EQ(ObjectPointerFromVariant(form.Get(), back.Put()), S_OK);
  EXPECT_EQ(back.Get(), static_cast<IUnknown*>(element.Get()));
  // Read again from wherever the stream stands.
  ComPtr<IUnknown> again;
  ASSERT_EQ(ObjectPointerFromVariant(form.Get(), again.Put()), S_OK);
  EXPECT_EQ(again.Get(), back.Get());
  // Null travels as VT_NULL.
  Variant none;
  ASSERT_EQ(ObjectPointerToVariant(nullptr, none.Put()), S_OK);
  EXPECT_EQ(none.Type(), VT_NULL);
}

// It answers to IUnknown alone, so asking it for a stream interface fails. This makes it an object
// of the right VARIANT type with the wrong content.
class NotAStream final : public com::Object<NotAStream, IUnknown> {};

TEST_F(ObjectPointerVariantTest, WhatHoldsNoPointerFormGivesNone) {
  ComPtr<IMemoryBlobStream> shortBlob;
  ASSERT_EQ(QvCreateInstance(CLSID_MemoryBlobStream2, &shortBlob), S_OK);
  // Three bytes are fewer than a pointer takes, 4 in a 32-bit process and 8 in a 64-bit one, so no
  // whole pointer can be read.
  const BYTE three[3] = {1, 2, 3};
  ASSERT_EQ(shortBlob->ImportFromMemory(three, 3), S_OK);
  ComPtr<NotAStream> other;
  com::MakeObject(&other);
  struct Case {
    const char* label;
    Variant value;
    HRESULT expected;
  };
  Variant null;
  // VT_NULL is the form a null pointer travels in, so it is the one case here that succeeds, with
  // an empty pointer.
  null.Put()->vt = VT_NULL;
  const Case cases[] = {
      {"VT_NULL", null, S_OK},
      {"another object", Variant(static_cast<IUnknown*>(other.Get())), E_FAIL},
      {"a stream of 3 bytes", Variant(static_cast<IUnknown*>(shortBlob.Get())), E_FAIL},
      {"a number", Variant(LONG{42}), E_FAIL},
      {"an empty VARIANT", Variant(), E_FAIL},
      {"a null object", Variant(static_cast<IUnknown*>(nullptr)), E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IUnknown> pointer;
    EXPECT_EQ(ObjectPointerFromVariant(c.value.Get(), pointer.Put()), c.expected);
    // This holds for the S_OK case as well: success alone does not mean that there is an object.
    EXPECT_FALSE(pointer);
  }
}

}  // namespace
}  // namespace orvo::testing
