// Rows of an in-memory class: identity, values and their conversions, stores,
// new rows and buffers, deletes and the object-ID index, and the notification
// hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "class_fixture.h"
#include "com/com_object.h"
#include "com/text.h"

namespace inmemory_test {
namespace {

using RowTest = ClassTest;

// Object identity is compared, not values: GetRow, a search, GetFeature and GetRowBasic must all
// lead to the same COM object. The search asks for recycling with VARIANT_TRUE and must still hand
// out the record's own row rather than a shared one.
TEST_F(RowTest, ARecordHasOneRowObjectWhicheverWayItIsReached) {
  const LONG oid = Insert(u"a", 1);
  ComPtr<IRow> first = Row(oid);
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Search(nullptr, VARIANT_TRUE, cursor.Put()), S_OK);
  ComPtr<IRow> searched;
  ASSERT_EQ(cursor->NextRow(searched.Put()), S_OK);
  ComPtr<IFeature> feature;
  ASSERT_EQ(As<IFeatureClass>(table_.Get())->GetFeature(oid, feature.Put()), S_OK);
  ComPtr<IRow> basic;
  ASSERT_EQ(As<ITableImpl>(table_.Get())->GetRowBasic(oid, basic.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(first.Get(), searched.Get()));
  EXPECT_TRUE(IsSameObject(first.Get(), feature.Get()));
  EXPECT_TRUE(IsSameObject(first.Get(), basic.Get()));
  ComPtr<ITable> owner;
  ASSERT_EQ(first->get_Table(owner.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(owner.Get(), table_.Get()));
}

// The single record has object ID 1. The IDs tried include 2, the next one to be given out, -1,
// which an unstored buffer reports, and both ends of the LONG range, where arithmetic on an index
// could overflow.
TEST_F(RowTest, ObjectIdsNoRecordHasAreNotFound) {
  Insert(u"a", 1);
  for (LONG oid : {0, -1, -2, 2, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(oid);
    ComPtr<IRow> row;
    EXPECT_EQ(table_->GetRow(oid, row.Put()), GDB_E_ROW_NOT_FOUND);
    EXPECT_FALSE(row);
    ComPtr<IFeature> feature;
    EXPECT_EQ(As<IFeatureClass>(table_.Get())->GetFeature(oid, feature.Put()), GDB_E_ROW_NOT_FOUND);
  }
}

// Six fields make 0 to 5 the valid indexes, so 6 is the first one past the end. A refused read
// must leave the caller's variant empty.
TEST_F(RowTest, FieldIndexesOutsideTheFieldsAreRefused) {
  ComPtr<IRow> row = Row(Insert(u"a", 1));
  for (LONG index : {-1, 6, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    Variant value;
    EXPECT_EQ(row->get_Value(index, value.Put()), E_INVALIDARG);
    EXPECT_EQ(value.Type(), VT_EMPTY);
    EXPECT_EQ(row->put_Value(index, Variant(LONG{1}).Get()), E_INVALIDARG);
  }
}

TEST_F(RowTest, AValuePutThroughARowIsSeenByEveryReaderAndStoreWidensTheExtent) {
  const LONG oid = Insert(u"a", 1, 0, 0);
  ComPtr<IFeature> feature = As<IFeature>(Row(oid).Get());
  ASSERT_EQ(feature->put_Value(kCount, Variant(LONG{42}).Get()), S_OK);
  ASSERT_EQ(feature->putref_Shape(PointAt(7, 9).Get()), S_OK);
  ASSERT_EQ(feature->Store(), S_OK);
  // The earlier Insert left no entry here, so inserting through a cursor calls no recorded hook
  // and the list holds just this Store.
  EXPECT_EQ(Class().calls, (std::vector<std::string>{"store"}));
  EXPECT_EQ(ValueOf(Row(oid).Get(), kCount).Get().lVal, 42);
  EXPECT_EQ(Searched(Filter(u"COUNT = 42").Get()), (std::vector<LONG>{oid}));
  // The point moved from (0, 0) to (7, 9), so the upper bounds grow from 0 to 7 and from 0 to 9.
  EXPECT_EQ(Class().ClassExtent().XMax, 7);
  EXPECT_EQ(Class().ClassExtent().YMax, 9);
}

// A point of another geometry library: it answers only IGeometry, so its
// bounds come through its envelope.
class ForeignPoint final : public com::Object<ForeignPoint, IGeometry> {
 public:
  // The other methods forward to point_ without a check, so Wrap must come before the shape is
  // handed to a feature.
  void Wrap(ComPtr<IGeometry> point) { point_ = std::move(point); }
  HRESULT get_GeometryType(LONG* type) override { return point_->get_GeometryType(type); }
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return point_->get_SpatialReference(reference);
  }
  HRESULT putref_SpatialReference(ISpatialReference* reference) override {
    return point_->putref_SpatialReference(reference);
  }
  HRESULT get_IsEmpty(VARIANT_BOOL* empty) override { return point_->get_IsEmpty(empty); }
  HRESULT get_Envelope(IEnvelope** envelope) override { return point_->get_Envelope(envelope); }
  HRESULT Project(ISpatialReference* target) override { return point_->Project(target); }

 private:
  ComPtr<IGeometry> point_;
};

TEST_F(RowTest, AStoredShapeOfAnotherLibraryWidensTheExtentByItsEnvelope) {
  ComPtr<ForeignPoint> foreign;
  ASSERT_EQ(com::MakeObject(&foreign), S_OK);
  foreign->Wrap(PointAt(-4, 11));
  ComPtr<IFeature> feature = As<IFeature>(Row(Insert(u"a", 1, 0, 0)).Get());
  ASSERT_EQ(feature->putref_Shape(static_cast<IGeometry*>(foreign.Get())), S_OK);
  ASSERT_EQ(feature->Store(), S_OK);
  // The row was inserted at (0, 0). Taking in (-4, 11) moves the lower x bound from 0 to -4 and
  // the upper y bound from 0 to 11.
  EXPECT_EQ(Class().ClassExtent().XMin, -4);
  EXPECT_EQ(Class().ClassExtent().YMax, 11);
}

TEST_F(RowTest, ARefusedStoreAnswersTheRefusal) {
  ComPtr<IRow> row = Row(Insert(u"a", 1));
  // The hook's answer is set after the insert, so it meets the Store alone, which must pass it on
  // unchanged.
  Class().store_answer = E_ABORT;
  EXPECT_EQ(row->Store(), E_ABORT);
}

// One put and what must be read back: the variant type of the field and the number in it. The
// number is a LONG so that one table serves both integer widths.
struct Conversion {
  const char* what;
  LONG field;
  Variant put;
  VARTYPE type;
  LONG value;
};

TEST_F(RowTest, PutValuesAreConvertedToTheFieldsType) {
  // VARIANT_BOOL is a short integer underneath, so the type tag is set by hand; otherwise a true
  // could not be told from the small -1 tested further down. VARIANT_TRUE is -1, which is why true
  // is expected back as -1 and not 1.
  auto boolean = [](VARIANT_BOOL flag) {
    Variant value;
    value.GetAddress()->vt = VT_BOOL;
    value.GetAddress()->boolVal = flag;
    return value;
  };
  const Conversion kConversions[] = {
      {"true into an integer", kCount, boolean(VARIANT_TRUE), VT_I4, -1},
      {"true into a small integer", kFlag, boolean(VARIANT_TRUE), VT_I2, -1},
      {"false into an integer", kCount, boolean(VARIANT_FALSE), VT_I4, 0},
      {"a small -1 into an integer", kCount, Variant(SHORT{-1}), VT_I4, -1},
      {"an integer into a small integer", kFlag, Variant(LONG{-1}), VT_I2, -1},
      {"a text into an integer", kCount, Variant(u"12"), VT_I4, 12},
      {"a real into an integer", kCount, Variant(2.0), VT_I4, 2},
  };
  ComPtr<IRow> row = Row(Insert(u"a", 1));
  for (const Conversion& conversion : kConversions) {
    SCOPED_TRACE(conversion.what);
    ASSERT_EQ(row->put_Value(conversion.field, conversion.put.Get()), S_OK);
    const Variant read = ValueOf(row.Get(), conversion.field);
    ASSERT_EQ(read.Type(), conversion.type);
    // A variant is a union, so the member that goes with its type must be read: iVal for VT_I2,
    // lVal for VT_I4. Reading lVal from a VT_I2 would take in bytes the value does not own.
    EXPECT_EQ(read.Type() == VT_I2 ? read.Get().iVal : read.Get().lVal, conversion.value);
  }
}

// A text that is no number and a text for a shape are type mismatches, while the object ID refuses
// a write even of the right type. The count of 7 and the ID of 1 must both outlast the refused
// puts.
TEST_F(RowTest, AValueTheFieldCannotHoldChangesNothing) {
  ComPtr<IRow> row = Row(Insert(u"a", 7));
  EXPECT_EQ(row->put_Value(kCount, Variant(u"seven").Get()), GDB_E_TYPE_MISMATCH);
  EXPECT_EQ(row->put_Value(kShape, Variant(u"a shape").Get()), GDB_E_TYPE_MISMATCH);
  EXPECT_EQ(row->put_Value(kOid, Variant(LONG{9}).Get()), E_INVALIDARG);
  EXPECT_EQ(ValueOf(row.Get(), kCount).Get().lVal, 7);
  EXPECT_EQ(ValueOf(row.Get(), kOid).Get().lVal, 1);
}

// A text put into a text field is kept as a copy of every byte it holds,
// over an earlier text or not, and the caller's own text stays the caller's; a null
// text is kept null.
TEST_F(RowTest, ATextPutIntoATextFieldIsKeptByteForByte) {
  // The size is in bytes, not characters, so three bytes make a text that is not a whole number of
  // UTF-16 units. A copy made by counting characters would lose the last byte.
  const auto bytes = [](const char* text, UINT size) {
    Variant value;
    value.GetAddress()->bstrVal = SysAllocStringByteLen(text, size);
    value.GetAddress()->vt = VT_BSTR;
    return value;
  };
  // The type is VT_BSTR with a null pointer, which differs from an empty variant: the field must
  // give back a text that is null.
  const auto nullText = [] {
    Variant value;
    value.GetAddress()->bstrVal = nullptr;
    value.GetAddress()->vt = VT_BSTR;
    return value;
  };
  struct Case {
    const char* what;
    Variant put;
  };
  // The cases run in order on one field of one row, so each put after the first replaces what the
  // case before it left. The null text has to follow a real one to show that the old text goes.
  const Case kCases[] = {
      {"a text", Variant(u"name")},
      {"a null text, over a text", nullText()},
      {"a null inside", Variant(std::u16string_view(u"a\0b", 3))},
      {"an odd number of bytes", bytes("abc", 3)},
      {"an empty text", Variant(u"")},
  };
  ComPtr<IRow> row = Row(Insert(u"a", 1));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    {
      // The variant that was put is gone before the field is read, so the read depends on the row
      // having a text of its own.
      Variant put = c.put;
      ASSERT_EQ(row->put_Value(kName, put.Get()), S_OK);
    }
    const Variant read = ValueOf(row.Get(), kName);
    ASSERT_EQ(read.Type(), VT_BSTR);
    const BSTR kept = read.Get().bstrVal;
    const BSTR given = c.put.Get().bstrVal;
    // SysStringByteLen gives 0 for a null text as well as for an empty one, so equal lengths do
    // not tell the two apart. The null case is settled by the pointer check that follows.
    ASSERT_EQ(SysStringByteLen(kept), SysStringByteLen(given));
    if (!given) {
      EXPECT_EQ(kept, nullptr);
      continue;
    }
    // The comparison is by length, so the null inside "a\0b" does not end it early. The pointer
    // check after it shows that the row has not kept the caller's own text.
    EXPECT_EQ(std::memcmp(kept, given, SysStringByteLen(given)), 0);
    EXPECT_NE(kept, given);
  }
}

TEST_F(RowTest, ABlobIsReadAsANewStreamEachTime) {
  ComPtr<IRow> row = Row(Insert(u"a", 1));
  ComPtr<IMemoryBlobStream> blob = Create<IMemoryBlobStream>(CLSID_MemoryBlobStream);
  const BYTE bytes[] = {1, 2, 3};
  blob->ImportFromMemory(bytes, 3);
  ASSERT_EQ(row->put_Value(kBlob, Variant(static_cast<IUnknown*>(blob.Get())).Get()), S_OK);
  const Variant first = ValueOf(row.Get(), kBlob);
  const Variant second = ValueOf(row.Get(), kBlob);
  ASSERT_EQ(first.Type(), VT_UNKNOWN);
  // Two reads of one unchanged field must give two stream objects, while the size and the search
  // below show that the three bytes are kept.
  EXPECT_FALSE(IsSameObject(first.Get().punkVal, second.Get().punkVal));
  ULONG size = 0;
  As<IMemoryBlob>(first.Get().punkVal)->get_Size(&size);
  EXPECT_EQ(size, 3u);
  // The hexadecimal literal spells the bytes 1, 2, 3, so the where clause compares the blob's
  // content and not the stream object.
  EXPECT_EQ(Searched(Filter(u"BLOB = x'010203'").Get()), (std::vector<LONG>{1}));
}

TEST_F(RowTest, ANewRowHasItsObjectIdAtOnceAndJoinsTheClassWhenStored) {
  Insert(u"a", 1);
  ComPtr<IRow> row;
  ASSERT_EQ(table_->CreateRow(row.Put()), S_OK);
  LONG oid = -1;
  ASSERT_EQ(row->get_OID(&oid), S_OK);
  EXPECT_EQ(oid, 2);
  ASSERT_EQ(row->put_Value(kName, Variant(u"new").Get()), S_OK);
  // CreateRow has already given out ID 2 and the row takes values, but a search must not list it
  // until Store has run.
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1}));
  ASSERT_EQ(row->Store(), S_OK);
  // The first Store of a new row reports "create" and not "store", so the class can tell a record
  // that joins from one that changes.
  EXPECT_EQ(Class().calls, (std::vector<std::string>{"create"}));
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1, 2}));
  EXPECT_TRUE(IsSameObject(Row(2).Get(), row.Get()));
  // A second store is a store of the record.
  ASSERT_EQ(row->Store(), S_OK);
  EXPECT_EQ(Class().calls, (std::vector<std::string>{"create", "store"}));
}

