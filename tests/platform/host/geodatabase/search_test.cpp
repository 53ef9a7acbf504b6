// Searches, cursors and query definitions: where clauses run by SQLite,
// subfields and prefixes, recycling, updates, deletes and selections.
#include <gtest/gtest.h>

#include <algorithm>

#include "com/safearray.h"

#include "workspace_fixture.h"

namespace {

using namespace gdb_test;

// The element rows of a diagram table: ID, DIAGRAMCLASSID, DIAGRAMOBJECTID,
// DATASOURCEID (nullable), NAME.
class SearchTest : public WorkspaceTest {
 protected:
  // Fills the table that every test here starts from. The object ids follow the order of
  // insertion, so "a" to "e" are rows 1 to 5, and the expected lists below are written in those
  // ids. Another row, or another order, changes almost all of them.
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_ = InMemory();
    elements_ = MakeTable(workspace_.Get(), u"SCH1E_Node",
                          MakeFields({{u"ID", kFieldOID, false},
                                      {u"DIAGRAMCLASSID", kFieldInteger, false},
                                      {u"DIAGRAMOBJECTID", kFieldInteger, false},
                                      {u"DATASOURCEID", kFieldInteger},
                                      {u"NAME", kFieldString}}));
    struct Element {
      LONG diagramClass, diagram;
      // A variant and not a LONG, because row 2 needs a real NULL here for the tests of IS NULL
      // and of computed columns.
      Variant dataSource;
      const char16_t* name;
    };
    for (const Element& e :
         {Element{3, 10, Variant(LONG{7}), u"a"}, Element{3, 10, Null(), u"b"},
          Element{3, 11, Variant(LONG{7}), u"c"}, Element{4, 12, Variant(LONG{8}), u"d"},
          Element{3, 11, Variant(LONG{7}), u"e"}}) {
      // The numbers are field positions. Position 0, the object id, is left out because the table
      // assigns it.
      Insert(elements_.Get(), {{1, Variant(e.diagramClass)},
                               {2, Variant(e.diagram)},
                               {3, e.dataSource},
                               {4, Variant(e.name)}});
    }
  }

