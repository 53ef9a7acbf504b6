// Edit sessions, edit operations, transactions of callers, buffered inserts and
// the sharing of one file's connection.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

#include "com/safearray.h"

#include "host/geodatabase/sql_interfaces.h"
#include "support/sqlite_connection.h"
#include "workspace_fixture.h"

namespace {

using namespace gdb_test;

// Gives each test a new file with one table T, where ID is field 0 and NAME is field 1 and takes
// no null. Tests write through the workspace and compare what its own connection sees, by Count,
// with what is on disk for others, by CommittedCount.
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
    // The connection is opened anew for each call and is separate from the workspace's, so rows of
    // an open session, transaction or batch do not count here although Count on table_ includes
    // them.
    test_support::SqliteConnection other(PathOf("test.sqlite"), SQLITE_OPEN_READONLY);
    return static_cast<LONG>(other.Integer("SELECT COUNT(*) FROM T"));
  }

  // Returns the ID of the new row. The 1 is the field index of NAME.
  LONG InsertNamed(const char16_t* name) { return Insert(table_.Get(), {{1, Variant(name)}}); }

  // A row stored without the checks of Insert, for writes that are meant to fail.
  HRESULT StoreNamed(std::u16string_view name) {
    // The first failing step's code is returned and nothing is asserted, so a test can compare the
    // exact refusal.
    ComPtr<IRow> row;
    HRESULT hr = table_->CreateRow(row.Put());
    if (SUCCEEDED(hr)) hr = row->put_Value(1, Variant(name).Get());
    return SUCCEEDED(hr) ? row->Store() : hr;
  }
  // The same through an insert cursor.
  HRESULT InsertNamedThrough(ICursor* cursor, std::u16string_view name) {
    // The new row's ID is dropped, as the callers look just at the result code.
    ComPtr<IRowBuffer> buffer;
    HRESULT hr = table_->CreateRowBuffer(buffer.Put());
    if (SUCCEEDED(hr)) hr = buffer->put_Value(1, Variant(name).Get());
    LONG oid = 0;
    return SUCCEEDED(hr) ? cursor->InsertRow(buffer.Get(), &oid) : hr;
  }

  // Caps the file at its present size, so that the next rows that need a new
  // page fail with a full database; SQLite then takes the whole transaction back.
  void CapTheFile() {
    ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
    Variant names, rows;
    ASSERT_EQ(
        sql->SelectRows(Text(u"PRAGMA page_count").Get(), Variant().Get(), names.Put(), rows.Put()),
        S_OK);
    LONG at = 0;
    Variant row, pages;
    // SelectRows gives an array of rows, and a row is itself an array of column values. The page
    // count is therefore element 0 of element 0.
    SafeArrayGetElement(rows.Get().parray, &at, row.Put());
    SafeArrayGetElement(row.Get().parray, &at, pages.Put());
    // SQLite keeps this limit for the connection and not in the file, so it stays in force for
    // later writes until UncapTheFile raises it.
    ASSERT_EQ(workspace_->ExecuteSQL(Text(u"PRAGMA max_page_count = " +
                                          com::Utf8ToUtf16(std::to_string(pages.Get().lVal)))
                                         .Get()),
              S_OK);
  }
  // Must run after a lost session, transaction or batch has been ended: it goes through
  // ExecuteSQL, which is refused with GDB_E_TRANSACTION_LOST while the loss stands.
  void UncapTheFile() {
    ASSERT_EQ(workspace_->ExecuteSQL(Text(u"PRAGMA max_page_count = 1000000").Get()), S_OK);
  }
  // Stores rows of a long text until one fails: the first failure's code.
  HRESULT FillTheFile() {
    // A hundred rows of 4000 characters make 400,000 characters, which is meant to need pages
    // beyond the cap well before the loop ends.
    const std::u16string text(4000, u'x');
    for (int i = 0; i < 100; ++i) {
      const HRESULT hr = StoreNamed(text);
      if (FAILED(hr)) return hr;
    }
    // Reached when all the rows fitted, which fails the callers' check, since they expect
    // GDB_E_SQLITE.
    return S_OK;
  }

  // The workspace is held twice, here and as edit_, so a test that wants to let go of it has to
  // reset both, and table_ as well.
  ComPtr<IWorkspace> workspace_;
  ComPtr<ITable> table_;
  ComPtr<IWorkspaceEdit> edit_;
};

TEST_F(EditSessionTest, OutsideASessionEachStoreIsCommittedAtOnce) {
  InsertNamed(u"a");
  EXPECT_EQ(CommittedCount(), 1);
}

