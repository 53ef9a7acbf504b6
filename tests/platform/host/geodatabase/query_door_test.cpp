// The query door: statements that can only read, their rows handed to a sink
// one at a time in the fields' value forms, and the other doors untouched by it.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "com/com_object.h"
#include "host/geodatabase/sql_interfaces.h"
#include "workspace_fixture.h"

namespace {

using namespace gdb_test;

// Records what the door hands over; takes each row's first value, so that the
// door must clear only what is left; fails at the row it is told.
class RecordingSink final : public com::Object<RecordingSink, IQueryRowSink> {
 public:
  HRESULT TakeColumns(ULONG count, const BSTR* names) override {
    for (ULONG i = 0; i < count; ++i)
      columns.emplace_back(ToText(names[i]));
    return S_OK;
  }
  HRESULT TakeRow(ULONG count, VARIANT* values) override {
    if (rows.size() == failAt) return E_ABORT;
    std::vector<Variant> row(count);
    row[0].Attach(&values[0]);
    for (ULONG i = 1; i < count; ++i)
      row[i].Copy(&values[i]);
    rows.push_back(std::move(row));
    return S_OK;
  }

  std::vector<std::u16string> columns;
  std::vector<std::vector<Variant>> rows;
  size_t failAt = static_cast<size_t>(-1);
};

class QueryDoorTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_ = CreateFile();
    table_ = MakeTable(workspace_.Get(), u"T",
                       MakeFields({{u"ID", kFieldOID, false},
                                   {u"NAME", kFieldString, false},
                                   {u"WHEN", kFieldDate, true}}));
    Insert(table_.Get(), {{1, Variant(u"a")}, {2, Variant(45000.5)}});
    Insert(table_.Get(), {{1, Variant(u"b")}});
    ASSERT_EQ(com::MakeObject(&sink_), S_OK);
  }
  HRESULT Read(std::u16string_view statement) {
    return As<IWorkspaceQuery>(workspace_.Get())->ReadQuery(Text(statement).Get(), sink_.Get());
  }

  ComPtr<IWorkspace> workspace_;
  ComPtr<ITable> table_;
  ComPtr<RecordingSink> sink_;
};

