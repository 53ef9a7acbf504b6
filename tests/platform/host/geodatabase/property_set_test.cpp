/*
 * Drives property sets through their COM interfaces and checks what callers depend on: names
 * matched without regard to case, insertion order, a stored form that loads back whole, and clones
 * that share nothing nested. Small helpers wrap the calls and check their results, so that a test
 * reads as a run of sets and gets. Saved forms travel through memory streams, either rewound and
 * loaded directly or taken out as bytes that a test alters before loading them. Those tests patch
 * fixed byte offsets, so a change to the stored layout has to be followed here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "com/safearray.h"
#include "host/geodatabase/core_interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geometry/interfaces.h"
#include "test_helpers.h"

namespace {

using gdb_test::Create;
using gdb_test::Text;

ComPtr<IPropertySet> NewSet() {
  return Create<IPropertySet>(CLSID_PropertySet);
}

// A fatal assertion needs a function that returns void. It ends this helper only: the calling test
// is marked as failed but runs on, so later checks may fail as a consequence.
void Set(IPropertySet* set, std::u16string_view name, const Variant& value) {
  ASSERT_EQ(set->SetProperty(Text(name).Get(), value.Get()), S_OK);
}

// Returns a value, so it can only use the non-fatal EXPECT. After a failed lookup the caller still
// gets a variant, whose union members mean nothing until its type is checked.
Variant Get(IPropertySet* set, std::u16string_view name) {
  Variant value;
  EXPECT_EQ(set->GetProperty(Text(name).Get(), value.Put()), S_OK);
  return value;
}

// Reads the names back in the order the set reports them, which is how the tests observe insertion
// order. The type checks pin the two parallel arrays: BSTRs for the names, variants for the
// values.
std::vector<std::u16string> Names(IPropertySet* set) {
  Variant names, values;
  EXPECT_EQ(set->GetAllProperties(names.Put(), values.Put()), S_OK);
  EXPECT_EQ(names.Type(), VT_ARRAY | VT_BSTR);
  EXPECT_EQ(values.Type(), VT_ARRAY | VT_VARIANT);
  std::vector<std::u16string> result;
  // Starting at -1 makes the loop below read nothing if the bound cannot be had. An empty array
  // reports -1 too.
  LONG upper = -1;
  SafeArrayGetUBound(names.Get().parray, 1, &upper);
  for (LONG i = 0; i <= upper; ++i) {
    BString name;
    // SafeArrayGetElement hands out a fresh copy of the string, which the BString declared inside
    // the loop takes over on each turn.
    SafeArrayGetElement(names.Get().parray, &i, name.Put());
    result.emplace_back(name.View());
  }
  return result;
}

// Builds a zero-based array of BSTRs. The caller owns the result and has to put it in a variant or
// destroy it.
SAFEARRAY* TextArray(std::initializer_list<const char16_t*> texts) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  LONG i = 0;
  for (const char16_t* text : texts) {
    BString value(text);
    // For BSTR arrays the string itself is passed, not its address. The array stores its own copy,
    // so the local one may go at the end of the turn.
    SafeArrayPutElement(array, &i, value.Get());
    ++i;
  }
  return array;
}

// Saves a set and loads the form into a second, new set, so that nothing of the result can come
// from the original's memory.
ComPtr<IPropertySet> RoundTrip(IPropertySet* set) {
  ComPtr<IPersistStream> persist = gdb_test::As<IPersistStream>(set);
  ComPtr<IStream> stream = Create<IStream>(CLSID_MemoryBlobStream);
  EXPECT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  // Saving leaves the stream's position behind the written bytes. Without the rewind the load
  // would start at the end and find nothing.
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr), S_OK);
  ComPtr<IPropertySet> loaded = NewSet();
  EXPECT_EQ(gdb_test::As<IPersistStream>(loaded.Get())->Load(stream.Get()), S_OK);
  return loaded;
}

TEST(PropertySet, KeepsInsertionOrderAndTheFirstSpellingOfAName) {
  ComPtr<IPropertySet> set = NewSet();
  Set(set.Get(), u"Version", Variant(SHORT{1}));
  Set(set.Get(), u"Query", Variant(u"SELECT 1"));
  Set(set.Get(), u"QUERY", Variant(u"SELECT 2"));  // same name, other case
  Set(set.Get(), u"Last", Variant(LONG{3}));

  // Four calls leave three entries: the second spelling replaces the value of "Query" but neither
  // moves the entry nor renames it.
  EXPECT_EQ(Names(set.Get()), (std::vector<std::u16string>{u"Version", u"Query", u"Last"}));
  EXPECT_EQ(gdb_test::ToText(Get(set.Get(), u"query").Get().bstrVal), u"SELECT 2");
  LONG count = 0;
  ASSERT_EQ(set->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
}

TEST(PropertySet, AMissingNameFailsWithAnEmptyValue) {
  ComPtr<IPropertySet> set = NewSet();
  Variant value(LONG{7});
  EXPECT_EQ(set->GetProperty(Text(u"nothing").Get(), value.Put()), E_FAIL);
  EXPECT_EQ(value.Type(), VT_EMPTY);
}

TEST(PropertySet, RemoveTakesOneEntryAndKeepsTheOrderOfTheRest) {
  ComPtr<IPropertySet> set = NewSet();
  for (const char16_t* name : {u"a", u"b", u"c"})
    Set(set.Get(), name, Variant(LONG{1}));
  EXPECT_EQ(set->RemoveProperty(Text(u"B").Get()), S_OK);
  // S_FALSE is a success code, so removing an absent name is told apart only by comparing the
  // exact result, not by SUCCEEDED or FAILED.
  EXPECT_EQ(set->RemoveProperty(Text(u"b").Get()), S_FALSE);
  EXPECT_EQ(Names(set.Get()), (std::vector<std::u16string>{u"a", u"c"}));
  // A removed name has lost its old place: set again, it goes to the end and not back between "a"
  // and "c".
  Set(set.Get(), u"b", Variant(LONG{2}));
  EXPECT_EQ(Names(set.Get()), (std::vector<std::u16string>{u"a", u"c", u"b"}));
}

// Small sets are searched by walking their entries, larger ones by an index:
// a name is found without regard to case either way, as a set grows past the
// walked size and as removals bring it back below it.
TEST(PropertySet, NamesAreFoundWithoutRegardToCaseAtEverySize) {
  // Removing the even numbers below about halves each set: 9 entries shrink to 4, and 40 to 20.
  // The sizes next to each other catch a mistake of one at the point where the way of searching
  // changes.
  for (const int size : {3, 8, 9, 10, 40}) {
    SCOPED_TRACE(size);
    ComPtr<IPropertySet> set = NewSet();
    auto spelt = [](std::u16string_view stem, int i) {
      std::u16string text(stem);
      for (const char digit : std::to_string(i)) text += static_cast<char16_t>(digit);
      return text;
    };
    for (int i = 0; i < size; ++i)
      Set(set.Get(), spelt(u"Name", i), Variant(LONG{i}));
    // The new values start at 100, above any first value (at most 39), so a lookup that found a
    // stale entry would show in the final check.
    for (int i = 0; i < size; ++i)
      Set(set.Get(), spelt(u"NAME", i), Variant(LONG{i + 100}));  // replaces, adds nothing
    LONG count = 0;
    ASSERT_EQ(set->get_Count(&count), S_OK);
    EXPECT_EQ(count, size);
    for (int i = 0; i < size; i += 2)
      EXPECT_EQ(set->RemoveProperty(Text(spelt(u"nAME", i)).Get()), S_OK);
    // The names that were removed are asked for as well. An index that kept pointing at old
    // positions after a removal would either find them or return a neighbour's value.
    for (int i = 0; i < size; ++i) {
      Variant value;
      const HRESULT hr = set->GetProperty(Text(spelt(u"name", i)).Get(), value.Put());
      if (i % 2 == 0) {
        EXPECT_EQ(hr, E_FAIL) << i;
      } else {
        ASSERT_EQ(hr, S_OK) << i;
        EXPECT_EQ(value.Get().lVal, i + 100);
      }
    }
  }
}

TEST(PropertySet, StreamFormRoundTripsEveryStoredKindOfValue) {
  ComPtr<IPropertySet> set = NewSet();
  Set(set.Get(), u"small", Variant(SHORT{-2}));
  Set(set.Get(), u"long", Variant(LONG{123456789}));
  Set(set.Get(), u"double", Variant(0.1));
  Set(set.Get(), u"bool", Variant(true));
  Variant date;
  // The date is written into the variant by hand because a plain double is stored as another kind.
  // The fraction .25 is a quarter of a day, 06:00, so a form that kept whole days only would fail.
  date.GetAddress()->vt = VT_DATE;
  date.GetAddress()->date = 45000.25;
  Set(set.Get(), u"date", date);
  Set(set.Get(), u"text", Variant(u"ÄÖ text"));
  Set(set.Get(), u"empty text", Variant(u""));
  Set(set.Get(), u"null", gdb_test::Null());
  Variant texts;
  texts.GetAddress()->vt = VT_ARRAY | VT_BSTR;
  texts.GetAddress()->parray = TextArray({u"one", u"two"});
  Set(set.Get(), u"texts", texts);
  Variant mixed;
  mixed.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  mixed.GetAddress()->parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  LONG at = 0;
  Variant first(LONG{5}), second(u"five");
  // For arrays of variants SafeArrayPutElement takes the address of a VARIANT and copies what it
  // holds, so first and second keep their own values.
  SafeArrayPutElement(mixed.Get().parray, &at, first.GetAddress());
  at = 1;
  SafeArrayPutElement(mixed.Get().parray, &at, second.GetAddress());
  Set(set.Get(), u"variants", mixed);

  ComPtr<IPropertySet> loaded = RoundTrip(set.Get());
  VARIANT_BOOL equal = VARIANT_FALSE;
  // IsEqual gives the broad answer. The checks after it look at order, one exact double and two
  // types directly, so that they do not depend on how strictly IsEqual compares.
  ASSERT_EQ(
      gdb_test::As<IClone>(loaded.Get())->IsEqual(gdb_test::As<IClone>(set.Get()).Get(), &equal),
      S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  EXPECT_EQ(Names(loaded.Get()), Names(set.Get()));
  // Exact comparison is meant: 0.1 has no finite binary form, so a trip through rounded text could
  // change its last bits, while storing the eight bytes cannot.
  EXPECT_EQ(Get(loaded.Get(), u"double").Get().dblVal, 0.1);
  EXPECT_EQ(Get(loaded.Get(), u"date").Type(), VT_DATE);
  EXPECT_EQ(Get(loaded.Get(), u"null").Type(), VT_NULL);
}

// Three kinds of object are nested: another property set, a UID and a point. Each must come back
// as a working object of its kind with its state, reached through the interface it is asked for.
TEST(PropertySet, StreamFormRemakesNestedObjectsByClass) {
  ComPtr<IPropertySet> inner = NewSet();
  Set(inner.Get(), u"AttributeCLSID", Variant(u"{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}"));
  ComPtr<IUIDGuid> uid = Create<IUIDGuid>(CLSID_UID);
  const GUID kind = "{12345678-1234-1234-1234-123456789ABC}"_guid;
  uid->SetGuid(&kind);
  ComPtr<IPoint> point = Create<IPoint>(CLSID_Point);
  point->PutCoords(1.5, -2.5);

  ComPtr<IPropertySet> outer = NewSet();
  Set(outer.Get(), u"inner", Variant(static_cast<IUnknown*>(inner.Get())));
  Set(outer.Get(), u"uid", Variant(static_cast<IUnknown*>(uid.Get())));
  Set(outer.Get(), u"point", Variant(static_cast<IUnknown*>(point.Get())));

  ComPtr<IPropertySet> loaded = RoundTrip(outer.Get());
  ComPtr<IPropertySet> innerLoaded =
      gdb_test::As<IPropertySet>(Get(loaded.Get(), u"inner").Get().punkVal);
  ASSERT_TRUE(innerLoaded);
  // The loaded set must hold a new inner object. A stream that merely carried the pointer would
  // pass the value checks below but fail here.
  EXPECT_FALSE(IsSameObject(innerLoaded.Get(), inner.Get()));
  EXPECT_EQ(gdb_test::ToText(Get(innerLoaded.Get(), u"AttributeCLSID").Get().bstrVal),
            u"{78FF7FA1-FB2F-11D1-94A2-080009EEBECB}");
  GUID read{};
  ASSERT_EQ(gdb_test::As<IUIDGuid>(Get(loaded.Get(), u"uid").Get().punkVal)->GetGuid(&read, 0),
            S_OK);
  EXPECT_EQ(read, kind);
  double x = 0, y = 0;
  ASSERT_EQ(gdb_test::As<IPoint>(Get(loaded.Get(), u"point").Get().punkVal)->QueryCoords(&x, &y),
            S_OK);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, -2.5);
}

// One good form is saved, then damaged in four ways. Every load goes to the same target, so its
// single entry has to survive all four failures.
TEST(PropertySet, ADamagedStreamFailsAndLeavesTheSetAsItWas) {
  ComPtr<IPropertySet> set = NewSet();
  Set(set.Get(), u"a", Variant(u"a text that makes the form long enough"));
  Set(set.Get(), u"b", Variant(LONG{2}));
  ComPtr<IMemoryBlobStream> saved = Create<IMemoryBlobStream>(CLSID_MemoryBlobStream);
  ASSERT_EQ(
      gdb_test::As<IPersistStream>(set.Get())->Save(gdb_test::As<IStream>(saved.Get()).Get(), TRUE),
      S_OK);
  ULONG size = 0;
  saved->get_Size(&size);
  std::vector<BYTE> bytes(size);
  saved->ExportToMemory(bytes.data(), size);

  ComPtr<IPropertySet> target = NewSet();
  Set(target.Get(), u"kept", Variant(LONG{1}));
  struct Case {
    const char* what;
    std::vector<BYTE> form;
  };
  std::vector<BYTE> badMagic = bytes;
  badMagic[0] = 'X';
  std::vector<BYTE> badType = bytes;
  // The last value is a LONG, stored as a two-byte type and four bytes of data. Six bytes from the
  // end is therefore the low byte of that type. Adding an entry after "b" would move it.
  badType[bytes.size() - 6] = 0x77;  // the type of the last value
  std::vector<BYTE> hugeCount = bytes;
  // The four bytes from offset 6 hold the number of entries, which becomes 0xFFFFFFFF. The load
  // has to refuse it with only a few dozen bytes behind it.
  hugeCount[6] = hugeCount[7] = hugeCount[8] = hugeCount[9] = 0xFF;
  // Cutting three bytes leaves one of the last LONG's four. By then "a" has been read whole, so a
  // load that filled the target as it went would leave "a" in it and fail the check of the names.
  for (const Case& c : {Case{"truncated", std::vector<BYTE>(bytes.begin(), bytes.end() - 3)},
                        Case{"bad magic", badMagic}, Case{"bad value type", badType},
                        Case{"huge count", hugeCount}}) {
    SCOPED_TRACE(c.what);
    ComPtr<IMemoryBlobStream> damaged = Create<IMemoryBlobStream>(CLSID_MemoryBlobStream2);
    damaged->ImportFromMemory(c.form.data(), static_cast<ULONG>(c.form.size()));
    EXPECT_TRUE(FAILED(gdb_test::As<IPersistStream>(target.Get())
                           ->Load(gdb_test::As<IStream>(damaged.Get()).Get())));
    EXPECT_EQ(Names(target.Get()), std::vector<std::u16string>{u"kept"});
  }
}

// Gives the stored form as plain bytes, for tests that cut or rebuild it. The size is asked for
// first because the export fills a buffer that the caller provides.
std::vector<BYTE> SavedBytes(IPropertySet* set) {
  ComPtr<IMemoryBlobStream> saved = Create<IMemoryBlobStream>(CLSID_MemoryBlobStream);
  EXPECT_EQ(gdb_test::As<IPersistStream>(set)->Save(gdb_test::As<IStream>(saved.Get()).Get(), TRUE),
            S_OK);
  ULONG size = 0;
  saved->get_Size(&size);
  std::vector<BYTE> bytes(size);
  saved->ExportToMemory(bytes.data(), size);
  return bytes;
}

// Returns the result of the load unchecked, since callers expect a particular failure as well as
// success.
HRESULT LoadBytes(IPropertySet* set, const std::vector<BYTE>& bytes) {
  ComPtr<IMemoryBlobStream> stream = Create<IMemoryBlobStream>(CLSID_MemoryBlobStream);
  stream->ImportFromMemory(bytes.data(), static_cast<ULONG>(bytes.size()));
  return gdb_test::As<IPersistStream>(set)->Load(gdb_test::As<IStream>(stream.Get()).Get());
}

// Appends the low bytes first: VT_ARRAY | VT_VARIANT is 0x200C, so a width of 2 appends 0x0C, then
// 0x20. The width may be at most 8, as a shift by 64 bits is undefined.
void PutLittleEndian(std::vector<BYTE>* bytes, uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes->push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A value of arrays nested `depth` deep, each claiming `count` elements, then
// zero bytes up to `size`.
std::vector<BYTE> NestedArrays(int depth, uint32_t count, size_t size) {
  std::vector<BYTE> value;
  for (int i = 0; i < depth; ++i) {
    // Each level takes ten bytes: type, lower bound and count. The next level's header directly
    // follows and so stands as the first element of this one.
    PutLittleEndian(&value, VT_ARRAY | VT_VARIANT, 2);
    PutLittleEndian(&value, 0, 4);  // lower bound
    PutLittleEndian(&value, count, 4);
  }
  value.resize(size, 0);
  return value;
}

// All the arrays of one stored form share one budget of elements, the bytes of
// the form: each claim cannot take the whole form again.
TEST(PropertySet, NestedArraysShareOneBudgetOfTheFormsBytes) {
  ComPtr<IPropertySet> set = NewSet();
  Set(set.Get(), u"a", Variant());
  const std::vector<BYTE> head = SavedBytes(set.Get());  // ends with the value: VT_EMPTY
  constexpr size_t kMiB = size_t{1} << 20;
  // Dropping the two bytes of VT_EMPTY leaves a form that ends right after the name "a", so the
  // nested arrays appended next become its value.
  std::vector<BYTE> form(head.begin(), head.end() - 2);
  // Each claim alone is below the size of the form: 1,048,576 - 4,096 = 1,044,480 elements. The
  // first leaves little more than 4,096 of the budget, so the second must be refused. Checked one
  // by one, all sixty would pass.
  const std::vector<BYTE> value = NestedArrays(60, kMiB - 4096, kMiB);
  form.insert(form.end(), value.begin(), value.end());

  // Refused as damaged at the second claim, before the arrays take the memory of
  // sixty forms and the read runs out of bytes.
  ComPtr<IPropertySet> target = NewSet();
  EXPECT_EQ(LoadBytes(target.Get(), form), GDB_E_CORRUPT);

  // A form that holds what its arrays claim still loads, however deep.
  SAFEARRAY* innermost = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  Variant nested;
  nested.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  nested.GetAddress()->parray = innermost;
  // Every turn wraps the value so far in a new array of two: the old value first, then a text.
  // SafeArrayPutElement copies the inner arrays in depth, so replacing nested afterwards leaves
  // outer whole. The result is 21 arrays deep with 3 + 20 * 2 = 43 elements, each of which has
  // bytes in the form.
  for (int level = 0; level < 20; ++level) {
    SAFEARRAY* outer = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    LONG at = 0;
    SafeArrayPutElement(outer, &at, nested.GetAddress());
    at = 1;
    Variant text(u"x");
    SafeArrayPutElement(outer, &at, text.GetAddress());
    Variant next;
    next.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
    next.GetAddress()->parray = outer;
    nested = std::move(next);
  }
  Set(set.Get(), u"a", nested);
  EXPECT_EQ(LoadBytes(target.Get(), SavedBytes(set.Get())), S_OK)
      << com::Utf16ToUtf8(gdb_test::LastErrorDescription());
}

TEST(PropertySet, ACloneHasItsOwnCopiesOfNestedSets) {
  ComPtr<IPropertySet> inner = NewSet();
  Set(inner.Get(), u"x", Variant(LONG{1}));
  ComPtr<IPropertySet> set = NewSet();
  Set(set.Get(), u"inner", Variant(static_cast<IUnknown*>(inner.Get())));

  ComPtr<IClone> clone;
  ASSERT_EQ(gdb_test::As<IClone>(set.Get())->Clone(clone.Put()), S_OK);
  // The change has to come after the clone is made. If the clone only held a reference to the same
  // inner set, the last check would read 2.
  Set(inner.Get(), u"x", Variant(LONG{2}));  // changes the original only

  ComPtr<IPropertySet> copy = gdb_test::As<IPropertySet>(clone.Get());
  ComPtr<IPropertySet> innerCopy =
      gdb_test::As<IPropertySet>(Get(copy.Get(), u"inner").Get().punkVal);
  EXPECT_EQ(Get(innerCopy.Get(), u"x").Get().lVal, 1);
}

}  // namespace