  // Gives the object ids in the order of the cursor, and the callers compare that order too. A
  // recycling cursor is enough, as only the id of each row is kept.
  std::vector<LONG> Search(std::u16string_view where, std::u16string_view subFields = u"*") {
    ComPtr<ICursor> cursor;
    EXPECT_EQ(elements_->Search(Filter(where, subFields).Get(), VARIANT_TRUE, cursor.Put()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    // After a failed search there may be no cursor. The failure is already recorded above, so an
    // empty list is returned instead of a crash.
    return cursor ? Oids(cursor.Get()) : std::vector<LONG>{};
  }

  // Members are destroyed in reverse order of declaration, so the table is released before the
  // workspace it came from.
  ComPtr<IWorkspace> workspace_;
  ComPtr<ITable> elements_;
};

// Each clause goes through the search and through the count, which must agree. Row 2 shows the SQL
// rule for NULL: DATASOURCEID=7 leaves it out and only IS NULL finds it. The clause with the
// table's name also ends in a blank, which must do no harm.
TEST_F(SearchTest, WhereClausesAreRunBySqlite) {
  struct Case {
    const char16_t* where;
    std::vector<LONG> oids;
  };
  for (const Case& c :
       {Case{u"", {1, 2, 3, 4, 5}}, Case{u"DIAGRAMCLASSID = 3", {1, 2, 3, 5}},
        Case{u"DIAGRAMOBJECTID > 10", {3, 4, 5}},
        Case{u"DIAGRAMCLASSID = 3 AND DIAGRAMOBJECTID = 11", {3, 5}},
        Case{u"DATASOURCEID IS NULL", {2}}, Case{u"DATASOURCEID=7", {1, 3, 5}},
        Case{u"SCH1E_Node.DIAGRAMCLASSID = 3 AND SCH1E_Node.DIAGRAMOBJECTID = 10 ", {1, 2}},
        Case{u"NAME = 'd'", {4}}}) {
    EXPECT_EQ(Search(c.where), c.oids) << com::Utf16ToUtf8(c.where);
    EXPECT_EQ(Count(elements_.Get(), c.where), static_cast<LONG>(c.oids.size()));
  }
}

// A clause that a caller ends with a "--" comment comments out nothing that the
// geodatabase puts after it.
TEST_F(SearchTest, ClausesEndingInACommentStillWork) {
  // A comment runs to the end of its line, so anything added on the same line, such as a closing
  // parenthesis or a further condition, would be lost.
  const char16_t* where = u"DIAGRAMOBJECTID = 11 -- the second diagram";
  EXPECT_EQ(Search(where), (std::vector<LONG>{3, 5}));
  EXPECT_EQ(Count(elements_.Get(), where), 2);

  ComPtr<IQueryFilter> distinct = Filter(where, u"DIAGRAMOBJECTID");
  As<IQueryFilterPrefix>(distinct.Get())->put_PrefixClause(Text(u"DISTINCT -- once").Get());
  LONG count = 0;
  ASSERT_EQ(elements_->RowCount(distinct.Get(), &count), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  // Rows 3 and 5 both have diagram 11, so the distinct count is 1. A prefix whose comment
  // swallowed the column would not give that.
  EXPECT_EQ(count, 1);

  ComPtr<IQueryDef> query;
  ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())->CreateQueryDef(query.Put()), S_OK);
  // Here every part of the statement ends in a comment, so each one threatens the keyword that
  // follows it. The names "c" and "e" differ, hence two rows in spite of DISTINCT.
  As<IQueryDefPrefix>(query.Get())->put_PrefixClause(Text(u"DISTINCT -- once").Get());
  query->put_SubFields(Text(u"NAME -- the name").Get());
  query->put_Tables(Text(u"SCH1E_Node -- the elements").Get());
  query->put_WhereClause(Text(where).Get());
  ComPtr<ICursor> cursor;
  ASSERT_EQ(query->Evaluate(cursor.Put()), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(ReadAll(cursor.Get(), {0}).size(), 2u);

  // Comes last because it changes the table. The clause must still limit the deletion to rows 3
  // and 5.
  ASSERT_EQ(elements_->DeleteSearchedRows(Filter(where).Get()), S_OK);
  EXPECT_EQ(Search(u""), (std::vector<LONG>{1, 2, 4}));
}

TEST_F(SearchTest, SubfieldsFillOnlyTheirFieldsAndTheObjectId) {
  ComPtr<ICursor> cursor;
  ASSERT_EQ(
      elements_->Search(Filter(u"DATASOURCEID = 8", u"NAME").Get(), VARIANT_FALSE, cursor.Put()),
      S_OK);
  ComPtr<IRow> row;
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);
  Variant name, diagram;
  // Positions are those of the whole table even when few fields are asked for: NAME stays at 4 and
  // does not become 0.
  row->get_Value(4, name.Put());
  row->get_Value(2, diagram.Put());
  EXPECT_EQ(ToText(name.Get().bstrVal), u"d");
  // VT_EMPTY means that the field was not fetched, where VT_NULL would mean a stored NULL. Mixing
  // them up would make an unread field look like a value to write.
  EXPECT_EQ(diagram.Type(), VT_EMPTY);  // not read
  LONG oid = 0;
  row->get_OID(&oid);
  EXPECT_EQ(oid, 4);
  // Storing it writes only what changed: the unread fields keep their values.
  row->put_Value(4, Variant(u"dd").Get());
  ASSERT_EQ(row->Store(), S_OK);
  // Row 4 had diagram 12 from the start. If storing the row also wrote its unread fields, the
  // second condition would find nothing.
  EXPECT_EQ(Count(elements_.Get(), u"NAME = 'dd' AND DIAGRAMOBJECTID = 12"), 1);

  EXPECT_EQ(elements_->Search(Filter(u"", u"NOSUCHFIELD").Get(), VARIANT_FALSE, cursor.Put()),
            GDB_E_FIELD_NOT_FOUND);
}

TEST_F(SearchTest, ADistinctPrefixGivesEachPairOnceWithoutObjectIds) {
  // The clause selects rows 1, 3 and 5, whose pairs of class and diagram are (3, 10), (3, 11) and
  // (3, 11): three rows, two distinct pairs.
  ComPtr<IQueryFilter> filter = Filter(u"DATASOURCEID=7", u"DIAGRAMOBJECTID,DIAGRAMCLASSID");
  As<IQueryFilterPrefix>(filter.Get())->put_PrefixClause(Text(u"DISTINCT").Get());
  ComPtr<ICursor> cursor;
  ASSERT_EQ(elements_->Search(filter.Get(), VARIANT_TRUE, cursor.Put()), S_OK);
  LONG diagram = -1, diagramClass = -1;
  cursor->FindField(Text(u"DIAGRAMOBJECTID").Get(), &diagram);
  cursor->FindField(Text(u"DIAGRAMCLASSID").Get(), &diagramClass);
  std::vector<std::pair<LONG, LONG>> pairs;
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK) {
    Variant d, c;
    row->get_Value(diagram, d.Put());
    row->get_Value(diagramClass, c.Put());
    ASSERT_EQ(d.Type(), VT_I4);
    pairs.emplace_back(c.Get().lVal, d.Get().lVal);
    // A distinct row can stand for several stored rows, as (3, 11) does for 3 and 5, so there is
    // no single one to write back to.
    EXPECT_EQ(row->Store(), E_FAIL);  // no identity
  }
  // DISTINCT promises no order, so the pairs are sorted before they are compared.
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::pair<LONG, LONG>>{{3, 10}, {3, 11}}));
  LONG count = 0;
  ASSERT_EQ(elements_->RowCount(filter.Get(), &count), S_OK);
  // The count has to respect the prefix as well: without it the answer would be 3.
  EXPECT_EQ(count, 2);
}