// An abort has to undo an insert and an update alike, and leave the session usable for a second
// operation whose row is then saved.
TEST_F(EditSessionTest, AnAbortedEditOperationLeavesTheTableAsItWas) {
  InsertNamed(u"kept");
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  ASSERT_EQ(edit_->StartEditOperation(), S_OK);
  InsertNamed(u"gone");
  ComPtr<IRow> row;
  // Row 1 is the one named 'kept', since it was the first row stored in a new table.
  table_->GetRow(1, row.Put());
  row->put_Value(1, Variant(u"changed").Get());
  row->Store();
  ASSERT_EQ(edit_->AbortEditOperation(), S_OK);
  ASSERT_EQ(edit_->StartEditOperation(), S_OK);
  InsertNamed(u"second");
  ASSERT_EQ(edit_->StopEditOperation(), S_OK);
  EXPECT_EQ(CommittedCount(), 1);  // nothing committed before the session stops
  ASSERT_EQ(edit_->StopEditing(VARIANT_TRUE), S_OK);

  // The two rows are 'kept' and 'second'. Had the abort missed the insert there would be three,
  // and had it missed the update 'kept' would be gone.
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
  // Changes to the schema join the session just as rows do, so both the new table and the new
  // field below must vanish when it stops without saving.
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
  // The table object from inside the session is still held, but its table is gone, so it answers
  // with an error and not with a count of 0.
  EXPECT_EQ(added->RowCount(nullptr, &count), GDB_E_TABLE_NOT_FOUND);
}

// Walks through the states: no session, a session, then a session with an operation. A refused
// step changes nothing, so the next valid step still succeeds.
TEST_F(EditSessionTest, EditStepsOutOfOrderFailWithAReason) {
  EXPECT_EQ(edit_->StopEditing(VARIANT_TRUE), GDB_E_EDIT_STATE);
  EXPECT_EQ(edit_->StartEditOperation(), GDB_E_EDIT_STATE);
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(edit_->StartEditing(VARIANT_FALSE), GDB_E_EDIT_STATE);
  EXPECT_EQ(edit_->StopEditOperation(), GDB_E_EDIT_STATE);
  ASSERT_EQ(edit_->StartEditOperation(), S_OK);
  EXPECT_EQ(edit_->StopEditing(VARIANT_TRUE), GDB_E_EDIT_STATE);  // an operation is open
  EXPECT_FALSE(LastErrorDescription().empty());
  // Stopping without saving is accepted with the operation still open, while saving was refused
  // just above, because throwing everything away leaves no doubt about the unfinished operation.
  EXPECT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);
}

TEST_F(EditSessionTest, ABufferedInsertGivesIdsAtOnceAndIsSeenAfterFlush) {
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Insert(VARIANT_TRUE, cursor.Put()), S_OK);
  ComPtr<IRowBuffer> buffer;
  table_->CreateRowBuffer(buffer.Put());
  std::vector<LONG> oids;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    // One buffer serves all three rows and is refilled before each insert.
    buffer->put_Value(1, Variant(name).Get());
    LONG oid = -1;
    ASSERT_EQ(cursor->InsertRow(buffer.Get(), &oid), S_OK);
    oids.push_back(oid);
  }
  // The IDs are known before anything is committed, so a caller can use them without flushing
  // first.
  EXPECT_EQ(oids, (std::vector<LONG>{1, 2, 3}));
  // A refused row fails at once; the rows before it stay.
  ComPtr<IRowBuffer> empty;
  // This buffer never gets a NAME, which the table requires, so the refusal comes from InsertRow
  // itself and is not put off until the flush.
  table_->CreateRowBuffer(empty.Put());
  LONG refused = 0;
  EXPECT_EQ(cursor->InsertRow(empty.Get(), &refused), GDB_E_CONSTRAINT);
  // The three accepted rows are still in the open batch, so another connection sees none of them.
  EXPECT_EQ(CommittedCount(), 0);

  ASSERT_EQ(cursor->Flush(), S_OK);
  EXPECT_EQ(CommittedCount(), 3);
  ComPtr<ICursor> search;
  ASSERT_EQ(table_->Search(nullptr, VARIANT_FALSE, search.Put()), S_OK);
  // The stored rows carry the same IDs that InsertRow gave out.
  EXPECT_EQ(Oids(search.Get()), oids);
}