// Unlike a row from CreateRow, a buffer reports -1 until it is stored. The class is empty, so
// Store then gives it ID 1.
TEST_F(RowTest, ABufferGetsItsObjectIdWhenStored) {
  ComPtr<IRowBuffer> buffer;
  ASSERT_EQ(table_->CreateRowBuffer(buffer.Put()), S_OK);
  ComPtr<IRow> row = As<IRow>(buffer.Get());
  LONG oid = 0;
  ASSERT_EQ(row->get_OID(&oid), S_OK);
  EXPECT_EQ(oid, -1);
  ASSERT_EQ(row->Store(), S_OK);
  ASSERT_EQ(row->get_OID(&oid), S_OK);
  EXPECT_EQ(oid, 1);
}

TEST_F(RowTest, ADeletedRowLeavesTheClassAndAnswersEFail) {
  Insert(u"a", 1);
  const LONG oid = Insert(u"b", 2);
  ComPtr<IRow> row = Row(oid);
  // The shape is fetched before the delete because the row answers E_FAIL afterwards. The
  // reference held here lets the count below show whether the record still holds the shape.
  ComPtr<IGeometry> shape;
  ASSERT_EQ(As<IFeature>(row.Get())->get_Shape(shape.Put()), S_OK);
  ASSERT_EQ(row->Delete(), S_OK);
  EXPECT_EQ(Class().calls, (std::vector<std::string>{"deleting"}));
  // The record lets go of its values, though its row is still held.
  EXPECT_EQ(shape->AddRef(), 2u);
  // AddRef gave 2, so before it the test's reference was the last one left. Release undoes the
  // probe and leaves that reference for the ComPtr to drop.
  EXPECT_EQ(shape->Release(), 1u);
  ComPtr<IRow> gone;
  EXPECT_EQ(table_->GetRow(oid, gone.Put()), GDB_E_ROW_NOT_FOUND);
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1}));
  Variant value;
  // A held row outlives its record as an object, but reading, storing and deleting through it must
  // fail rather than bring the record back.
  EXPECT_EQ(row->get_Value(kName, value.Put()), E_FAIL);
  EXPECT_EQ(row->Store(), E_FAIL);
  EXPECT_EQ(row->Delete(), E_FAIL);
}

