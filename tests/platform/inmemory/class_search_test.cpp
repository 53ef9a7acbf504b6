// Searching an in-memory class: the filter forms, counts, selections and object
// ID lists, and where clauses that SQLite refuses.
#include <gtest/gtest.h>

#include "class_fixture.h"
#include "com/safearray.h"
#include "com/text.h"

namespace inmemory_test {
namespace {

// Fills the class with five point records whose values make each expected result easy to work out.
// COUNT runs 0, 2, 4, 6, 8, and the name b occurs twice, at object IDs 2 and 4. The tests put
// filters to this set through searches, counts and selections and compare the object IDs that come
// back; some then add, change or delete records to see what open cursors and selections make of
// it.
class SearchTest : public ClassTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as the inserts below go into the fixture's class.
    ClassTest::SetUp();
    // Object IDs 1 to 5 at x = 0, 10, 20, 30, 40.
    const char16_t* names[] = {u"a", u"b", u"c", u"b", u"e"};
    for (LONG i = 0; i < 5; ++i)
      Insert(names[i], i * 2, i * 10.0, 0);
  }
};

struct SearchCase {
  const char* what;
  // A function instead of a ready filter: the table of cases is built during static
  // initialization, and the COM objects should be created only once a test runs.
  ComPtr<IQueryFilter> (*filter)();
  std::vector<LONG> oids;
};

// With COUNT at 0, 2, 4, 6, 8, "COUNT > 3" leaves 3, 4 and 5. The envelope from x = 5 to 30 takes
// in the points at 10, 20 and 30, so its edge counts as inside; the one starting at 40, 0 holds
// record 5 on its very corner. "IN (5, 1)" comes back as 1, 5, because results follow the object
// IDs and not the list.
const SearchCase kSearchCases[] = {
    {"no filter", [] { return ComPtr<IQueryFilter>(); }, {1, 2, 3, 4, 5}},
    {"an empty where clause", [] { return Filter(u""); }, {1, 2, 3, 4, 5}},
    {"a blank where clause", [] { return Filter(u"  "); }, {1, 2, 3, 4, 5}},
    {"subfields, which give every field", [] { return Filter(u"", u"NAME"); }, {1, 2, 3, 4, 5}},
    {"a comparison", [] { return Filter(u"COUNT > 3"); }, {3, 4, 5}},
    {"a text", [] { return Filter(u"NAME = 'b'"); }, {2, 4}},
    {"the object ID", [] { return Filter(u"OBJECTID = 4"); }, {4}},
    {"the object ID as text", [] { return Filter(u"OBJECTID = '4'"); }, {4}},
    {"the rowid", [] { return Filter(u"rowid = 2"); }, {2}},
    {"an object ID no record has", [] { return Filter(u"OBJECTID = 99"); }, {}},
    {"an object ID and more", [] { return Filter(u"OBJECTID = 4 AND NAME = 'a'"); }, {}},
    {"object IDs in a list", [] { return Filter(u"OBJECTID IN (5, 1)"); }, {1, 5}},
    {"a function", [] { return Filter(u"upper(NAME) = 'E'"); }, {5}},
    {"a null test", [] { return Filter(u"FLAG IS NULL AND BLOB IS NULL"); }, {1, 2, 3, 4, 5}},
    {"an envelope", [] { return Envelope(5, -1, 30, 1); }, {2, 3, 4}},
    {"an envelope touching a point", [] { return Envelope(40, 0, 50, 5); }, {5}},
    {"an envelope and a where clause",
     [] { return Envelope(5, -1, 30, 1, u"NAME = 'b'"); },
     {2, 4}},
    {"an envelope beside every record", [] { return Envelope(100, 100, 200, 200); }, {}},
};

TEST_F(SearchTest, EachFilterFormSelectsItsRecordsInObjectIdOrder) {
  for (const SearchCase& search : kSearchCases) {
    SCOPED_TRACE(search.what);
    ComPtr<IQueryFilter> filter = search.filter();
    EXPECT_EQ(Searched(filter.Get()), search.oids);
    // Starts at -1 so that a count never written cannot pass for the 0 that some cases expect.
    LONG count = -1;
    EXPECT_EQ(table_->RowCount(filter.Get(), &count), S_OK);
    EXPECT_EQ(count, static_cast<LONG>(search.oids.size()));
    ComPtr<ISelectionSet> selection;
    // The selection is made with the case's filter and then read without one, so it must have kept
    // exactly the records that matched.
    ASSERT_EQ(table_->Select(filter.Get(), kSelectionIDSet, 0, nullptr, selection.Put()), S_OK);
    ComPtr<ICursor> selected;
    ASSERT_EQ(selection->Search(nullptr, VARIANT_FALSE, selected.Put()), S_OK);
    EXPECT_EQ(Oids(selected.Get()), search.oids);
  }
}

