// The binding field: set only through the class, refused to every writer, read
// as a copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "class_fixture.h"
#include "host/geodatabase/memory_blob_stream.h"

namespace inmemory_test {
namespace {

// Eight different bytes, so a value cut short or read in another byte order cannot pass for it.
constexpr uint64_t kBits = 0x1122334455667788u;

class BindingTest : public ClassTest {
 protected:
  // The field is made the binding field before any binding is set. Later filters count on the two
  // inserts getting the object ids 1 and 2, in this order.
  void SetUp() override {
    ClassTest::SetUp();
    ASSERT_EQ(Class().UseBindingField(kBlob), S_OK);
    bound_ = Insert(u"bound", 1);
    unbound_ = Insert(u"unbound", 2);
    ASSERT_EQ(Class().SetRecordBinding(bound_, kBits), S_OK);
  }

  // The value must hold a blob stream (VT_UNKNOWN). A blob of the wrong size fails the
  // expectation, and the copy is limited to the shorter length so that it cannot read past the
  // bytes.
  static uint64_t BitsOf(const Variant& value) {
    std::vector<BYTE> bytes;
    EXPECT_EQ(host::geodatabase::ReadAllBytes(value.Get().punkVal, &bytes), S_OK);
    uint64_t bits = 0;
    EXPECT_EQ(bytes.size(), sizeof bits);
    std::memcpy(&bits, bytes.data(), std::min(bytes.size(), sizeof bits));
    return bits;
  }

  // A blob holding eight bytes, as a forger would write it.
  static Variant Forged(uint64_t bits) {
    ComPtr<IMemoryBlobStream> blob = Create<IMemoryBlobStream>(CLSID_MemoryBlobStream);
    blob->ImportFromMemory(reinterpret_cast<const BYTE*>(&bits), sizeof bits);
    return Variant(static_cast<IUnknown*>(blob.Get()));
  }