TEST_F(RowTest, ARefusedDeleteKeepsTheRecord) {
  const LONG oid = Insert(u"a", 1);
  // The hook is asked before the record goes, so its refusal must reach the caller and leave the
  // record listed.
  Class().deleting_answer = E_ABORT;
  EXPECT_EQ(Row(oid)->Delete(), E_ABORT);
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{oid}));
}

TEST_F(RowTest, TheObjectIdIndexStaysRightThroughManyDeletes) {
  // IDs run from 1 to 3000 and each COUNT is one less than its ID. Keeping the multiples of 3
  // leaves 1000 records.
  constexpr LONG kRecords = 3000;
  for (LONG i = 0; i < kRecords; ++i)
    Insert(u"n", i);
  // Two thirds go, more than enough for the list to be rebuilt.
  std::vector<LONG> kept;
  for (LONG oid = 1; oid <= kRecords; ++oid) {
    if (oid % 3 == 0) {
      kept.push_back(oid);
      continue;
    }
    ASSERT_EQ(Row(oid)->Delete(), S_OK);
  }
  EXPECT_EQ(Searched(nullptr), kept);
  LONG count = 0;
  ASSERT_EQ(table_->RowCount(nullptr, &count), S_OK);
  EXPECT_EQ(count, static_cast<LONG>(kept.size()));
  for (LONG oid : {3, 1500, 3000}) {
    // The count ties the ID to the right record: ID 1500 must still read 1499. An index off by
    // some deleted neighbours would find a row here, but the wrong one.
    EXPECT_EQ(ValueOf(Row(oid).Get(), kCount).Get().lVal, oid - 1);
  }
  ComPtr<IRow> gone;
  EXPECT_EQ(table_->GetRow(1, gone.Put()), GDB_E_ROW_NOT_FOUND);
  // 2997 is 3 times 999 and was kept, while 2998 and 2996 were deleted. The single comparisons and
  // the OR are both tried, since a lookup by ID and a test of each row must agree.
  EXPECT_EQ(Searched(Filter(u"OBJECTID = 2998").Get()), (std::vector<LONG>{}));
  EXPECT_EQ(Searched(Filter(u"OBJECTID = 2997").Get()), (std::vector<LONG>{2997}));
  EXPECT_EQ(Searched(Filter(u"OBJECTID = 2997 OR OBJECTID = 2996").Get()),
            (std::vector<LONG>{2997}));
  // New records take object IDs above every one given, deleted ones included.
  EXPECT_EQ(Insert(u"later", 0), kRecords + 1);
}

