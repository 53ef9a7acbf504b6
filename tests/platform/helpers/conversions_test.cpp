// VARIANT forms of class identifiers, property sets and lists of texts.
#include <gtest/gtest.h>

#include "helpers/conversions.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/property_set.h"
#include "host/geodatabase/uid.h"
#include "storage/stored_values.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {
namespace {

TEST(ConversionsTest, UidRoundTripsThroughItsText) {
  const GUID value = "{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}"_guid;
  ComPtr<IUID> uid;
  ASSERT_EQ(host::geodatabase::MakeUid(value, &uid), S_OK);
  Variant packed;
  ASSERT_EQ(UIDToVariant(uid.Get(), packed.Put()), S_OK);
  EXPECT_EQ(packed.Type(), VT_BSTR);
  ComPtr<IUID> unpacked;
  ASSERT_EQ(VariantToUID(packed.Get(), unpacked.Put()), S_OK);
  GUID read{};
  ASSERT_EQ(host::geodatabase::GuidOfUid(unpacked.Get(), &read), S_OK);
  EXPECT_EQ(read, value);
  // The text carries the value, not the identity: unpacking makes a new object with an equal GUID.
  EXPECT_NE(unpacked.Get(), uid.Get());
  // A UID object in the VARIANT converts as well.
  ComPtr<IUID> fromObject;
  // The temporary Variant lives until the end of the full expression, so its reference covers the
  // whole call.
  ASSERT_EQ(VariantToUID(Variant(static_cast<IUnknown*>(uid.Get())).Get(), fromObject.Put()), S_OK);
  host::geodatabase::GuidOfUid(fromObject.Get(), &read);
  EXPECT_EQ(read, value);
}

TEST(ConversionsTest, ValuesThatHoldNoneOrAnotherKindAreTold) {
  // Three outcomes are kept apart: a value holding nothing gives S_FALSE, one of another kind
  // E_INVALIDARG, and in both the result stays null. S_FALSE passes SUCCEEDED, so callers must
  // check the pointer before they use it.
  struct Case {
    Variant value;
    HRESULT uid;
    HRESULT set;
  };
  Variant null;
  null.GetAddress()->vt = VT_NULL;
  const Case cases[] = {
      {Variant(), S_FALSE, S_FALSE},
      {null, S_FALSE, S_FALSE},
      {Variant(u"not braced"), E_INVALIDARG, E_INVALIDARG},
      {Variant(LONG{3}), E_INVALIDARG, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    ComPtr<IUID> uid;
    ComPtr<IPropertySet> set;
    EXPECT_EQ(VariantToUID(c.value.Get(), uid.Put()), c.uid);
    EXPECT_EQ(VariantToPropertySet(c.value.Get(), set.Put()), c.set);
    EXPECT_FALSE(uid);
    EXPECT_FALSE(set);
  }
}

TEST(ConversionsTest, PropertySetIsPackedAsTheObjectItself) {
  ComPtr<IPropertySet> set;
  ASSERT_EQ(CoCreateInstance(CLSID_PropertySet, nullptr, CLSCTX_INPROC_SERVER, IPropertySet::iid,
                             set.PutVoid()),
            S_OK);
  Variant packed;
  ASSERT_EQ(PropertySetToVariant(set.Get(), packed.Put()), S_OK);
  EXPECT_EQ(packed.Type(), VT_UNKNOWN);
  ComPtr<IPropertySet> unpacked;
  ASSERT_EQ(VariantToPropertySet(packed.Get(), unpacked.Put()), S_OK);
  // Packing shares the set instead of copying it, so a change made through one pointer is seen
  // through the other.
  EXPECT_TRUE(IsSameObject(unpacked.Get(), set.Get()));
  Variant empty;
  // No set packs to VT_EMPTY, which VariantToPropertySet in turn reads as S_FALSE, so the absence
  // of a set survives the round trip.
  ASSERT_EQ(PropertySetToVariant(nullptr, empty.Put()), S_OK);
  EXPECT_EQ(empty.Type(), VT_EMPTY);
}

TEST(ConversionsTest, APropertySetIsReadBackFromTheStreamFormOfItsBlobColumn) {
  ComPtr<IPropertySet> set;
  ASSERT_EQ(storage::NewPropertySet(&set), S_OK);
  set->SetProperty(Text(u"K").Get(), Variant(LONG{7}).Get());
  ComPtr<host::geodatabase::MemoryBlobStream> saved;
  ASSERT_EQ(com::MakeObject(&saved), S_OK);
  ASSERT_EQ(As<IPersistStream>(set.Get())->Save(saved.Get(), FALSE), S_OK);
  const std::vector<BYTE> bytes = saved->Bytes();
  struct Case {
    std::vector<BYTE> bytes;
    HRESULT expected;
  };
  // The whole form, its first three bytes and no bytes at all: a form that is cut short is
  // refused, not read as far as it goes.
  const Case cases[] = {{bytes, S_OK},
                        {std::vector<BYTE>(bytes.begin(), bytes.begin() + 3), E_INVALIDARG},
                        {{}, E_INVALIDARG}};
  for (const Case& c : cases) {
    // The stream is read from its start, wherever it stands.
    ComPtr<IMemoryBlobStream> blob = Blob(c.bytes);
    LARGE_INTEGER end{};
    // The position is put at the end, where a read from the current position would find no bytes,
    // so the first case succeeds only if the reader rewinds.
    end.QuadPart = static_cast<LONGLONG>(c.bytes.size());
    As<IStream>(blob.Get())->Seek(end, STREAM_SEEK_SET, nullptr);
    ComPtr<IPropertySet> read;
    EXPECT_EQ(VariantToPropertySet(Variant(static_cast<IUnknown*>(blob.Get())).Get(), read.Put()),
              c.expected);
    if (c.expected != S_OK) {
      EXPECT_FALSE(read);
      continue;
    }
    Variant value;
    ASSERT_EQ(read->GetProperty(Text(u"K").Get(), value.Put()), S_OK);
    EXPECT_EQ(value.Get().lVal, 7);
  }
}

// A blob of a stored row holds a set in its stream form: read whole, or refused.
TEST(ConversionsTest, APropertySetIsReadFromABlobHoldingExactlyItsStreamForm) {
  ComPtr<host::geodatabase::PropertySet> set;
  ASSERT_EQ(com::MakeObject(&set), S_OK);
  ASSERT_EQ(set->SetProperty(BString(u"Width").Get(), Variant(LONG{5}).Get()), S_OK);
  ComPtr<host::geodatabase::MemoryBlobStream> saved;
  ASSERT_EQ(com::MakeObject(&saved), S_OK);
  ASSERT_EQ(set->Save(saved.Get(), FALSE), S_OK);
  const std::vector<BYTE> bytes = saved->Bytes();
  // The Variant takes its own reference on the stream, which keeps it alive after made is gone.
  auto stream = [](std::vector<BYTE> content) {
    ComPtr<host::geodatabase::MemoryBlobStream> made;
    com::MakeObject(&made, std::move(content));
    return Variant(static_cast<IStream*>(made.Get()));
  };
  // The bytes go into a one-dimensional array with lower bound 0. Attach then moves the array into
  // the returned Variant, which leaves value empty and the array with one owner.
  auto array = [](const std::vector<BYTE>& content) {
    VARIANT value{};
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(content.size()));
    void* data = nullptr;
    SafeArrayAccessData(value.parray, &data);
    std::copy(content.begin(), content.end(), static_cast<BYTE*>(data));
    SafeArrayUnaccessData(value.parray);
    Variant made;
    made.Attach(&value);
    return made;
  };
  // The same bytes are accepted in either container, a stream or a byte array.
  for (const Variant& packed : {stream(bytes), array(bytes)}) {
    ComPtr<IPropertySet> read;
    ASSERT_EQ(VariantToPropertySet(packed.Get(), read.Put()), S_OK);
    Variant width;
    ASSERT_EQ(read->GetProperty(BString(u"Width").Get(), width.Put()), S_OK);
    EXPECT_EQ(width.Get().lVal, 5);
  }
  std::vector<BYTE> longer = bytes;
  // One byte more than the form needs: the reader has to check that nothing is left over, not just
  // that the set could be read.
  longer.push_back(0);
  std::vector<Variant> refused = {stream(longer), array({1, 2, 3}), stream({})};
  // Every cut from one byte up to one short of the whole is refused; for a form of 10 bytes these
  // would be 1 to 9. The length 0 is already covered by the empty stream above.
  for (size_t size = 1; size < bytes.size(); ++size) {
    refused.push_back(stream(std::vector<BYTE>(bytes.begin(), bytes.begin() + size)));
  }
  ComPtr<IUID> uid;
  ASSERT_EQ(host::geodatabase::MakeUid(GUID{}, &uid), S_OK);
  // An object that is neither a set nor a stream: the type VT_UNKNOWN alone is not enough to be
  // accepted.
  refused.push_back(Variant(static_cast<IUnknown*>(uid.Get())));
  for (const Variant& value : refused) {
    ComPtr<IPropertySet> read;
    EXPECT_EQ(VariantToPropertySet(value.Get(), read.Put()), E_INVALIDARG);
    EXPECT_FALSE(read);
  }
}

TEST(ConversionsTest, StringArraysRoundTripAndArraysOfVariantsAreRead) {
  StringArray texts;
  texts.Append(String(u"ID"));
  // An empty text between two others must keep its place, or the count and the later indexes would
  // shift.
  texts.Append(String(u""));
  texts.Append(String(u"a#b"));
  Variant packed;
  ASSERT_EQ(StringArrayToVariant(texts, packed.Put()), S_OK);
  EXPECT_EQ(packed.Type(), VT_ARRAY | VT_BSTR);
  StringArray read;
  ASSERT_EQ(VariantToStringArray(packed.Get(), &read), S_OK);
  ASSERT_EQ(read.GetCount(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(read[i], texts[i]);

  // The lower bound is 1, so the elements have the indexes 1 and 2 and a reader that started at 0
  // would miss. The StringArray counts from 0, which makes element 2 its read[1].
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 1, 2);
  LONG index = 1;
  Variant first(u"x");
  // SafeArrayPutElement stores a copy of the VARIANT, so first still owns its own text and frees
  // it.
  SafeArrayPutElement(variants, &index, first.GetAddress());
  index = 2;
  Variant second(LONG{5});
  SafeArrayPutElement(variants, &index, second.GetAddress());
  Variant mixed;
  mixed.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  // Writing the pointer here passes the array to mixed, which destroys it; a SafeArrayDestroy as
  // well would free it twice.
  mixed.GetAddress()->parray = variants;
  ASSERT_EQ(VariantToStringArray(mixed.Get(), &read), S_OK);
  // read still held three texts from above, so a count of 2 shows that it is replaced and not
  // appended to.
  ASSERT_EQ(read.GetCount(), 2);
  EXPECT_EQ(read[1], std::u16string_view(u"5"));

  SAFEARRAY* array = nullptr;
  ASSERT_EQ(StringArrayToSafeArray(texts, &array), S_OK);
  LONG upper = -1;
  SafeArrayGetUBound(array, 1, &upper);
  // Three texts with a lower bound of 0 end at index 2.
  EXPECT_EQ(upper, 2);
  // This form returns a bare SAFEARRAY, which belongs to the caller.
  SafeArrayDestroy(array);
  EXPECT_EQ(VariantToStringArray(Variant(LONG{1}).Get(), &read), E_INVALIDARG);
}

}  // namespace
}  // namespace storage_test