TEST_F(SearchTest, ARecyclingCursorRefillsOneRowAndAnotherGivesNewRows) {
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    ComPtr<ICursor> cursor;
    ASSERT_EQ(elements_->Search(nullptr, recycling, cursor.Put()), S_OK);
    ComPtr<IRow> first, second;
    cursor->NextRow(first.Put());
    cursor->NextRow(second.Put());
    // When recycling, both pointers lead to one object, which by now holds row 2. A caller that
    // keeps rows past the next call therefore needs a cursor that does not recycle.
    EXPECT_EQ(IsSameObject(first.Get(), second.Get()), recycling == VARIANT_TRUE);
    LONG oid = 0;
    second->get_OID(&oid);
    EXPECT_EQ(oid, 2);
  }
}

TEST_F(SearchTest, AnUpdateCursorWritesAndDeletesTheRowItStandsOn) {
  ComPtr<ICursor> cursor;
  // The filter selects rows 1, 2, 3 and 5. Row 2 is deleted and the others are moved to class 9,
  // while the cursor is still open over the same table.
  ASSERT_EQ(elements_->Update(Filter(u"DIAGRAMCLASSID = 3").Get(), VARIANT_TRUE, cursor.Put()),
            S_OK);
  ComPtr<IRow> row;
  while (cursor->NextRow(row.Put()) == S_OK) {
    LONG oid = 0;
    row->get_OID(&oid);
    if (oid == 2) {
      ASSERT_EQ(cursor->DeleteRow(), S_OK);
      // The row is gone, so it must not reach the update below.
      continue;
    }
    // Moving rows out of the filter does not disturb the rows still to come.
    row->put_Value(1, Variant(LONG{9}).Get());
    ASSERT_EQ(cursor->UpdateRow(row.Get()), S_OK);
  }
  EXPECT_EQ(Search(u"DIAGRAMCLASSID = 9"), (std::vector<LONG>{1, 3, 5}));
  // Row 4, which the filter never selected, remains beside the three that were changed.
  EXPECT_EQ(Count(elements_.Get()), 4);
}

TEST_F(SearchTest, DeleteSearchedRowsTakesWhatTheFilterSelects) {
  ASSERT_EQ(elements_->DeleteSearchedRows(Filter(u"DIAGRAMOBJECTID = 11").Get()), S_OK);
  EXPECT_EQ(Search(u""), (std::vector<LONG>{1, 2, 4}));
  // A null filter means no restriction, so this empties the table.
  ASSERT_EQ(elements_->DeleteSearchedRows(nullptr), S_OK);
  EXPECT_EQ(Count(elements_.Get()), 0);
}