TEST_F(RowTest, WalksGoOnWhileMostRecordsAreDeletedUnderThem) {
  constexpr LONG kRecords = 3000;
  for (LONG i = 0; i < kRecords; ++i)
    Insert(u"n", i);
  // A search walk standing on the first record, and an update cursor deleting
  // two thirds of the records as it walks: far more than the list keeps
  // before it is rebuilt.
  ComPtr<ICursor> searching;
  // The search cursor is stepped once and then left standing on ID 1 while another cursor deletes
  // behind and ahead of its next step.
  ASSERT_EQ(table_->Search(nullptr, VARIANT_FALSE, searching.Put()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(searching->NextRow(row.Put()), S_OK);
  ComPtr<ICursor> deleting;
  ASSERT_EQ(table_->Update(nullptr, VARIANT_FALSE, deleting.Put()), S_OK);
  std::vector<LONG> kept;
  while (deleting->NextRow(row.Put()) == S_OK) {
    LONG oid = -1;
    ASSERT_EQ(row->get_OID(&oid), S_OK);
    if (oid % 3 == 0) {
      // ID 1 is spared because the search stands on it. It is not put in the kept list either,
      // since the waiting search has already returned it.
      kept.push_back(oid);
    } else if (oid != 1) {
      ASSERT_EQ(deleting->DeleteRow(), S_OK);
    }
  }
  // The search resumes after ID 1 and must give 3, 6 and so on up to 3000, with no deleted record,
  // none skipped and none twice, even if the list was rebuilt in between.
  EXPECT_EQ(Oids(searching.Get()), kept);
  deleting.Reset();
  searching.Reset();
  // ID 1 was not deleted, so a new search lists it first and finds 1001 records in all. Both
  // cursors are released before it runs.
  kept.insert(kept.begin(), 1);
  EXPECT_EQ(Searched(nullptr), kept);
}

TEST_F(RowTest, UpdateAndDeleteSearchedRowsGoThroughTheHooks) {
  for (LONG i = 0; i < 4; ++i)
    Insert(u"n", i);
  ComPtr<ICursor> cursor;
  // The four rows have IDs 1 to 4 and counts 0 to 3, so the cursor walks IDs 3 and 4: the first is
  // changed, the second deleted.
  ASSERT_EQ(table_->Update(Filter(u"COUNT >= 2").Get(), VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  ASSERT_EQ(row->put_Value(kName, Variant(u"changed").Get()), S_OK);
  ASSERT_EQ(cursor->UpdateRow(row.Get()), S_OK);
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  ASSERT_EQ(cursor->DeleteRow(), S_OK);
  EXPECT_EQ(cursor->NextRow(row.Put()), S_FALSE);
  // A change made through the cursor reports "update", where the row's own Store would report
  // "store". The list is checked before DeleteSearchedRows so that it covers the cursor's work
  // alone.
  EXPECT_EQ(Class().calls, (std::vector<std::string>{"update", "deleting"}));
  EXPECT_EQ(Searched(Filter(u"NAME = 'changed'").Get()), (std::vector<LONG>{3}));
  // Counts 0 and 1 belong to IDs 1 and 2. ID 4 went through the cursor, so ID 3 is what remains.
  ASSERT_EQ(table_->DeleteSearchedRows(Filter(u"COUNT < 2").Get()), S_OK);
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{3}));
}

TEST_F(RowTest, AnUpdateCursorCopiesAnotherRowsValuesUnlessRefused) {
  Insert(u"a", 1);
  Insert(u"b", 2);
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Update(Filter(u"OBJECTID = 1").Get(), VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  Class().update_answer = E_ABORT;
  // The cursor stands on record 1 and is given row 2, so the values of row 2 are to be copied over
  // record 1. The refusal must come before anything is written, which the name "a" shows.
  EXPECT_EQ(cursor->UpdateRow(Row(2).Get()), E_ABORT);
  EXPECT_EQ(ValueOf(Row(1).Get(), kName).Get().bstrVal, std::u16string_view(u"a"));
  Class().update_answer = S_OK;
  // The refusal leaves the cursor on its record, so the same call can be tried again. The name
  // becomes "b", but the object ID stays 1: it is not copied with the other values.
  ASSERT_EQ(cursor->UpdateRow(Row(2).Get()), S_OK);
  EXPECT_EQ(ValueOf(Row(1).Get(), kName).Get().bstrVal, std::u16string_view(u"b"));
  EXPECT_EQ(ValueOf(Row(1).Get(), kOid).Get().lVal, 1);
}

// A search cursor refuses to insert or delete, and an insert cursor refuses to read. The insert
// cursor still accepts Flush with nothing waiting to be written.
TEST_F(RowTest, CursorsDoOnlyTheirOwnWork) {
  ComPtr<ICursor> search, inserter;
  ASSERT_EQ(table_->Search(nullptr, VARIANT_FALSE, search.Put()), S_OK);
  ASSERT_EQ(table_->Insert(VARIANT_TRUE, inserter.Put()), S_OK);
  ComPtr<IRowBuffer> buffer;
  ASSERT_EQ(table_->CreateRowBuffer(buffer.Put()), S_OK);
  LONG oid = 0;
  EXPECT_EQ(search->InsertRow(buffer.Get(), &oid), E_FAIL);
  EXPECT_EQ(search->DeleteRow(), E_FAIL);
  ComPtr<IRow> row;
  EXPECT_EQ(inserter->NextRow(row.Put()), E_FAIL);
  EXPECT_EQ(inserter->Flush(), S_OK);
}

TEST_F(RowTest, ABufferOfAnotherClassIsInsertedFieldByField) {
  Insert(u"source", 5, 1, 2);
  // From here Class() means the new class, while Row still reads "Nodes". The source row and the
  // copy therefore come from two different tables.
  ComPtr<ITable> other = MakeClass(u"Other");
  ComPtr<ICursor> inserter;
  ASSERT_EQ(other->Insert(VARIANT_TRUE, inserter.Put()), S_OK);
  LONG oid = -1;
  ASSERT_EQ(inserter->InsertRow(Row(1).Get(), &oid), S_OK);
  ComPtr<IRow> copy;
  ASSERT_EQ(other->GetRow(oid, copy.Put()), S_OK);
  EXPECT_EQ(ValueOf(copy.Get(), kName).Get().bstrVal, std::u16string_view(u"source"));
  EXPECT_EQ(ValueOf(copy.Get(), kCount).Get().lVal, 5);
}

TEST_F(RowTest, ARecordWrittenFromAnotherRowKeepsAShapeOfItsOwn) {
  // Each way of writing a record from a buffer; the object ID of the record.
  struct Write {
    const char* what;
    std::function<LONG(IRowBuffer*)> write;
  };
  const Write kWrites[] = {
      {"an insert cursor",
       [&](IRowBuffer* buffer) {
         ComPtr<ICursor> inserter;
         EXPECT_EQ(table_->Insert(VARIANT_TRUE, inserter.Put()), S_OK);
         LONG oid = -1;
         EXPECT_EQ(inserter->InsertRow(buffer, &oid), S_OK);
         return oid;
       }},
      {"an update cursor given another row",
       [&](IRowBuffer* buffer) {
         // The record starts at (-50, -50), well away from the boxes searched later, so it can be
         // found there only if the update moved its place in the class as well as its shape.
         const LONG oid = Insert(u"updated", 0, -50, -50);
         ComPtr<ICursor> updater;
         EXPECT_EQ(table_->Update(Filter(u"NAME = 'updated'").Get(), VARIANT_FALSE, updater.Put()),
                   S_OK);
         ComPtr<IRow> current;
         EXPECT_EQ(updater->NextRow(current.Put()), S_OK);
         EXPECT_EQ(updater->UpdateRow(As<IRow>(buffer).Get()), S_OK);
         return oid;
       }},
      {"a record added directly",
       [&](IRowBuffer* buffer) {
         ComPtr<inmemory::FieldValues> values;
         EXPECT_EQ(Class().CreateFieldValues(&values), S_OK);
         EXPECT_EQ(As<IRowValuesExport>(buffer)->HandValuesTo(values.Get()), S_OK);
         // The ID is put after the values are handed over, so that 90 is what WriteRecord gives
         // the record. LinkRecord comes last, since it needs the ID to place the record.
         EXPECT_EQ(values->put_Value(kOid, Variant(LONG{90}).Get()), S_OK);
         ComPtr<inmemory::Record> record;
         EXPECT_EQ(Class().CreateRecord(&record), S_OK);
         EXPECT_EQ(Class().WriteRecord(*record, *values), S_OK);
         EXPECT_EQ(Class().LinkRecord(*record), S_OK);
         return LONG{90};
       }},
  };
  // As a client fills many records: one buffer and one point, moved between them.
  ComPtr<IFeatureBuffer> buffer;
  ASSERT_EQ(As<IFeatureClass>(table_.Get())->CreateFeatureBuffer(buffer.Put()), S_OK);
  ComPtr<IPoint> point = Create<IPoint>(CLSID_Point);
  ASSERT_EQ(buffer->putref_Shape(As<IGeometry>(point.Get()).Get()), S_OK);
  double place = 0;
  for (const Write& w : kWrites) {
    SCOPED_TRACE(w.what);
    place += 10;
    ASSERT_EQ(point->PutCoords(place, place), S_OK);
    const LONG oid = w.write(buffer.Get());
    // The client's point is moved away after the write. If the record shared it, the read below
    // would give -1000 instead of 10, 20 or 30.
    ASSERT_EQ(point->PutCoords(-1000, -1000), S_OK);
    ComPtr<IFeature> feature = As<IFeature>(Row(oid).Get());
    ComPtr<IGeometry> shape;
    ASSERT_EQ(feature->get_Shape(shape.Put()), S_OK);
    double x = 0, y = 0;
    ASSERT_EQ(As<IPoint>(shape.Get())->QueryCoords(&x, &y), S_OK);
    EXPECT_EQ(x, place);
    // The places lie 10 apart and the box reaches 1 to either side, so it can hold just the record
    // of this round. The search also shows that the record's bounds agree with the shape that was
    // read.
    EXPECT_EQ(Searched(Envelope(place - 1, place - 1, place + 1, place + 1).Get()),
              (std::vector<LONG>{oid}));
  }
}

// A fill's own buffer joins the class as its record's row: the next object
// ID, a shape of its own, no hook called (as an insert), and only once.
TEST_F(RowTest, AnOwnBufferTakenInWholeBecomesTheRowOfItsRecord) {
  Insert(u"before", 1);
  ComPtr<IRowBuffer> buffer;
  ComPtr<inmemory::Record> record;
  ASSERT_EQ(Class().CreateOwnRowBuffer(buffer.Put(), &record), S_OK);
  ASSERT_TRUE(record);
  ComPtr<IPoint> point = Create<IPoint>(CLSID_Point);
  ASSERT_EQ(point->PutCoords(5, 5), S_OK);
  ASSERT_EQ(buffer->put_Value(kName, Variant(u"own").Get()), S_OK);
  ASSERT_EQ(buffer->put_Value(kShape, Variant(As<IGeometry>(point.Get()).Get()).Get()), S_OK);
  // The hook list is emptied here so that whatever it holds afterwards comes from InsertOwnRecord.
  Class().calls.clear();

  LONG oid = -1;
  ASSERT_EQ(Class().InsertOwnRecord(*record, &oid), S_OK);
  EXPECT_EQ(oid, 2);
  EXPECT_TRUE(Class().calls.empty());
  ComPtr<IRow> row = Row(oid);
  // No second row is made for the record: the buffer the caller filled is the object GetRow
  // returns.
  EXPECT_TRUE(IsSameObject(row.Get(), buffer.Get()));
  EXPECT_EQ(ValueOf(row.Get(), kName).Get().bstrVal, std::u16string_view(u"own"));
  // The test still holds the point, so the record needs a copy of it. Moving the point must leave
  // the record findable around (5, 5).
  ASSERT_EQ(point->PutCoords(-1000, -1000), S_OK);
  EXPECT_EQ(Searched(Envelope(4, 4, 6, 6).Get()), (std::vector<LONG>{oid}));

  // The record is already in the class. The refusal also sets the ID back from 2 to -1, so a
  // caller cannot take the old one for a new record.
  EXPECT_EQ(Class().InsertOwnRecord(*record, &oid), E_INVALIDARG);
  EXPECT_EQ(oid, -1);
  ComPtr<inmemory::Record> plain;
  ASSERT_EQ(Class().CreateRecord(&plain), S_OK);
  EXPECT_EQ(Class().InsertOwnRecord(*plain, &oid), E_INVALIDARG) << "a record without a row";
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1, 2}));
}

