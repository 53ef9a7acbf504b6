// Edit sessions, edit operations, transactions of callers, buffered inserts and
// the sharing of one file's connection.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "com/safearray.h"

#include "host/geodatabase/sql_interfaces.h"
#include "workspace_fixture.h"

namespace {

using namespace gdb_test;

class EditSessionTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    workspace_ = CreateFile();
    table_ = MakeTable(workspace_.Get(), u"T",
                       MakeFields({{u"ID", kFieldOID, false}, {u"NAME", kFieldString, false}}));
    edit_ = As<IWorkspaceEdit>(workspace_.Get());
  }

  // What another connection to the file sees: only what was committed.
  LONG CommittedCount() {
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open_v2(com::Utf16ToUtf8(PathOf("test.sqlite")).c_str(), &other,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM T", -1, &statement, nullptr);
    const LONG count =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close_v2(other);
    return count;
  }

  LONG InsertNamed(const char16_t* name) { return Insert(table_.Get(), {{1, Variant(name)}}); }

  ComPtr<IWorkspace> workspace_;
  ComPtr<ITable> table_;
  ComPtr<IWorkspaceEdit> edit_;
};

TEST_F(EditSessionTest, OutsideASessionEachStoreIsCommittedAtOnce) {
  InsertNamed(u"a");
  EXPECT_EQ(CommittedCount(), 1);
}

TEST_F(EditSessionTest, AnAbortedEditOperationLeavesTheTableAsItWas) {
  InsertNamed(u"kept");
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  ASSERT_EQ(edit_->StartEditOperation(), S_OK);
  InsertNamed(u"gone");
  ComPtr<IRow> row;
  table_->GetRow(1, row.Put());
  row->put_Value(1, Variant(u"changed").Get());
  row->Store();
  ASSERT_EQ(edit_->AbortEditOperation(), S_OK);
  ASSERT_EQ(edit_->StartEditOperation(), S_OK);
  InsertNamed(u"second");
  ASSERT_EQ(edit_->StopEditOperation(), S_OK);
  EXPECT_EQ(CommittedCount(), 1);  // nothing committed before the session stops
  ASSERT_EQ(edit_->StopEditing(VARIANT_TRUE), S_OK);

  EXPECT_EQ(CommittedCount(), 2);
  EXPECT_EQ(Count(table_.Get(), u"NAME = 'kept'"), 1);
  EXPECT_EQ(Count(table_.Get(), u"NAME = 'second'"), 1);
  EXPECT_EQ(Count(table_.Get(), u"NAME IN ('gone', 'changed')"), 0);
}

TEST_F(EditSessionTest, ASessionStoppedWithoutSavingTakesBackRowsAndTables) {
  InsertNamed(u"kept");
  ASSERT_EQ(edit_->StartEditing(VARIANT_TRUE), S_OK);
  VARIANT_BOOL editing = VARIANT_FALSE, edits = VARIANT_FALSE;
  edit_->IsBeingEdited(&editing);
  EXPECT_EQ(editing, VARIANT_TRUE);
  InsertNamed(u"gone");
  ComPtr<ITable> added =
      MakeTable(workspace_.Get(), u"ADDED", MakeFields({{u"ID", kFieldOID, false}}));
  ASSERT_EQ(table_->AddField(MakeField({u"EXTRA", kFieldInteger}).Get()), S_OK);
  edit_->HasEdits(&edits);
  EXPECT_EQ(edits, VARIANT_TRUE);
  ASSERT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);

  EXPECT_EQ(Count(table_.Get()), 1);
  LONG extra = 0;
  table_->FindField(Text(u"EXTRA").Get(), &extra);
  EXPECT_EQ(extra, -1);  // the field went back with the session
  ComPtr<ITable> reopened;
  EXPECT_EQ(
      As<IFeatureWorkspace>(workspace_.Get())->OpenTable(Text(u"ADDED").Get(), reopened.Put()),
      GDB_E_TABLE_NOT_FOUND);
  LONG count = 0;
  EXPECT_EQ(added->RowCount(nullptr, &count), GDB_E_TABLE_NOT_FOUND);
}

TEST_F(EditSessionTest, EditStepsOutOfOrderFailWithAReason) {
  EXPECT_EQ(edit_->StopEditing(VARIANT_TRUE), GDB_E_EDIT_STATE);
  EXPECT_EQ(edit_->StartEditOperation(), GDB_E_EDIT_STATE);
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(edit_->StartEditing(VARIANT_FALSE), GDB_E_EDIT_STATE);
  EXPECT_EQ(edit_->StopEditOperation(), GDB_E_EDIT_STATE);
  ASSERT_EQ(edit_->StartEditOperation(), S_OK);
  EXPECT_EQ(edit_->StopEditing(VARIANT_TRUE), GDB_E_EDIT_STATE);  // an operation is open
  EXPECT_FALSE(LastErrorDescription().empty());
  EXPECT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);
}