TEST_F(SearchTest, GetRowsAndSelectionsGiveTheRowsOfTheirObjectIds) {
  SAFEARRAY* ids = SafeArrayCreateVector(VT_I4, 0, 3);
  // There is no row 99, and the ids are not in ascending order. The expected 5, 1 shows that an
  // unknown id is passed over without an error and that rows come in the order they were asked
  // for.
  LONG values[] = {5, 99, 1};
  for (LONG i = 0; i < 3; ++i)
    SafeArrayPutElement(ids, &i, &values[i]);
  Variant oids;
  oids.GetAddress()->vt = VT_ARRAY | VT_I4;
  oids.GetAddress()->parray = ids;
  ComPtr<ICursor> cursor;
  ASSERT_EQ(elements_->GetRows(oids.Get(), VARIANT_FALSE, cursor.Put()), S_OK);
  EXPECT_EQ(Oids(cursor.Get()), (std::vector<LONG>{5, 1}));

  ComPtr<ISelectionSet> selection;
  ASSERT_EQ(elements_->Select(Filter(u"DIAGRAMCLASSID = 3").Get(), kSelectionIDSet, 0, nullptr,
                              selection.Put()),
            S_OK);
  LONG count = 0;
  selection->get_Count(&count);
  EXPECT_EQ(count, 4);
  // The filter narrows the selection of rows 1, 2, 3 and 5 to those of diagram 11.
  ASSERT_EQ(selection->Search(Filter(u"DIAGRAMOBJECTID = 11").Get(), VARIANT_FALSE, cursor.Put()),
            S_OK);
  EXPECT_EQ(Oids(cursor.Get()), (std::vector<LONG>{3, 5}));
}

// The two tables are joined by element id. Elements 2 and 4 have an association with data source 7
// and element 5 has one with 6, so only the pairs (3, 10) and (4, 12) remain.
TEST_F(SearchTest, AQueryDefinitionOverTwoTablesNamesItsFieldsAsWritten) {
  ComPtr<ITable> associations = MakeTable(workspace_.Get(), u"SCH1A_Node",
                                          MakeFields({{u"ID", kFieldOID, false},
                                                      {u"SCHEMATICID", kFieldInteger, false},
                                                      {u"DATASOURCEID", kFieldInteger}}));
  Insert(associations.Get(), {{1, Variant(LONG{2})}, {2, Variant(LONG{7})}});
  Insert(associations.Get(), {{1, Variant(LONG{4})}, {2, Variant(LONG{7})}});
  Insert(associations.Get(), {{1, Variant(LONG{5})}, {2, Variant(LONG{6})}});

  ComPtr<ISQLSyntax> syntax = As<ISQLSyntax>(workspace_.Get());
  auto qualify = [&](const char16_t* table, const char16_t* column) {
    BString name;
    syntax->QualifyColumnName(Text(table).Get(), Text(column).Get(), name.Put());
    // Copies the text out, since the BString that owns it ends with the lambda.
    return std::u16string(name.View());
  };
  const std::u16string diagram = qualify(u"SCH1E_Node", u"DIAGRAMOBJECTID");
  const std::u16string diagramClass = qualify(u"SCH1E_Node", u"DIAGRAMCLASSID");

  ComPtr<IQueryDef> query;
  ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())->CreateQueryDef(query.Put()), S_OK);
  As<IQueryDefPrefix>(query.Get())->put_PrefixClause(Text(u"DISTINCT").Get());
  query->put_Tables(Text(u"SCH1E_Node,SCH1A_Node").Get());
  query->put_SubFields(Text(diagram + u"," + diagramClass).Get());
  // ID and DATASOURCEID exist in both tables, so without the table's name SQLite would reject them
  // as ambiguous.
  query->put_WhereClause(Text(qualify(u"SCH1E_Node", u"ID") + u"=" +
                              qualify(u"SCH1A_Node", u"SCHEMATICID") + u" AND " +
                              qualify(u"SCH1A_Node", u"DATASOURCEID") + u"=7")
                             .Get());
  ComPtr<ICursor> cursor;
  ASSERT_EQ(query->Evaluate(cursor.Put()), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  LONG diagramIndex = -1, classIndex = -1;
  cursor->FindField(Text(u"SCH1E_Node.DIAGRAMOBJECTID").Get(), &diagramIndex);
  cursor->FindField(Text(u"SCH1E_Node.DIAGRAMCLASSID").Get(), &classIndex);
  // The columns stand in the order of SubFields, not in that of the table, where the class comes
  // before the diagram.
  EXPECT_EQ(diagramIndex, 0);
  EXPECT_EQ(classIndex, 1);
  std::vector<std::pair<LONG, LONG>> pairs;
  // Class is asked for first, so values[0] is the class and the pairs read as (class, diagram),
  // whatever the order of the columns.
  for (const auto& values : ReadAll(cursor.Get(), {classIndex, diagramIndex})) {
    ASSERT_EQ(values[0].Type(), VT_I4);
    pairs.emplace_back(values[0].Get().lVal, values[1].Get().lVal);
  }
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::pair<LONG, LONG>>{{3, 10}, {4, 12}}));
}