TEST_F(QueryDoorTest, HandsEachRowOverInTheFieldsValueForms) {
  ASSERT_EQ(Read(u"SELECT ID, NAME, \"WHEN\", 2.5 AS X FROM T ORDER BY ID; -- both rows"), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(sink_->columns, (std::vector<std::u16string>{u"ID", u"NAME", u"WHEN", u"X"}));
  ASSERT_EQ(sink_->rows.size(), 2u);
  const std::vector<Variant>& first = sink_->rows[0];
  EXPECT_EQ(first[0].Type(), VT_I4);
  EXPECT_EQ(ToText(first[1].Get().bstrVal), u"a");
  EXPECT_EQ(first[2].Type(), VT_DATE);
  EXPECT_EQ(first[3].Type(), VT_R8);
  EXPECT_EQ(sink_->rows[1][2].Type(), VT_NULL);
  EXPECT_EQ(As<IWorkspaceQuery>(workspace_.Get())->ReadQuery(Text(u"SELECT 1").Get(), nullptr),
            E_POINTER);
}

// A text field hands over each stored form of its value as a cell would: a
// text, an empty text (a BSTR, never null) and a NULL stay apart, and a text of
// the query's own (no field behind it) keeps its form.
TEST_F(QueryDoorTest, TextsOfATextFieldKeepTheirForms) {
  ComPtr<ITable> notes = MakeTable(workspace_.Get(), u"N",
                                   MakeFields({{u"ID", kFieldOID, false},
                                               {u"NOTE", kFieldString, true}}));
  for (const Variant& note : {Variant(u"a"), Variant(u"b"), Variant(u""), Variant()})
    Insert(notes.Get(), {{1, note}});
  ASSERT_EQ(Read(u"SELECT NOTE, 'x' AS Y FROM N ORDER BY ID"), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  ASSERT_EQ(sink_->rows.size(), 4u);
  struct Expected {
    VARTYPE type;
    std::u16string text;
  };
  const Expected names[] = {{VT_BSTR, u"a"}, {VT_BSTR, u"b"}, {VT_BSTR, u""}, {VT_NULL, u""}};
  for (size_t row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const VARIANT& name = sink_->rows[row][0].Get();
    ASSERT_EQ(name.vt, names[row].type);
    if (name.vt == VT_BSTR) {
      ASSERT_NE(name.bstrVal, nullptr);
      EXPECT_EQ(ToText(name.bstrVal), names[row].text);
    }
    const VARIANT& own = sink_->rows[row][1].Get();
    ASSERT_EQ(own.vt, VT_BSTR);
    EXPECT_EQ(ToText(own.bstrVal), u"x");
  }
}

// Row after row, a text column the sink leaves in place hands each row its own
// text, whatever the lengths before it: shorter, longer, empty or NULL.
TEST_F(QueryDoorTest, EachRowOfATextColumnHandsOverItsOwnText) {
  ComPtr<ITable> notes = MakeTable(workspace_.Get(), u"N",
                                   MakeFields({{u"ID", kFieldOID, false},
                                               {u"NOTE", kFieldString, true}}));
  const std::u16string texts[] = {u"a first text of some length", u"short", u"", u"",
                                  u"a text longer than any text before it in the column",
                                  u"x", u"x\u00e9\u4e2d"};
  const bool isNull[] = {false, false, false, true, false, false, false};
  for (size_t i = 0; i < std::size(texts); ++i)
    Insert(notes.Get(), {{1, isNull[i] ? Variant() : Variant(texts[i].c_str())}});
  ASSERT_EQ(Read(u"SELECT ID, NOTE FROM N ORDER BY ID"), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  ASSERT_EQ(sink_->rows.size(), std::size(texts));
  for (size_t row = 0; row < std::size(texts); ++row) {
    SCOPED_TRACE(row);
    const VARIANT& note = sink_->rows[row][1].Get();
    if (isNull[row]) {
      EXPECT_EQ(note.vt, VT_NULL);
      continue;
    }
    ASSERT_EQ(note.vt, VT_BSTR);
    ASSERT_NE(note.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(note.bstrVal), texts[row].size());
    EXPECT_EQ(ToText(note.bstrVal), texts[row]);
  }
}

// A text that SQL stored in a field of another type is no text of a text field:
// it goes to the field's form where it converts (a date's text into a date),
// and is handed over as stored where it does not.
TEST_F(QueryDoorTest, ATextInAFieldOfAnotherTypeTakesTheFieldsFormWhereItConverts) {
  ComPtr<ITable> mixed = MakeTable(workspace_.Get(), u"M",
                                   MakeFields({{u"ID", kFieldOID, false},
                                               {u"D", kFieldDate, true},
                                               {u"V", kFieldDouble, true},
                                               {u"I", kFieldInteger, true}}));
  ASSERT_EQ(workspace_->ExecuteSQL(
                Text(u"INSERT INTO M (D, V, I) VALUES ('2020-01-02', 'many', 'seven')").Get()),
            S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  ASSERT_EQ(Read(u"SELECT D, V, I FROM M"), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  ASSERT_EQ(sink_->rows.size(), 1u);
  struct Expected {
    VARTYPE type;
    std::u16string text;  // of a BSTR
  };
  const Expected columns[] = {{VT_DATE, u""}, {VT_BSTR, u"many"}, {VT_BSTR, u"seven"}};
  for (size_t column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    const VARIANT& value = sink_->rows[0][column].Get();
    ASSERT_EQ(value.vt, columns[column].type);
    if (value.vt == VT_BSTR) {
      EXPECT_EQ(ToText(value.bstrVal), columns[column].text);
    }
  }
}

TEST_F(QueryDoorTest, ASinkThatFailsEndsTheReadAndLeavesNoStatementOpen) {
  sink_->failAt = 1;
  EXPECT_EQ(Read(u"SELECT NAME FROM T ORDER BY ID"), E_ABORT);
  EXPECT_EQ(sink_->rows.size(), 1u);
  // A statement still open on the connection would keep the table from going.
  EXPECT_EQ(workspace_->ExecuteSQL(Text(u"DROP TABLE T").Get()), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
}

TEST_F(QueryDoorTest, ARefusedQueryLeavesTheOtherDoorsAsTheyWere) {
  EXPECT_EQ(Read(u"UPDATE T SET NAME = 'c'"), E_ACCESSDENIED);
  const std::u16string reason = LastErrorDescription();
  EXPECT_NE(reason.find(u"not authorized"), std::u16string::npos) << com::Utf16ToUtf8(reason);
  EXPECT_NE(reason.find(u"UPDATE \"T\""), std::u16string::npos) << com::Utf16ToUtf8(reason);
  EXPECT_TRUE(sink_->columns.empty());
  EXPECT_EQ(Count(table_.Get(), u"NAME = 'c'"), 0);
  // Only the query door reads under the authorizer.
  EXPECT_EQ(workspace_->ExecuteSQL(Text(u"UPDATE T SET NAME = 'c'").Get()), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  EXPECT_EQ(Count(table_.Get(), u"NAME = 'c'"), 2);
}

// SQLite keeps one authorizer per connection: the query door's rule is a rule of
// the connection's own authorizer, and it ends with the statement it judged,
// whatever came of that statement. So after any query every door keeps its
// rules: the others still refuse what begins or ends a transaction, SelectRows
// still only reads, the query door still refuses more than reading, and the
// query's rule never stands over what comes next.
TEST_F(QueryDoorTest, EveryDoorKeepsItsRulesAfterAQueryWhateverCameOfIt) {
  constexpr size_t kNoFailure = static_cast<size_t>(-1);
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  ComPtr<IWorkspaceEdit> edit = As<IWorkspaceEdit>(workspace_.Get());
  struct Query {
    const char* what;
    const char16_t* statement;
    size_t failAt;  // the row at which the sink fails
    HRESULT code;
  };
  const Query queries[] = {
      {"a query that reads", u"SELECT NAME FROM T", kNoFailure, S_OK},
      {"a query that writes", u"DELETE FROM T", kNoFailure, E_ACCESSDENIED},
      {"a query that sets a pragma", u"PRAGMA user_version = 3", kNoFailure, E_ACCESSDENIED},
      {"a query that ends a transaction", u"COMMIT", kNoFailure, E_ACCESSDENIED},
      {"a query that does not parse", u"SELEC NAME FROM T", kNoFailure, GDB_E_SQLITE},
      {"a query whose sink fails", u"SELECT NAME FROM T", 0, E_ABORT},
  };
  auto selectRows = [&](const char16_t* statement) {
    Variant names, rows;
    return sql->SelectRows(Text(statement).Get(), Variant().Get(), names.Put(), rows.Put());
  };
  auto execute = [&](const char16_t* statement) {
    LONG changes = 0;
    return sql->Execute(Text(statement).Get(), Variant().Get(), &changes);
  };
  struct Then {
    const char* what;
    std::function<HRESULT()> run;
    HRESULT code;
  };
  const Then thens[] = {
      {"ExecuteSQL of COMMIT", [&] { return workspace_->ExecuteSQL(Text(u"COMMIT").Get()); },
       E_INVALIDARG},
      {"Execute of SAVEPOINT", [&] { return execute(u"SAVEPOINT mine"); }, E_INVALIDARG},
      {"SelectRows of BEGIN", [&] { return selectRows(u"BEGIN"); }, E_INVALIDARG},
      {"SelectRows of a write", [&] { return selectRows(u"DELETE FROM T"); }, E_INVALIDARG},
      {"SelectRows of a pragma that reads", [&] { return selectRows(u"PRAGMA user_version"); },
       S_OK},
      {"ReadQuery of DETACH", [&] { return Read(u"DETACH DATABASE temp"); }, E_ACCESSDENIED},
      {"ReadQuery of ROLLBACK", [&] { return Read(u"ROLLBACK"); }, E_ACCESSDENIED},
      {"ExecuteSQL of a pragma",
       [&] { return workspace_->ExecuteSQL(Text(u"PRAGMA user_version = 5").Get()); }, S_OK},
      {"Execute of a write", [&] { return execute(u"UPDATE T SET NAME = NAME"); }, S_OK},
      {"an edit session with an operation",
       [&] {
         HRESULT hr = edit->StartEditing(VARIANT_FALSE);
         if (SUCCEEDED(hr)) hr = edit->StartEditOperation();
         if (SUCCEEDED(hr)) hr = edit->StopEditOperation();
         const HRESULT stopped = edit->StopEditing(VARIANT_TRUE);
         return FAILED(hr) ? hr : stopped;
       },
       S_OK},
  };
  for (const Query& query : queries) {
    for (const Then& then : thens) {
      SCOPED_TRACE(std::string(query.what) + ", then " + then.what);
      sink_->rows.clear();
      sink_->failAt = query.failAt;
      EXPECT_EQ(Read(query.statement), query.code) << com::Utf16ToUtf8(LastErrorDescription());
      sink_->failAt = kNoFailure;
      EXPECT_EQ(then.run(), then.code) << com::Utf16ToUtf8(LastErrorDescription());
    }
  }
  EXPECT_EQ(Count(table_.Get()), 2);
}

}  // namespace
