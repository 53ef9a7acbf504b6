// The test of a value before it is kept (IsStorableValue) against the writer
// of the stream form: the two must answer alike for every value, so that what
// the test lets through always saves and reads back, and what it refuses
// never would.
#include <gtest/gtest.h>

#include "com/com_object.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/value_stream.h"
#include "support/tracked_unknown.h"
#include "support/variant_values.h"
#include "test_helpers.h"

namespace {

using host::geodatabase::IsStorableValue;
using host::geodatabase::MemoryBlobStream;
using host::geodatabase::ReadVariant;
using host::geodatabase::WriteVariant;
using test_support::Nested;
using test_support::Reference;
using test_support::VariantArray;


// Each case states the expected answer, and both the test and the writer are held to it
// separately. They therefore cannot pass by agreeing on a wrong answer.
TEST(ValueStream, TheStorableTestAnswersAsTheWriterDoes) {
  // Declared first and so destroyed last, after the variants and arrays that refer to it.
  orvo::testing::TrackedUnknown bare;
  IUnknown* bareObject = &bare;
  const Variant unwritable(bareObject);
  // The pointer from Create is gone at the end of this statement, so the Variant must hold a
  // reference of its own for the cases below.
  const Variant writable(
      static_cast<IUnknown*>(gdb_test::Create<IPropertySet>(CLSID_PropertySet).Get()));
  const Variant number(LONG{4});
  const Variant text(u"x");
  LONG referred = 9;
  VARIANT held = number.Get();
  // Two dimensions of two elements each, both counted from 0.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  Variant square;
  square.Put()->vt = VT_ARRAY | VT_I4;
  square.GetAddress()->parray = SafeArrayCreate(VT_I4, 2, bounds);
  Variant objects;
  objects.Put()->vt = VT_ARRAY | VT_UNKNOWN;
  objects.GetAddress()->parray = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
  // Only the second element is set and the first stays null, so a check that looks at the first
  // element alone would miss the object.
  LONG at = 1;
  ASSERT_EQ(SafeArrayPutElement(objects.Get().parray, &at, bareObject), S_OK);
  // A plain VARIANT, so nothing tries to clear it by this type when the test ends.
  VARIANT vector;
  VariantInit(&vector);
  vector.vt = static_cast<VARTYPE>(0x1000 | VT_I4);
  const Variant withNumberReference = VariantArray({text.Get(), Reference(VT_I4, &referred)});
  const Variant withObjectReference =
      VariantArray({number.Get(), Reference(VT_UNKNOWN, &bareObject)});
  // The object is the last value of the inner array, behind values that can be written, so the
  // check has to go down and through to the end.
  const Variant deepObject =
      VariantArray({text.Get(), VariantArray({number.Get(), unwritable.Get()}).Get()});
  const Variant deepSquare = VariantArray({VariantArray({square.Get()}).Get()});
  // The read takes 64 values and objects nested, the outermost included.
  const Variant deepestNumber = Nested(number.Get(), 63);
  // With 63 levels around it the number is the 64th value, the last one allowed; with 64 it is the
  // 65th.
  const Variant tooDeepNumber = Nested(number.Get(), 64);
  // An object counts as a level beyond the value that holds it, even when null: 62 + 1 + 1 = 64,
  // and one more level below makes 65.
  const Variant deepestObject = Nested(Variant(static_cast<IUnknown*>(nullptr)).Get(), 62);
  const Variant tooDeepObject = Nested(Variant(static_cast<IUnknown*>(nullptr)).Get(), 63);
  // A reference is no level of its own.
  Variant nearlyDeepest = Nested(number.Get(), 62);
  // The number is the 63rd value of the nested one and the array here adds one, which gives 64. If
  // the reference counted too, this would be 65 and refused.
  const Variant deepestBehindReference =
      VariantArray({Reference(VT_VARIANT, nearlyDeepest.GetAddress())});

  struct Case {
    const char* what;
    // A shallow copy that owns nothing; the locals above must outlive the loop.
    VARIANT value;
    bool storable;
  };
  const Case cases[] = {
      {"a number", number.Get(), true},
      {"an object that streams", writable.Get(), true},
      {"an object that does not stream", unwritable.Get(), false},
      {"a vector", vector, false},
      {"an array of two dimensions", square.Get(), false},
      {"an array of objects, one that does not stream", objects.Get(), false},
      {"a reference to a number", Reference(VT_I4, &referred), true},
      {"a reference to an object that does not stream", Reference(VT_UNKNOWN, &bareObject),
       false},
      {"a reference to a VARIANT", Reference(VT_VARIANT, &held), true},
      {"values with a reference to a number", withNumberReference.Get(), true},
      {"values with a reference to an object that does not stream", withObjectReference.Get(),
       false},
      {"nested values, the last an object that does not stream", deepObject.Get(), false},
      {"nested values with an array of two dimensions", deepSquare.Get(), false},
      {"a number nested as deep as the read goes", deepestNumber.Get(), true},
      {"a number nested a level deeper", tooDeepNumber.Get(), false},
      {"an object nested as deep as the read goes", deepestObject.Get(), true},
      {"an object nested a level deeper", tooDeepObject.Get(), false},
      {"a number nested as deep as the read goes behind a reference",
       deepestBehindReference.Get(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new stream for each case, so that bytes left by a refused write cannot reach the next one.
    ComPtr<MemoryBlobStream> stream;
    ASSERT_EQ(com::MakeObject(&stream), S_OK);
    const bool written = SUCCEEDED(WriteVariant(static_cast<IStream*>(stream.Get()), c.value));
    EXPECT_EQ(IsStorableValue(c.value), c.storable);
    EXPECT_EQ(written, c.storable);
    if (!written) continue;
    // What is written reads back.
    ComPtr<MemoryBlobStream> form;
    // The written bytes go into a second stream, because the first one stands at its end after the
    // write.
    ASSERT_EQ(com::MakeObject(&form, stream->Bytes()), S_OK);
    Variant read;
    // For the deepest cases this also shows that the reader's own limit is no lower than the
    // writer's.
    EXPECT_EQ(ReadVariant(static_cast<IStream*>(form.Get()), read.Put()), S_OK);
  }
}

}  // namespace