TEST_F(EditSessionTest, ABufferedInsertGivesIdsAtOnceAndIsSeenAfterFlush) {
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Insert(VARIANT_TRUE, cursor.Put()), S_OK);
  ComPtr<IRowBuffer> buffer;
  table_->CreateRowBuffer(buffer.Put());
  std::vector<LONG> oids;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    buffer->put_Value(1, Variant(name).Get());
    LONG oid = -1;
    ASSERT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK);
    oids.push_back(oid);
  }
  EXPECT_EQ(oids, (std::vector<LONG>{1, 2, 3}));
  // A refused row fails at once; the rows before it stay.
  ComPtr<IRowBuffer> empty;
  table_->CreateRowBuffer(empty.Put());
  LONG refused = 0;
  EXPECT_EQ(cursor->InsertRow(empty.Get(), &refused), GDB_E_CONSTRAINT);
  EXPECT_EQ(CommittedCount(), 0);

  ASSERT_EQ(cursor->Flush(), S_OK);
  EXPECT_EQ(CommittedCount(), 3);
  ComPtr<ICursor> search;
  ASSERT_EQ(table_->Search(nullptr, VARIANT_FALSE, search.Put()), S_OK);
  EXPECT_EQ(Oids(search.Get()), oids);
}

TEST_F(EditSessionTest, ABufferedCursorReleasedWithoutFlushKeepsItsRows) {
  {
    ComPtr<ICursor> cursor;
    table_->Insert(VARIANT_TRUE, cursor.Put());
    ComPtr<IRowBuffer> buffer;
    table_->CreateRowBuffer(buffer.Put());
    buffer->put_Value(1, Variant(u"a").Get());
    LONG oid = 0;
    ASSERT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK);
  }
  EXPECT_EQ(CommittedCount(), 1);
}

TEST_F(EditSessionTest, InsideASessionAFlushCommitsNothing) {
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  ComPtr<ICursor> cursor;
  table_->Insert(VARIANT_TRUE, cursor.Put());
  ComPtr<IRowBuffer> buffer;
  table_->CreateRowBuffer(buffer.Put());
  buffer->put_Value(1, Variant(u"a").Get());
  LONG oid = 0;
  ASSERT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK);
  ASSERT_EQ(cursor->Flush(), S_OK);
  EXPECT_EQ(CommittedCount(), 0);
  ASSERT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(Count(table_.Get()), 0);
}

TEST_F(EditSessionTest, TransactionsOfCallersNestInsideSessionsAndOnTheirOwn) {
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  ULONG outer = 0, inner = 0;
  ASSERT_EQ(sql->BeginTransaction(&outer), S_OK);
  InsertNamed(u"outer");
  ASSERT_EQ(sql->BeginTransaction(&inner), S_OK);
  InsertNamed(u"inner");
  EXPECT_EQ(sql->CommitTransaction(outer), GDB_E_EDIT_STATE);  // not the last one opened
  ASSERT_EQ(sql->AbortTransaction(inner), S_OK);
  EXPECT_EQ(CommittedCount(), 0);
  ASSERT_EQ(sql->CommitTransaction(outer), S_OK);
  EXPECT_EQ(CommittedCount(), 1);

  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  ASSERT_EQ(sql->BeginTransaction(&inner), S_OK);
  InsertNamed(u"in session");
  ASSERT_EQ(sql->CommitTransaction(inner), S_OK);
  EXPECT_EQ(CommittedCount(), 1);  // the session still holds it
  ASSERT_EQ(edit_->StopEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(CommittedCount(), 2);
}

TEST_F(EditSessionTest, ASecondWorkspaceOnTheFileSharesItsConnection) {
  ComPtr<IWorkspace> second = OpenFile();
  ASSERT_TRUE(second);
  EXPECT_FALSE(IsSameObject(second.Get(), workspace_.Get()));
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  InsertNamed(u"unsaved");
  VARIANT_BOOL editing = VARIANT_FALSE;
  As<IWorkspaceEdit>(second.Get())->IsBeingEdited(&editing);
  EXPECT_EQ(editing, VARIANT_TRUE);
  ComPtr<ITable> sameTable;
  ASSERT_EQ(As<IFeatureWorkspace>(second.Get())->OpenTable(Text(u"T").Get(), sameTable.Put()),
            S_OK);
  EXPECT_EQ(Count(sameTable.Get()), 1);  // the unsaved row, on the shared connection
  ASSERT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(Count(sameTable.Get()), 0);
}

TEST_F(EditSessionTest, SelectRowsReadsEverythingInTheFieldsValueForms) {
  InsertNamed(u"a");
  InsertNamed(u"b");
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  SAFEARRAY* parameters = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  LONG at = 0;
  Variant name(u"b");
  SafeArrayPutElement(parameters, &at, name.GetAddress());
  Variant bound;
  bound.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  bound.GetAddress()->parray = parameters;
  Variant names, rows;
  ASSERT_EQ(sql->SelectRows(Text(u"SELECT ID, NAME, 2.5 AS X FROM T WHERE NAME <> ?").Get(),
                            bound.Get(), names.Put(), rows.Put()),
            S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  LONG upper = -1;
  SafeArrayGetUBound(rows.Get().parray, 1, &upper);
  ASSERT_EQ(upper, 0);  // one row
  Variant row;
  at = 0;
  SafeArrayGetElement(rows.Get().parray, &at, row.Put());
  Variant id, text, x;
  at = 0;
  SafeArrayGetElement(row.Get().parray, &at, id.Put());
  at = 1;
  SafeArrayGetElement(row.Get().parray, &at, text.Put());
  at = 2;
  SafeArrayGetElement(row.Get().parray, &at, x.Put());
  EXPECT_EQ(id.Type(), VT_I4);
  EXPECT_EQ(id.Get().lVal, 1);
  EXPECT_EQ(ToText(text.Get().bstrVal), u"a");
  EXPECT_EQ(x.Type(), VT_R8);
  BString column;
  at = 2;
  SafeArrayGetElement(names.Get().parray, &at, column.Put());
  EXPECT_EQ(column.View(), u"X");
}

}  // namespace