TEST_F(SearchTest, SqlFailuresComeWithSqlitesMessage) {
  ComPtr<ICursor> cursor;
  EXPECT_EQ(elements_->Search(Filter(u"NOSUCH = 1").Get(), VARIANT_FALSE, cursor.Put()),
            GDB_E_SQLITE);
  // Searches for the part that SQLite words itself, so text around it does not matter.
  EXPECT_NE(LastErrorDescription().find(u"no such column: NOSUCH"), std::u16string::npos);
  EXPECT_EQ(workspace_->ExecuteSQL(Text(u"DELETE FROM missing").Get()), GDB_E_SQLITE);
  EXPECT_NE(LastErrorDescription().find(u"no such table: missing"), std::u16string::npos);
  // A where clause cannot smuggle a second statement in.
  EXPECT_TRUE(
      FAILED(elements_->DeleteSearchedRows(Filter(u"1=1); DROP TABLE SCH1E_Node; --").Get())));
  // All five rows are still there: the table was not dropped, and the leading 1=1, which is true
  // for every row, deleted nothing either.
  EXPECT_EQ(Count(elements_.Get()), 5);
}

TEST_F(SearchTest, ExecuteSqlRunsTheDeleteThatTheLibraryBuilds) {
  ASSERT_EQ(
      workspace_->ExecuteSQL(Text(u"DELETE FROM SCH1E_Node WHERE DIAGRAMOBJECTID = 10").Get()),
      S_OK);
  // Rows 1 and 2 belong to diagram 10. The later search sees the deletion, although it was made by
  // plain SQL and not through the table.
  EXPECT_EQ(Search(u""), (std::vector<LONG>{3, 4, 5}));
}

TEST_F(SearchTest, ComputedColumnsOfAQueryDefinitionGiveNullForANullResult) {
  ComPtr<IQueryDef> query;
  ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())->CreateQueryDef(query.Put()), S_OK);
  query->put_Tables(Text(u"SCH1E_Node").Get());
  // Neither column has a field behind it, so the type has to come from the result itself. Row "a"
  // gives 7 + 1 = 8, an integer, while for row "b" NULL + 1 is NULL and must not turn into 0.
  query->put_SubFields(Text(u"DATASOURCEID + 1, NAME || 'x'").Get());
  query->put_WhereClause(Text(u"DIAGRAMOBJECTID = 10").Get());
  ComPtr<ICursor> cursor;
  ASSERT_EQ(query->Evaluate(cursor.Put()), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  const auto rows = ReadAll(cursor.Get(), {0, 1});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].Type(), VT_I4);
  EXPECT_EQ(rows[0][0].Get().lVal, 8);
  EXPECT_EQ(rows[1][0].Type(), VT_NULL);  // row "b" has no data source
  EXPECT_EQ(rows[1][1].Type(), VT_BSTR);
}

}  // namespace