  LONG bound_ = 0;
  LONG unbound_ = 0;
};

TEST_F(BindingTest, AReadGivesACopyOfTheBindingOrNull) {
  const Variant first = ValueOf(Row(bound_).Get(), kBlob);
  ASSERT_EQ(first.Type(), VT_UNKNOWN);
  EXPECT_EQ(BitsOf(first), kBits);
  // Each read is a new blob: changing one changes nothing else.
  As<IMemoryBlobStream>(first.Get().punkVal)->ImportFromMemory(nullptr, 0);
  EXPECT_EQ(BitsOf(ValueOf(Row(bound_).Get(), kBlob)), kBits);
  EXPECT_EQ(ValueOf(Row(unbound_).Get(), kBlob).Type(), VT_NULL);
  uint64_t bits = 0;
  EXPECT_EQ(Class().GetRecordBinding(bound_, &bits), S_OK);
  EXPECT_EQ(bits, kBits);
  EXPECT_EQ(Class().GetRecordBinding(unbound_, &bits), S_FALSE);
}

TEST_F(BindingTest, EveryPutOfTheFieldIsRefusedAndChangesNothing) {
  using Put = HRESULT (*)(IRow*, const Variant&);
  const std::pair<const char*, Put> kPuts[] = {
      {"the row's put_Value",
       [](IRow* row, const Variant& value) { return row->put_Value(kBlob, value.Get()); }},
      {"the value writer",
       [](IRow* row, const Variant& value) {
         return As<IRowValueWrite>(row)->WriteValue(kBlob, value.Get());
       }},
  };
  for (const auto& [what, put] : kPuts) {
    SCOPED_TRACE(what);
    for (LONG oid : {bound_, unbound_}) {
      // Forged(kBits) is what the bound record already holds and null is what the unbound one
      // reads as. Both are refused all the same, whereas the update cursor in the next test
      // accepts values that change nothing.
      for (const Variant& value : {Forged(0xDEADBEEFu), Forged(kBits), gdb_test::Null()}) {
        EXPECT_EQ(put(Row(oid).Get(), value), E_INVALIDARG);
      }
    }
    EXPECT_EQ(BitsOf(ValueOf(Row(bound_).Get(), kBlob)), kBits);
    EXPECT_EQ(ValueOf(Row(unbound_).Get(), kBlob).Type(), VT_NULL);
  }
}

TEST_F(BindingTest, AnUpdateCursorRefusesEveryRowThatWouldChangeTheBinding) {
  // Rows of a class without binding field, whose blob field holds what a forger puts.
  ComPtr<TestClass> other;
  ASSERT_EQ(com::MakeObject(&other), S_OK);
  ASSERT_EQ(
      other->Create(nullptr, Text(u"Other").Get(), StandardFields().Get(), kShape, CLSID_NULL),
      S_OK);
  struct Case {
    LONG oid;
    Variant value;
    HRESULT expected;
  };
  // The outcome depends on whether the blob differs from the record's binding: kBits for the bound
  // record and null for the unbound one pass. A forged 0 is refused for the bound record, although
  // 0 set through the class clears a binding.
  const Case kCases[] = {
      {bound_, Forged(0xDEADBEEFu), E_INVALIDARG},
      {bound_, Forged(0), E_INVALIDARG},
      {bound_, gdb_test::Null(), E_INVALIDARG},
      {unbound_, Forged(kBits), E_INVALIDARG},
      {bound_, Forged(kBits), S_OK},
      {unbound_, gdb_test::Null(), S_OK},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.oid);
    ComPtr<IRowBuffer> source;
    ASSERT_EQ(other->CreateRowBuffer(source.Put()), S_OK);
    ASSERT_EQ(source->put_Value(kBlob, c.value.Get()), S_OK);
    // The new name shows whether the row was applied: a refused row must leave the current row's
    // name as it was, not just its binding.
    ASSERT_EQ(source->put_Value(kName, Variant(u"copied").Get()), S_OK);
    ComPtr<ICursor> cursor;
    // The id is built as a single character, so this works for ids 0 to 9 only.
    ASSERT_EQ(table_->Update(Filter(u"OBJECTID = " + std::u16string(1, u'0' + c.oid)).Get(),
                             VARIANT_FALSE, cursor.Put()),
              S_OK);
    ComPtr<IRow> current;
    ASSERT_EQ(cursor->NextRow(current.Put()), S_OK);
    // Copied into a string because the BSTR belongs to a temporary that is gone after this
    // statement.
    const std::u16string before(ValueOf(current.Get(), kName).Get().bstrVal);
    EXPECT_EQ(cursor->UpdateRow(As<IRow>(source.Get()).Get()), c.expected);
    EXPECT_EQ(ValueOf(current.Get(), kName).Get().bstrVal,
              c.expected == S_OK ? std::u16string(u"copied") : before);
  }
  EXPECT_EQ(BitsOf(ValueOf(Row(bound_).Get(), kBlob)), kBits);
  EXPECT_EQ(ValueOf(Row(unbound_).Get(), kBlob).Type(), VT_NULL);
}

TEST_F(BindingTest, CopiesTakeNoBinding) {
  // Rows of the class hand no binding on: a bound record takes an unbound
  // one's values and keeps its binding.
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Update(Filter(u"OBJECTID = 1").Get(), VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> current;
  ASSERT_EQ(cursor->NextRow(current.Put()), S_OK);
  // The source row reads as null in the binding field, yet the update passes, while the same null
  // from a row of another class is refused for a bound record.
  EXPECT_EQ(cursor->UpdateRow(Row(unbound_).Get()), S_OK);
  EXPECT_EQ(ValueOf(Row(bound_).Get(), kName).Get().bstrVal, std::u16string_view(u"unbound"));
  EXPECT_EQ(BitsOf(ValueOf(Row(bound_).Get(), kBlob)), kBits);
  // An insert of a bound row makes a record without binding.
  ComPtr<ICursor> inserter;
  ASSERT_EQ(table_->Insert(VARIANT_TRUE, inserter.Put()), S_OK);
  LONG copy = -1;
  ASSERT_EQ(inserter->InsertRow(Row(bound_).Get(), &copy), S_OK);
  EXPECT_EQ(ValueOf(Row(copy).Get(), kBlob).Type(), VT_NULL);
  uint64_t bits = 1;
  EXPECT_EQ(Class().GetRecordBinding(copy, &bits), S_FALSE);
}

TEST_F(BindingTest, TheBindingIsSetOnlyForRecordsOfTheClass) {
  EXPECT_EQ(Class().SetRecordBinding(99, kBits), GDB_E_ROW_NOT_FOUND);
  EXPECT_EQ(Class().SetRecordBinding(unbound_, 7), S_OK);
  EXPECT_EQ(BitsOf(ValueOf(Row(unbound_).Get(), kBlob)), 7u);
  // Setting 0 removes the binding: the field reads as null again, not as a blob of eight zero
  // bytes.
  EXPECT_EQ(Class().SetRecordBinding(unbound_, 0), S_OK);
  EXPECT_EQ(ValueOf(Row(unbound_).Get(), kBlob).Type(), VT_NULL);
  EXPECT_EQ(Class().UseBindingField(kOid), E_INVALIDARG);
  EXPECT_EQ(Class().UseBindingField(kShape), E_INVALIDARG);
  // Where clauses read the binding as a read gives it.
  EXPECT_EQ(Searched(Filter(u"BLOB IS NOT NULL").Get()), (std::vector<LONG>{bound_}));
}

TEST_F(BindingTest, FieldChangesKeepTheBindingOnItsOwnField) {
  auto field = [](std::u16string_view name) {
    // DeleteField is handed a newly made field that shares only the name with the class's own, and
    // for NAME not even the type, so the match has to rest on the name.
    return gdb_test::MakeField({Text(name).Get(), kFieldInteger});
  };
  struct Change {
    const char* what;
    std::function<HRESULT(ITable*)> change;
    LONG blob;
    LONG shape;
  };
  // One after the other, on the same class.
  const Change kChanges[] = {
      {"a field before it deleted", [&](ITable* t) { return t->DeleteField(field(u"NAME").Get()); },
       3, 4},
      {"a field added after it", [&](ITable* t) { return t->AddField(field(u"LEVEL").Get()); }, 3,
       4},
      {"the added field deleted", [&](ITable* t) { return t->DeleteField(field(u"LEVEL").Get()); },
       3, 4},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.change(table_.Get()), S_OK);
    LONG blob = -1;
    ASSERT_EQ(table_->FindField(Text(u"BLOB").Get(), &blob), S_OK);
    ASSERT_EQ(blob, c.blob);
    const Variant read = ValueOf(Row(bound_).Get(), c.blob);
    ASSERT_EQ(read.Type(), VT_UNKNOWN);
    EXPECT_EQ(BitsOf(read), kBits);
    EXPECT_EQ(ValueOf(Row(unbound_).Get(), c.blob).Type(), VT_NULL);
    EXPECT_EQ(Row(bound_)->put_Value(c.blob, Forged(1).Get()), E_INVALIDARG);
    // The fields beside it hold their values as before.
    ComPtr<IFeature> feature = As<IFeature>(Row(bound_).Get());
    // Stores a shape after each change and reads it back by index, so a mix-up between the blob's
    // slot and its neighbour's would show.
    ASSERT_EQ(feature->putref_Shape(PointAt(3, 4).Get()), S_OK);
    ComPtr<IGeometry> shape;
    ASSERT_EQ(feature->get_Shape(shape.Put()), S_OK);
    EXPECT_TRUE(IsSameObject(shape.Get(), ValueOf(feature.Get(), c.shape).Get().punkVal));
    EXPECT_EQ(Searched(Filter(u"BLOB IS NOT NULL").Get()), (std::vector<LONG>{bound_}));
  }
}

TEST_F(BindingTest, ThePlainFeatureReadsTheBindingPrivately) {
  ComPtr<IRowBinding> binding = As<IRowBinding>(Row(bound_).Get());
  ASSERT_TRUE(binding);
  uint64_t bits = 0;
  EXPECT_EQ(binding->get_Binding(&bits), S_OK);
  EXPECT_EQ(bits, kBits);
  // bits still holds kBits from the call before, so the zero checked next shows that get_Binding
  // clears its output when there is no binding.
  EXPECT_EQ(As<IRowBinding>(Row(unbound_).Get())->get_Binding(&bits), S_FALSE);
  EXPECT_EQ(bits, 0u);
}

}  // namespace
}  // namespace inmemory_test