// A shape that nobody but the buffer holds cannot be moved by anyone: the
// record keeps that very one, which reads as it was put.
TEST_F(RowTest, AnOwnBufferKeepsAShapeThatOnlyItHolds) {
  ComPtr<IRowBuffer> buffer;
  ComPtr<inmemory::Record> record;
  ASSERT_EQ(Class().CreateOwnRowBuffer(buffer.Put(), &record), S_OK);
  // This plain pointer holds no reference and serves only to compare addresses. A ComPtr in its
  // place would be a second holder, and the case would no longer be the one tested.
  IGeometry* put = nullptr;
  {
    ComPtr<IGeometry> point = PointAt(7, 8);
    put = point.Get();
    // When this block ends, the local reference to the point and the temporary variant are gone,
    // which leaves the buffer as the holder of the shape before it is inserted.
    ASSERT_EQ(buffer->put_Value(kShape, Variant(static_cast<IUnknown*>(put)).Get()), S_OK);
  }
  LONG oid = -1;
  ASSERT_EQ(Class().InsertOwnRecord(*record, &oid), S_OK);
  ComPtr<IGeometry> shape;
  ASSERT_EQ(As<IFeature>(Row(oid).Get())->get_Shape(shape.Put()), S_OK);
  EXPECT_EQ(shape.Get(), put) << "the very shape put, not a copy";
  double x = 0, y = 0;
  ASSERT_EQ(As<IPoint>(shape.Get())->QueryCoords(&x, &y), S_OK);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(Searched(Envelope(6, 7, 8, 9).Get()), (std::vector<LONG>{oid}));
}