TEST_F(SearchTest, FeatureSearchesGiveTheSameRowsAsFeatures) {
  ComPtr<IFeatureClass> features = As<IFeatureClass>(table_.Get());
  ComPtr<IFeatureCursor> cursor;
  ASSERT_EQ(features->Search(Envelope(5, -1, 30, 1).Get(), VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IFeature> feature;
  std::vector<LONG> oids;
  while (cursor->NextFeature(feature.Put()) == S_OK) {
    LONG oid = -1;
    feature->get_OID(&oid);
    oids.push_back(oid);
    // The feature from the cursor and the row fetched by ID are one COM object: a record does not
    // get a second row while its first is held.
    EXPECT_TRUE(IsSameObject(feature.Get(), Row(oid).Get()));
  }
  EXPECT_EQ(oids, (std::vector<LONG>{2, 3, 4}));
  LONG count = -1;
  // Records 1 and 2, with COUNT 0 and 2, are the ones below 4.
  EXPECT_EQ(features->FeatureCount(Filter(u"COUNT < 4").Get(), &count), S_OK);
  EXPECT_EQ(count, 2);
}

// A null text is the empty text, as a where clause sees it.
TEST_F(SearchTest, ANullTextIsSearchedAsTheEmptyText) {
  Variant nullText;
  // The variant is filled by hand to get a BSTR whose pointer is null. By COM convention that
  // means an empty string, which is different from a variant of type VT_NULL.
  nullText.GetAddress()->bstrVal = nullptr;
  nullText.GetAddress()->vt = VT_BSTR;
  ASSERT_EQ(Row(3)->put_Value(kName, nullText.Get()), S_OK);
  EXPECT_EQ(Searched(Filter(u"NAME = ''").Get()), (std::vector<LONG>{3}));
  // No record may match here: had the null pointer been passed on as an SQL null, record 3 would
  // turn up in this search and not in the one above.
  EXPECT_EQ(Searched(Filter(u"NAME IS NULL").Get()), (std::vector<LONG>{}));
}

TEST_F(SearchTest, RowsInsertedWithoutFlushAreSearchedAtOnce) {
  ComPtr<ICursor> inserter;
  ASSERT_EQ(table_->Insert(VARIANT_TRUE, inserter.Put()), S_OK);
  ComPtr<IRowBuffer> buffer;
  ASSERT_EQ(table_->CreateRowBuffer(buffer.Put()), S_OK);
  // One buffer for every insert, changed between them: each record keeps its own values.
  for (LONG count : {100, 101}) {
    ASSERT_EQ(buffer->put_Value(kCount, Variant(count).Get()), S_OK);
    LONG oid = -1;
    ASSERT_EQ(inserter->InsertRow(buffer.Get(), &oid), S_OK);
  }
  // The insert cursor is still open and was never flushed. The new records follow the five of the
  // set-up, so their IDs are 6 and 7.
  EXPECT_EQ(Searched(Filter(u"COUNT >= 100").Get()), (std::vector<LONG>{6, 7}));
  // The buffer holds 101 by now. Record 6 would show that too if it shared the buffer's values
  // instead of having its own.
  EXPECT_EQ(ValueOf(Row(6).Get(), kCount).Get().lVal, 100);
  EXPECT_EQ(ValueOf(Row(7).Get(), kCount).Get().lVal, 101);
}

TEST_F(SearchTest, AWalkSeesRecordsAddedAfterItsPlaceAndPassesRecordsDeletedBeforeIt) {
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Search(nullptr, VARIANT_FALSE, cursor.Put()), S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);  // 1
  // The cursor stands on record 1, so record 3 is still ahead of it when it goes.
  ASSERT_EQ(Row(3)->Delete(), S_OK);
  Insert(u"f", 0);  // 6
  // The walk is no snapshot taken when the search began: 3 is skipped and 6, added after the
  // start, is reached.
  EXPECT_EQ(Oids(cursor.Get()), (std::vector<LONG>{2, 4, 5, 6}));
}

TEST_F(SearchTest, GetRowsGivesTheRecordsThatExistInTheOrderAsked) {
  SAFEARRAY* ids = SafeArrayCreateVector(VT_I4, 0, 4);
  // No record has the ID 99 or 0, and 5 comes before 2 to tell the asked order from the ID order.
  const LONG asked[] = {5, 99, 2, 0};
  for (LONG i = 0; i < 4; ++i)
    SafeArrayPutElement(ids, &i, const_cast<LONG*>(&asked[i]));
  Variant oids;
  // The type has to name both the array and its element type, or the LONG values could not be read
  // back from it.
  oids.GetAddress()->vt = VT_ARRAY | VT_I4;
  oids.GetAddress()->parray = ids;
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->GetRows(oids.Get(), VARIANT_TRUE, cursor.Put()), S_OK);
  // Unknown IDs are passed over without an error, and the rest is not sorted, unlike the result of
  // a search.
  EXPECT_EQ(Oids(cursor.Get()), (std::vector<LONG>{5, 2}));
}