TEST_F(EditSessionTest, ABufferedCursorReleasedWithoutFlushKeepsItsRows) {
  {
    // The inner block ends the cursor's life before the count. Its release commits the pending
    // row, as a flush would.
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

// The flush ends the batch but the session still owns the row, so the row is not yet on disk and
// goes away when the session stops without saving.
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

// Transactions are known by token and must be ended from the innermost outwards, whether they
// stand on their own or inside an edit session.
TEST_F(EditSessionTest, TransactionsOfCallersNestInsideSessionsAndOnTheirOwn) {
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  ULONG outer = 0, inner = 0;
  ASSERT_EQ(sql->BeginTransaction(&outer), S_OK);
  InsertNamed(u"outer");
  ASSERT_EQ(sql->BeginTransaction(&inner), S_OK);
  InsertNamed(u"inner");
  // The refusal leaves both levels open, which the abort of inner and the commit of outer below
  // depend on.
  EXPECT_EQ(sql->CommitTransaction(outer), GDB_E_EDIT_STATE);  // not the last one opened
  ASSERT_EQ(sql->AbortTransaction(inner), S_OK);
  EXPECT_EQ(CommittedCount(), 0);
  ASSERT_EQ(sql->CommitTransaction(outer), S_OK);
  // The one row is 'outer'. Aborting the inner level took back 'inner' alone.
  EXPECT_EQ(CommittedCount(), 1);

  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  ASSERT_EQ(sql->BeginTransaction(&inner), S_OK);
  InsertNamed(u"in session");
  ASSERT_EQ(sql->CommitTransaction(inner), S_OK);
  EXPECT_EQ(CommittedCount(), 1);  // the session still holds it
  ASSERT_EQ(edit_->StopEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(CommittedCount(), 2);
}

// The session belongs to the shared connection and not to the workspace object that started it, so
// state, unsaved rows and rollback are all seen through the second workspace.
TEST_F(EditSessionTest, ASecondWorkspaceOnTheFileSharesItsConnection) {
  ComPtr<IWorkspace> second = OpenFile();
  ASSERT_TRUE(second);
  EXPECT_FALSE(IsSameObject(second.Get(), workspace_.Get()));
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  InsertNamed(u"unsaved");
  VARIANT_BOOL editing = VARIANT_FALSE;
  // StartEditing was called on the first workspace, yet the second one reports the session as its
  // own.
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
  // Parameters travel as an array of variants with one element for each question mark in the
  // statement.
  SAFEARRAY* parameters = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  LONG at = 0;
  Variant name(u"b");
  // SafeArrayPutElement stores a copy, so name keeps its own string and the array has another.
  SafeArrayPutElement(parameters, &at, name.GetAddress());
  Variant bound;
  bound.GetAddress()->vt = VT_ARRAY | VT_VARIANT;
  bound.GetAddress()->parray = parameters;
  Variant names, rows;
  // The filter NAME <> 'b' leaves the row with ID 1. X has no field behind it, which shows that a
  // computed column gets a value form too: 2.5 comes back as VT_R8.
  ASSERT_EQ(sql->SelectRows(Text(u"SELECT ID, NAME, 2.5 AS X FROM T WHERE NAME <> ?").Get(),
                            bound.Get(), names.Put(), rows.Put()),
            S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  LONG upper = -1;
  SafeArrayGetUBound(rows.Get().parray, 1, &upper);
  // The upper bound is the last index, so 0 stands for one row, and an empty result would give -1.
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
  // The column names are read straight into a string, not through a variant as the row values are.
  // They have the same order as the columns, so index 2 is X.
  SafeArrayGetElement(names.Get().parray, &at, column.Put());
  EXPECT_EQ(column.View(), u"X");
}

// Statements that would end or open a transaction behind the session, through
// each door of the workspace that runs a caller's text.
TEST_F(EditSessionTest, NoDoorRunsAStatementThatBeginsOrEndsATransaction) {
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  ASSERT_EQ(edit_->StartEditOperation(), S_OK);
  // An unsaved row inside an open operation gives a COMMIT something to let through, which the
  // count after the loop would reveal.
  InsertNamed(u"unsaved");
  struct Door {
    const char* name;
    std::function<HRESULT(BSTR)> run;
  };
  // Each entry wraps one method in the same shape, so the ten statements below run through all
  // three methods, 30 calls in total.
  const Door doors[] = {
      {"ExecuteSQL", [&](BSTR text) { return workspace_->ExecuteSQL(text); }},
      {"Execute",
       [&](BSTR text) {
         LONG changes = 0;
         return sql->Execute(text, Variant().Get(), &changes);
       }},
      {"SelectRows",
       [&](BSTR text) {
         Variant names, rows;
         return sql->SelectRows(text, Variant().Get(), names.Put(), rows.Put());
       }},
  };
  for (const Door& door : doors) {
    // The list mixes full and short forms, savepoints of the caller and of the workspace's naming,
    // lower case, leading blanks and a leading comment. A check that looked just at the first
    // characters of the text would miss some of them.
    for (const char16_t* statement :
         {u"COMMIT", u"END", u"ROLLBACK", u"BEGIN", u"BEGIN IMMEDIATE", u"SAVEPOINT mine",
          u"RELEASE gdb_savepoint_1", u"ROLLBACK TO gdb_savepoint_2", u"  commit -- done",
          u"/* first */ END TRANSACTION;"}) {
      SCOPED_TRACE(std::string(door.name) + ": " + com::Utf16ToUtf8(statement));
      EXPECT_EQ(door.run(Text(statement).Get()), E_INVALIDARG);
      EXPECT_NE(LastErrorDescription().find(u"transaction"), std::u16string::npos);
    }
  }
  EXPECT_EQ(CommittedCount(), 0);
  // Stopping the operation succeeds only if none of the statements above closed it or the session.
  ASSERT_EQ(edit_->StopEditOperation(), S_OK);
  ASSERT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(Count(table_.Get()), 0);
}

TEST_F(EditSessionTest, SelectRowsRunsOnlyStatementsThatRead) {
  InsertNamed(u"a");
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  for (const char16_t* statement :
       {u"DELETE FROM T", u"UPDATE T SET NAME = 'b'", u"INSERT INTO T (NAME) VALUES ('c')",
        u"DELETE FROM T RETURNING ID", u"CREATE TABLE X (A)", u"PRAGMA user_version = 7",
        u"DROP TABLE T"}) {
    SCOPED_TRACE(com::Utf16ToUtf8(statement));
    Variant names, rows;
    EXPECT_EQ(sql->SelectRows(Text(statement).Get(), Variant().Get(), names.Put(), rows.Put()),
              E_INVALIDARG);
    EXPECT_NE(LastErrorDescription().find(u"reads"), std::u16string::npos);
    // A refused statement leaves the output as it was, empty, so the caller has no array to
    // handle.
    EXPECT_EQ(rows.Type(), VT_EMPTY);
  }
  EXPECT_EQ(CommittedCount(), 1);
  EXPECT_EQ(Count(table_.Get(), u"NAME = 'a'"), 1);
}

// A refused write takes back what its own unit began, so the next write commits
// on its own, as another connection sees.
TEST_F(EditSessionTest, ARefusedWriteLeavesNothingOpenForTheNextWrite) {
  // The ID is kept because the second case deletes this row through one object and then stores it
  // through another.
  const LONG kept = InsertNamed(u"kept");
  struct Case {
    const char* what;
    std::function<HRESULT()> write;
    HRESULT code;
  };
  // The order matters. The second case frees ID 1, so the plain INSERT in the third is refused for
  // its missing NAME and not for a repeated ID.
  const Case cases[] = {
      {"a row without its name",
       [&] {
         ComPtr<IRow> row;
         table_->CreateRow(row.Put());
         return row->Store();
       },
       GDB_E_CONSTRAINT},
      {"a row that is gone",
       [&] {
         ComPtr<IRow> row;
         table_->GetRow(kept, row.Put());
         ComPtr<IRow> same;
         table_->GetRow(kept, same.Put());
         same->Delete();
         row->put_Value(1, Variant(u"changed").Get());
         return row->Store();
       },
       GDB_E_ROW_NOT_FOUND},
      {"a statement SQLite refuses",
       [&] { return workspace_->ExecuteSQL(Text(u"INSERT INTO T (ID) VALUES (1)").Get()); },
       GDB_E_CONSTRAINT},
      // SQLite takes the write's own transaction back: nobody else owns it.
      {"a row the full file cannot take",
       [&] {
         // A single row of 100,000 characters is larger than any SQLite page, so this one write
         // runs into the cap without filling the file first.
         CapTheFile();
         const HRESULT hr = StoreNamed(std::u16string(100000, u'x'));
         // The cap is lifted before returning, or the 'after' row that the loop stores next could
         // fail as well.
         UncapTheFile();
         return hr;
       },
       GDB_E_SQLITE},
  };
  LONG committed = CommittedCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.write(), c.code);
    EXPECT_FALSE(LastErrorDescription().empty());
    InsertNamed(u"after");
    // Counted again for each case because the second one deletes a row. The totals run 2, 2, 3, 4,
    // and the comparison shows that the new row reached the disk and is not held in something left
    // open.
    committed = Count(table_.Get());
    EXPECT_EQ(CommittedCount(), committed);
  }
  EXPECT_EQ(Count(table_.Get(), u"NAME = 'after'"), 4);
}

// When SQLite takes a whole transaction back by itself (a full file), its owner
// hears of it until it ends it, and nothing written meanwhile commits in its place.
TEST_F(EditSessionTest, ASessionThatSqliteTookBackStaysLostUntilItStops) {
  // This committed row must outlive both cases. It is the 1 in the counts below.
  InsertNamed(u"before");
  struct Case {
    const char* what;
    VARIANT_BOOL save;
    HRESULT stopped;
  };
  for (const Case& c : {Case{"stopped without saving", VARIANT_FALSE, S_OK},
                        Case{"stopped with saving", VARIANT_TRUE, GDB_E_TRANSACTION_LOST}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
    InsertNamed(u"unsaved");
    CapTheFile();
    // The write that hits the limit reports SQLite's own failure. Writes after it report the loss,
    // so a caller can tell the cause from its consequence.
    EXPECT_EQ(FillTheFile(), GDB_E_SQLITE);
    EXPECT_NE(LastErrorDescription().find(u"full"), std::u16string::npos);

    // After its own rollback SQLite has no transaction open, so this row would commit by itself if
    // the workspace let it through.
    EXPECT_EQ(StoreNamed(u"meanwhile"), GDB_E_TRANSACTION_LOST);
    const std::u16string why = LastErrorDescription();
    EXPECT_NE(why.find(u"edit session was lost"), std::u16string::npos);
    EXPECT_NE(why.find(u"full"), std::u16string::npos);
    EXPECT_EQ(edit_->StartEditOperation(), GDB_E_TRANSACTION_LOST);
    // Let through, this would delete the committed row 'before' for good, outside any session.
    EXPECT_EQ(workspace_->ExecuteSQL(Text(u"DELETE FROM T").Get()), GDB_E_TRANSACTION_LOST);
    VARIANT_BOOL editing = VARIANT_FALSE;
    edit_->IsBeingEdited(&editing);
    // The session still counts as open although its work is gone, because its owner has not yet
    // ended it.
    EXPECT_EQ(editing, VARIANT_TRUE);
    EXPECT_EQ(CommittedCount(), 1);

    // Both ways of stopping end the loss. Without saving the owner gets what was asked for, so the
    // answer is S_OK; with saving the answer has to say that there was nothing left to save.
    EXPECT_EQ(edit_->StopEditing(c.save), c.stopped);
    edit_->IsBeingEdited(&editing);
    EXPECT_EQ(editing, VARIANT_FALSE);
    EXPECT_EQ(Count(table_.Get()), 1);
    UncapTheFile();
    InsertNamed(u"after");  // writes work again, each on its own
    EXPECT_EQ(CommittedCount(), 2);
    // Takes the count back to 1 for the next case.
    ASSERT_EQ(workspace_->ExecuteSQL(Text(u"DELETE FROM T WHERE NAME = 'after'").Get()), S_OK);
  }
}

TEST_F(EditSessionTest, ATransactionThatSqliteTookBackStaysLostUntilItsTokenEndsIt) {
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  struct Case {
    const char* what;
    bool commit;
    HRESULT ended;
  };
  for (const Case& c :
       {Case{"aborted", false, S_OK}, Case{"committed", true, GDB_E_TRANSACTION_LOST}}) {
    SCOPED_TRACE(c.what);
    ULONG token = 0;
    ASSERT_EQ(sql->BeginTransaction(&token), S_OK);
    InsertNamed(u"inside");
    CapTheFile();
    EXPECT_EQ(FillTheFile(), GDB_E_SQLITE);
    ULONG another = 0;
    // A new transaction is refused as well, since it would otherwise start on its own where the
    // caller expects it to be nested.
    EXPECT_EQ(sql->BeginTransaction(&another), GDB_E_TRANSACTION_LOST);
    EXPECT_EQ(StoreNamed(u"meanwhile"), GDB_E_TRANSACTION_LOST);
    EXPECT_NE(LastErrorDescription().find(u"transaction was lost"), std::u16string::npos);
    // Only the token of the lost transaction ends the loss.
    const ULONG other = token + 1;
    EXPECT_EQ(c.commit ? sql->CommitTransaction(other) : sql->AbortTransaction(other),
              GDB_E_TRANSACTION_LOST);
    // Repeating the write shows that the wrong token did not clear the loss.
    EXPECT_EQ(StoreNamed(u"meanwhile"), GDB_E_TRANSACTION_LOST);
    // An abort wanted the work gone, so it succeeds. A commit wanted it kept, so it must report
    // the loss. Either way the token is finished and writes are possible again.
    EXPECT_EQ(c.commit ? sql->CommitTransaction(token) : sql->AbortTransaction(token), c.ended);
    EXPECT_EQ(CommittedCount(), 0);
    UncapTheFile();
    EXPECT_EQ(StoreNamed(u"after"), S_OK);
    EXPECT_EQ(CommittedCount(), 1);
    // Empties the table, because the next case expects a committed count of 0.
    ASSERT_EQ(workspace_->ExecuteSQL(Text(u"DELETE FROM T").Get()), S_OK);
  }
}

// Covers inner transactions that vanish because the level around them went. Their owners still
// hold tokens, and the workspace keeps the reason for each token until it has been told once.
TEST_F(EditSessionTest, TransactionsThrownAwayWithoutTheirOwnerAnswerWhyOnce) {
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  // Each case opens an outer level, three transactions inside it, and then
  // takes them back without their owner.
  struct Case {
    const char* what;
    bool session;  // the outer level: an edit session, else a transaction
    // Receives the token of the outer transaction. In the session cases that token is 0 and is
    // ignored.
    std::function<void(ULONG outer)> takeBack;
    const char16_t* why;
  };
  const Case cases[] = {
      {"a session stopped without saving", true,
       [&](ULONG) { ASSERT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK); },
       u"the edit session it joined stopped without saving"},
      {"a session SQLite took back", true,
       [&](ULONG) {
         CapTheFile();
         EXPECT_EQ(FillTheFile(), GDB_E_SQLITE);
         LastErrorDescription();
         // The loss is ended here by the session's owner, and the inner tokens then have their
         // reason ready although SQLite did the rollback.
         ASSERT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);
         UncapTheFile();
       },
       u"SQLite took back the edit session it joined after a failure (database or disk is full)"},
      {"a transaction SQLite took back", false,
       [&](ULONG outer) {
         CapTheFile();
         EXPECT_EQ(FillTheFile(), GDB_E_SQLITE);
         LastErrorDescription();
         // The outer transaction is kept for its owner, and is no thrown-away one.
         BString reason;
         EXPECT_EQ(sql->TakeThrownAwayReason(outer, reason.Put()), S_FALSE);
         EXPECT_TRUE(reason.IsNull());
         // Ending the outer level clears the loss itself, so UncapTheFile can run. The three inner
         // tokens are still unanswered at this point.
         ASSERT_EQ(sql->AbortTransaction(outer), S_OK);
         UncapTheFile();
       },
       u"SQLite took back the transaction it joined after a failure (database or disk is full)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ULONG outer = 0;
    if (c.session) {
      ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
    } else {
      ASSERT_EQ(sql->BeginTransaction(&outer), S_OK);
    }
    // One token for each way of learning about the loss: asking for the reason, committing and
    // aborting. They are nested in each other, so the reason has to reach all three levels and not
    // just the innermost.
    ULONG asked = 0, committed = 0, aborted = 0;
    for (ULONG* token : {&asked, &committed, &aborted}) {
      ASSERT_EQ(sql->BeginTransaction(token), S_OK);
      InsertNamed(u"inside");
    }
    c.takeBack(outer);

    // Each way of hearing of it gives the reason and forgets the token.
    BString reason;
    ASSERT_EQ(sql->TakeThrownAwayReason(asked, reason.Put()), S_OK);
    EXPECT_EQ(reason.View(), c.why);
    // The second question gets S_FALSE and a null string, which shows that the first answer used
    // up the record.
    EXPECT_EQ(sql->TakeThrownAwayReason(asked, reason.Put()), S_FALSE);
    EXPECT_TRUE(reason.IsNull());
    EXPECT_EQ(sql->CommitTransaction(committed), GDB_E_TRANSACTION_LOST);
    EXPECT_EQ(LastErrorDescription(), u"The transaction was taken back: " + std::u16string(c.why));
    // Once the reason has been given, the token is an unknown one, and ending it is a plain error
    // of order.
    EXPECT_EQ(sql->CommitTransaction(committed), GDB_E_EDIT_STATE);
    LastErrorDescription();
    // Unlike the abort of a transaction that its owner still holds as lost, which succeeds, this
    // abort reports the loss, because the transaction was already thrown away without its owner.
    EXPECT_EQ(sql->AbortTransaction(aborted), GDB_E_TRANSACTION_LOST);
    EXPECT_NE(LastErrorDescription().find(c.why), std::u16string::npos);
    EXPECT_EQ(sql->AbortTransaction(aborted), GDB_E_EDIT_STATE);
    LastErrorDescription();

    // Nothing stays open or lost: writes commit on their own again.
    EXPECT_EQ(CommittedCount(), 0);
    EXPECT_EQ(StoreNamed(u"after"), S_OK);
    EXPECT_EQ(CommittedCount(), 1);
    ASSERT_EQ(workspace_->ExecuteSQL(Text(u"DELETE FROM T").Get()), S_OK);
  }
}

// Saving is refused while an inner transaction is open, whereas stopping without saving would
// throw that transaction away and record a reason for it.
TEST_F(EditSessionTest, SavingASessionWithATransactionOpenInsideIsRefusedAndThrowsNothingAway) {
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
  ULONG token = 0;
  ASSERT_EQ(sql->BeginTransaction(&token), S_OK);
  InsertNamed(u"inside");
  EXPECT_EQ(edit_->StopEditing(VARIANT_TRUE), GDB_E_EDIT_STATE);
  LastErrorDescription();
  BString reason;
  // S_FALSE means no reason is recorded: the token is still live, and the commit that follows
  // proves it.
  EXPECT_EQ(sql->TakeThrownAwayReason(token, reason.Put()), S_FALSE);
  ASSERT_EQ(sql->CommitTransaction(token), S_OK);
  ASSERT_EQ(edit_->StopEditing(VARIANT_TRUE), S_OK);
  EXPECT_EQ(CommittedCount(), 1);
}

TEST_F(EditSessionTest, BufferedInsertsThatSqliteTookBackAreReportedByTheFlush) {
  InsertNamed(u"before");
  CapTheFile();  // first: the statement that caps the file would commit the batch
  ComPtr<ICursor> cursor;
  ASSERT_EQ(table_->Insert(VARIANT_TRUE, cursor.Put()), S_OK);
  // This short row is accepted despite the cap, so the batch holds a row that the caller believes
  // stored when the long rows below make SQLite take everything back.
  ASSERT_EQ(InsertNamedThrough(cursor.Get(), u"buffered"), S_OK);
  const std::u16string text(4000, u'x');
  HRESULT hr = S_OK;
  // Stops at the first failure. The bound of 100 keeps the loop finite if the cap should not take
  // effect.
  for (int i = 0; i < 100 && SUCCEEDED(hr); ++i)
    hr = InsertNamedThrough(cursor.Get(), text);
  EXPECT_EQ(hr, GDB_E_SQLITE);
  // The cursor that caused the failure is refused from now on too, so it cannot quietly begin a
  // new batch before the loss is reported.
  EXPECT_EQ(InsertNamedThrough(cursor.Get(), text), GDB_E_TRANSACTION_LOST);
  EXPECT_EQ(StoreNamed(u"meanwhile"), GDB_E_TRANSACTION_LOST);
  EXPECT_EQ(cursor->Flush(), GDB_E_TRANSACTION_LOST);  // the rows before were taken back too
  EXPECT_NE(LastErrorDescription().find(u"buffered inserts were lost"), std::u16string::npos);
  // The flush before this one reported the loss and ended it, so nothing is pending.
  EXPECT_EQ(cursor->Flush(), S_OK);
  UncapTheFile();
  EXPECT_EQ(StoreNamed(u"after"), S_OK);
  // The two rows are 'before' and 'after'. A higher count would mean that part of the batch had
  // been kept.
  EXPECT_EQ(CommittedCount(), 2);
  EXPECT_EQ(Count(table_.Get(), u"NAME = 'buffered'"), 0);
}

// A batch that SQLite takes back at its very first row still has an owner: the
// cursor's flush reports the loss, or its release ends it, and writes go on.
TEST_F(EditSessionTest, ABatchLostAtItsFirstRowIsEndedByItsCursor) {
  InsertNamed(u"before");
  struct Case {
    const char* what;
    bool flush;
  };
  for (const Case& c : {Case{"flushed", true}, Case{"released", false}}) {
    SCOPED_TRACE(c.what);
    CapTheFile();
    {
      ComPtr<ICursor> cursor;
      ASSERT_EQ(table_->Insert(VARIANT_TRUE, cursor.Put()), S_OK);
      // The very first row fails, so the cursor has no accepted row at all, yet the batch begun
      // for it is lost and blocks other writes until this cursor ends it.
      EXPECT_EQ(InsertNamedThrough(cursor.Get(), std::u16string(100000, u'x')), GDB_E_SQLITE);
      EXPECT_EQ(StoreNamed(u"meanwhile"), GDB_E_TRANSACTION_LOST);
      // In the other case the end of the block releases the cursor, which must clear the loss even
      // though nobody asked for a report.
      if (c.flush) {
        EXPECT_EQ(cursor->Flush(), GDB_E_TRANSACTION_LOST);
        EXPECT_NE(LastErrorDescription().find(u"buffered inserts were lost"), std::u16string::npos);
      }
    }
    // Works only once the loss is cleared, so it also checks that the flush or the release did so.
    UncapTheFile();
    EXPECT_EQ(StoreNamed(u"after"), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    EXPECT_EQ(CommittedCount(), 2);
    ASSERT_EQ(workspace_->ExecuteSQL(Text(u"DELETE FROM T WHERE NAME = 'after'").Get()), S_OK);
  }
}

// Two cursors buffer into the one batch of the connection: when SQLite takes it
// back, each cursor's flush reports the loss, whichever flushes first.
TEST_F(EditSessionTest, EveryCursorWhoseBufferedRowsWereLostHearsOfIt) {
  InsertNamed(u"before");
  struct Case {
    const char* what;
    bool fillerFirst;
  };
  for (const Case& c : {Case{"the cursor that filled the file first", true},
                        Case{"the other cursor first", false}}) {
    SCOPED_TRACE(c.what);
    CapTheFile();
    ComPtr<ICursor> other, filler;
    ASSERT_EQ(table_->Insert(VARIANT_TRUE, other.Put()), S_OK);
    ASSERT_EQ(table_->Insert(VARIANT_TRUE, filler.Put()), S_OK);
    // This cursor's row was accepted. It is then lost through the other cursor's failure, which
    // this cursor has not seen.
    ASSERT_EQ(InsertNamedThrough(other.Get(), u"buffered"), S_OK);
    EXPECT_EQ(InsertNamedThrough(filler.Get(), std::u16string(100000, u'x')), GDB_E_SQLITE);
    // The order of flushing is turned round in the second case, since the first flush to report
    // must not use up the report that the other cursor is due.
    for (ICursor* cursor : c.fillerFirst ? std::vector<ICursor*>{filler.Get(), other.Get()}
                                         : std::vector<ICursor*>{other.Get(), filler.Get()}) {
      EXPECT_EQ(cursor->Flush(), GDB_E_TRANSACTION_LOST);
      EXPECT_NE(LastErrorDescription().find(u"buffered inserts were lost"), std::u16string::npos);
      EXPECT_EQ(cursor->Flush(), S_OK);  // reported once; nothing is pending any more
    }
    UncapTheFile();
    EXPECT_EQ(StoreNamed(u"after"), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
    // Just 'before' and 'after' are on disk, so neither cursor's flush wrote its lost rows again.
    EXPECT_EQ(CommittedCount(), 2);
    EXPECT_EQ(Count(table_.Get(), u"NAME = 'buffered'"), 0);
    ASSERT_EQ(workspace_->ExecuteSQL(Text(u"DELETE FROM T WHERE NAME = 'after'").Get()), S_OK);
  }
}

// The file's connection waits for a lock that another connection holds.
TEST_F(EditSessionTest, AWriteWaitsForAnotherConnectionsLock) {
  test_support::SqliteConnection other(PathOf("test.sqlite"));
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so the
  // lock is surely held before the store starts.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
  const auto held = std::chrono::milliseconds(300);
  // The main thread is blocked inside the store, so the lock has to be released from a second one.
  // That thread alone uses the other connection until it is joined.
  std::thread releaser([&] {
    std::this_thread::sleep_for(held);
    other.Exec("COMMIT");
  });
  const auto start = std::chrono::steady_clock::now();
  const HRESULT stored = StoreNamed(u"waited");
  const auto waited = std::chrono::steady_clock::now() - start;
  // Joined before the checks, because a thread object destroyed while still joinable ends the
  // program.
  releaser.join();
  EXPECT_EQ(stored, S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  // The clock starts after the thread does, so a little of the 300 ms may already have passed. The
  // allowance of 50 ms accepts any wait from 250 ms.
  EXPECT_GE(waited, held - std::chrono::milliseconds(50));
  EXPECT_EQ(CommittedCount(), 1);
}

// A query cursor keeps its database, and with it the read it stands in: a
// workspace opened on the file meanwhile shares the connection and writes at once.
TEST_F(EditSessionTest, AQueryCursorThatOutlivesItsWorkspaceKeepsItsConnection) {
  for (const char16_t* name : {u"a", u"b", u"c"})
    InsertNamed(name);
  ComPtr<ICursor> cursor;
  {
    // The query definition is released with this block, so the cursor alone has to keep what it
    // reads from.
    ComPtr<IQueryDef> query;
    ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())->CreateQueryDef(query.Put()), S_OK);
    query->put_Tables(Text(u"T").Get());
    query->put_SubFields(Text(u"NAME").Get());
    ASSERT_EQ(query->Evaluate(cursor.Put()), S_OK);
  }
  ComPtr<IRow> row;
  // One of the three rows is read and two are left, so the statement is stopped halfway.
  ASSERT_EQ(cursor->NextRow(row.Put()), S_OK);  // the read stays open
  // All three members are reset, since any of them could keep the old workspace's connection in
  // use and hide what the cursor does.
  table_.Reset();
  edit_.Reset();
  workspace_.Reset();

  workspace_ = OpenFile();
  table_ = nullptr;
  ASSERT_EQ(As<IFeatureWorkspace>(workspace_.Get())->OpenTable(Text(u"T").Get(), table_.Put()),
            S_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StoreNamed(u"d"), S_OK) << com::Utf16ToUtf8(LastErrorDescription());
  // On a connection of its own the store could have to wait for the cursor's read to end.
  // Finishing within two seconds shows that it did not wait long.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(CommittedCount(), 4);
  int rest = 0;
  while (cursor->NextRow(row.Put()) == S_OK)
    ++rest;
  // 'b' and 'c' must still come. The row 'd', written while the read was under way, may or may not
  // show up, so the count has a lower bound and no exact value.
  EXPECT_GE(rest, 2);
}

}  // namespace

namespace {

using namespace gdb_test;

// The count tells a holder of cached data that work was taken back. It moves for aborted
// transactions and operations and for unsaved sessions, and stays for commits and for a single
// failed write.
TEST_F(EditSessionTest, TheRollbackCountMovesWhenTheWorkOfATransactionIsTakenBack) {
  ComPtr<IWorkspaceSql> sql = As<IWorkspaceSql>(workspace_.Get());
  struct Case {
    const char* what;
    std::function<void()> act;
    ULONGLONG moves;
  };
  // The cases run one after another on the same workspace, so each must end whatever it starts.
  const Case cases[] = {
      {"a write that fails",
       [&] {
         ComPtr<IRow> row;
         ASSERT_EQ(table_->CreateRow(row.Put()), S_OK);
         EXPECT_TRUE(FAILED(row->Store()));  // NAME takes no NULL
       },
       0},
      {"a transaction committed",
       [&] {
         ULONG token = 0;
         ASSERT_EQ(sql->BeginTransaction(&token), S_OK);
         InsertNamed(u"kept");
         ASSERT_EQ(sql->CommitTransaction(token), S_OK);
       },
       0},
      {"a transaction aborted",
       [&] {
         ULONG token = 0;
         ASSERT_EQ(sql->BeginTransaction(&token), S_OK);
         InsertNamed(u"gone");
         ASSERT_EQ(sql->AbortTransaction(token), S_OK);
       },
       1},
      {"an edit operation aborted in a saved session",
       [&] {
         // The abort of the operation moves the count by one, and saving the session afterwards
         // adds nothing to it.
         ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
         ASSERT_EQ(edit_->StartEditOperation(), S_OK);
         ASSERT_EQ(edit_->AbortEditOperation(), S_OK);
         ASSERT_EQ(edit_->StopEditing(VARIANT_TRUE), S_OK);
       },
       1},
      {"an edit session stopped without saving",
       [&] {
         // Discarding the whole session counts as one move.
         ASSERT_EQ(edit_->StartEditing(VARIANT_FALSE), S_OK);
         InsertNamed(u"gone");
         ASSERT_EQ(edit_->StopEditing(VARIANT_FALSE), S_OK);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ULONGLONG before = 0;
    ULONGLONG after = 0;
    ASSERT_EQ(sql->get_RollbackCount(&before), S_OK);
    c.act();
    LastErrorDescription();
    ASSERT_EQ(sql->get_RollbackCount(&after), S_OK);
    // The difference is compared because the count keeps running through the cases: by the last
    // one it has already moved twice.
    EXPECT_EQ(after - before, c.moves);
  }
}

}  // namespace