// A fill starts each own buffer from one record it wrote once: every buffer
// holds a copy of that record's values, texts its own, and the record goes on
// as it was for the next. A record of the fields before a change is refused.
TEST_F(RowTest, OwnBuffersStartedFromARecordHoldCopiesOfItsValues) {
  // This record is never linked, so it has no place in the class and does not turn up in the
  // searches below. It serves as the source the buffers are filled from.
  ComPtr<inmemory::Record> start;
  ASSERT_EQ(Class().CreateRecord(&start), S_OK);
  ASSERT_EQ(start->put_Value(kName, Variant(u"start").Get()), S_OK);
  ASSERT_EQ(start->put_Value(kCount, Variant(LONG{7}).Get()), S_OK);
  std::vector<LONG> oids;
  for (const char16_t* name : {u"first", u"second"}) {
    SCOPED_TRACE(com::Utf16ToUtf8(name));
    ComPtr<IRowBuffer> buffer;
    ComPtr<inmemory::Record> record;
    ASSERT_EQ(Class().CreateOwnRowBuffer(buffer.Put(), &record, start.Get()), S_OK);
    // The name is read before it is replaced. On the second round it must still be "start", which
    // fails if the first buffer's put reached the shared source.
    EXPECT_EQ(ValueOf(buffer.Get(), kName).Get().bstrVal, std::u16string_view(u"start"));
    ASSERT_EQ(buffer->put_Value(kName, Variant(name).Get()), S_OK);
    LONG oid = -1;
    ASSERT_EQ(Class().InsertOwnRecord(*record, &oid), S_OK);
    oids.push_back(oid);
  }
  EXPECT_EQ(ValueOf(Row(oids[0]).Get(), kName).Get().bstrVal, std::u16string_view(u"first"));
  EXPECT_EQ(ValueOf(Row(oids[1]).Get(), kName).Get().bstrVal, std::u16string_view(u"second"));
  // Neither buffer had its count set, so the 7 came from the source record. The result lists the
  // two inserted records and not the source.
  EXPECT_EQ(Searched(Filter(u"COUNT = 7").Get()), oids);
  Variant kept;
  ASSERT_EQ(start->get_Value(kName, kept.Put()), S_OK);
  EXPECT_EQ(kept.Get().bstrVal, std::u16string_view(u"start"));

  ComPtr<IFieldEdit> field = Create<IFieldEdit>(CLSID_Field);
  field->put_Name(Text(u"LEVEL").Get());
  field->put_Type(kFieldInteger);
  // The source record was made with the fields as they were before this one. Copying it by
  // position would leave the new field without a value, so it must be refused, with both results
  // left null.
  ASSERT_EQ(table_->AddField(As<IField>(field.Get()).Get()), S_OK);
  ComPtr<IRowBuffer> stale;
  ComPtr<inmemory::Record> staleRecord;
  EXPECT_EQ(Class().CreateOwnRowBuffer(stale.Put(), &staleRecord, start.Get()),
            GDB_E_INVALID_FIELDS);
  EXPECT_FALSE(stale);
  EXPECT_FALSE(staleRecord);
}