TEST_F(SearchTest, ASelectionKeepsItsRecordsAndFiltersAgain) {
  ComPtr<ISelectionSet> selection;
  ASSERT_EQ(
      table_->Select(Filter(u"COUNT >= 2").Get(), kSelectionIDSet, 0, nullptr, selection.Put()),
      S_OK);
  // The selection holds 2, 3, 4 and 5 at this point.
  ASSERT_EQ(Row(3)->Delete(), S_OK);
  LONG count = 0;
  EXPECT_EQ(selection->get_Count(&count), S_OK);
  // The count still includes the deleted record 3, as it tells how many IDs were selected and not
  // how many records remain.
  EXPECT_EQ(count, 4);
  ComPtr<ICursor> cursor;
  ASSERT_EQ(selection->Search(Filter(u"NAME <> 'e'").Get(), VARIANT_FALSE, cursor.Put()), S_OK);
  // The new filter works within the selection: 5 drops out by its name, 3 no longer exists, and 1
  // has a fitting name but was never selected.
  EXPECT_EQ(Oids(cursor.Get()), (std::vector<LONG>{2, 4}));
  ComPtr<ITable> target;
  EXPECT_EQ(selection->get_Target(target.Put()), S_OK);
  EXPECT_TRUE(IsSameObject(target.Get(), table_.Get()));
}

struct BadClause {
  const char16_t* where;
  HRESULT expected;
};

TEST_F(SearchTest, WhereClausesThatAreNoSingleConditionFailAndLeaveTheClassWorking) {
  // The first four are refused with E_INVALIDARG because they hold a second statement, a stray
  // closing parenthesis or a comment. The others are single conditions in form, but SQLite cannot
  // compile them: an unknown column or table, a missing operand, an open literal.
  const BadClause kClauses[] = {
      {u"1); SELECT (1", E_INVALIDARG},
      {u"1);", E_INVALIDARG},
      {u"COUNT = 1 -- and the rest", E_INVALIDARG},
      {u"COUNT = 1 /* a note */", E_INVALIDARG},
      {u"NOSUCHFIELD = 1", GDB_E_SQLITE},
      {u"COUNT = ", GDB_E_SQLITE},
      {u"COUNT = 'unclosed", GDB_E_SQLITE},
      {u"(SELECT 1 FROM records_elsewhere)", GDB_E_SQLITE},
  };
  for (const BadClause& clause : kClauses) {
    // The clause is turned into UTF-8 because the trace message is made of narrow characters.
    SCOPED_TRACE(com::Utf16ToUtf8(clause.where));
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table_->Search(Filter(clause.where).Get(), VARIANT_FALSE, cursor.Put()),
              clause.expected);
    // The error comes from Search itself, so a caller never gets a cursor that fails only at its
    // first row.
    EXPECT_FALSE(cursor);
    LONG count = -1;
    // Counting must refuse the same clauses with the same codes as searching.
    EXPECT_EQ(table_->RowCount(Filter(clause.where).Get(), &count), clause.expected);
  }
  // Quotes, brackets and dashes inside literals and names are no comments.
  EXPECT_EQ(Searched(Filter(u"NAME <> '--' AND \"NAME\" <> '/*' AND [COUNT] >= 0").Get()).size(),
            5u);
}

TEST_F(SearchTest, APrefixClauseIsRefused) {
  ComPtr<IQueryFilterPrefix> filter = Create<IQueryFilterPrefix>(CLSID_QueryFilter);
  filter->put_PrefixClause(Text(u"DISTINCT").Get());
  ComPtr<ICursor> cursor;
  // The filter has no where clause, so the prefix alone is the reason for the refusal. It is set
  // through one interface and passed on through another of the same object.
  EXPECT_EQ(table_->Search(As<IQueryFilter>(filter.Get()).Get(), VARIANT_FALSE, cursor.Put()),
            E_INVALIDARG);
}

}  // namespace
}  // namespace inmemory_test
