// The query door: statements that can only read, their rows handed to a sink
// one at a time in the fields' value forms, and the other doors untouched by it.
#include <gtest/gtest.h>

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

}  // namespace