// Object IDs near and far from those handed out are found, refused twice,
// deleted and listed in order alike, and an insert goes on past the highest.
TEST_F(RowTest, RecordsOfScatteredObjectIdsAreFoundAndListedInOrder) {
  // The IDs come out of order and mix close ones with very distant ones. The highest is one below
  // the LONG limit, which leaves room for exactly one more insert at the end.
  const LONG ids[] = {3, 1, 9'000'000, INT32_MAX - 1, 5'000, 2, 70'000};
  for (LONG id : ids) {
    SCOPED_TRACE(id);
    ComPtr<inmemory::Record> record;
    ASSERT_EQ(Class().CreateRecord(&record), S_OK);
    record->SetOid(id);
    ASSERT_EQ(Class().LinkRecord(*record), S_OK);
    ComPtr<inmemory::Record> again;
    ASSERT_EQ(Class().CreateRecord(&again), S_OK);
    again->SetOid(id);
    // A second record with a taken ID is refused at once, while the list is still growing, so the
    // check must work for near and far IDs alike.
    EXPECT_EQ(Class().LinkRecord(*again), GDB_E_CONSTRAINT);
  }
  for (LONG id : ids)
    EXPECT_TRUE(Row(id)) << id;
  // These are gaps right beside linked IDs, such as 4'999 below 5'000, where a lookup that took
  // the nearest record would go wrong.
  for (LONG missing : {4, 4'999, 8'999'999, INT32_MAX}) {
    ComPtr<IRow> row;
    EXPECT_EQ(table_->GetRow(missing, row.Put()), GDB_E_ROW_NOT_FOUND) << missing;
  }
  // One distant and one close ID are deleted, so both kinds of removal are tried before the order
  // is checked.
  ASSERT_EQ(Row(9'000'000)->Delete(), S_OK);
  ASSERT_EQ(Row(2)->Delete(), S_OK);
  ComPtr<IRow> gone;
  EXPECT_EQ(table_->GetRow(9'000'000, gone.Put()), GDB_E_ROW_NOT_FOUND);
  EXPECT_EQ(table_->GetRow(2, gone.Put()), GDB_E_ROW_NOT_FOUND);
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1, 3, 5'000, 70'000, INT32_MAX - 1}));
  // The next ID is the highest plus one: INT32_MAX - 1 gives INT32_MAX, the last a LONG can hold.
  EXPECT_EQ(Insert(u"last", 1), INT32_MAX);
}

