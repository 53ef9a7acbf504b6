// The searches that tell where a data source is in use: its ID in the element
// rows and the association rows of a diagram table, and the stored diagrams
// those rows belong to, on a database file whose table names hold quotes and
// blanks and whose ID columns hold what another program may have put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "workspace_fixture.h"

namespace {

using namespace gdb_test;

constexpr const char16_t* kElements = u"Element \"rows\" of O'Brien";
constexpr const char16_t* kAssociations = u"its association rows";

// Element rows: ID, DIAGRAMCLASSID, DIAGRAMOBJECTID, DATASOURCEID. Association
// rows: ID, SCHEMATICID (an element row's ID), DATASOURCEID.
class UsageQueryTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_ = CreateFile("usage.sqlite");
    elements_ = MakeTable(workspace_.Get(), kElements,
                          MakeFields({{u"ID", kFieldOID, false},
                                      {u"DIAGRAMCLASSID", kFieldInteger},
                                      {u"DIAGRAMOBJECTID", kFieldInteger},
                                      {u"DATASOURCEID", kFieldInteger}}));
    associations_ = MakeTable(workspace_.Get(), kAssociations,
                              MakeFields({{u"ID", kFieldOID, false},
                                          {u"SCHEMATICID", kFieldInteger},
                                          {u"DATASOURCEID", kFieldInteger}}));
    struct Element {
      LONG diagramClass, diagram;
      Variant dataSource;
    };
    // Rows 1 to 6; 7 and 8 get what the host's own puts refuse, by SQL below.
    for (const Element& e :
         {Element{3, 10, Integer(7)}, Element{3, 10, Integer(7)}, Element{3, 11, Integer(8)},
          Element{4, 12, Integer(7)}, Element{3, 13, Null()}, Element{3, 16, Integer(9)}}) {
      Insert(elements_.Get(),
             {{1, Integer(e.diagramClass)}, {2, Integer(e.diagram)}, {3, e.dataSource}});
    }
    Insert(elements_.Get(), {{1, Integer(3)}, {2, Integer(14)}});
    Insert(elements_.Get(), {{1, Integer(3)}, {2, Integer(15)}});
    Execute(u"UPDATE " + Quoted(kElements) + u" SET DATASOURCEID = 'abc' WHERE ID = 7");
    Execute(u"UPDATE " + Quoted(kElements) + u" SET DATASOURCEID = 5.5 WHERE ID = 8");
    // Associations: element 3 (diagram 3/11) from 7 and from 6, element 6
    // (3/16) from 6, element 8 (3/15) from 7 and element 1 (3/10) from 7.
    for (const auto& [element, dataSource] :
         std::vector<std::pair<LONG, LONG>>{{3, 7}, {3, 6}, {6, 6}, {8, 7}, {1, 7}}) {
      Insert(associations_.Get(), {{1, Integer(element)}, {2, Integer(dataSource)}});
    }
    // A diagram ID that is no integer: its pair cannot name a stored diagram.
    Execute(u"UPDATE " + Quoted(kElements) + u" SET DIAGRAMOBJECTID = 15.5 WHERE ID = 8");
  }

  void Execute(const std::u16string& sql) {
    ASSERT_EQ(workspace_->ExecuteSQL(Text(sql).Get()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
  }

  std::u16string Quoted(std::u16string_view table) {
    BString qualified;
    EXPECT_EQ(As<ISQLSyntax>(workspace_.Get())
                  ->QualifyTableName(nullptr, nullptr, Text(table).Get(), qualified.Put()),
              S_OK);
    return std::u16string(qualified.View());
  }
  std::u16string Qualified(std::u16string_view table, std::u16string_view column) {
    BString qualified;
    EXPECT_EQ(As<ISQLSyntax>(workspace_.Get())
                  ->QualifyColumnName(Text(table).Get(), Text(column).Get(), qualified.Put()),
              S_OK);
    return std::u16string(qualified.View());
  }

  // Whether a search of the table for the ID's rows gives a first row.
  static bool HasRowOf(ITable* table, LONG id) {
    ComPtr<IQueryFilter> filter =
        Filter(u"DATASOURCEID = " + com::Utf8ToUtf16(std::to_string(id)), u"DATASOURCEID");
    ComPtr<ICursor> cursor;
    EXPECT_EQ(table->Search(filter.Get(), VARIANT_TRUE, cursor.Put()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    ComPtr<IRow> row;
    return cursor && cursor->NextRow(row.Put()) == S_OK && row;
  }

  ComPtr<IWorkspace> workspace_;
  ComPtr<ITable> elements_;
  ComPtr<ITable> associations_;
};

TEST_F(UsageQueryTest, ASearchForAnIdFindsOnlyRowsHoldingExactlyThatId) {
  struct Case {
    LONG id;
    bool inElements, inAssociations;
  };
  for (const Case& c : {Case{7, true, true}, Case{8, true, false}, Case{6, false, true},
                        Case{9, true, false}, Case{5, false, false},  // 5.5 is not 5
                        Case{0, false, false}, Case{-2, false, false}}) {
    EXPECT_EQ(HasRowOf(elements_.Get(), c.id), c.inElements) << c.id;
    EXPECT_EQ(HasRowOf(associations_.Get(), c.id), c.inAssociations) << c.id;
  }
}

// An integer column keeps a value of another form only when it is no integer;
// such a value comes out as it is held, never cut to an integer or read as 0.
TEST_F(UsageQueryTest, AScanOfPositiveIdsGivesIntegersAndHandsOtherFormsOutAsHeld) {
  ComPtr<ICursor> cursor;
  ASSERT_EQ(elements_->Search(Filter(u"DATASOURCEID > 0", u"DATASOURCEID").Get(), VARIANT_TRUE,
                              cursor.Put()),
            S_OK);
  LONG index = -1;
  ASSERT_EQ(cursor->FindField(Text(u"DATASOURCEID").Get(), &index), S_OK);
  ASSERT_EQ(index, 3);
  std::vector<LONG> integers;
  std::vector<std::u16string> others;
  for (const auto& values : ReadAll(cursor.Get(), {index})) {
    const VARIANT& value = values[0].Get();
    if (value.vt == VT_I4) {
      integers.push_back(value.lVal);
    } else if (value.vt == VT_BSTR) {
      others.push_back(u"text " + ToText(value.bstrVal));
    } else if (value.vt == VT_R8) {
      others.push_back(u"real " + com::Utf8ToUtf16(std::to_string(value.dblVal)));
    } else {
      others.push_back(u"vt " + com::Utf8ToUtf16(std::to_string(value.vt)));
    }
  }
  EXPECT_EQ(integers, (std::vector<LONG>{7, 7, 8, 7, 9}));  // NULL is not > 0
  EXPECT_EQ(others, (std::vector<std::u16string>{u"text abc", u"real 5.500000"}));

  // A row read whole gives the same forms.
  ComPtr<IRow> row;
  ASSERT_EQ(elements_->GetRow(7, row.Put()), S_OK);
  Variant held;
  ASSERT_EQ(row->get_Value(3, held.Put()), S_OK);
  EXPECT_EQ(held.Type(), VT_BSTR);
}

TEST_F(UsageQueryTest, ADistinctSearchGivesEachDiagramOfTheElementRowsOfAnIdOnce) {
  ComPtr<IQueryFilter> filter = Create<IQueryFilter>(CLSID_QueryFilter);
  ASSERT_EQ(filter->put_SubFields(Text(u"DIAGRAMOBJECTID,DIAGRAMCLASSID").Get()), S_OK);
  ASSERT_EQ(filter->put_WhereClause(Text(u"DATASOURCEID=7").Get()), S_OK);
  ASSERT_EQ(As<IQueryFilterPrefix>(filter.Get())->put_PrefixClause(Text(u"DISTINCT").Get()), S_OK);
  BString prefix;
  As<IQueryFilterPrefix>(filter.Get())->get_PrefixClause(prefix.Put());
  EXPECT_EQ(prefix.View(), u"DISTINCT");

  ComPtr<ICursor> cursor;
  ASSERT_EQ(elements_->Search(filter.Get(), VARIANT_TRUE, cursor.Put()), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  LONG diagram = -1, diagramClass = -1;
  ASSERT_EQ(cursor->FindField(Text(u"DIAGRAMOBJECTID").Get(), &diagram), S_OK);
  ASSERT_EQ(cursor->FindField(Text(u"DIAGRAMCLASSID").Get(), &diagramClass), S_OK);
  std::vector<std::pair<LONG, LONG>> pairs;
  for (const auto& values : ReadAll(cursor.Get(), {diagramClass, diagram})) {
    ASSERT_EQ(values[0].Type(), VT_I4);
    ASSERT_EQ(values[1].Type(), VT_I4);
    pairs.emplace_back(values[0].Get().lVal, values[1].Get().lVal);
  }
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::pair<LONG, LONG>>{{3, 10}, {4, 12}}));
}

// The tables of a query definition are SQL as written: names that are not
// plain come quoted from ISQLSyntax, as do the columns qualified by them, and
// the cursor's fields are found under the qualified names as they were written.
TEST_F(UsageQueryTest, AQueryDefinitionJoinsTablesWhoseNamesHoldQuotesAndBlanks) {
  const std::u16string diagram = Qualified(kElements, u"DIAGRAMOBJECTID");
  const std::u16string diagramClass = Qualified(kElements, u"DIAGRAMCLASSID");
  EXPECT_EQ(diagram, u"\"Element \"\"rows\"\" of O'Brien\".DIAGRAMOBJECTID");

  ComPtr<IQueryDef> query;
  ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())->CreateQueryDef(query.Put()), S_OK);
  ASSERT_EQ(As<IQueryDefPrefix>(query.Get())->put_PrefixClause(Text(u"DISTINCT").Get()), S_OK);
  ASSERT_EQ(query->put_Tables(Text(Quoted(kElements) + u"," + Quoted(kAssociations)).Get()), S_OK);
  ASSERT_EQ(query->put_SubFields(Text(diagram + u"," + diagramClass).Get()), S_OK);
  ASSERT_EQ(query->put_WhereClause(Text(Qualified(kElements, u"ID") + u"=" +
                                        Qualified(kAssociations, u"SCHEMATICID") + u" AND " +
                                        Qualified(kAssociations, u"DATASOURCEID") + u"=7")
                                       .Get()),
            S_OK);
  ComPtr<ICursor> cursor;
  ASSERT_EQ(query->Evaluate(cursor.Put()), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  LONG diagramIndex = -1, classIndex = -1;
  ASSERT_EQ(cursor->FindField(Text(diagram).Get(), &diagramIndex), S_OK);
  ASSERT_EQ(cursor->FindField(Text(diagramClass).Get(), &classIndex), S_OK);
  EXPECT_EQ(diagramIndex, 0);
  EXPECT_EQ(classIndex, 1);

  std::vector<std::pair<LONG, LONG>> pairs;
  std::vector<VARTYPE> otherForms;
  for (const auto& values : ReadAll(cursor.Get(), {classIndex, diagramIndex})) {
    if (values[0].Type() == VT_I4 && values[1].Type() == VT_I4) {
      pairs.emplace_back(values[0].Get().lVal, values[1].Get().lVal);
    } else {
      otherForms.push_back(values[1].Type());
    }
  }
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::pair<LONG, LONG>>{{3, 10}, {3, 11}}));
  EXPECT_EQ(otherForms, std::vector<VARTYPE>{VT_R8});  // the diagram ID 15.5
}

// A name spliced into the tables unquoted is SQL like any other text there: it
// fails as SQL and cannot bring in a statement of its own.
TEST_F(UsageQueryTest, UnquotedNamesInTheTablesFailWithoutTouchingTheDatabase) {
  const std::u16string breaking = u"x\"; DROP TABLE \"its association rows\"; --";
  MakeTable(workspace_.Get(), breaking, MakeFields({{u"ID", kFieldOID, false}}));
  for (const std::u16string& tables :
       {std::u16string(kElements) + u"," + kAssociations, breaking + u"," + kAssociations}) {
    ComPtr<IQueryDef> query;
    ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())->CreateQueryDef(query.Put()), S_OK);
    query->put_Tables(Text(tables).Get());
    query->put_SubFields(Text(u"ID").Get());
    ComPtr<ICursor> cursor;
    EXPECT_TRUE(FAILED(query->Evaluate(cursor.Put()))) << com::Utf16ToUtf8(tables);
    EXPECT_FALSE(cursor);
  }
  EXPECT_EQ(Count(associations_.Get()), 5);
}

}  // namespace