// A record linked with an object ID far past the others is kept aside; once
// records of nearer IDs have reached past it, it is still found there, still
// refuses a twin and is still deleted, and its ID is free again afterwards.
TEST_F(RowTest, ARecordKeptAsideIsFoundOnceTheNearerIdsReachPastIt) {
  // The local reference ends on return, so the records stay alive through the class alone. The
  // link's answer is returned so that callers can expect a refusal too.
  const auto linked = [&](LONG id) {
    ComPtr<inmemory::Record> record;
    EXPECT_EQ(Class().CreateRecord(&record), S_OK);
    record->SetOid(id);
    return Class().LinkRecord(*record);
  };
  // 6'000 comes first, far from any; the others each lie within reach.
  for (LONG id : {6'000, 1, 4'097, 6'001})
    ASSERT_EQ(linked(id), S_OK) << id;
  // By now 6'001 has been linked as well, so 6'000 lies inside the range of the others though it
  // was linked when nothing was near it. The order of the IDs in the loop is what brings this
  // about.
  EXPECT_TRUE(Row(6'000));
  EXPECT_EQ(linked(6'000), GDB_E_CONSTRAINT);
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1, 4'097, 6'000, 6'001}));
  ASSERT_EQ(Row(6'000)->Delete(), S_OK);
  ComPtr<IRow> gone;
  EXPECT_EQ(table_->GetRow(6'000, gone.Put()), GDB_E_ROW_NOT_FOUND);
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1, 4'097, 6'001}));
  // Linking the same ID again works only if the delete cleared each place that knew it. A leftover
  // entry would refuse it as a twin.
  ASSERT_EQ(linked(6'000), S_OK);
  EXPECT_TRUE(Row(6'000));
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{1, 4'097, 6'000, 6'001}));
}

// A walk of every record goes as a search of all rows does, however far its
// look ahead runs: object-ID order, each row made, a record deleted on the
// way left out, one linked on the way taken in, the record visited held.
TEST_F(RowTest, AWalkOfTheRecordsGoesAsASearchOfAllRows) {
  for (int i = 0; i < 40; ++i)
    Insert(u"row", i);
  for (LONG oid : {5, 6, 30})
    ASSERT_EQ(Row(oid)->Delete(), S_OK);
  // Linked directly and not through a cursor, this record has no row object yet. Its ID of 45
  // leaves 41 to 44 unused, a gap the walk has to cross.
  ComPtr<inmemory::Record> rowless;
  ASSERT_EQ(Class().CreateRecord(&rowless), S_OK);
  rowless->SetOid(45);
  ASSERT_EQ(Class().LinkRecord(*rowless), S_OK);
  ASSERT_EQ(rowless->RowObject(), nullptr);

  std::vector<LONG> visited;
  std::vector<LONG> prepared;
  ASSERT_EQ(Class().ForEachRecord(
                [&](inmemory::Record& record) {
                  visited.push_back(record.Oid());
                  EXPECT_TRUE(record.Row()) << record.Oid();
                  // At the third record the visit changes the class under the walk. It deletes 20,
                  // which lies ahead, then 3, the record being visited, and inserts a new one. The
                  // highest ID was 45, so the new one gets 46 and must still be reached.
                  if (record.Oid() == 3) {
                    EXPECT_EQ(Row(20)->Delete(), S_OK);
                    EXPECT_EQ(Row(3)->Delete(), S_OK);
                    EXPECT_EQ(Insert(u"late", 1), 46);
                  }
                },
                [&](const inmemory::Record& record) { prepared.push_back(record.Oid()); }),
            S_OK);

  std::vector<LONG> expected;
  for (LONG oid = 1; oid <= 46; ++oid) {
    // Of the numbers 1 to 46, eight are left out: 5, 6 and 30 were deleted before the walk, 20
    // during it, and 41 to 44 were never given. That leaves 38 visits.
    if (oid == 5 || oid == 6 || oid == 20 || oid == 30 || (oid > 40 && oid < 45)) continue;
    expected.push_back(oid);
  }
  EXPECT_EQ(visited, expected);
  // Only the order of the records looked at ahead is checked, not which they are: the look ahead
  // may already have passed 20 before the visit deleted it.
  EXPECT_TRUE(std::is_sorted(prepared.begin(), prepared.end()));
  // ID 3 was visited before it was deleted, so it counts among the visits but not in a later
  // search: 37 records against 38 visits.
  EXPECT_EQ(Searched(nullptr).size(), expected.size() - 1) << "3 is gone";
}

TEST_F(RowTest, RecordsAddedDirectlyTakeTheirObjectIdFromTheValues) {
  const LONG first = Insert(u"a", 1, 3, 4);
  ComPtr<inmemory::FieldValues> values;
  ASSERT_EQ(Class().CreateFieldValues(&values), S_OK);
  ASSERT_EQ(As<IRowValuesExport>(Row(first).Get())->HandValuesTo(values.Get()), S_OK);
  // This replaces the ID that came with the first row's values. With the old one the record would
  // clash with its source when linked.
  ASSERT_EQ(values->put_Value(kOid, Variant(LONG{50}).Get()), S_OK);
  ComPtr<inmemory::Record> record;
  ASSERT_EQ(Class().CreateRecord(&record), S_OK);
  ASSERT_EQ(Class().WriteRecord(*record, *values), S_OK);
  WKSEnvelope envelope{};
  // The envelope can be asked for once the record is written, before it is linked. It comes from
  // the point (3, 4) taken over from the first row.
  ASSERT_EQ(Class().QueryWKSEnvelope(*record, &envelope), S_OK);
  EXPECT_EQ(envelope.XMin, 3);
  EXPECT_EQ(envelope.YMax, 4);
  ASSERT_EQ(Class().LinkRecord(*record), S_OK);
  EXPECT_EQ(Class().HighestOid(), 50);
  EXPECT_EQ(ValueOf(Row(50).Get(), kName).Get().bstrVal, std::u16string_view(u"a"));
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{first, 50}));

  // An object ID that a record has, and one below 1, are refused.
  for (LONG taken : {50, 0, -2}) {
    SCOPED_TRACE(taken);
    ComPtr<inmemory::Record> again;
    ASSERT_EQ(Class().CreateRecord(&again), S_OK);
    again->SetOid(taken);
    // The two refusals differ: 50 is a valid ID that is taken, a constraint error, while 0 and -2
    // can belong to no record and are invalid arguments.
    EXPECT_EQ(Class().LinkRecord(*again), taken == 50 ? GDB_E_CONSTRAINT : E_INVALIDARG);
  }
  EXPECT_EQ(Searched(nullptr), (std::vector<LONG>{first, 50}));
}

// A record asked for its feature before it has a row has none then, and is a
// feature once its row is made.
TEST_F(RowTest, ARecordWithoutRowIsAFeatureOnceItsRowIsMade) {
  ComPtr<inmemory::Record> record;
  ASSERT_EQ(Class().CreateRecord(&record), S_OK);
  record->SetOid(7);
  // Asking for the feature does not make the row. It gives null here, and this early answer must
  // not be remembered once a row exists.
  EXPECT_EQ(record->Feature(), nullptr);
  ASSERT_EQ(Class().LinkRecord(*record), S_OK);
  ComPtr<IFeatureCursor> cursor;
  ASSERT_EQ(As<IFeatureClass>(table_.Get())->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IFeature> feature;
  ASSERT_EQ(cursor->NextFeature(feature.Put()), S_OK);
  // The cursor had to make the row to return it. The record must then give out that same object,
  // both as its row and as its feature.
  EXPECT_TRUE(IsSameObject(feature.Get(), record->RowObject()));
  EXPECT_EQ(feature.Get(), record->Feature());
}

}  // namespace
}  // namespace inmemory_test
